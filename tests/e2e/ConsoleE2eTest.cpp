// The real binary on a pseudo-terminal: what the terminal shows, and what the
// terminal is left with.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "tests/bbsfiles/NodeRecordBytes.h"
#include "tests/e2e/Harness.h"
#include "tests/e2e/RunCommand.h"
#include "tests/e2e/TempBoard.h"
#include "tests/posix/ModemLine.h"

namespace {

constexpr std::string_view kPromptEnd = "<ENTER> For Default FD.LOG In Current Directory: ";

// The program off a terminal, started by /bin/sh with `script` (which may
// close or redirect descriptors); standard input is a pipe the test writes
// to, standard output and error pipes it reads.
class StreamRun {
 public:
  explicit StreamRun(const std::string& script) {
    int in[2];
    int out[2];
    int err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
      for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
      signal(SIGPIPE, SIG_DFL);
      setenv("ORVANTIS", OrvantisBinary().c_str(), 1);
      execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    input_ = in[1];
    output_ = out[0];
    errors_ = err[0];
    fcntl(output_, F_SETFL, O_NONBLOCK);
    fcntl(errors_, F_SETFL, O_NONBLOCK);
  }
  ~StreamRun() {
    if (input_ >= 0) close(input_);
    close(output_);
    close(errors_);
    if (!exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  StreamRun(const StreamRun&) = delete;
  StreamRun& operator=(const StreamRun&) = delete;

  // Keys for a program that may have closed its input already: the broken
  // pipe is its business, not a reason for the test to die of SIGPIPE.
  // Not const: what it sends changes what the program shows next.
  // NOLINTNEXTLINE(readability-make-member-function-const)
  void Type(std::string_view keys) {
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    [[maybe_unused]] const auto written = write(input_, keys.data(), keys.size());
    sigaction(SIGPIPE, &previous, nullptr);
  }
  void EndInput() {
    close(input_);
    input_ = -1;
  }
  // Reads output until `text` has come; false after the timeout.
  bool WaitForOutput(std::string_view text, int timeoutMs = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (output.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      Pump(50);
    }
    return true;
  }
  // The exit code (128 + signal), or -1 when it runs on past the timeout.
  int WaitForExit(int timeoutMs = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      Pump(20);
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        Pump(0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (std::chrono::steady_clock::now() >= deadline) return -1;
    }
  }

  std::string output;
  std::string errors;

 private:
  void Pump(int timeoutMs) {
    pollfd ready[2] = {{output_, POLLIN, 0}, {errors_, POLLIN, 0}};
    poll(ready, 2, timeoutMs);
    char bytes[4096];
    for (ssize_t count; (count = read(output_, bytes, sizeof bytes)) > 0;) {
      output.append(bytes, static_cast<std::size_t>(count));
    }
    for (ssize_t count; (count = read(errors_, bytes, sizeof bytes)) > 0;) {
      errors.append(bytes, static_cast<std::size_t>(count));
    }
  }

  int pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int errors_ = -1;
  bool exited_ = false;
};

// A directory of its own for each run: no SFNODE.DAT unless a test puts one.
class ConsoleE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvantis-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(directory); }

  RunOptions Options() const {
    RunOptions options;
    options.WorkingDirectory = directory;
    return options;
  }

  static void ExpectSameModes(const termios& after, const termios& before) {
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    for (int i = 0; i < NCCS; ++i) EXPECT_EQ(after.c_cc[i], before.c_cc[i]) << "c_cc[" << i << "]";
  }

