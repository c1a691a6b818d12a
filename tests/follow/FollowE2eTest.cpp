// orvantis --follow driven from outside while a writer appends to its logs,
// cuts them and renames them away, as a board and its maintenance do: in a
// pseudo-terminal (the screen as the terminal shows it) and into a pipe
// (every line once, in order, none lost across a rotation).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/AnotherUser.h"
#include "tests/e2e/Harness.h"
#include "tests/e2e/RunCommand.h"
#include "tests/e2e/TempBoard.h"
#include "tests/follow/PipedFollow.h"

namespace {

using namespace std::chrono_literals;

void Append(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::app) << text;
}
void Cut(const std::string& path) {
  std::filesystem::resize_file(path, 0);
}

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

// --- what a board, a backup job and the host do to a log --------------------------

// Writes `text` at `offset` (the end when negative) in one write, as a
// program holding the file does.
void WriteAt(const std::string& path, const std::string& text, off_t offset = -1) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path;
  const off_t at = offset < 0 ? lseek(fd, 0, SEEK_END) : offset;
  ASSERT_EQ(pwrite(fd, text.data(), text.size(), at), static_cast<ssize_t>(text.size()));
  close(fd);
}
// Cleared and written again in one go, as `printf ... > log` does.
void WriteAfresh(const std::string& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
}

// The program's two ways of hearing of a change.
struct Path {
  const char* What;
  std::vector<std::pair<std::string, std::string>> Environment;
};
const std::vector<Path>& BothPaths() {
  static const std::vector<Path> paths = {{"notified", {}},
                                          {"polling", {{"ORVANTIS_FOLLOW_POLL", "1"}}}};
  return paths;
}

TEST(FollowOnAPipe, ALogClearedAndWrittenAgainShowsEveryLineWrittenAfterTheClearing) {
  for (const Path& path : BothPaths()) {
    const TempBoard board;
    const std::string log = board.NodeDirectory() + "/FD.LOG";
    WriteAfresh(log, "start\r\n");
    PipedFollow follow({log}, board.NodeDirectory(), path.Environment);
    ASSERT_TRUE(follow.WaitFor("start\n")) << path.What << follow.Err;
    std::vector<std::string> expected = {"start"};
    for (int cut = 0; cut < 10; ++cut) {
      // Five lines in one write after each clearing; the last waited for.
      std::string lines;
      for (int i = 0; i < 5; ++i) {
        expected.push_back(Numbered("cut", cut * 10 + i));
        lines += expected.back() + "\r\n";
      }
      WriteAfresh(log, lines);
      ASSERT_TRUE(follow.WaitFor(expected.back() + "\n")) << path.What << follow.Out << follow.Err;
    }
    follow.Stop();
    EXPECT_EQ(LinesTagged(follow.Out, ""), expected) << path.What << follow.Err;
  }
}

TEST(FollowOnAPipe, ALogRewrittenLongerThanItWasBeforeTheLookIsReadFromItsStart) {
  // Polling: the rewrite is done before the next look, whatever the timing.
  const TempBoard board;
  const std::string log = board.NodeDirectory() + "/FD.LOG";
  WriteAfresh(log, "old 1\r\nold 2\r\n");
  PipedFollow follow({log}, board.NodeDirectory(), {{"ORVANTIS_FOLLOW_POLL", "1"}});
  ASSERT_TRUE(follow.WaitFor("old 2\n")) << follow.Err;
  WriteAfresh(log, "new 1\r\nnew 2\r\nnew 3\r\nnew 4\r\n");
  ASSERT_TRUE(follow.WaitFor("new 4\n")) << follow.Out << follow.Err;
  follow.Stop();
  EXPECT_EQ(LinesTagged(follow.Out, ""),
            (std::vector<std::string>{"old 1", "old 2", "new 1", "new 2", "new 3", "new 4"}));
  EXPECT_NE(follow.Err.find("rewritten; reading it again from its start"), std::string::npos)
      << follow.Err;
}

