// The host console on a pseudo-terminal and on pipes: keys in, bytes out, and
// the terminal's modes on every way out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/ioctl.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "terminal/HostConsole.h"
#include "tests/terminal/FakeTerminal.h"

namespace {

std::string ReadAvailable(int fd, int waitMs = 50) {
  std::string bytes;
  char buffer[4096];
  pollfd ready{fd, POLLIN, 0};
  while (poll(&ready, 1, waitMs) > 0) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  return bytes;
}

void WriteAll(int fd, std::string_view bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

// Runs `body` in a child process (for what ends the program); its status.
int InChild(const std::function<void()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

class HostConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    alarm(30);  // a key read that waits forever fails the test, not the run
    setenv("TERM", "xterm-256color", 1);
    unsetenv("NO_COLOR");
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    ASSERT_EQ(tcgetattr(slave, &startModes), 0);
  }
  void TearDown() override {
    alarm(0);
    close(master);
    close(slave);
  }

  // Not const: it takes what it reads, and the next call shows only what came after.
  // NOLINTNEXTLINE(readability-make-member-function-const)
  std::string Shown() { return ReadAvailable(master); }

  int master = -1;
  int slave = -1;
  termios startModes{};
};

TEST_F(HostConsoleTest, KeysFromTheTerminalInTheirDosForms) {
  HostConsole console(slave, slave);
  WriteAll(master, "a\x1b[A\x1bOP\xc3\xa9\r\x7f\x1b[1;5A\x1a");
  const std::string expected("a\0\x48\0\x3b\x82\r\b\x1a", 9);
  for (const char key : expected) EXPECT_EQ(console.GetKey(), key);
  EXPECT_FALSE(console.KeyWaiting());
}

TEST_F(HostConsoleTest, EscapeAloneArrivesAfterItsTimeout) {
  HostConsole console(slave, slave);
  WriteAll(master, "\x1b");
  EXPECT_EQ(console.GetKey(), '\x1b');
}

TEST_F(HostConsoleTest, TypedAheadKeysPastTheBufferAreKeptInOrder) {
  HostConsole console(slave, slave);
  std::string typed;
  for (int i = 0; i < 700; ++i) typed.push_back(static_cast<char>('a' + i % 26));
  WriteAll(master, typed);
  for (int wait = 0; wait < 200 && !console.KeyWaiting(); ++wait) usleep(10000);
  for (int look = 0; look < 10; ++look) EXPECT_TRUE(console.KeyWaiting());
  std::string read;
  for (std::size_t i = 0; i < typed.size(); ++i) read.push_back(console.GetKey());
  EXPECT_EQ(read, typed);
}

// A terminal with nothing to read is looked at once a clock tick, not at
// every look: a key typed meanwhile is seen at a later look, in order, and a
// key there is seen at the look after one that found a key.
TEST_F(HostConsoleTest, AKeyTypedWhileTheTerminalIsQuietIsSeenAtALaterLook) {
  HostConsole console(slave, slave);
  EXPECT_FALSE(console.KeyWaiting());
  EXPECT_FALSE(console.KeyWaiting());
  WriteAll(master, "k");
  int looks = 0;
  for (; looks < 100000 && !console.KeyWaiting(); ++looks) usleep(10);
  EXPECT_LT(looks, 100000) << "the key typed after quiet looks is never seen";
  WriteAll(master, "m");
  EXPECT_EQ(console.GetKey(), 'k');
  // In the terminal before the look after one that found a key: it is seen.
  for (int wait = 0, pending = 0; wait < 200 && pending == 0; ++wait) {
    ioctl(slave, FIONREAD, &pending);
    if (pending == 0) usleep(1000);
  }
  EXPECT_TRUE(console.KeyWaiting());
  EXPECT_EQ(console.GetKey(), 'm');
}

std::uint64_t CoarseClockMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
         static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

// Taking a key ends the quiet tick: a key typed right after GetKey, within
// the tick of the quiet look before it, is waiting at the next look. Each
// try starts at the start of a tick, and at least one must fit in it.
TEST_F(HostConsoleTest, AKeyTypedRightAfterGetKeyIsWaitingWithinTheTick) {
  HostConsole console(slave, slave);
  int triesInOneTick = 0;
  for (int attempt = 0; attempt < 50 && triesInOneTick == 0; ++attempt) {
    for (const std::uint64_t before = CoarseClockMs(); CoarseClockMs() == before;) {
    }
    const std::uint64_t tick = CoarseClockMs();
    ASSERT_FALSE(console.KeyWaiting());  // a quiet look
    WriteAll(master, "k");
    ASSERT_EQ(console.GetKey(), 'k');
    WriteAll(master, "m");
    for (int pending = 0; pending == 0;) ioctl(slave, FIONREAD, &pending);
    EXPECT_TRUE(console.KeyWaiting()) << "a key there after a key was taken is not seen";
    if (CoarseClockMs() == tick) ++triesInOneTick;
    ASSERT_EQ(console.GetKey(), 'm');
  }
  EXPECT_GT(triesInOneTick, 0) << "no try fitted in one clock tick";
}

// Lines handed over many at a time go out in stretches while the terminal is
// quiet: a key typed meanwhile still stops them after a whole line, and stays
// for the next read; a key already waiting stops them after the first line.
TEST_F(HostConsoleTest, ManyLinesAtATimeStopAfterTheLineAtWhoseLookAKeyWaits) {
  std::string lines;
  for (int i = 0; lines.size() < 1024 * 1024; ++i) lines += "line " + std::to_string(i) + "\r\n";
  HostConsole console(slave, slave);
  EXPECT_FALSE(console.KeyWaiting());  // a quiet look
  WriteAll(master, "k");
  Console::LinesWritten written;
  int batches = 0;
  for (; batches < 100000 && !written.KeyWaiting; ++batches) {
    written = console.WriteLinesUntilKey(lines, false);
    Shown();  // the terminal drained, so that drawing never waits
  }
  ASSERT_TRUE(written.KeyWaiting) << "the key typed is never seen";
  ASSERT_GT(written.Bytes, 0u);
  EXPECT_EQ(lines.substr(written.Bytes - 2, 2), "\r\n") << "stopped inside a line";
  const std::size_t lastStart = lines.rfind("\r\n", written.Bytes - 3);
  const std::string last =
      lines.substr(lastStart == std::string::npos ? 0 : lastStart + 2,
                   written.Bytes - 2 - (lastStart == std::string::npos ? 0 : lastStart + 2));
  EXPECT_EQ(console.Screen().RowText(console.Screen().CursorRow() - 1), last);
  EXPECT_EQ(console.GetKey(), 'k');

  WriteAll(master, "m");
  for (int wait = 0; wait < 200 && !console.KeyWaiting(); ++wait) usleep(1000);
  written = console.WriteLinesUntilKey(lines, false);
  EXPECT_TRUE(written.KeyWaiting);
  EXPECT_EQ(written.Bytes, lines.find("\r\n") + 2);
  EXPECT_EQ(console.GetKey(), 'm');
}

TEST_F(HostConsoleTest, ScreenIsPresentedBeforeAKeyIsAwaited) {
  FakeTerminal terminal(25, 80);
  HostConsole console(slave, slave);
  console.WriteText("menu\x1b\x01\r\n");
  console.SetTextColour(0x1F);
  console.WriteText("> ");
  WriteAll(master, "k");
  EXPECT_EQ(console.GetKey(), 'k');
  terminal.Feed(Shown());
  EXPECT_EQ(terminal.RowText(0), "menu\u2190\u263A");
  EXPECT_EQ(terminal.RowText(1), ">");
  EXPECT_EQ(terminal.Foreground(1, 0), 15);
  EXPECT_EQ(terminal.Background(1, 0), 4) << "blue";
  EXPECT_EQ(terminal.Cursor().row, 1);
  EXPECT_EQ(terminal.Cursor().col, 2);
}

TEST_F(HostConsoleTest, PauseShowsTheScreenFirst) {
  FakeTerminal terminal(25, 80);
  HostConsole console(slave, slave);
  console.WriteText("Initializing...");
  console.PauseMs(1);
  terminal.Feed(Shown());
  EXPECT_EQ(terminal.RowText(0), "Initializing...");
}

TEST_F(HostConsoleTest, ProgramModesAndTheHandOverToAChild) {
  {
    HostConsole console(slave, slave);
    termios modes{};
    tcgetattr(slave, &modes);
    EXPECT_EQ(modes.c_lflag & (ICANON | ECHO | IEXTEN), 0u);
    EXPECT_NE(modes.c_lflag & ISIG, 0u);
    EXPECT_EQ(modes.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(modes.c_cc[VSUSP], _POSIX_VDISABLE) << "Ctrl-Z is key 26";
    EXPECT_EQ(modes.c_cc[VINTR], startModes.c_cc[VINTR]);
    Shown();

    console.BeforeChild();
    tcgetattr(slave, &modes);
    EXPECT_TRUE(SameModes(modes, startModes)) << "the child gets the modes of the start";
    EXPECT_NE(Shown().find("\x1b[?1l"), std::string::npos) << "keypad mode off";

    console.AfterChild();
    tcgetattr(slave, &modes);
    EXPECT_TRUE(SameModes(modes, TerminalModes::ProgramModesFrom(startModes)));
    EXPECT_NE(Shown().find("\x1b[?1h"), std::string::npos) << "keypad mode on again";
  }
  termios after{};
  tcgetattr(slave, &after);
  EXPECT_TRUE(SameModes(after, startModes));
}

TEST_F(HostConsoleTest, StreamOutputGoesAsTextAndTheScreenIsDrawnWholeAfter) {
  HostConsole console(slave, slave);
  console.WriteText("picture");
  console.BeginStreamOutput();
  const std::string before = Shown();
  EXPECT_NE(before.find("picture"), std::string::npos) << "the model is presented first";
  console.WriteText("C:\\>dir\x01\r\n");
  console.SetTextColour(0x70);
  console.WriteText("EXIT");
  WriteAll(master, "x");
  console.GetKey();
  // The text as glyphs, in its colours. (The pty's own ONLCR makes the line
  // feed CR LF.)
  const std::string streamed = Shown();
  FakeTerminal stream(25, 80);
  stream.Feed(streamed);
  EXPECT_EQ(stream.RowText(0), "C:\\>dir\u263A");
  EXPECT_EQ(stream.RowText(1), "EXIT");
  EXPECT_EQ(stream.Foreground(0, 0), 7);
  EXPECT_EQ(stream.Foreground(1, 0), 0);
  EXPECT_EQ(stream.Background(1, 0), 7);
  EXPECT_EQ(streamed.find('\x01'), std::string::npos);
  console.EndStreamOutput();
  console.ClearScreen();
  console.WriteText("menu");
  WriteAll(master, "x");
  console.GetKey();
  const std::string after = Shown();
  EXPECT_NE(after.find("\x1b[H\x1b[2J"), std::string::npos) << "cleared, then drawn";
  FakeTerminal terminal(25, 80);
  terminal.Feed(after);
  EXPECT_EQ(terminal.RowText(0), "menu");
}

// NO_COLOR takes the colours, not reverse video: 0x70 shows as a monochrome
// display shows it, on the screen and in the shell's stream alike.
TEST_F(HostConsoleTest, WithoutColourLightBackgroundsStayReversed) {
  setenv("NO_COLOR", "1", 1);
  HostConsole console(slave, slave);
  console.WriteText("menu ");
  console.SetTextColour(0x70);
  console.WriteText("EXIT");
  WriteAll(master, "x");
  console.GetKey();
  FakeTerminal terminal(25, 80);
  terminal.Feed(Shown());
  EXPECT_EQ(terminal.RowText(0), "menu EXIT");
  EXPECT_FALSE(terminal.Cell(0, 0).attrs.reverse);
  EXPECT_TRUE(terminal.Cell(0, 5).attrs.reverse);
  EXPECT_EQ(terminal.Foreground(0, 5), -1) << "no colour";
  EXPECT_EQ(terminal.Background(0, 5), -1);

  console.BeginStreamOutput();
  Shown();
  console.SetTextColour(0x0F);
  console.WriteText("C:\\>");
  console.SetTextColour(0x70);
  console.WriteText("EXIT");
  WriteAll(master, "x");
  console.GetKey();
  FakeTerminal stream(25, 80);
  stream.Feed(Shown());
  EXPECT_EQ(stream.RowText(0), "C:\\>EXIT");
  EXPECT_FALSE(stream.Cell(0, 0).attrs.reverse);
  EXPECT_TRUE(stream.Cell(0, 4).attrs.reverse);
  unsetenv("NO_COLOR");
}

// A terminal with automatic margins that wraps at once (am without xenl)
// scrolls when its last cell is written: that cell is left undrawn there.
TEST_F(HostConsoleTest, LastCellIsDrawnOnlyWhereWritingItDoesNotScroll) {
  const struct {
    const char* term;
    bool lastCellDrawn;
  } cases[] = {
      {"xterm-256color", true},  // am and xenl: the cursor waits at the edge
      {"ansi", false},           // am without xenl
  };
  for (const auto& c : cases) {
    setenv("TERM", c.term, 1);
    HostConsole console(slave, slave);
    console.SetTextColour(0x1F);
    console.ClearScreen();
    console.WriteText("top");
    WriteAll(master, "x");
    console.GetKey();
    FakeTerminal terminal(25, 80);
    terminal.Feed(Shown());
    EXPECT_EQ(terminal.RowText(0), "top") << c.term << ": nothing scrolled";
    EXPECT_EQ(terminal.Background(24, 78), 4) << c.term << ": blue";
    EXPECT_EQ(terminal.Background(24, 79), c.lastCellDrawn ? 4 : -1) << c.term;
  }
}

TEST_F(HostConsoleTest, CtrlCEndsAtTheNextReadWith255AndTheModesBack) {
  const int status = InChild([&] {
    HostConsole console(slave, slave);
    console.WriteText("menu");
    raise(SIGINT);
    console.GetKey();
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  FakeTerminal terminal(25, 80);
  terminal.Feed(Shown());
  EXPECT_EQ(terminal.RowText(0), "menu^C");
  EXPECT_EQ(terminal.Cursor().row, 1);
  termios after{};
  tcgetattr(slave, &after);
  EXPECT_TRUE(SameModes(after, startModes));
}

// Keys typed during a pause, then Ctrl-C: they must not reach the shell that
// started the program.
TEST_F(HostConsoleTest, CtrlBreakEmptiesTheTerminalsPendingInput) {
  WriteAll(master, "dir\r");
  int pending = 0;
  for (int wait = 0; wait < 200 && pending < 4; ++wait) {
    ioctl(slave, FIONREAD, &pending);
    if (pending < 4) usleep(10000);
  }
  ASSERT_EQ(pending, 4) << "the keys wait in the terminal";
  const int status = InChild([&] {
    HostConsole console(slave, slave);
    console.PauseMs(1);
    raise(SIGINT);
    console.PauseMs(1);
    console.WriteText("never");
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  ioctl(slave, FIONREAD, &pending);
  EXPECT_EQ(pending, 0);
}

TEST_F(HostConsoleTest, SignalsRestoreTheModesAndLeaveThePictureAbove) {
  // Every signal whose default ends the program; those that do not dump
  // core end it by the same signal.
  for (const int signal :
       {SIGTERM,   SIGHUP,   SIGQUIT,      SIGSEGV,  SIGABRT, SIGUSR1, SIGUSR2,   SIGALRM,
        SIGVTALRM, SIGPROF,  SIGXCPU,      SIGXFSZ,  SIGSYS,  SIGTRAP, SIGSTKFLT, SIGPWR,
        SIGIO,     SIGRTMIN, SIGRTMIN + 5, SIGRTMAX, SIGPIPE, SIGBUS,  SIGFPE,    SIGILL}) {
    const int status = InChild([&] {
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);  // a crash here leaves no core file behind
      HostConsole console(slave, slave);
      console.WriteText("shown");
      console.PauseMs(1);
      raise(signal);
      _exit(0);  // not reached
    });
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "signal " << signal;
    // The faults the sanitizer may report, ending otherwise.
    if (signal != SIGSEGV && signal != SIGABRT && signal != SIGBUS && signal != SIGFPE &&
        signal != SIGILL) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
    }
    FakeTerminal terminal(25, 80);
    terminal.Feed(Shown());
    EXPECT_EQ(terminal.RowText(0), "shown") << signal;
    EXPECT_EQ(terminal.Cursor().row, 1) << signal;
    EXPECT_EQ(terminal.Cursor().col, 0) << signal;
    termios after{};
    tcgetattr(slave, &after);
    EXPECT_TRUE(SameModes(after, startModes)) << "signal " << signal;
  }
}

// SIGHUP as nohup starts a program; the others as any parent may: an ending
// signal, a real-time one, Ctrl-Break's and a stop. Still ignored once the
// console is gone.
TEST_F(HostConsoleTest, ASignalStartedIgnoredStaysIgnored) {
  for (const int ignored : {SIGHUP, SIGTERM, SIGRTMIN + 3, SIGINT, SIGTSTP}) {
    const int status = InChild([&] {
      signal(ignored, SIG_IGN);
      {
        HostConsole console(slave, slave);
        raise(ignored);
        console.WriteText("on");
        console.PauseMs(1);
      }
      struct sigaction after {};
      sigaction(ignored, nullptr, &after);
      _exit(after.sa_handler == SIG_IGN ? 7 : 8);
    });
    ASSERT_TRUE(WIFEXITED(status)) << ignored;
    EXPECT_EQ(WEXITSTATUS(status), 7) << ignored;
  }
}

// A stop from outside gives the shell its modes; the continue takes the
// program's back and draws the whole screen anew.
TEST_F(HostConsoleTest, StopsRestoreTheStartModesAndAContinueRedraws) {
  for (const int stop : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    const pid_t pid = fork();
    if (pid == 0) {
      // A group of its own whose parent is in another: the kernel drops a
      // stop signal sent to an orphaned group, as this test's group may be
      // when it runs in the background.
      setpgid(0, 0);
      HostConsole console(slave, slave);
      console.WriteText("shown");
      console.EndProgram(console.GetKey() == 'k' ? 0 : 1);
    }
    std::string seen;
    for (int wait = 0; wait < 100 && seen.find("shown") == std::string::npos; ++wait) {
      seen += ReadAvailable(master, 50);
    }
    ASSERT_NE(seen.find("shown"), std::string::npos);
    kill(pid, stop);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status)) << stop;
    termios modes{};
    tcgetattr(slave, &modes);
    EXPECT_TRUE(SameModes(modes, startModes)) << "stopped by " << stop;
    Shown();

    kill(pid, SIGCONT);
    std::string redrawn;
    for (int wait = 0; wait < 100 && redrawn.find("shown") == std::string::npos; ++wait) {
      redrawn += ReadAvailable(master, 50);
    }
    const auto clear = redrawn.find("\x1b[H\x1b[2J");
    ASSERT_NE(clear, std::string::npos) << "the screen is drawn whole";
    EXPECT_NE(redrawn.find("shown", clear), std::string::npos);
    tcgetattr(slave, &modes);
    EXPECT_TRUE(SameModes(modes, TerminalModes::ProgramModesFrom(startModes))) << stop;
    WriteAll(master, "k");
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "it went on where it was";
  }
}

TEST_F(HostConsoleTest, BringingUpToDateShowsWhatWasWritten) {
  HostConsole console(slave, slave);
  console.WriteText("Setting Port 2 Off Hook...");
  ChildTerminal& terminal = console;
  terminal.BringUpToDate();
  FakeTerminal shown(25, 80);
  shown.Feed(Shown());
  EXPECT_EQ(shown.RowText(0), "Setting Port 2 Off Hook...");
}

// Off a terminal: a byte a key, 0 and a byte an extended key, output as text.
TEST(HostConsoleStreamTest, BytesAreKeysAndTheEndOfInputIsRuntimeError100) {
  int input[2];
  int output[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(output), 0);
  WriteAll(input[1], std::string("a\0Hb\x1b", 5));
  close(input[1]);
  const int status = InChild([&] {
    HostConsole console(input[0], output[1]);
    console.WriteText("x\x01\x07\b\x1b");
    console.ClearScreen();
    for (int i = 0; i < 5; ++i) {
      const char key = console.GetKey();
      console.WriteText(key == '\0' ? std::string("<0>") : std::string(1, key));
    }
    console.WriteLine();
    console.GetKey();
  });
  close(output[1]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 100);
  const std::string text = ReadAvailable(output[0]);
  const std::string head = "x\u263A\x07\b\u2190a<0>Hb\u2190\r\nRuntime error 100 at ";
  EXPECT_EQ(text.substr(0, head.size()), head) << text;
  EXPECT_EQ(text.size(), head.size() + 10 + 2) << text;
  close(input[0]);
  close(output[0]);
}

// Off a terminal, KeyWaiting answers from every byte that can be read.
TEST(HostConsoleStreamTest, EveryByteThatCanBeReadIsAKeyWaiting) {
  const struct {
    const char* what;
    std::string input;
    int keysTaken;      // GetKey calls before the look
    std::string later;  // written after a first look that finds nothing
    bool waiting;
  } cases[] = {
      {"a MORE answer with a key after it", "nk", 1, "", true},
      {"the third of three keys", "abc", 2, "", true},
      {"a lone 0, the first half of an extended key", std::string(1, '\0'), 0, "", true},
      {"the scan code after its 0", std::string("\0H", 2), 1, "", true},
      {"a key typed just after a look", "", 0, "k", true},
      {"nothing after the last key", "n", 1, "", false},
  };
  for (const auto& c : cases) {
    int input[2];
    int output[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(pipe(output), 0);
    WriteAll(input[1], c.input);
    {
      HostConsole console(input[0], output[1]);
      for (int i = 0; i < c.keysTaken; ++i) EXPECT_EQ(console.GetKey(), c.input[i]) << c.what;
      if (!c.later.empty()) {
        EXPECT_FALSE(console.KeyWaiting()) << c.what;
        WriteAll(input[1], c.later);
      }
      EXPECT_EQ(console.KeyWaiting(), c.waiting) << c.what;
      if (c.waiting) {
        const std::string all = c.input + c.later;
        EXPECT_EQ(console.GetKey(), all[static_cast<std::size_t>(c.keysTaken)]) << c.what;
      }
    }
    for (const int fd : {input[0], input[1], output[0], output[1]}) close(fd);
  }
}

// A write the output does not take ends the program: runtime error 101, told
// on standard error since the output cannot take it.
TEST(HostConsoleStreamTest, AFailedWriteIsRuntimeError101OnStandardError) {
  const struct {
    const char* what;
    const char* device;  // the output; null: a pipe whose reader is gone
    bool outputClosed;
    bool ignorePipe;
    int exitCode;  // 0: killed by SIGPIPE
  } cases[] = {
      {"a full disk", "/dev/full", false, false, 101},
      {"an output closed at start", "/dev/null", true, false, 101},
      {"a reader gone, SIGPIPE ignored", nullptr, false, true, 101},
      {"a reader gone", nullptr, false, false, 0},
  };
  for (const auto& c : cases) {
    int input[2];
    int errors[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(pipe(errors), 0);
    WriteAll(input[1], "k");
    const int status = InChild([&] {
      int output = -1;
      if (c.device != nullptr) {
        output = open(c.device, O_WRONLY);
      } else {
        int gone[2];
        if (pipe(gone) != 0) _exit(90);
        close(gone[0]);
        output = gone[1];
      }
      signal(SIGPIPE, c.ignorePipe ? SIG_IGN : SIG_DFL);
      dup2(errors[1], STDERR_FILENO);
      HostConsole console(input[0], output, c.outputClosed);
      console.WriteText("menu");
      console.GetKey();
      console.EndProgram(0);
    });
    close(errors[1]);
    if (c.exitCode == 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << c.what;
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << c.what;
      EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << c.what;
      const std::string told = ReadAvailable(errors[0]);
      EXPECT_TRUE(
          std::regex_match(told, std::regex("Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n")))
          << c.what << ": " << told;
    }
    for (const int fd : {input[0], input[1], errors[0]}) close(fd);
  }
}

// Fills the descriptor table, leaving `free` descriptors; returns the fillers.
std::vector<int> LeaveFree(int free) {
  std::vector<int> fillers;
  for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fillers.push_back(fd);
  for (int i = 0; i < free && !fillers.empty(); ++i) {
    close(fillers.back());
    fillers.pop_back();
  }
  return fillers;
}

// The wake pipe, needed to hear a resize, a continue and Ctrl-Break while a
// key is awaited, is taken at the start: the console has it whatever
// descriptors are left when it opens. (With none free and nothing taken it
// ends with "no free handle": the end-to-end test shows that.)
TEST_F(HostConsoleTest, AWakePipeTakenAtTheStartIsThereWhateverIsLeftLater) {
  int errors[2];
  ASSERT_EQ(pipe(errors), 0);
  const int status = InChild([&] {
    dup2(errors[1], STDERR_FILENO);
    // The sanitizer's type check opens a pipe the first time it meets a
    // class: it meets this one here, while descriptors are free.
    { HostConsole warm(slave, slave); }
    ReserveHostConsoleDescriptors();
    const std::vector<int> fillers = LeaveFree(0);
    HostConsole console(slave, slave);
    for (const int fd : fillers) close(fd);
    console.WriteText("heard");
    console.PauseMs(1);
    _exit(0);
  });
  close(errors[1]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadAvailable(errors[0]), "");
  EXPECT_NE(Shown().find("heard"), std::string::npos);
  close(errors[0]);
}

// A wait on a descriptor of the caller's own as well as the keys (--follow):
// whichever comes first ends it, and an input at its end is no key.
TEST(HostConsoleStreamTest, WaitingOnAnotherDescriptorEndsAtItsDataAKeyOrTheTime) {
  int input[2];
  int output[2];
  int other[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(output), 0);
  ASSERT_EQ(pipe(other), 0);
  {
    HostConsole console(input[0], output[1]);
    WriteAll(other[1], "x");
    EXPECT_TRUE(console.WaitForKeyOr(other[0], -1)) << "the other descriptor is ready";
    char byte = 0;
    ASSERT_EQ(read(other[0], &byte, 1), 1);

    WriteAll(input[1], "q");
    EXPECT_FALSE(console.WaitForKeyOr(other[0], -1)) << "a key ends the wait";
    EXPECT_TRUE(console.KeyWaiting());
    EXPECT_EQ(console.GetKey(), 'q');

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(console.WaitForKeyOr(other[0], 60));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));

    // At the end of the input the wait goes on until the other descriptor
    // or the time, and KeyWaiting is simply false.
    close(input[1]);
    EXPECT_FALSE(console.WaitForKeyOr(other[0], 50));
    EXPECT_FALSE(console.KeyWaiting());
    const auto cpuMs = [] {
      timespec now{};
      clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
      return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
    };
    const double cpuBefore = cpuMs();
    EXPECT_FALSE(console.WaitForKeyOr(other[0], 200));
    EXPECT_LT(cpuMs() - cpuBefore, 50.0) << "an ended input does not make the wait spin";
    WriteAll(other[1], "y");
    EXPECT_TRUE(console.WaitForKeyOr(other[0], -1));

    // A pipe written to, watched for its reader's going: a reader there is
    // no event, a reader gone ends the wait however long it was to last.
    int piped[2];
    ASSERT_EQ(pipe(piped), 0);
    EXPECT_FALSE(console.WaitForKeyOr(-1, 50, piped[1])) << "the reader is still there";
    close(piped[0]);
    EXPECT_TRUE(console.WaitForKeyOr(-1, -1, piped[1])) << "the reader went";
    close(piped[1]);
  }
  for (const int fd : {input[0], output[0], output[1], other[0], other[1]}) close(fd);
}

TEST(HostConsoleClockTest, DateAndTimeFollowTheHostClockAndTimeZone) {
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  setenv("TZ", "UTC", 1);
  tzset();
  HostConsole console(input[0], input[1]);
  const std::time_t before = std::time(nullptr);
  const DateValue date = console.TodayDate();
  const TimeValue time = console.ClockTime();
  std::tm utc{};
  gmtime_r(&before, &utc);
  EXPECT_EQ(date.Year, utc.tm_year + 1900);
  EXPECT_EQ(date.Month, utc.tm_mon + 1);
  EXPECT_EQ(date.Day, utc.tm_mday);
  EXPECT_EQ(date.DayOfWeek, utc.tm_wday);
  EXPECT_EQ(time.Hour, utc.tm_hour);
  EXPECT_LT(time.Hundredths, 100);
  unsetenv("TZ");
  tzset();
  close(input[0]);
  close(input[1]);
}

}  // namespace