  std::string directory;
};

// The start-up screen once the title has scrolled up for the prompt, the
// logo written with '#' for a full block and ':' for a medium shade.
std::string FirstScreen() {
  const char* const rows[] = {
      "",
      "                ##        ##    ##        ##    ############",
      "              ::##      ::##  ::##      ::##  ::##::::::::##",
      "              ::##      ::##  ::##      ::##  ::##      ::##",
      "              ::############  ::##      ::##  ::############",
      "              ::##::::::::##  ::##      ::##  ::##::::::::##",
      "              ::##      ::##  ::##      ::##  ::##      ::##",
      "              ::##      ::##  ::############  ::############",
      "              ::        ::    ::::::::::::    ::::::::::::",
      "",
      "",
      "",
      "",
      "            << Front Door : Spitfire : Quillmere >>",
      "        ORVANTIS 1.0 - log viewer, user browser and modem control",
      "",
      "                 for the sysop of a Spitfire board",
      "",
      "",
      "",
      "",
      "FD Log File Can Be Specified On Command Line: IE: ORVANTIS D:\\FD\\FD.LOG",
      "",
      "Enter Path And File Name Of Front Door Log File Or",
      "<ENTER> For Default FD.LOG In Current Directory:",
  };
  std::string screen;
  for (std::size_t row = 0; row < std::size(rows); ++row) {
    const bool logo = row >= 1 && row <= 8;
    for (const char* c = rows[row]; *c != '\0'; ++c) {
      if (logo && *c == '#') {
        screen += "\u2588";
      } else if (logo && *c == ':') {
        screen += "\u2592";
      } else {
        screen += *c;
      }
    }
    screen += '\n';
  }
  return screen;
}

TEST_F(ConsoleE2eTest, FirstScreenShowsTheTitleAndThePrompt) {
  TerminalSession session(Options());
  ASSERT_TRUE(session.WaitForText(kPromptEnd.substr(0, 40)));
  session.Settle();
  EXPECT_EQ(session.ScreenText(), FirstScreen());
  EXPECT_EQ(session.Cursor(), std::make_pair(24, static_cast<int>(kPromptEnd.size())));
  // Drawn in the colour the program starts with, 7 on 0.
  const CellColours colours = session.ColoursAt(24, 0);
  EXPECT_EQ(colours.Foreground, 7);
  EXPECT_EQ(colours.Background, 0);
}

TEST_F(ConsoleE2eTest, ProgramModesWhileRunningAndStartModesAfterTheEnd) {
  TerminalSession session(Options());
  ASSERT_TRUE(session.WaitForText(kPromptEnd.substr(0, 40)));
  const termios running = session.Modes();
  EXPECT_EQ(running.c_lflag & (ICANON | ECHO), 0u) << "single keys, no echo";
  EXPECT_NE(running.c_lflag & ISIG, 0u) << "Ctrl-C stays a signal";
  EXPECT_EQ(running.c_iflag & (ICRNL | IXON), 0u) << "Enter gives 13; Ctrl-S and Ctrl-Q are keys";

  // Enter takes FD.LOG, no to the modem; without SFNODE.DAT the program ends.
  session.Type("\r");
  ASSERT_TRUE(session.WaitForText("[Y/n]?", 5000)) << session.ScreenText();
  session.Type("n");
  const int exitCode = session.WaitForExit();
  EXPECT_EQ(exitCode, 1) << session.ScreenText();
  ExpectSameModes(session.Modes(), session.InitialModes());
}

TEST_F(ConsoleE2eTest, CtrlCShowsCaretCAndEndsWith255InTheStartModes) {
  TerminalSession session(Options());
  ASSERT_TRUE(session.WaitForText(kPromptEnd.substr(0, 40)));
  session.Settle();
  session.Type("\x03");
  EXPECT_EQ(session.WaitForExit(), 255);
  const std::string screen = session.ScreenText();
  EXPECT_EQ(session.Row(23), std::string(kPromptEnd) + "^C") << screen;
  // The program ended its line: the shell's prompt goes to the empty line.
  EXPECT_EQ(session.Cursor(), std::make_pair(24, 0));
  EXPECT_EQ(session.Row(24), "");
  ExpectSameModes(session.Modes(), session.InitialModes());
  EXPECT_EQ(session.RawOutput().find("\x1b[?1049h"), std::string::npos) << "no alternate screen";
}

TEST_F(ConsoleE2eTest, TerminationSignalsLeaveTheStartModes) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    TerminalSession session(Options());
    ASSERT_TRUE(session.WaitForText(kPromptEnd.substr(0, 40)));
    session.Settle();
    kill(session.Pid(), signal);
    EXPECT_EQ(session.WaitForExit(), 128 + signal);
    ExpectSameModes(session.Modes(), session.InitialModes());
    // What was shown stays; the shell's cursor goes below it, scrolling.
    EXPECT_EQ(session.Row(23), kPromptEnd.substr(0, kPromptEnd.size() - 1));
    EXPECT_EQ(session.Cursor(), std::make_pair(24, 0));
  }
}

TEST_F(ConsoleE2eTest, TypedTextIsEchoedAndEditedAtThePrompt) {
  TerminalSession session(Options());
  ASSERT_TRUE(session.WaitForText(kPromptEnd.substr(0, 40)));
  // e acute is code 130 and shows as itself; Backspace as the terminal sends it.
  session.Type("C:\\LOGS\\FX\x7f\xc3\xa9");
  ASSERT_TRUE(session.WaitForText(std::string(kPromptEnd) + "C:\\LOGS\\F\u00e9"));
  // Escape alone erases the line; cursor keys type nothing.
  session.Type("\x1b");
  session.Settle(150);
  session.Type("\x1b[A\x1bOBok");
  ASSERT_TRUE(session.WaitForText(std::string(kPromptEnd) + "ok"));
  session.Settle();
  EXPECT_EQ(session.Row(24), std::string(kPromptEnd) + "ok");
}

