/*
 * Connects the user list export to the host: it parses the arguments, hands the export a DOS layer
 * and two callbacks for text and messages, and turns the outcome into an exit code. A failed
 * output overrides the code the export returned.
 */
#include "app/UsersOnHost.h"

#include <unistd.h>

#include <cstdio>

#include "base/WriteAll.h"
#include "console/RuntimeError.h"
#include "posix/PosixDos.h"
#include "userlist/ExportUsers.h"

int UsersOnHost(const std::vector<std::string>& arguments, std::string_view usage,
                bool outputClosed) {
  const ParsedUsers parsed = ParseUsersArguments(arguments);
  if (!parsed.Request) {
    std::fprintf(stderr, "orvantis: %s\n", parsed.Error.c_str());
    std::fwrite(usage.data(), 1, usage.size(), stderr);
    return 2;
  }
  PosixDos dos;
  bool failed = false;
  const int code = ExportUsers(
      dos, *parsed.Request,
      HostCharset(isatty(STDOUT_FILENO) == 1 ? CharsetUse::kTerminal : CharsetUse::kStream),
      [outputClosed](std::string_view text) {
        // Start-up may have put /dev/null on a closed descriptor 1, where writing would succeed,
        // so the flag is tested first.
        return !outputClosed && WriteAll(STDOUT_FILENO, text);
      },
      [](std::string_view line) {
        std::fprintf(stderr, "orvantis: %.*s\n", static_cast<int>(line.size()), line.data());
      },
      failed);
  // A closed output took nothing, whether or not anything was to be written.
  if (failed || outputClosed) return StreamOutputFailed();
  return code;
}
