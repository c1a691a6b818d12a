// orvantis --follow driven from outside while a writer appends to its logs,
// cuts them and renames them away, as a board and its maintenance do: in a
// pseudo-terminal (the screen as the terminal shows it) and into a pipe
// (every line once, in order, none lost across a rotation).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/Harness.h"
#include "tests/e2e/RunCommand.h"
#include "tests/e2e/TempBoard.h"

namespace {

using namespace std::chrono_literals;

void Append(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::app) << text;
}
void Cut(const std::string& path) {
  std::filesystem::resize_file(path, 0);
}

// The program with its output and error on pipes and its input at its end:
// it goes on without keys until a signal ends it.
class PipedFollow {
 public:
  PipedFollow(const std::vector<std::string>& arguments, const std::string& directory,
              const std::vector<std::pair<std::string, std::string>>& environment) {
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      dup2(err[1], 2);
      const int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
      for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
      if (chdir(directory.c_str()) != 0) _exit(126);
      std::vector<std::string> words = {OrvantisBinary(), "--follow"};
      words.insert(words.end(), arguments.begin(), arguments.end());
      std::vector<char*> argv;
      argv.reserve(words.size() + 1);
      for (std::string& word : words) argv.push_back(word.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~PipedFollow() {
    if (pid_ > 0 && !ended_) Stop();
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
  }
  PipedFollow(const PipedFollow&) = delete;
  PipedFollow& operator=(const PipedFollow&) = delete;

  // Reads until `text` is in the output (or, with `error`, standard error).
  bool WaitFor(std::string_view text, bool error = false, int timeoutMs = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if ((error ? Err : Out).find(text) != std::string::npos) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      Pump(20);
    }
  }
  // Ends it as a signal would; its exit status, 128 + the signal's number.
  int Stop() {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    ended_ = true;
    Pump(0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string Out;
  std::string Err;

 private:
  void Pump(int timeoutMs) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (poll(fds, 2, timeoutMs) <= 0) return;
    std::string* into[2] = {&Out, &Err};
    for (int i = 0; i < 2; ++i) {
      if ((fds[i].revents & POLLIN) == 0) continue;
      char buffer[65536];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) into[i]->append(buffer, static_cast<std::size_t>(got));
    }
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool ended_ = false;
};

std::vector<std::string> LinesTagged(const std::string& out, const std::string& tag) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(tag)) lines.push_back(line.substr(tag.size()));
  }
  return lines;
}

std::string Numbered(const char* prefix, int n) {
  char text[32];
  std::snprintf(text, sizeof text, "%s %03d", prefix, n);
  return text;
}

TEST(FollowOnAPipe, GivesEveryLineOnceInOrderAcrossRotationsAndACut) {
  const TempBoard board;
  const std::string node = board.NodeDirectory();
  const std::string logs = board.Root() + "/logs";
  std::filesystem::create_directories(logs);
  const std::string frontDoor = node + "/FD.LOG";
  const std::string callers = logs + "/callers.log";
  std::string before;
  for (int i = 0; i < 30; ++i) before += Numbered("fd", i) + "\r\n";
  Append(frontDoor, before);
  Append(callers, "caller 1\n");

  // A DOS name and a host path, as the program takes every name.
  PipedFollow follow({"FD.LOG", callers}, node, {{"ORVANTIS_DRIVE_C", board.Root()}});
  ASSERT_TRUE(follow.WaitFor("CALLERS: caller 1\n")) << follow.Out << follow.Err;

  // The board writes fast; its maintenance renames the log away and a new
  // one is begun, in the letter case another program gives it.
  int next = 30;
  for (int rotation = 0; rotation < 10; ++rotation) {
    for (int i = 0; i < 20; ++i) {
      Append(frontDoor, Numbered("fd", next++) + "\r\n");
      if (i % 10 == 0) std::this_thread::sleep_for(2ms);
    }
    // The last line goes in right before the rename, as a board's last
    // write before its maintenance run does.
    std::filesystem::rename(frontDoor, node + "/FD.O" + std::to_string(10 + rotation));
    Append(node + "/fd.log", Numbered("fd", next++) + "\r\n");
    std::filesystem::rename(node + "/fd.log", frontDoor);
    Append(frontDoor, Numbered("fd", next++) + "\r\n");
    // A file that is under the name only while the follower is not looking
    // is out of any follower's reach; a loaded machine may make it so. The
    // next rotation waits until the new file has been seen.
    ASSERT_TRUE(follow.WaitFor("FD:      " + Numbered("fd", next - 2) + "\n")) << follow.Out;
  }
  // The callers log cleared: what the board writes after the clearing is
  // read from its start.
  Cut(callers);
  ASSERT_TRUE(follow.WaitFor("cut short", true)) << follow.Err;
  Append(callers, "caller 2\n");
  // A line still being written shows once it has been quiet a while.
  Append(callers, "caller 3 half");
  ASSERT_TRUE(follow.WaitFor("CALLERS: caller 3 half")) << follow.Out;
  Append(callers, " and its rest\n");
  const std::string last = Numbered("fd", next - 1);
  ASSERT_TRUE(follow.WaitFor("FD:      " + last + "\n")) << follow.Out;
  ASSERT_TRUE(follow.WaitFor("its rest\n")) << follow.Out;
  EXPECT_EQ(follow.Stop(), 128 + SIGTERM) << "no key ends it: the input is at its end";

  std::vector<std::string> expected;
  for (int i = 30 - 12; i < next; ++i) expected.push_back(Numbered("fd", i));
  EXPECT_EQ(LinesTagged(follow.Out, "FD:      "), expected)
      << "the last 12 lines of what was there (half the screen each), then every line";
  EXPECT_EQ(LinesTagged(follow.Out, "CALLERS: "),
            (std::vector<std::string>{"caller 1", "caller 2", "caller 3 half and its rest"}));
  EXPECT_EQ(follow.Out.find('\r'), std::string::npos) << "the stream's lines end in \\n";
}