TEST_F(ConsoleE2eTest, SmallTerminalShowsTheMessageUntilItGrows) {
  RunOptions options = Options();
  options.Rows = 20;
  options.Columns = 60;
  TerminalSession session(options);
  ASSERT_TRUE(session.WaitForText("ORVANTIS needs"));
  session.Settle();
  EXPECT_EQ(session.ScreenText(), "ORVANTIS needs 80 x 24; this window is 60 x 20.\n");
  session.Resize(25, 80);
  ASSERT_TRUE(session.WaitForText(kPromptEnd.substr(0, 40)));
  session.Settle();
  EXPECT_EQ(session.Row(24), kPromptEnd.substr(0, kPromptEnd.size() - 1));
}

TEST_F(ConsoleE2eTest, WithoutColourNothingIsColoured) {
  RunOptions options = Options();
  options.Environment.emplace_back("NO_COLOR", "1");
  TerminalSession session(options);
  ASSERT_TRUE(session.WaitForText(kPromptEnd.substr(0, 40)));
  session.Settle();
  const CellColours colours = session.ColoursAt(24, 0);
  EXPECT_EQ(colours.Foreground, -1);
  EXPECT_EQ(colours.Background, -1);
}

// A listed log holds control bytes and an escape sequence: the terminal
// shows their glyphs, and nothing in the data acts on it.
TEST_F(ConsoleE2eTest, ControlBytesInListedDataShowAsGlyphs) {
  namespace fs = std::filesystem;
  fs::create_directories(fs::path(directory) / "SF" / "NODE1");
  std::ofstream(fs::path(directory) / "SF" / "NODE1" / "SFNODE.DAT", std::ios::binary)
      << NodeRecordBytes("C:\\SF", "");
  std::ofstream(fs::path(directory) / "FD.LOG", std::ios::binary)
      << "before\r\n"
      << "esc:\x1b[2J\x1b[31mred\x01\x02\x7f\x1b]0;title\x07 end\r\n"
      << "after\r\n";

  RunOptions options = Options();
  options.WorkingDirectory = directory + "/SF/NODE1";
  options.Environment.emplace_back("ORVANTIS_DRIVE_C", directory);
  options.Arguments = {"C:\\FD.LOG"};
  TerminalSession session(options);
  ASSERT_TRUE(session.WaitForText("[Y/n]?")) << session.ScreenText();
  session.Type("n");
  ASSERT_TRUE(session.WaitForText("View Log File Menu")) << session.ScreenText();
  session.Settle();
  session.Type("F");
  ASSERT_TRUE(session.WaitForText("Option [B:T:S:P:Q]:")) << session.ScreenText();
  session.Type("B");
  ASSERT_TRUE(session.WaitForText("after")) << session.ScreenText();
  session.Settle();
  const std::string screen = session.ScreenText();
  EXPECT_NE(screen.find("\nbefore\n"), std::string::npos) << "nothing was cleared: " << screen;
  EXPECT_NE(screen.find("\nesc:\u2190[2J\u2190[31mred\u263A\u263B\u2302\u2190]0;title end\n"),
            std::string::npos)
      << screen;
  const auto row = [&] {
    for (int r = 0; r < 25; ++r) {
      if (session.Row(r).starts_with("esc:")) return r;
    }
    return -1;
  }();
  ASSERT_GE(row, 0);
  EXPECT_EQ(session.ColoursAt(row, 12).Foreground, 7) << "the data's colour sequence did nothing";
}

// Off a terminal: standard input and output as streams.
TEST_F(ConsoleE2eTest, StreamsInAndOutEndOfInputIsRuntimeError100) {
  const std::string command = "cd '" + directory + "' && printf 'x' | '" + OrvantisBinary() + "'";
  const Finished run = RunCommand({"/bin/sh", "-c", command}, {}, "");
  const std::string& text = run.Out;
  EXPECT_EQ(run.ExitCode, 100);
  EXPECT_NE(text.find("\r\n\r\n\r\n                \u2588\u2588"), std::string::npos)
      << "glyphs in UTF-8, line ends as they are";
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << "no escape sequences in a stream";
  const std::string tail = std::string(kPromptEnd) + "x";
  const auto at = text.find(tail);
  ASSERT_NE(at, std::string::npos) << text;
  const std::string error = text.substr(at + tail.size());
  EXPECT_EQ(error.substr(0, 21), "Runtime error 100 at ") << error;
  EXPECT_EQ(error.size(), 21u + 10u + 2u) << error;
}

