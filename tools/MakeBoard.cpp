// makeboard: writes a demo Spitfire board with its Front Door log into a
// folder, for trying the program without a board of one's own.

#include <cstdio>
#include <cstring>
#include <string_view>

#include "tools/DemoBoard.h"

namespace {

// The caller picks the stream: help that was asked for goes to stdout, a bad command line to
// stderr.
void Usage(std::FILE* to) {
  std::fprintf(to,
               "usage: makeboard FOLDER [--today YYYY-MM-DD]\n"
               "Writes a demo board into FOLDER (created if missing). With ORVANTIS_DRIVE_C\n"
               "set to FOLDER, the node directory is C:\\SF\\NODE1 and the Front Door log\n"
               "C:\\SF\\NODE1\\FD.LOG. The logs run up to --today (default: today).\n");
}

}  // namespace

// Exit codes are 0 for success or help, 1 for a failed write and 2 for bad arguments. Writing
// starts only after the whole command line has parsed.
int main(int argc, char** argv) {
  const char* folder = nullptr;
  CalendarDay today = LocalToday();
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      Usage(stdout);
      return 0;
    }
    if (argument == "--today") {
      // The bounds test comes first, so a trailing --today gives an empty result and never reaches
      // argv[argc], which is null.
      const auto day = i + 1 < argc ? ParseIsoDate(argv[i + 1]) : std::nullopt;
      if (!day) {
        std::fprintf(stderr, "makeboard: --today wants a date as YYYY-MM-DD\n");
        return 2;
      }
      today = *day;
      // Skips the date, which would otherwise be taken as the folder.
      ++i;
    } else if (folder == nullptr && !argument.starts_with("-")) {
      folder = argv[i];
    } else {
      Usage(stderr);
      return 2;
    }
  }
  if (folder == nullptr) {
    Usage(stderr);
    return 2;
  }
  // A result that tests true carries the error text.
  if (const auto failure = WriteDemoBoard(folder, today)) {
    std::fprintf(stderr, "makeboard: %s\n", failure->c_str());
    return 1;
  }
  // The precision bounds the print by size(), so no terminating null is needed.
  std::printf("Demo board for %s written to %s; its Front Door log is %.*s\n",
              NumericDate(today).c_str(), folder,
              static_cast<int>(BoardPaths::FrontDoorLogDos.size()),
              BoardPaths::FrontDoorLogDos.data());
  return 0;
}
