// Signals and the end of input: the program ends at once, and the terminal
// gets back the modes it had.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/e2e/BoardRun.h"
#include "tests/e2e/Harness.h"
#include "tests/e2e/TempBoard.h"
#include "tests/posix/ModemLine.h"

namespace {

RunOptions OnBoard(const TempBoard& board) {
  return RunOnBoard(board, {"FD.LOG"});
}

void ExpectSameModes(const termios& before, const termios& after) {
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
}

TEST(Signals, EndTheProgramAtOnceWithTheModesRestored) {
  TempBoard board;
  std::string log;
  for (int i = 0; i < 400000; ++i) log += "12-22-26 a caller's line of the callers log\r\n";
  board.Write("SF/Callers.Log", log);

  struct Case {
    const char* Shows;
    int Signal;
    bool DuringListing;
  } cases[] = {
      {"SIGTERM during a non-stop listing", SIGTERM, true},
      {"SIGHUP at the menu prompt", SIGHUP, false},
      {"SIGTERM at the menu prompt", SIGTERM, false},
      {"SIGSEGV sent from outside", SIGSEGV, false},
      // Every other signal whose default ends the program, as a timeout, a
      // CPU limit or a stray kill sends it.
      {"SIGALRM at the menu prompt", SIGALRM, false},
      {"SIGUSR1 during a non-stop listing", SIGUSR1, true},
      {"SIGUSR2 at the menu prompt", SIGUSR2, false},
      {"SIGXCPU at the menu prompt", SIGXCPU, false},
      {"SIGVTALRM at the menu prompt", SIGVTALRM, false},
      {"SIGPROF at the menu prompt", SIGPROF, false},
      {"SIGIO at the menu prompt", SIGIO, false},
      {"SIGPWR at the menu prompt", SIGPWR, false},
      {"SIGSYS at the menu prompt", SIGSYS, false},
      {"a real-time signal at the menu prompt", SIGRTMIN + 4, false},
  };
  // The core-dumping ones leave no core file in the board.
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Shows);
    RunOptions options = OnBoard(board);
    // The test build's sanitizer would take the crash signal for itself.
    options.Environment.emplace_back("ASAN_OPTIONS", "handle_segv=0:allow_user_segv_handler=1");
    TerminalSession session(options);
    ASSERT_TRUE(session.WaitForText("[Y/n]?"));
    session.Type("n");
    ASSERT_TRUE(session.WaitForText("Choice [C:H:N:O:U:P:F:S:Q]:"));
    if (c.DuringListing) {
      session.Type("cb");
      ASSERT_TRUE(session.WaitForText("MORE:"));
      session.Type("n");
      session.Settle(50, 300);  // under way, far from the end of 400,000 lines
    }
    const termios during = session.Modes();
    EXPECT_EQ(during.c_lflag & ICANON, 0u) << "the program had its own modes";

    kill(session.Pid(), c.Signal);
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_EQ(session.WaitForExit(3000), 128 + c.Signal);
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(2));
    ExpectSameModes(session.InitialModes(), session.Modes());
  }
}

// A terminal that goes away (its master closed) is the end of the input: the
// program ends instead of reading nothing forever.
TEST(Signals, AClosedTerminalDoesNotSpin) {
  TempBoard board;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("ORVANTIS_DRIVE_C", board.Root().c_str(), 1);
    setenv("TERM", "xterm-256color", 1);
    if (chdir(board.NodeDirectory().c_str()) != 0) _exit(126);
    const std::string binary = OrvantisBinary();
    execl(binary.c_str(), binary.c_str(), "FD.LOG", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Wait for the first prompt, then hang up.
  std::string seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (seen.find("[Y/n]?") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 100) > 0) {
      char bytes[4096];
      const ssize_t count = read(master, bytes, sizeof bytes);
      if (count <= 0) break;
      seen.append(bytes, static_cast<std::size_t>(count));
    }
  }
  ASSERT_NE(seen.find("[Y/n]?"), std::string::npos);
  close(master);

  int status = 0;
  pid_t ended = 0;
  rusage usage{};
  for (int waited = 0; waited < 3000 && ended == 0; waited += 10) {
    ended = wait4(pid, &status, WNOHANG, &usage);
    if (ended == 0) usleep(10000);
  }
  if (ended == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "the program went on after its terminal closed";
  }
  EXPECT_LT(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec, 2) << "it spun";
}

