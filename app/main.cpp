#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Arguments.h"
#include "app/Driver.h"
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

constexpr const char* kUsage =
    "usage: orvantis [FD-LOG-PATH]\n"
    "       orvantis --check [FD-LOG-PATH]\n"
    "       orvantis --show [--ansi | --html | --info] [--ice | --blink] FILE...\n"
    "       orvantis --follow [NAME...]\n"
    "       orvantis --help | --version\n";

constexpr const char* kHelp =
    "usage: orvantis [FD-LOG-PATH]\n"
    "       orvantis --check [FD-LOG-PATH]\n"
    "       orvantis --show [--ansi | --html | --info] [--ice | --blink] FILE...\n"
    "       orvantis --follow [NAME...]\n"
    "\n"
    "Sysop's console for a Spitfire BBS with the Front Door mailer: reads the\n"
    "board's logs and screens a page at a time, browses the user records, takes\n"
    "the modem off hook and back, and drops to a small shell.\n"
    "\n"
    "Start it in the node directory, where SFNODE.DAT lies. FD-LOG-PATH is the\n"
    "Front Door log (a DOS name); without it the program asks, FD.LOG by default.\n"
    "A path that begins with \"-\" follows \"--\": orvantis -- -NODE1.LOG\n"
    "\n"
    "-h, --help      this text; -V, --version: the version.\n"
    "--check         reports how the board resolves on this host (drives, files,\n"
    "                ports, shell, terminal) without a screen; exit 0 when\n"
    "                SFNODE.DAT and the Front Door log resolve. Run it first\n"
    "                when something is not found.\n"
    "--show FILE...  draws each screen file (code page 437 and ANSI) as a\n"
    "                caller's terminal shows it, a screen at a time; no sequence\n"
    "                of the file reaches the terminal. Output not a terminal:\n"
    "                each file whole as text, each row once.\n"
    "--ansi          with --show: the rows as clean ANSI (colours only).\n"
    "--html          with --show: one standalone HTML page (no script).\n"
    "--info          with --show: the SAUCE record and what a DOS caller's\n"
    "                terminal would not understand.\n"
    "--ice, --blink  with --show: bit 7 a bright background, or blink, whatever\n"
    "                the SAUCE record says.\n"
    "--follow [NAME...]  shows logs as the board appends to them (Q or Esc\n"
    "                ends it); without NAME: FD.LOG here, Callers.Log and\n"
    "                Heysysop.Log where SFNODE.DAT says. Output not a\n"
    "                terminal: the lines as they come, tagged by file.\n"
    "\n"
    "Settings (environment):\n"
    "  ORVANTIS_DRIVE_<L>  host directory that DOS drive L: stands for (default /)\n"
    "  ORVANTIS_DOSBOX_CONF  a DOSBox configuration whose [autoexec] mounts give\n"
    "                      the drives (ORVANTIS_DRIVE_<L> wins over them)\n"
    "  ORVANTIS_COM<n>     host device that COMn stands for (default /dev/ttyS<n-1>)\n"
    "  COMSPEC             the shell's command interpreter (default /bin/sh)\n"
    "  ORVANTIS_CHARSET    utf-8, cp437 or ascii: the terminal's character set\n"
    "                      (default: the locale's)\n"
    "  NO_COLOR            no colour on the terminal\n"
    "\n"
    "Quote DOS paths for the shell: orvantis 'D:\\FD\\FD.LOG'\n"
    "Function and cursor keys arrive as on DOS, a 0 and then a scan code that\n"
    "equals a letter: PgDn is Q, and quits at the menu. See orvantis(1).\n";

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
  std::fprintf(stderr, "%s\n", RuntimeErrorLine(101, site).c_str());
  return 101;
}

}  // namespace

int main(int argc, char** argv) {
  // First of all, before anything opens a descriptor.
  const bool outputClosed = OpenClosedStandardDescriptors();
  const CommandLine line = ParseCommandLine(argc, argv);
  switch (line.Mode) {
    case RunMode::kHelp:
      std::fputs(kHelp, stdout);
      return WrittenOut(0, outputClosed);
    case RunMode::kVersion:
      std::printf("%.*s\n", static_cast<int>(kFullVersionText.size()), kFullVersionText.data());
      return WrittenOut(0, outputClosed);
    case RunMode::kUsage:
      std::fputs(UsageMistakeLine(line).c_str(), stderr);
      std::fputs(kUsage, stderr);
      return 2;
    case RunMode::kProgram:
    case RunMode::kCheck:
    case RunMode::kShow:
    case RunMode::kFollow:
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
  // The modes with a terminal: the descriptors it needs now, while nothing of
  // ours is open, or a program that would not hear a resize ends here.
  ReserveHostConsoleDescriptors();
  if (line.Mode == RunMode::kShow) return ShowScreensOnHost(line.Operands);
  if (line.Mode == RunMode::kFollow) return FollowOnHost(line.Operands);

  auto console = OpenHostConsole(outputClosed);
  // Static, so that the exit from anywhere (Ctrl-Break, a runtime error)
  // still closes a port left open and puts its settings back.
  static PosixDos dos;
  dos.SetChildTerminal(console.get());
  PosixWindows windows;
  Program program(*console, dos);
  program.windows = &windows;
  RunDriver(program, static_cast<int>(line.Operands.size()), operand);
}