TEST(FollowOnAPipe, ADosAppendOverTheClosingCtrlZLosesNoCharacter) {
  for (const Path& path : BothPaths()) {
    const TempBoard board;
    const std::string log = board.NodeDirectory() + "/FD.LOG";
    WriteAfresh(log, "NO CARRIER\r\n\x1a");
    std::vector<std::pair<std::string, std::string>> environment = path.Environment;
    environment.emplace_back("ORVANTIS_DRIVE_C", board.Root());
    PipedFollow follow({"FD.LOG"}, board.NodeDirectory(), environment);
    std::string shown = "NO CARRIER\n";
    ASSERT_TRUE(follow.WaitFor(shown)) << path.What << follow.Err;
    // Each append seeks back over the Ctrl-Z and writes from there, once the
    // follower has read it.
    off_t end = static_cast<off_t>(std::filesystem::file_size(log)) - 1;
    for (const std::string line : {"CONNECT 2400", "a", "", "RING"}) {
      std::this_thread::sleep_for(path.Environment.empty() ? 20ms : 300ms);
      WriteAt(log, line + "\r\n\x1a", end);
      end += static_cast<off_t>(line.size() + 2);
      shown += line + "\n";
      ASSERT_TRUE(follow.WaitFor(shown)) << path.What << follow.Out;
    }
    follow.Stop();
    EXPECT_EQ(LinesTagged(follow.Out, ""),
              (std::vector<std::string>{"NO CARRIER", "CONNECT 2400", "a", "", "RING"}))
        << path.What;
  }
}

TEST(FollowOnAPipe, AnUnreadableLogIsSaidOnceEvenWithTheNotesWrittenBesideIt) {
  std::vector<std::string> command;
  ASSERT_NO_FATAL_FAILURE(command = AsAnotherUser());
  const TempBoard board;
  OpenToOthers(board);
  chmod(board.NodeDirectory().c_str(), 0777);  // the notes go there
  const std::string log = board.NodeDirectory() + "/FD.LOG";
  WriteAfresh(log, "secret\r\n");
  chmod(log.c_str(), 0);
  // Standard error into the log's own folder: each note is a change there.
  const std::string notes = board.NodeDirectory() + "/notes.txt";
  for (const std::string word :
       {"sh", "-c", "exec timeout -s TERM 2 \"$0\" --follow \"$1\" 2>\"$2\""}) {
    command.push_back(word);
  }
  command.insert(command.end(), {OrvantisBinary(), log, notes});
  const Finished run = RunCommand(command, {}, board.NodeDirectory(), 10);
  std::ifstream in(notes);
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(said, "orvantis: " + log + ": this user may not read it; trying again as it changes\n")
      << "once, and never that it is there: " << said.substr(0, 400);
  EXPECT_EQ(run.Out, "");
}

TEST(FollowOnAPipe, WithTooFewDescriptorsForAllTheLogsEveryLineOfEachIsShown) {
  const TempBoard board;
  constexpr int kLogs = 40;
  std::vector<std::string> names;
  std::vector<std::string> tags;  // as the program gives them, one width
  for (int i = 0; i < kLogs; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "node%03d", i);
    names.push_back(board.NodeDirectory() + "/" + name + ".log");
    WriteAfresh(names.back(), "ready\r\n");
    std::snprintf(name, sizeof name, "NODE%03d: ", i);
    tags.emplace_back(name);
  }
  // The standard three and a few: far fewer than the logs.
  PipedFollow follow(names, board.NodeDirectory(), {}, 24);
  // Each log's last line shown at the start: it runs.
  ASSERT_TRUE(follow.WaitFor(tags.back() + "ready\n", false, 10000)) << follow.Err.substr(0, 2000);
  for (int round = 0; round < 5; ++round) {
    for (int i = 0; i < kLogs; ++i) WriteAt(names[i], Numbered("line", round) + "\r\n");
    std::this_thread::sleep_for(50ms);
  }
  for (const std::string& tag : tags) {
    ASSERT_TRUE(follow.WaitFor(tag + "line 004\n", false, 10000))
        << tag << follow.Out.substr(0, 2000) << follow.Err.substr(0, 2000);
  }
  follow.Stop();
  for (const std::string& tag : tags) {
    EXPECT_EQ(LinesTagged(follow.Out, tag),
              (std::vector<std::string>{"ready", "line 000", "line 001", "line 002", "line 003",
                                        "line 004"}))
        << tag;
  }
  EXPECT_EQ(follow.Err.find("may not read"), std::string::npos) << follow.Err.substr(0, 2000);
  EXPECT_NE(follow.Err.find("too many open files"), std::string::npos) << follow.Err.substr(0, 500);
}