TEST(FollowOnAPipe, WaitsForAFileThatIsNotThereYetAndShowsGlyphsAsUtf8) {
  const TempBoard board;
  PipedFollow follow({"LATER.LOG"}, board.NodeDirectory(), {{"ORVANTIS_DRIVE_C", board.Root()}});
  ASSERT_TRUE(follow.WaitFor("LATER.LOG: not there yet; waiting for it", true)) << follow.Err;
  std::this_thread::sleep_for(100ms);
  // Code page 437 box lines and an escape byte: glyphs, never controls.
  Append(board.NodeDirectory() + "/later.log", "\xC9\xCD\xBB \x1b[2J\r\n");
  ASSERT_TRUE(follow.WaitFor("\n")) << follow.Out;
  EXPECT_EQ(follow.Out, "╔═╗ ←[2J\n") << "one file: no tag";
  EXPECT_NE(follow.Err.find("there now; reading it from its start"), std::string::npos);
}

TEST(FollowOnAPipe, ALogLinkedFromElsewhereShowsWhatIsWrittenToItsFile) {
  const TempBoard board;
  std::filesystem::create_directories(board.Root() + "/real");
  const std::string real = board.Root() + "/real/fd.log";
  Append(real, "first\r\n");
  std::filesystem::create_symlink(real, board.NodeDirectory() + "/FD.LOG");
  PipedFollow follow({"FD.LOG"}, board.NodeDirectory(), {{"ORVANTIS_DRIVE_C", board.Root()}});
  ASSERT_TRUE(follow.WaitFor("first\n")) << follow.Out << follow.Err;
  // The board writes by the file's own name: the kernel reports it where
  // the file lies, not where the link is.
  Append(real, "second\r\n");
  EXPECT_TRUE(follow.WaitFor("first\nsecond\n")) << follow.Out;
}

TEST(FollowOnAPipe, AFailedWriteIsRuntimeError101) {
  const TempBoard board;
  Append(board.NodeDirectory() + "/FD.LOG", "one\r\n");
  // /dev/full refuses every write, as a full disk does.
  const Finished run =
      RunCommand({"sh", "-c", "exec \"$0\" --follow FD.LOG > /dev/full", OrvantisBinary()},
                 {{"ORVANTIS_DRIVE_C", board.Root()}}, board.NodeDirectory());
  EXPECT_FALSE(run.TimedOut);
  EXPECT_EQ(run.ExitCode, 101) << run.Err;
  EXPECT_TRUE(run.Err.starts_with("Runtime error 101 at ")) << run.Err;
}

// --- in a pseudo-terminal ---------------------------------------------------------

struct ScreenBoard {
  TempBoard Board;
  std::string FrontDoor = Board.NodeDirectory() + "/FD.LOG";
  std::string Callers = Board.Root() + "/SF/CALLERS.LOG";
  std::string Heysysop = Board.Root() + "/SF/HEYSYSOP.LOG";

  RunOptions Options(int rows = 25) const {
    RunOptions options;
    options.Arguments = {"--follow"};
    options.Environment = {{"ORVANTIS_DRIVE_C", Board.Root()}};
    options.WorkingDirectory = Board.NodeDirectory();
    options.Rows = rows;
    return options;
  }
};