// A signal the program was started with ignored (SIGHUP under nohup) does
// not end it.
TEST(Signals, OneInheritedAsIgnoredStaysIgnored) {
  TempBoard board;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  sigaction(SIGHUP, &ignore, &before);
  TerminalSession session(OnBoard(board));
  sigaction(SIGHUP, &before, nullptr);
  ASSERT_TRUE(session.WaitForText("[Y/n]?"));
  kill(session.Pid(), SIGHUP);
  session.Type("n");
  ASSERT_TRUE(session.WaitForText("Choice [C:H:N:O:U:P:F:S:Q]:")) << "it runs on";
  session.Type("q");
  EXPECT_EQ(session.WaitForExit(), 0);
}

// Stopped and continued: the program takes its modes again and draws the
// screen whole, whatever the shell showed meanwhile. (SIGSTOP here: the
// harness's program leads its own session, and the kernel discards SIGTSTP,
// SIGTTIN and SIGTTOU sent to such an orphaned group; HostConsoleTest stops
// the console with those.)
TEST(Signals, AContinueTakesTheModesAgainAndRedraws) {
  TempBoard board;
  TerminalSession session(OnBoard(board));
  ASSERT_TRUE(session.WaitForText("[Y/n]?"));
  session.Settle(50, 500);
  const termios running = session.Modes();
  kill(session.Pid(), SIGSTOP);
  int status = 0;
  ASSERT_EQ(waitpid(session.Pid(), &status, WUNTRACED), session.Pid());
  ASSERT_TRUE(WIFSTOPPED(status));
  termios shells = session.InitialModes();
  tcsetattr(session.MasterFd(), TCSANOW, &shells);  // as the shell sets them meanwhile

  const std::size_t before = session.RawOutput().size();
  kill(session.Pid(), SIGCONT);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (session.RawOutput().find("\x1b[H\x1b[2J", before) == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    session.Settle(20, 100);
  }
  ASSERT_NE(session.RawOutput().find("\x1b[H\x1b[2J", before), std::string::npos)
      << "drawn whole again";
  ASSERT_TRUE(session.WaitForText("[Y/n]?"));
  ExpectSameModes(running, session.Modes());
  session.Type("n");
  ASSERT_TRUE(session.WaitForText("Choice [C:H:N:O:U:P:F:S:Q]:")) << session.ScreenText();
  session.Type("q");
  EXPECT_EQ(session.WaitForExit(), 0);
}

// With the port held for the shut-down dialogue, a signal beyond SIGTERM and
// SIGHUP also puts the port's settings back before the end.
TEST(Signals, AnEndingSignalWithThePortHeldPutsThePortBack) {
  for (const int signal : {SIGALRM, SIGUSR1, SIGRTMIN + 1}) {
    SCOPED_TRACE(signal);
    ModemLine modem;
    const termios before = modem.Modes();
    TempBoard board("ATZ");
    RunOptions options = OnBoard(board);
    options.Environment.emplace_back("ORVANTIS_COM2", modem.SlavePath);
    TerminalSession session(options);
    ASSERT_TRUE(session.WaitForText("Set Com Port Off Hook [Y/n]?"));
    session.Type("Y2");
    ASSERT_TRUE(session.WaitForText("Choice [C:H:N:O:U:P:F:S:Q]:")) << session.ScreenText();
    session.Type("QY");
    ASSERT_TRUE(session.WaitForText("Initialize Modem [y/N]?")) << session.ScreenText();
    ASSERT_EQ(modem.Modes().c_oflag & OPOST, 0u) << "the port is held";
    kill(session.Pid(), signal);
    EXPECT_EQ(session.WaitForExit(), 128 + signal);
    ExpectSameModes(session.InitialModes(), session.Modes());
    EXPECT_EQ(modem.Modes().c_oflag, before.c_oflag);
    EXPECT_EQ(modem.Modes().c_lflag, before.c_lflag);
    EXPECT_EQ(modem.Modes().c_cflag, before.c_cflag & ~tcflag_t(HUPCL));
  }
}

}  // namespace