// Standard descriptors closed or unusable at start. A closed input is the
// end of the input; an output that takes nothing is runtime error 101, told
// on standard error. No descriptor of the program's own stands in for them.
TEST_F(ConsoleE2eTest, ClosedOrFullStandardDescriptorsEndWithTheirRuntimeError) {
  const struct {
    const char* what;
    const char* redirection;
    int exitCode;
    const char* errorCode;  // told on standard error for 101, on the output for 100
  } cases[] = {
      {"input closed", "<&-", 100, "100"},
      {"input and output closed", "<&- >&-", 101, "101"},
      {"output closed", ">&-", 101, "101"},
      {"output a full disk", ">/dev/full", 101, "101"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StreamRun run("cd '" + directory + "' && exec \"$ORVANTIS\" FD.LOG " + c.redirection);
    run.Type("\rnq");
    run.EndInput();
    ASSERT_EQ(run.WaitForExit(), c.exitCode) << run.output << run.errors;
    const std::regex line(std::string("Runtime error ") + c.errorCode +
                          " at [0-9A-F]{4}:[0-9A-F]{4}\\.\r?\n");
    const std::string& told = c.exitCode == 101 ? run.errors : run.output;
    EXPECT_TRUE(std::regex_search(told, line)) << told;
  }
}

// With one descriptor free at the start there is no room for the wake pipe
// that hears a resize, a continue and Ctrl-Break: the program says so and
// ends with DOS's "no free handle" before it touches the terminal, rather
// than run deaf. The main program and --show alike.
TEST_F(ConsoleE2eTest, NoRoomForTheTerminalsDescriptorsIsNoFreeHandleAtTheStart) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"FD.LOG"}, std::vector<std::string>{"--show", "X.ANS"}}) {
    SCOPED_TRACE(arguments[0]);
    RunOptions options = Options();
    options.Arguments = arguments;
    // Descriptor 3 free (whatever the test runner left open there), no other.
    options.Wrapper = {"sh", "-c", "exec 3>&-; ulimit -n 4; exec \"$0\" \"$@\""};
    TerminalSession session(options);
    EXPECT_EQ(session.WaitForExit(), 4) << session.ScreenText();
    EXPECT_EQ(session.ScreenText(),
              "orvantis: no descriptor free for the terminal: Too many open files\n");
    ExpectSameModes(session.Modes(), session.InitialModes());  // the terminal untouched
  }
}