TEST(FollowOnScreen, ShowsTheBoardsThreeLogsTaggedAsTheyGrowAndChange) {
  ScreenBoard board;
  Append(board.FrontDoor, "+ 14:00:01 Connect 2400\r\n+ 14:00:09 Node 1 online\r\n");
  Append(board.Callers, "01-11-92 13:58 Ada Quillby logged on\r\n");
  TerminalSession session(board.Options());
  ASSERT_TRUE(session.WaitForText("waiting for it")) << session.ScreenText();

  Append(board.Callers, "01-11-92 14:02 Bo Marsh logged on\r\n");
  ASSERT_TRUE(session.WaitForText("Bo Marsh")) << session.ScreenText();
  Append(board.Heysysop, "Bo Marsh paged you\r\n");
  ASSERT_TRUE(session.WaitForText("HEYSYSOP: Bo Marsh paged you")) << session.ScreenText();

  // Rotation: renamed away, then begun again.
  Append(board.FrontDoor, "+ 14:03:00 End of log\r\n");
  std::filesystem::rename(board.FrontDoor, board.Board.NodeDirectory() + "/FD.OLD");
  ASSERT_TRUE(session.WaitForText("FD.LOG: renamed away")) << session.ScreenText();
  Append(board.FrontDoor, "  Sat 11 Jan 92, FD 2.02 start\r\n");
  ASSERT_TRUE(session.WaitForText("FD 2.02 start")) << session.ScreenText();

  Cut(board.Callers);
  ASSERT_TRUE(session.WaitForText("cut short")) << session.ScreenText();
  Append(board.Callers, "01-11-92 14:05 Cy Node logged on\r\n");
  // Half a line first: shown after a quiet time, then continued in place.
  Append(board.FrontDoor, "+ 14:05:10 Conn");
  ASSERT_TRUE(session.WaitForText("FD:       + 14:05:10 Conn")) << session.ScreenText();
  Append(board.FrontDoor, "ect 9600\r\n");
  ASSERT_TRUE(session.WaitForText("Connect 9600")) << session.ScreenText();
  session.Settle();
  EXPECT_EQ(session.ScreenText(),
            "FD:       + 14:00:01 Connect 2400\n"
            "FD:       + 14:00:09 Node 1 online\n"
            "CALLERS:  01-11-92 13:58 Ada Quillby logged on\n"
            "*** C:\\SF\\Heysysop.Log: not there yet; waiting for it\n"
            "CALLERS:  01-11-92 14:02 Bo Marsh logged on\n"
            "*** C:\\SF\\Heysysop.Log: there now; reading it from its start\n"
            "HEYSYSOP: Bo Marsh paged you\n"
            "FD:       + 14:03:00 End of log\n"
            "*** FD.LOG: renamed away or deleted; waiting for it to come back\n"
            "*** FD.LOG: there now; reading it from its start\n"
            "FD:         Sat 11 Jan 92, FD 2.02 start\n"
            "*** C:\\SF\\Callers.Log: cut short; reading it again from its start\n"
            "CALLERS:  01-11-92 14:05 Cy Node logged on\n"
            "FD:       + 14:05:10 Connect 9600\n");
  session.Type("q");
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(session.Cursor().first, 14) << "the shell's cursor below what was shown";
}

TEST(FollowOnScreen, ShowsTheLastScreenfulAndFollowsIn80x24AndThroughATooSmallWindow) {
  ScreenBoard board;
  std::string lines;
  for (int i = 0; i < 100; ++i) lines += Numbered("line", i) + "\r\n";
  Append(board.FrontDoor, lines);
  RunOptions options = board.Options(24);
  options.Arguments = {"--follow", "FD.LOG"};
  TerminalSession session(options);
  ASSERT_TRUE(session.WaitForText("line 099")) << session.ScreenText();
  session.Settle();
  EXPECT_EQ(session.Row(0), "line 077") << "24 lines of 100, the 24th row the cursor's";
  EXPECT_EQ(session.Row(22), "line 099");

  session.Resize(20, 60);
  ASSERT_TRUE(session.WaitForText("80 x 24")) << session.ScreenText();
  Append(board.FrontDoor, "line 100\r\nline 101\r\n");
  std::this_thread::sleep_for(200ms);
  session.Resize(24, 80);
  ASSERT_TRUE(session.WaitForText("line 101")) << session.ScreenText();
  session.Settle();
  EXPECT_EQ(session.Row(21), "line 100");
  EXPECT_EQ(session.Row(22), "line 101");
  session.Type("\x1b");
  EXPECT_EQ(session.WaitForExit(), 0) << "Escape ends it";
}

TEST(FollowOnScreen, CtrlCEndsItAsCtrlBreak) {
  ScreenBoard board;
  Append(board.FrontDoor, "one\r\n");
  RunOptions options = board.Options();
  options.Arguments = {"--follow", "FD.LOG", "NOTHERE.LOG"};
  TerminalSession session(options);
  ASSERT_TRUE(session.WaitForText("FD:      one")) << session.ScreenText();
  session.Type("\x03");
  EXPECT_EQ(session.WaitForExit(), 255);
  EXPECT_TRUE(session.WaitForText("^C")) << session.ScreenText();
}

}  // namespace