TEST(FollowOnAPipe, EndsAtOnceWhenTheReaderOfItsOutputGoes) {
  const TempBoard board;
  const std::string log = board.NodeDirectory() + "/FD.LOG";
  WriteAfresh(log, "one\r\n");
  PipedFollow follow({log}, board.NodeDirectory(), {});
  ASSERT_TRUE(follow.WaitFor("one\n")) << follow.Err;
  follow.CloseOutput();  // and the board writes nothing more
  EXPECT_EQ(follow.WaitForExit(3000), 128 + SIGPIPE) << "as a write to the pipe would end it";
}

TEST(FollowAndShow, AClosedStandardOutputIsRuntimeError101) {
  const TempBoard board;
  const std::string log = board.NodeDirectory() + "/FD.LOG";
  WriteAfresh(log, "one\r\n");
  const std::vector<std::vector<std::string>> commands = {
      {"--follow", log},         {"--show", log},           {"--show", "--ansi", log},
      {"--show", "--html", log}, {"--show", "--info", log},
  };
  for (const std::vector<std::string>& command : commands) {
    std::vector<std::string> words = {"sh", "-c", "exec \"$0\" \"$@\" >&-", OrvantisBinary()};
    words.insert(words.end(), command.begin(), command.end());
    const Finished run = RunCommand(words, {}, board.NodeDirectory(), 10);
    EXPECT_FALSE(run.TimedOut) << command[0] << " " << command[1];
    EXPECT_EQ(run.ExitCode, 101) << command[0] << " " << command[1] << run.Err;
    EXPECT_TRUE(run.Err.starts_with("Runtime error 101 at ")) << run.Err;
  }
}

TEST(FollowOnAPipe, ALinkToALogElsewhereIsFollowedAcrossItsRotationAndBeforeItsFolderIsThere) {
  const TempBoard board;
  const std::string real = board.Root() + "/real";
  std::filesystem::create_directories(real);
  WriteAfresh(real + "/fd.log", "first\r\n");
  std::filesystem::create_symlink("../../real/fd.log", board.NodeDirectory() + "/FD.LOG");
  // Another link whose folder is made only later.
  std::filesystem::create_symlink(board.Root() + "/later/cb.log",
                                  board.NodeDirectory() + "/CB.LOG");
  PipedFollow follow({"FD.LOG", "CB.LOG"}, board.NodeDirectory(),
                     {{"ORVANTIS_DRIVE_C", board.Root()}});
  ASSERT_TRUE(follow.WaitFor("FD: first\n")) << follow.Out << follow.Err;
  ASSERT_TRUE(follow.WaitFor("CB.LOG: not there yet", true)) << follow.Err;
  std::filesystem::rename(real + "/fd.log", real + "/fd.old");
  ASSERT_TRUE(follow.WaitFor("FD.LOG: renamed away", true)) << follow.Err;
  WriteAfresh(real + "/fd.log", "second\r\n");
  EXPECT_TRUE(follow.WaitFor("FD: second\n")) << follow.Out << follow.Err;
  std::filesystem::create_directories(board.Root() + "/later");
  WriteAfresh(board.Root() + "/later/cb.log", "callback\r\n");
  EXPECT_TRUE(follow.WaitFor("CB: callback\n")) << follow.Out << follow.Err;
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