// Off a terminal, a key that can be read is a key waiting: typed during the
// listings, it stops each after its first line.
TEST_F(ConsoleE2eTest, KeysOnAPipeStopTheListingsTheyArriveDuring) {
  TempBoard board;
  std::string log;
  for (int line = 1; line <= 100; ++line) {
    char text[40];
    std::snprintf(text, sizeof text, "caller %03d of the day\r\n", line);
    log += text;
  }
  board.Write("SF/Callers.Log", log);
  StreamRun run("cd '" + board.NodeDirectory() + "' && ORVANTIS_DRIVE_C='" + board.Root() +
                "' exec \"$ORVANTIS\" FD.LOG");
  run.Type("N");
  ASSERT_TRUE(run.WaitForOutput("Choice [C:H:N:O:U:P:F:S:Q]: ")) << run.output;
  run.Type("CBkCBkQ");
  EXPECT_EQ(run.WaitForExit(), 0) << run.output;
  std::size_t listed = 0;
  for (std::size_t at = 0; (at = run.output.find("caller 001", at)) != std::string::npos; ++at) {
    ++listed;
  }
  EXPECT_EQ(listed, 2u) << run.output;
  EXPECT_EQ(run.output.find("caller 002"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Runtime error"), std::string::npos) << run.output;
}

// Off a terminal, byte 3 is Ctrl-Break at whichever read comes to it, as
// Ctrl-C is on a terminal: "^C" and exit 255, the keys before it read first.
TEST_F(ConsoleE2eTest, ByteThreeOnAPipeIsCtrlBreakAtEveryRead) {
  TempBoard board;
  std::string log;
  for (int line = 1; line <= 100; ++line) log += "caller " + std::to_string(line) + "\r\n";
  board.Write("SF/Callers.Log", log);
  const struct {
    const char* where;
    std::string_view keys;
    int exitCode;
    const char* before;  // the last text before "^C"
  } cases[] = {
      {"the modem question's key", "\x03", 255, "[Y/n]?"},
      {"the menu's key", "n\x03", 255, "Choice [C:H:N:O:U:P:F:S:Q]: "},
      {"the look for a key in a listing", "nCB\x03", 255, "Beginning\r\n\r\n"},
      {"a scan code of 3 is a key: then the end of the input", std::string_view("n\0\x03", 3), 100,
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    StreamRun run("cd '" + board.NodeDirectory() + "' && ORVANTIS_DRIVE_C='" + board.Root() +
                  "' exec \"$ORVANTIS\" FD.LOG");
    run.Type(c.keys);
    run.EndInput();
    EXPECT_EQ(run.WaitForExit(), c.exitCode) << run.output;
    if (c.before != nullptr) {
      EXPECT_TRUE(run.output.ends_with(std::string(c.before) + "^C\r\n")) << run.output;
    }
    EXPECT_EQ(run.output.find("caller 1"), std::string::npos) << "nothing listed";
  }
}

// On a terminal, the keypad's Enter (application mode) and Ctrl-J end the
// line as Enter does; its digits and . type as themselves.
TEST_F(ConsoleE2eTest, KeypadAndCtrlJAnswerThePathPrompt) {
  const struct {
    const char* what;
    const char* typed;
    const char* shown;  // after the prompt, before the line ends
    const char* ending;
  } cases[] = {
      {"keypad digits and Enter", "\x1bOq\x1bOn\x1bOr\x7f\x7f\x7f", "1.2", "\x1bOM"},
      {"Ctrl-J", "ab\x7f\x7f", "ab", "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalSession session(Options());
    ASSERT_TRUE(session.WaitForText(kPromptEnd.substr(0, 40)));
    session.Type(std::string(c.typed).substr(0, std::string(c.typed).find('\x7f')));
    ASSERT_TRUE(session.WaitForText(std::string(kPromptEnd) + c.shown)) << session.ScreenText();
    session.Type(std::string(c.typed).substr(std::string(c.typed).find('\x7f')));
    session.Type(c.ending);
    ASSERT_TRUE(session.WaitForText("[Y/n]?")) << session.ScreenText();
  }
}

// Control keys are keys, kept in the line as their glyphs: Ctrl-Z does not
// suspend, Ctrl-\\ does not quit, Ctrl-S and Ctrl-Q do not hold the output.
TEST_F(ConsoleE2eTest, ControlKeysAreKeptInTheLineAsGlyphs) {
  TerminalSession session(Options());
  ASSERT_TRUE(session.WaitForText(kPromptEnd.substr(0, 40)));
  session.Type("\x1a\x1c\x13\x11\t\x01x");
  ASSERT_TRUE(
      session.WaitForText(std::string(kPromptEnd) + "\u2192\u221F\u203C\u25C4\u25CB\u263Ax"))
      << session.ScreenText();
  session.Type("\x03");
  EXPECT_EQ(session.WaitForExit(), 255) << "still running, ended by Ctrl-C";
}

// A device write may wait up to its bound: what the program wrote before it
// is on the screen meanwhile.
TEST_F(ConsoleE2eTest, TheScreenIsUpToDateWhileADeviceWriteWaits) {
  ModemLine modem;
  TempBoard board("ATZ");
  RunOptions options;
  options.Arguments = {"FD.LOG"};
  options.Environment = {{"ORVANTIS_DRIVE_C", board.Root()}, {"ORVANTIS_COM2", modem.SlavePath}};
  options.WorkingDirectory = board.NodeDirectory();
  TerminalSession session(options);
  ASSERT_TRUE(session.WaitForText("Set Com Port Off Hook [Y/n]?")) << session.ScreenText();
  modem.FillUntilFull();
  session.Type("Y2");
  // Well inside the write's bound of 5 seconds.
  ASSERT_TRUE(session.WaitForText("Setting Port 2 Off Hook...", 3000)) << session.ScreenText();
  EXPECT_EQ(session.ScreenText().find("Runtime error"), std::string::npos);
  std::string received;
  for (int round = 0; round < 50 && received.find("ATH1M0\r\n") == std::string::npos; ++round) {
    received += modem.Received();  // the modem takes again
  }
  EXPECT_NE(received.find("ATH1M0\r\n"), std::string::npos);
  EXPECT_TRUE(session.WaitForText("Accomplished!")) << session.ScreenText();
}

}  // namespace
