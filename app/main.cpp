#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Arguments.h"
#include "app/Driver.h"
#include "app/UsersOnHost.h"
#include "check/Check.h"
#include "console/RuntimeError.h"
#include "follow/Follow.h"
#include "glyphs/Charset.h"
#include "posix/DosboxConfig.h"
#include "posix/PosixDos.h"
#include "posix/PosixWindows.h"
#include "show/ShowScreens.h"
#include "terminal/HostConsole.h"

namespace {

// Puts /dev/null on each of 0, 1 and 2 that is closed, so that no descriptor
// the program opens (a pipe, a file, the serial port) takes its place and is
// read as the keyboard or written as the screen. True when 1 was closed.
bool OpenClosedStandardDescriptors() {
  bool outputClosed = false;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) outputClosed = true;
    // The lowest free descriptor: this one, as those below it are open.
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
  return outputClosed;
}

// The exit code of a mode that writes its text with stdio: a write that
// failed (a full disk, a closed output) is an incomplete write, whatever
// the mode would have said.
int WrittenOut(int exitCode, bool outputClosed, CallSite site = CallSite::Here()) {
  const bool flushed = std::fflush(stdout) == 0;
  if (flushed && std::ferror(stdout) == 0 && !outputClosed) return exitCode;
  return StreamOutputFailed(site);
}

}  // namespace

int main(int argc, char** argv) {
  // First of all, before anything opens a descriptor.
  const bool outputClosed = OpenClosedStandardDescriptors();
  const CommandLine line = ParseCommandLine(argc, argv);
  switch (line.Mode) {
    case RunMode::kHelp:
      std::fputs(HelpText().c_str(), stdout);
      return WrittenOut(0, outputClosed);
    case RunMode::kVersion:
      std::printf("%.*s\n", static_cast<int>(kFullVersionText.size()), kFullVersionText.data());
      return WrittenOut(0, outputClosed);
    case RunMode::kUsage:
      std::fputs(UsageMistakeLine(line).c_str(), stderr);
      std::fputs(UsageText().c_str(), stderr);
      return 2;
    case RunMode::kProgram:
    case RunMode::kCheck:
    case RunMode::kShow:
    case RunMode::kFollow:
    case RunMode::kUsers:
      break;
  }

  // A setting the program cannot use is refused before the screen is touched.
  if (const char* charset = std::getenv("ORVANTIS_CHARSET");
      charset != nullptr && !ParseCharsetSetting(charset)) {
    std::fputs(CharsetSettingError(charset).c_str(), stderr);
    return 2;
  }
  if (const DosboxDrives dosbox = DosboxDrivesFromEnvironment(); !dosbox.Problem.empty()) {
    std::fprintf(stderr, "orvantis: ORVANTIS_DOSBOX_CONF: %s\n", dosbox.Problem.c_str());
    return 2;
  }
  const std::string_view operand =
      line.Operands.empty() ? std::string_view() : std::string_view(line.Operands[0]);
  if (line.Mode == RunMode::kCheck) return WrittenOut(RunCheck(operand, stdout), outputClosed);
  if (line.Mode == RunMode::kUsers) {
    return UsersOnHost(line.Operands, UsageText(RunMode::kUsers), outputClosed);
  }
  // The modes with a terminal: the descriptors it needs now, while nothing of
  // ours is open, or a program that would not hear a resize ends here.
  ReserveHostConsoleDescriptors();
  if (line.Mode == RunMode::kShow) {
    return ShowScreensOnHost(line.Operands, UsageText(RunMode::kShow), outputClosed);
  }
  if (line.Mode == RunMode::kFollow) {
    return FollowOnHost(line.Operands, UsageText(RunMode::kFollow), outputClosed);
  }

  auto console = OpenHostConsole(outputClosed);
  // Static, so that the exit from anywhere (Ctrl-Break, a runtime error)
  // still closes a port left open and puts its settings back.
  static PosixDos dos;
  dos.SetChildTerminal(console.get());
  PosixWindows windows;
  console->SetEndNote([] { return dos.DeviceFailureNote(); });
  Program program(*console, dos);
  program.windows = &windows;
  RunDriver(program, static_cast<int>(line.Operands.size()), operand);
}
