// orvantis --follow driven from outside while a writer appends to its logs,
// cuts them and renames them away, as a board and its maintenance do: in a
// pseudo-terminal (the screen as the terminal shows it) and into a pipe
// (every line once, in order, none lost across a rotation).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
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

// Opens the file by name each time, so after a rename it begins a new one. An empty text still
// creates the file, which some tests use to have a log there with nothing in it.
void Append(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::app) << text;
}
// The file stays the same one under the same name and only its length drops to 0, unlike a
// rotation, where another file takes the name.
void Cut(const std::string& path) {
  std::filesystem::resize_file(path, 0);
}

// Picks one log's lines out of the mixed stream and takes the tag off. An empty tag matches each
// line, so the whole output comes back split. A last line without its newline counts too.
std::vector<std::string> LinesTagged(const std::string& out, const std::string& tag) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(tag)) lines.push_back(line.substr(tag.size()));
  }
  return lines;
}

// Three digits keep the numbers the same width, so a wait for "fd 010" cannot be met by another
// line below 1000. Prefix, blank and number have to fit in 32 bytes.
std::string Numbered(const char* prefix, int n) {
  char text[32];
  std::snprintf(text, sizeof text, "%s %03d", prefix, n);
  return text;
}

// The front door log gets 30 lines before the start and 22 in each of ten rotations: 20 in the old
// file and two in the new one. The last is therefore fd 249. The callers log is cut instead of
// renamed, so both ways of clearing a log run against one follower.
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
      // Sleeps at i = 0 and i = 10 only, so that the lines come in bursts and the rename follows
      // right behind the last of them.
      if (i % 10 == 0) std::this_thread::sleep_for(2ms);
    }
    // The last line goes in right before the rename, as a board's last
    // write before its maintenance run does.
    std::filesystem::rename(frontDoor, node + "/FD.O" + std::to_string(10 + rotation));
    // The new file gets its first line as fd.log and its second as FD.LOG. In the first rotation
    // these are fd 050 and fd 051, and next - 2 below is fd 050, the line that proves the new file
    // was found.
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
  // The note has to come before the next append. "caller 1" and "caller 2" with their newlines are
  // both 9 bytes, so a follower that looked only after the append would find the length it already
  // knew.
  ASSERT_TRUE(follow.WaitFor("cut short", true)) << follow.Err;
  Append(callers, "caller 2\n");
  // A line still being written shows once it has been quiet a while.
  Append(callers, "caller 3 half");
  // The half line is shown without a newline. Its rest must then continue that same output line
  // with no second tag, which the comparison of the CALLERS lines below checks.
  ASSERT_TRUE(follow.WaitFor("CALLERS: caller 3 half")) << follow.Out;
  Append(callers, " and its rest\n");
  const std::string last = Numbered("fd", next - 1);
  // Both logs' last lines are waited for before the stop, since nothing fixes which of the two
  // files is read first.
  ASSERT_TRUE(follow.WaitFor("FD:      " + last + "\n")) << follow.Out;
  ASSERT_TRUE(follow.WaitFor("its rest\n")) << follow.Out;
  EXPECT_EQ(follow.Stop(), 128 + SIGTERM) << "no key ends it: the input is at its end";

  std::vector<std::string> expected;
  // Two files share 24 rows, 12 each, so of the 30 lines there at the start the last 12 are shown,
  // from fd 018. With the rotations' lines up to fd 249 that makes 232, compared in order, so a
  // lost, doubled or swapped line fails.
  for (int i = 30 - 12; i < next; ++i) expected.push_back(Numbered("fd", i));
  EXPECT_EQ(LinesTagged(follow.Out, "FD:      "), expected)
      << "the last 12 lines of what was there (half the screen each), then every line";
  EXPECT_EQ(LinesTagged(follow.Out, "CALLERS: "),
            (std::vector<std::string>{"caller 1", "caller 2", "caller 3 half and its rest"}));
  EXPECT_EQ(follow.Out.find('\r'), std::string::npos) << "the stream's lines end in \\n";
}

// The log is asked for in capitals and comes in small letters, so the waiting follower has to
// match a new name in the folder without regard to case.
TEST(FollowOnAPipe, WaitsForAFileThatIsNotThereYetAndShowsGlyphsAsUtf8) {
  const TempBoard board;
  PipedFollow follow({"LATER.LOG"}, board.NodeDirectory(), {{"ORVANTIS_DRIVE_C", board.Root()}});
  ASSERT_TRUE(follow.WaitFor("LATER.LOG: not there yet; waiting for it", true)) << follow.Err;
  std::this_thread::sleep_for(100ms);
  // Code page 437 box lines and an escape byte: glyphs, never controls.
  Append(board.NodeDirectory() + "/later.log", "\xC9\xCD\xBB \x1b[2J\r\n");
  // The follower gives one character for each byte: C9, CD and BB become the double box corner and
  // line, 1B the left arrow. The "[2J" after it stays plain text, so the terminal is not cleared.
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
  // The two lines are looked for as one piece, so this also fails if the first is shown again when
  // the second arrives.
  EXPECT_TRUE(follow.WaitFor("first\nsecond\n")) << follow.Out;
}

TEST(FollowOnAPipe, AFailedWriteIsRuntimeError101) {
  const TempBoard board;
  Append(board.NodeDirectory() + "/FD.LOG", "one\r\n");
  // /dev/full refuses every write, as a full disk does.
  const Finished run =
      RunCommand({"sh", "-c", "exec \"$0\" --follow FD.LOG > /dev/full", OrvantisBinary()},
                 {{"ORVANTIS_DRIVE_C", board.Root()}}, board.NodeDirectory());
  // A follower that took no notice of the failed write would go on waiting for lines. The time
  // limit is thus the first thing to look at, before the exit code.
  EXPECT_FALSE(run.TimedOut);
  EXPECT_EQ(run.ExitCode, 101) << run.Err;
  EXPECT_TRUE(run.Err.starts_with("Runtime error 101 at ")) << run.Err;
}

TEST(FollowOnAPipe, APollSettingItCannotUseIsRefusedWithTheValueEscaped) {
  const TempBoard board;
  Append(board.NodeDirectory() + "/FD.LOG", "one\r\n");
  // The log is there and readable, so only the setting can be the reason for the refusal. Its
  // escape byte must come out as the four characters \x1B, or printing the message would clear the
  // user's screen.
  const Finished run =
      RunCommand({OrvantisBinary(), "--follow", "FD.LOG"},
                 {{"ORVANTIS_DRIVE_C", board.Root()}, {"ORVANTIS_FOLLOW_POLL", "yes\x1b[2J"}},
                 board.NodeDirectory());
  EXPECT_FALSE(run.TimedOut);
  EXPECT_EQ(run.ExitCode, 2) << run.Err;
  EXPECT_EQ(run.Out, "") << "no log is shown";
  EXPECT_EQ(run.Err, "orvantis: ORVANTIS_FOLLOW_POLL: \"yes\\x1B[2J\" is neither 1 nor 0\n");
}

// --- what a board, a backup job and the host do to a log --------------------------

// Writes `text` at `offset` (the end when negative) in one write, as a
// program holding the file does.
void WriteAt(const std::string& path, const std::string& text, off_t offset = -1) {
  // Neither O_TRUNC nor O_APPEND is given: the old bytes must stay, and on Linux a pwrite to a
  // file opened for appending goes to the end whatever offset is named. A failed ASSERT here marks
  // the test as failed but leaves only this function.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path;
  const off_t at = offset < 0 ? lseek(fd, 0, SEEK_END) : offset;
  ASSERT_EQ(pwrite(fd, text.data(), text.size(), at), static_cast<ssize_t>(text.size()));
  close(fd);
}
// Cleared and written again in one go, as `printf ... > log` does.
void WriteAfresh(const std::string& path, const std::string& text) {
  // O_TRUNC empties the same file and the write follows at once. A follower may see it empty in
  // between, or may look only when the new text is complete; both must end with the same lines
  // shown.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
}

// The program's two ways of hearing of a change.
struct Path {
  // Put into the failure messages, to tell which of the two ways a looping test was on.
  const char* What;
  // Added to the program's environment. Being empty is also how a test tells the notified way from
  // polling when it chooses how long to sleep.
  std::vector<std::pair<std::string, std::string>> Environment;
};
const std::vector<Path>& BothPaths() {
  static const std::vector<Path> paths = {{"notified", {}},
                                          {"polling", {{"ORVANTIS_FOLLOW_POLL", "1"}}}};
  return paths;
}

// Each rewrite is five lines of 9 bytes, 45 in all, so from the second one on the file has the
// same length as before. The length alone cannot show that it was written again.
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
        // The numbers go up by ten for each clearing, so cut 3 writes 030 to 034 and no line is
        // repeated between rewrites.
        expected.push_back(Numbered("cut", cut * 10 + i));
        lines += expected.back() + "\r\n";
      }
      WriteAfresh(log, lines);
      // The next clearing throws away what is in the file, so it may come only after the last line
      // of this one has been shown.
      ASSERT_TRUE(follow.WaitFor(expected.back() + "\n")) << path.What << follow.Out << follow.Err;
    }
    follow.Stop();
    EXPECT_EQ(LinesTagged(follow.Out, ""), expected) << path.What << follow.Err;
  }
}

TEST(FollowOnAPipe, ALogRewrittenLongerThanItWasBeforeTheLookIsReadFromItsStart) {
  // Polling: the rewrite is done before the next look, whatever the timing.
  const TempBoard board;
  // The old text is 14 bytes and the new one 28. A follower that simply read on from byte 14 would
  // begin at "new 3" and lose two lines without any sign of it, as that is the start of a line.
  const std::string log = board.NodeDirectory() + "/FD.LOG";
  WriteAfresh(log, "old 1\r\nold 2\r\n");
  PipedFollow follow({log}, board.NodeDirectory(), {{"ORVANTIS_FOLLOW_POLL", "1"}});
  ASSERT_TRUE(follow.WaitFor("old 2\n")) << follow.Err;
  WriteAfresh(log, "new 1\r\nnew 2\r\nnew 3\r\nnew 4\r\n");
  ASSERT_TRUE(follow.WaitFor("new 4\n")) << follow.Out << follow.Err;
  follow.Stop();
  EXPECT_EQ(LinesTagged(follow.Out, ""),
            (std::vector<std::string>{"old 1", "old 2", "new 1", "new 2", "new 3", "new 4"}));
  // The file never looks shorter than what was read, so the note must say rewritten and not cut
  // short.
  EXPECT_NE(follow.Err.find("rewritten; reading it again from its start"), std::string::npos)
      << follow.Err;
}

// DOS programs may end a text file with Ctrl-Z and write over it when they append. If the follower
// counted that byte as read, it would go on one byte too late and show "ONNECT 2400".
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
    // The writes go to the Ctrl-Z's place: 12 at first, then 26 after "CONNECT 2400" and its line
    // end, then 29, 31 and 37. The empty text is a line of its own and must show as one. Polling
    // gets the longer sleep because it reads only at its next look.
    for (const std::string line : {"CONNECT 2400", "a", "", "RING"}) {
      std::this_thread::sleep_for(path.Environment.empty() ? 20ms : 300ms);
      WriteAt(log, line + "\r\n\x1a", end);
      end += static_cast<off_t>(line.size() + 2);
      shown += line + "\n";
      // The text waited for grows from the first line on, so a stray character or blank line
      // anywhere before the newest one fails at once.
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
  // Another user is needed because root may read a file whatever its mode. The macro is needed
  // because an ASSERT that fails inside the helper returns from the helper alone, and the test
  // would go on.
  ASSERT_NO_FATAL_FAILURE(command = AsAnotherUser());
  const TempBoard board;
  OpenToOthers(board);
  chmod(board.NodeDirectory().c_str(), 0777);  // the notes go there
  const std::string log = board.NodeDirectory() + "/FD.LOG";
  WriteAfresh(log, "secret\r\n");
  chmod(log.c_str(), 0);
  // Standard error into the log's own folder: each note is a change there.
  const std::string notes = board.NodeDirectory() + "/notes.txt";
  // The inner sh gets the program as $0, the log as $1 and the notes' file as $2. The follower has
  // no reason to end by itself, so timeout stops it after two seconds, long enough for repeated
  // notes to pile up.
  for (const std::string word :
       {"sh", "-c", "exec timeout -s TERM 2 \"$0\" --follow \"$1\" 2>\"$2\""}) {
    command.push_back(word);
  }
  command.insert(command.end(), {OrvantisBinary(), log, notes});
  const Finished run = RunCommand(command, {}, board.NodeDirectory(), 10);
  std::ifstream in(notes);
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The whole text is compared. If the change made by a note led to another note, the follower
  // would keep itself busy and the file would hold the same line many times.
  EXPECT_EQ(said, "orvantis: " + log + ": this user may not read it; trying again as it changes\n")
      << "once, and never that it is there: " << said.substr(0, 400);
  EXPECT_EQ(run.Out, "");
}

// The fourth argument of the follower below limits its open files to 24 while 40 logs are named,
// so it cannot hold all of them open. It still has to give each log's lines completely and in
// order.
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
  // Five rounds over 40 logs write 200 lines. Each round touches all the logs before the pause, so
  // more of them have news at one time than there are descriptors.
  for (int round = 0; round < 5; ++round) {
    for (int i = 0; i < kLogs; ++i) WriteAt(names[i], Numbered("line", round) + "\r\n");
    std::this_thread::sleep_for(50ms);
  }
  // Each log is waited for by its own last line, as they may be reached in any order. Stopping
  // after the first few would cut the others off.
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
  // An open that fails for want of descriptors must not be reported as a missing right to read.
  // The check after it wants the true reason named.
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
  // With nothing more written to the log, the follower makes no write that could fail. It has to
  // notice by itself that the pipe's reader is gone. SIGPIPE is 13, so the code is 141.
  EXPECT_EQ(follow.WaitForExit(3000), 128 + SIGPIPE) << "as a write to the pipe would end it";
}

TEST(FollowAndShow, AClosedStandardOutputIsRuntimeError101) {
  // With descriptor 1 closed, the next file a program opens gets that number, so a log opened
  // first could be taken for standard output. The follower and all four forms of --show have to
  // report the error instead.
  const TempBoard board;
  const std::string log = board.NodeDirectory() + "/FD.LOG";
  WriteAfresh(log, "one\r\n");
  const std::vector<std::vector<std::string>> commands = {
      {"--follow", log},         {"--show", log},           {"--show", "--ansi", log},
      {"--show", "--html", log}, {"--show", "--info", log},
  };
  for (const std::vector<std::string>& command : commands) {
    // The word after the script becomes $0 and the others "$@". The exec puts the program in the
    // shell's place, so the exit code seen is the program's own.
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
  // The first link is relative and is resolved from the folder it lies in, two levels below the
  // root; the second is absolute. Both kinds have to lead to the folder where the real log comes
  // and goes.
  WriteAfresh(real + "/fd.log", "first\r\n");
  std::filesystem::create_symlink("../../real/fd.log", board.NodeDirectory() + "/FD.LOG");
  // Another link whose folder is made only later.
  std::filesystem::create_symlink(board.Root() + "/later/cb.log",
                                  board.NodeDirectory() + "/CB.LOG");
  PipedFollow follow({"FD.LOG", "CB.LOG"}, board.NodeDirectory(),
                     {{"ORVANTIS_DRIVE_C", board.Root()}});
  ASSERT_TRUE(follow.WaitFor("FD: first\n")) << follow.Out << follow.Err;
  ASSERT_TRUE(follow.WaitFor("CB.LOG: not there yet", true)) << follow.Err;
  // Only the target is renamed. The link stays and points at nothing until the new log is written,
  // so the folder that holds the link sees no change in this whole rotation.
  std::filesystem::rename(real + "/fd.log", real + "/fd.old");
  ASSERT_TRUE(follow.WaitFor("FD.LOG: renamed away", true)) << follow.Err;
  WriteAfresh(real + "/fd.log", "second\r\n");
  EXPECT_TRUE(follow.WaitFor("FD: second\n")) << follow.Out << follow.Err;
  std::filesystem::create_directories(board.Root() + "/later");
  // Looked at and found empty first: the log's coming must be heard of.
  std::this_thread::sleep_for(200ms);
  WriteAfresh(board.Root() + "/later/cb.log", "callback\r\n");
  EXPECT_TRUE(follow.WaitFor("CB: callback\n")) << follow.Out << follow.Err;
}

// --- in a pseudo-terminal ---------------------------------------------------------

TEST(FollowOnAPipe, OnlyAndHideFilterTheLinesAndAnAlertIsMarkedAfterItsTag) {
  // Several --only texts widen the choice and one --hide text is enough to drop a line. "Sent
  // LANTRN22.ZIP" matches zip but is hidden by lantrn, "RING" matches nothing, and the NO CARRIER
  // line passes only because QWK.ZIP is in it; the alert by itself lets no line through.
  const TempBoard board;
  const std::string node = board.NodeDirectory();
  Append(node + "/FD.LOG", "+ 14:00:01  RING\r\n* 14:00:09  Sent LANTRN22.ZIP\r\n");
  Append(node + "/CALLERS.LOG", "Ann Smith logged on\r\n");
  PipedFollow follow({"--only", "zip", "--only", "smith", "--hide", "lantrn", "--alert",
                      "no carrier", "--alert", "SMITH", "FD.LOG", "CALLERS.LOG"},
                     node, {{"ORVANTIS_DRIVE_C", board.Root()}});
  ASSERT_TRUE(follow.WaitFor("Smith logged on\n")) << follow.Out << follow.Err;
  Append(node + "/FD.LOG",
         "* 14:01:00  Sent TIDECHRT.ZIP\r\n"
         "  14:01:30  NO CARRIER after QWK.ZIP\r\n"
         "* 14:02:00  Received LANTRN22.ZIP\r\n"
         "+ 14:02:10  ZIP without a cause\r\n");
  Append(node + "/CALLERS.LOG", "Bo Marsh logged on\r\nann smith logged off\r\n");
  // One last line of each log is waited for, because the order in which two files are read is not
  // fixed.
  ASSERT_TRUE(follow.WaitFor("logged off\n")) << follow.Out;
  ASSERT_TRUE(follow.WaitFor("without a cause\n")) << follow.Out;
  follow.Stop();
  // The tag is already taken off, so the alert's "!" stands first, ahead of the line's own two
  // blanks. Neither opening line of this log is here: the filters apply to the backlog as well.
  EXPECT_EQ(LinesTagged(follow.Out, "FD:      "),
            (std::vector<std::string>{"* 14:01:00  Sent TIDECHRT.ZIP",
                                      "!  14:01:30  NO CARRIER after QWK.ZIP",
                                      "+ 14:02:10  ZIP without a cause"}))
      << "only: any of the texts in either case; hide: none of them; the opening lines too";
  EXPECT_EQ(LinesTagged(follow.Out, "CALLERS: "),
            (std::vector<std::string>{"!Ann Smith logged on", "!ann smith logged off"}));
}

TEST(FollowOnAPipe, AFilterOptionWithoutItsTextIsAUsageError) {
  const TempBoard board;
  const Finished result =
      RunCommand({OrvantisBinary(), "--follow", "FD.LOG", "--alert"}, {}, board.NodeDirectory());
  EXPECT_EQ(result.ExitCode, 2);
  EXPECT_NE(result.Err.find("usage: orvantis --follow [--only TEXT]"), std::string::npos)
      << result.Err;
}

// The window's rows above its status line (the bottom row), as ScreenText
// gives rows: trailing blanks and empty rows dropped.
std::string AboveStatus(TerminalSession& session, int rows) {
  // Reads all rows but the bottom one. The loop then takes newlines off the end until one is left,
  // so an empty window comes down to a single newline, which is given as an empty text.
  std::string text;
  for (int row = 0; row < rows - 1; ++row) text += session.Row(row) + "\n";
  while (text.size() >= 2 && text.ends_with("\n\n")) text.pop_back();
  return text == "\n" ? std::string() : text;
}

// Board has to stay the first member, since the three paths are made from it and members are
// initialised in the order they are declared. The paths name files that are not there until a test
// appends to them.
struct ScreenBoard {
  TempBoard Board;
  std::string FrontDoor = Board.NodeDirectory() + "/FD.LOG";
  std::string Callers = Board.Root() + "/SF/CALLERS.LOG";
  std::string Heysysop = Board.Root() + "/SF/HEYSYSOP.LOG";

  // With no names after --follow the program takes the board's three logs. Tests that want other
  // files replace Arguments as a whole and keep the drive and the working directory.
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
  // The page log has not been made yet, and its note is the last of the opening output. Waiting
  // for it keeps the lines appended next out of the backlog and fixes their place in the full
  // comparison below.
  ASSERT_TRUE(session.WaitForText("waiting for it")) << session.ScreenText();

  Append(board.Callers, "01-11-92 14:02 Bo Marsh logged on\r\n");
  ASSERT_TRUE(session.WaitForText("Bo Marsh")) << session.ScreenText();
  Append(board.Heysysop, "Bo Marsh paged you\r\n");
  ASSERT_TRUE(session.WaitForText("HEYSYSOP: Bo Marsh paged you")) << session.ScreenText();

  // Rotation: renamed away, then begun again.
  Append(board.FrontDoor, "+ 14:03:00 End of log\r\n");
  // The last line was appended just before this rename, so the follower may first meet it when the
  // file has lost its name. It must still come before the note.
  std::filesystem::rename(board.FrontDoor, board.Board.NodeDirectory() + "/FD.OLD");
  ASSERT_TRUE(session.WaitForText("FD.LOG: renamed away")) << session.ScreenText();
  Append(board.FrontDoor, "  Sat 11 Jan 92, FD 2.02 start\r\n");
  ASSERT_TRUE(session.WaitForText("FD 2.02 start")) << session.ScreenText();

  Cut(board.Callers);
  ASSERT_TRUE(session.WaitForText("cut short")) << session.ScreenText();
  Append(board.Callers, "01-11-92 14:05 Cy Node logged on\r\n");
  // Half a line first: shown after a quiet time, then continued in place.
  Append(board.FrontDoor, "+ 14:05:10 Conn");
  // The widest tag is "HEYSYSOP: " with 10 characters, and the others are filled up to that, so
  // the text of all three logs begins in column 10.
  ASSERT_TRUE(session.WaitForText("FD:       + 14:05:10 Conn")) << session.ScreenText();
  Append(board.FrontDoor, "ect 9600\r\n");
  ASSERT_TRUE(session.WaitForText("Connect 9600")) << session.ScreenText();
  session.Settle();
  // Notes and lines stand in the order they happened. The last row is one line although it was
  // written in two pieces, and no trace of the half line is left above it.
  EXPECT_EQ(AboveStatus(session, 25),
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
  // The 14 lines take rows 0 to 13, so the cursor belongs on row 14, where the status line is gone
  // and the shell's prompt can follow.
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
  // The window has 23 rows above its status line, and 100 - 23 = 77 is the first line shown. With
  // one file there is no tag.
  EXPECT_EQ(session.Row(0), "line 077") << "24 lines of 100, the 24th row the cursor's";
  EXPECT_EQ(session.Row(22), "line 099");

  // Below 80 x 24 the program shows only the size it needs, yet it must go on reading. The two
  // lines come in this state and have to be there once the window is large enough again.
  session.Resize(20, 60);
  ASSERT_TRUE(session.WaitForText("80 x 24")) << session.ScreenText();
  Append(board.FrontDoor, "line 100\r\nline 101\r\n");
  std::this_thread::sleep_for(200ms);
  session.Resize(24, 80);
  ASSERT_TRUE(session.WaitForText("line 101")) << session.ScreenText();
  session.Settle();
  EXPECT_EQ(session.Row(21), "line 100");
  EXPECT_EQ(session.Row(22), "line 101");
  // A lone Escape is also how the arrow and paging keys begin, so the program has to settle that
  // nothing follows before it ends.
  session.Type("\x1b");
  EXPECT_EQ(session.WaitForExit(), 0) << "Escape ends it";
}

TEST(FollowOnScreen, CtrlCEndsItAsCtrlBreak) {
  ScreenBoard board;
  Append(board.FrontDoor, "one\r\n");
  RunOptions options = board.Options();
  // The second name is for a log that does not exist. It makes two files of one, so tags are
  // shown, and "FD:" is filled up to the width of "NOTHERE: ".
  options.Arguments = {"--follow", "FD.LOG", "NOTHERE.LOG"};
  TerminalSession session(options);
  ASSERT_TRUE(session.WaitForText("FD:      one")) << session.ScreenText();
  session.Type("\x03");
  EXPECT_EQ(session.WaitForExit(), 255);
  EXPECT_TRUE(session.WaitForText("^C")) << session.ScreenText();
}

// Counted in the raw bytes the program wrote, since a bell leaves nothing on the screen to look
// for.
std::size_t Bells(const std::string& bytes) {
  return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\a'));
}

TEST(FollowOnScreen, APageRingsTheBellOnceASecondAtMostAndABellByteInALineIsAGlyph) {
  ScreenBoard board;
  Append(board.FrontDoor, "* 14:00:01  Sent A.ZIP\r\n");
  Append(board.Heysysop, "Yesterday's page\r\n");
  RunOptions options = board.Options();
  options.Arguments = {"--follow", "--alert", "carrier"};  // the board's three logs
  // Creates the callers log empty, so that it is there from the start with no lines of its own in
  // the backlog.
  Append(board.Callers, "");
  TerminalSession session(options);
  ASSERT_TRUE(session.WaitForText("Sent A.ZIP")) << session.ScreenText();
  ASSERT_TRUE(session.WaitForText("Yesterday's page")) << session.ScreenText();
  session.Settle();
  EXPECT_EQ(Bells(session.RawOutput()), 0U) << "a page of the opening backlog is old";
  EXPECT_NE(session.Row(24).find("bell 0"), std::string::npos) << session.Row(24);
  Append(board.Callers, "Ann rang \x07\x07 twice\r\n");
  // Byte 7 is the bullet in code page 437. Shown as that glyph it cannot ring the terminal's bell,
  // whatever a caller manages to get into a log.
  ASSERT_TRUE(session.WaitForText("Ann rang \u2022\u2022 twice")) << session.ScreenText();
  session.Settle();
  EXPECT_EQ(Bells(session.RawOutput()), 0U) << "a bell byte in a line rings nothing";

  Append(board.Heysysop, "Ann paged the sysop\r\n    Reason: hello\r\n\r\n");
  ASSERT_TRUE(session.WaitForText("Reason: hello")) << session.ScreenText();
  session.Settle();
  EXPECT_EQ(Bells(session.RawOutput()), 1U) << "one page of two lines (and a blank): one ring";
  Append(board.FrontDoor, "  14:00:09  NO CARRIER\r\n");
  ASSERT_TRUE(session.WaitForText("NO CARRIER")) << session.ScreenText();
  session.Settle();
  EXPECT_EQ(Bells(session.RawOutput()), 1U) << "an alert within the second: no second ring";
  std::this_thread::sleep_for(1100ms);
  Append(board.FrontDoor, "  14:00:19  NO CARRIER again\r\n");
  ASSERT_TRUE(session.WaitForText("NO CARRIER again")) << session.ScreenText();
  session.Settle();
  EXPECT_EQ(Bells(session.RawOutput()), 2U) << "a second later it rings again";

  // After the key the test waits for more than a second before the next page. Otherwise the limit
  // of one ring a second could keep it quiet and the key would not be tested at all.
  session.Type("b");
  std::this_thread::sleep_for(1100ms);
  Append(board.Heysysop, "Bo paged the sysop\r\n");
  ASSERT_TRUE(session.WaitForText("Bo paged")) << session.ScreenText();
  session.Settle();
  EXPECT_EQ(Bells(session.RawOutput()), 2U) << "b turned the bell off";

  // The kinds stand out: a file sent in light green, a page and an alert on
  // a light background; the tags as before (the palette by ANSI numbers).
  const std::string screen = session.ScreenText();
  // Gives the first row that holds the text, or -1, which the ASSERT_GE checks catch before the
  // number is used as a row.
  const auto rowOf = [&session](std::string_view text) {
    for (int row = 0; row < 25; ++row) {
      if (session.Row(row).find(text) != std::string::npos) return row;
    }
    return -1;
  };
  const int sent = rowOf("Sent A.ZIP");
  const int page = rowOf("Ann paged");
  const int alert = rowOf("NO CARRIER again");
  const int plain = rowOf("Ann rang");
  ASSERT_GE(sent, 0) << screen;
  ASSERT_GE(page, 0) << screen;
  ASSERT_GE(alert, 0) << screen;
  ASSERT_GE(plain, 0) << screen;
  // Column 10 is the first after the tag. The alert is looked at in column 12 because its line
  // begins with two blanks.
  EXPECT_EQ(session.ColoursAt(sent, 10).Foreground, 10) << screen;
  EXPECT_EQ(session.ColoursAt(page, 10).Background, 7) << screen;
  EXPECT_EQ(session.ColoursAt(alert, 12).Background, 7) << screen;
  EXPECT_NE(session.ColoursAt(plain, 10).Background, 7) << screen;
  EXPECT_EQ(session.ColoursAt(page, 0).Foreground, 6) << "the tag in cyan (ANSI 6), as before";
  session.Type("q");
  EXPECT_EQ(session.WaitForExit(), 0);
}

// The keys as xterm sends them in keypad mode.
constexpr std::string_view kUpKey = "\x1bOA";
// These sequences begin with the byte that means Escape when it stands alone, and Escape ends the
// program. Each must be read as one key.
constexpr std::string_view kPageUpKey = "\x1b[5~";
constexpr std::string_view kPageDownKey = "\x1b[6~";
constexpr std::string_view kHomeKey = "\x1bOH";
constexpr std::string_view kEndKey = "\x1bOF";

// `to` is one past the last row: 0 to 24 gives the 24 rows of lines in a 25-row window and leaves
// the status line out.
std::vector<std::string> RowsOf(TerminalSession& session, int from, int to) {
  std::vector<std::string> rows;
  for (int row = from; row < to; ++row) rows.push_back(session.Row(row));
  return rows;
}

// The end is left out here too, so 6 to 30 are the 24 lines that fill such a window.
std::vector<std::string> NumberedLines(const char* prefix, int from, int to) {
  std::vector<std::string> lines;
  for (int i = from; i < to; ++i) lines.push_back(Numbered(prefix, i));
  return lines;
}

// The same lines as NumberedLines gives, but as the log holds them, each closed by CR and LF.
std::string NumberedText(const char* prefix, int from, int to) {
  std::string text;
  for (int i = from; i < to; ++i) text += Numbered(prefix, i) + "\r\n";
  return text;
}

// A window of 43 rows has 42 for lines, so the backlog begins at 100 - 42 = 58. The tests that
// follow use one file where they can, as its rows then carry no tag and can be compared with the
// plain lines.
TEST(FollowConsole, UsesTheWholeWindowContinuesAWideLineAndFollowsAResize) {
  ScreenBoard board;
  Append(board.FrontDoor, NumberedText("fd", 0, 100));
  RunOptions options = board.Options(43);
  options.Columns = 132;
  options.Arguments = {"--follow", "FD.LOG"};
  TerminalSession session(options);
  ASSERT_TRUE(session.WaitForText("fd 099")) << session.ScreenText();
  session.Settle();
  EXPECT_EQ(RowsOf(session, 0, 42), NumberedLines("fd", 58, 100))
      << "42 rows of lines above the status line";
  EXPECT_NE(session.Row(42).find("LIVE"), std::string::npos) << session.Row(42);

  const std::string wide = std::string(130, 'w') + "|" + std::string(68, 'v') + "|";
  Append(board.FrontDoor, wide + "\r\n");
  // The wide line has 200 characters. The first row takes 132 of them and with them the first of
  // the 68 v's, so the second row holds 67 and the last bar behind its mark.
  ASSERT_TRUE(session.WaitForText(std::string(67, 'v') + "|")) << session.ScreenText();
  session.Settle();
  EXPECT_EQ(session.Row(40), wide.substr(0, 132));
  EXPECT_EQ(session.Row(41), "\u00bb" + wide.substr(132)) << "continued, marked";
  EXPECT_EQ(session.Row(39), "fd 099");

  session.Resize(30, 100);
  ASSERT_TRUE(session.WaitForText("\u00bb|")) << session.ScreenText();
  session.Settle();
  // At 100 columns the line takes three rows: 100 characters, then 99 and then 1, because the mark
  // uses a column of each continued row. Rows 26 to 28 therefore end just above the status line on
  // row 29.
  EXPECT_EQ(session.Row(26), wide.substr(0, 100));
  EXPECT_EQ(session.Row(27), "\u00bb" + wide.substr(100, 99));
  EXPECT_EQ(session.Row(28), "\u00bb" + wide.substr(199));
  EXPECT_EQ(session.Row(25), "fd 099");
  EXPECT_NE(session.Row(29).find("LIVE"), std::string::npos) << "the status line on the new bottom";

  session.Resize(20, 70);
  ASSERT_TRUE(session.WaitForText("80 x 24")) << session.ScreenText();
  Append(board.FrontDoor, "fd 100\r\n");
  std::this_thread::sleep_for(200ms);
  session.Resize(25, 80);
  ASSERT_TRUE(session.WaitForText("fd 100")) << session.ScreenText();
  session.Settle();
  EXPECT_EQ(session.Row(23), "fd 100") << "a line that came while the window was too small";
  session.Type("q");
  EXPECT_EQ(session.WaitForExit(), 0);
}

// The clock's second, "14:05:33" as the status line gives it.
std::string ClockSecond(std::time_t second) {
  // Local time, as the program shows it. The test and the program have to agree on the time zone
  // for the comparison to hold.
  std::tm local{};
  localtime_r(&second, &local);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

// The status line's time is the clock's when the last line came: each line,
// a second or more after the one before it, shows its own.
TEST(FollowConsole, TheStatusLineGivesTheSecondTheLastLineCameIn) {
  ScreenBoard board;
  Append(board.FrontDoor, "fd first\r\n");
  RunOptions options = board.Options();
  options.Arguments = {"--follow", "FD.LOG"};
  TerminalSession session(options);
  ASSERT_TRUE(session.WaitForText("fd first")) << session.ScreenText();
  for (const char* line : {"fd second", "fd third", "fd fourth"}) {
    // Just after a second begins, so that the line comes within it.
    const auto now = std::chrono::system_clock::now();
    // Starting 50 ms into a second leaves most of it for the line to be read. It also puts each
    // line in a later second than the one before, so a time left over from that line is not
    // accepted.
    std::this_thread::sleep_until(std::chrono::ceil<std::chrono::seconds>(now) + 50ms);
    const std::time_t before = std::time(nullptr);
    Append(board.FrontDoor, std::string(line) + "\r\n");
    ASSERT_TRUE(session.WaitForText(line)) << session.ScreenText();
    session.Settle();
    const std::time_t after = std::time(nullptr);
    const std::string status = session.Row(24);
    bool shown = false;
    // Any second between the append and the look is accepted, because a loaded machine may read
    // the line late. Usually both are the same and only one time is tried.
    for (std::time_t second = before; second <= after; ++second) {
      shown = shown || status.find(ClockSecond(second)) != std::string::npos;
    }
    EXPECT_TRUE(shown) << line << ": " << status << " at " << ClockSecond(before);
  }
  session.Type("q");
  EXPECT_EQ(session.WaitForExit(), 0);
}

TEST(FollowConsole, APauseHoldsTheWindowWhileFiveHundredLinesComeAndEveryOneIsThereAfter) {
  ScreenBoard board;
  Append(board.FrontDoor, NumberedText("fd", 0, 30));
  RunOptions options = board.Options();
  options.Arguments = {"--follow", "FD.LOG"};
  TerminalSession session(options);
  ASSERT_TRUE(session.WaitForText("fd 029")) << session.ScreenText();
  session.Settle();
  const std::vector<std::string> before = RowsOf(session, 0, 24);
  // Of the 30 lines the 24 rows take the last, fd 006 to fd 029. The backlog is no longer than
  // that, which is why Home stops at fd 006 further down and not at fd 000.
  EXPECT_EQ(before, NumberedLines("fd", 6, 30));

  session.Type(" ");
  ASSERT_TRUE(session.WaitForText("PAUSED, 0 new")) << session.ScreenText();
  // Ten pieces of 50 lines, written while the window is held. They have to be kept and counted,
  // and the rows in sight must not move.
  for (int chunk = 0; chunk < 10; ++chunk) {
    Append(board.FrontDoor, NumberedText("new", chunk * 50, chunk * 50 + 50));
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(session.WaitForText("PAUSED, 500 new")) << session.ScreenText();
  EXPECT_EQ(RowsOf(session, 0, 24), before) << "the window held still";
  // The window is already at its lower end as it was when the pause began. The key must not be
  // taken for one that ends the program, nor may it lift the pause.
  session.Type(kPageDownKey);
  session.Settle();
  EXPECT_NE(session.Row(24).find("PAUSED"), std::string::npos) << "PgDn is no Q";

  session.Type(kEndKey);
  ASSERT_TRUE(session.WaitForText("LIVE")) << session.ScreenText();
  session.Settle();
  EXPECT_EQ(RowsOf(session, 0, 24), NumberedLines("new", 476, 500));

  // Home: the first line of the opening backlog at the top; then a page at a
  // time to the newest, every line once and in order.
  session.Type(kHomeKey);
  ASSERT_TRUE(session.WaitForText("PAUSED")) << session.ScreenText();
  session.Settle(100);
  std::vector<std::string> seen = RowsOf(session, 0, 24);
  EXPECT_EQ(seen.front(), "fd 006");
  // The limit of 40 keeps a view that no longer moves from looping for ever. With one row kept
  // from page to page, 23 new lines come each time, and the 500 lines beyond the first screen need
  // 22 pages.
  for (int page = 0; page < 40 && seen.back() != "new 499"; ++page) {
    session.Type(kPageDownKey);
    session.Settle(100);
    const std::vector<std::string> rows = RowsOf(session, 0, 24);
    // A page on keeps its first row in sight: take what comes after it.
    const auto at = std::find(rows.begin(), rows.end(), seen.back());
    // The last line collected must still be in sight after the key. If it is not, the page went
    // too far and lines were skipped.
    ASSERT_NE(at, rows.end()) << "page " << page << ": " << session.ScreenText();
    seen.insert(seen.end(), at + 1, rows.end());
  }
  // The backlog's 24 lines and the 500 that came during the pause, compared in order, so neither a
  // gap nor a repeat can pass.
  std::vector<std::string> expected = NumberedLines("fd", 6, 30);
  for (const std::string& line : NumberedLines("new", 0, 500)) expected.push_back(line);
  EXPECT_EQ(seen, expected);

  session.Type(kPageUpKey);
  session.Type(kUpKey);
  session.Settle(100);
  EXPECT_NE(session.Row(24).find("PAUSED"), std::string::npos);
  session.Type("\x1b");
  EXPECT_EQ(session.WaitForExit(), 0) << "Escape ends it";
}

TEST(FollowConsole, FiltersAndFileTogglesApplyToTheHistoryAndToNewLines) {
  ScreenBoard board;
  Append(board.FrontDoor, "* 14:00:01  Sent SMITH.ZIP\r\n  14:00:05  RING\r\n");
  Append(board.Callers, "Ann Smith logged on\r\nBo Marsh logged on\r\n");
  // Makes the page log exist and stay empty, so that no note about a missing file mixes with the
  // rows compared below.
  Append(board.Heysysop, "");
  TerminalSession session(board.Options());
  ASSERT_TRUE(session.WaitForText("Bo Marsh")) << session.ScreenText();
  // The slash opens the entry, Enter closes it. The filter works on what is already shown as well
  // as on what comes later, and "SMITH" finds "Ann Smith" too, as case does not count.
  session.Type("/SMITH\r");
  ASSERT_TRUE(session.WaitForText("only \"SMITH\"")) << session.ScreenText();
  session.Settle();
  EXPECT_EQ(AboveStatus(session, 25),
            "FD:       * 14:00:01  Sent SMITH.ZIP\n"
            "CALLERS:  Ann Smith logged on\n");
  Append(board.Callers, "Cy Node logged on\r\nann smith logged off\r\n");
  ASSERT_TRUE(session.WaitForText("ann smith logged off")) << session.ScreenText();
  session.Settle();
  EXPECT_EQ(AboveStatus(session, 25),
            "FD:       * 14:00:01  Sent SMITH.ZIP\n"
            "CALLERS:  Ann Smith logged on\n"
            "CALLERS:  ann smith logged off\n");
  // The second file has had four lines: Ann, Bo, Cy and ann. Two of them are hidden by the filter,
  // yet the figure counts what came and not what is shown.
  EXPECT_NE(session.Row(24).find("2 CALLERS 4"), std::string::npos)
      << "hidden lines counted: " << session.Row(24);

  session.Type("2");
  session.Settle();
  EXPECT_EQ(AboveStatus(session, 25), "FD:       * 14:00:01  Sent SMITH.ZIP\n") << "2: CALLERS off";
  // One burst of keys: c drops the filter and brings the callers log back, the backslash opens the
  // entry for a text to hide, and Enter closes it. Bo and Cy, hidden until now, must come back
  // from the history.
  session.Type("c\\ring\r");
  ASSERT_TRUE(session.WaitForText("hide \"ring\"")) << session.ScreenText();
  session.Settle();
  EXPECT_EQ(AboveStatus(session, 25),
            "FD:       * 14:00:01  Sent SMITH.ZIP\n"
            "CALLERS:  Ann Smith logged on\n"
            "CALLERS:  Bo Marsh logged on\n"
            "CALLERS:  Cy Node logged on\n"
            "CALLERS:  ann smith logged off\n")
      << "c cleared the filter and the toggle; then \\ hid RING";
  session.Type("q");
  EXPECT_EQ(session.WaitForExit(), 0);
}

TEST(FollowConsole, AResizeWhilePausedKeepsThePauseAndTheLinesInSight) {
  ScreenBoard board;
  Append(board.FrontDoor, NumberedText("fd", 0, 41));
  RunOptions options = board.Options();
  options.Arguments = {"--follow", "FD.LOG"};
  TerminalSession session(options);
  ASSERT_TRUE(session.WaitForText("fd 040")) << session.ScreenText();
  Append(board.FrontDoor, NumberedText("fd", 41, 60));
  ASSERT_TRUE(session.WaitForText("fd 059")) << session.ScreenText();
  // Two steps up from fd 059 put fd 057 at the bottom. The first step already pauses the view.
  session.Type(kUpKey);
  session.Type(kUpKey);
  ASSERT_TRUE(session.WaitForText("PAUSED")) << session.ScreenText();
  session.Settle();
  EXPECT_EQ(session.Row(23), "fd 057");
  Append(board.FrontDoor, NumberedText("fd", 60, 63));
  // The three lines are written before the resize, so new lines and a new size reach the program
  // close together. Only those three count as new; fd 058 and fd 059 are out of sight but came
  // before the pause.
  session.Resize(35, 100);
  ASSERT_TRUE(session.WaitForText("PAUSED, 3 new")) << session.ScreenText();
  session.Settle();
  EXPECT_EQ(session.Row(33), "fd 057") << "the same bottom line, more above it";
  // The taller window has 34 rows for lines, and 57 - 33 = 24. The rows added at the top are
  // filled from the history, which goes back to fd 017.
  EXPECT_EQ(session.Row(0), "fd 024");
  session.Type(" ");
  ASSERT_TRUE(session.WaitForText("LIVE")) << session.ScreenText();
  session.Settle();
  EXPECT_EQ(session.Row(33), "fd 062");
  session.Type("q");
  EXPECT_EQ(session.WaitForExit(), 0);
}

TEST(FollowConsole, TheOpeningBacklogGivesTheRowsAShortFileCannotUseToTheOthers) {
  ScreenBoard board;
  Append(board.FrontDoor, NumberedText("fd", 0, 100));
  Append(board.Callers, "caller 1\r\ncaller 2\r\n");
  RunOptions options = board.Options();
  options.Arguments = {"--follow", "FD.LOG", "C:\\SF\\CALLERS.LOG"};
  TerminalSession session(options);
  ASSERT_TRUE(session.WaitForText("caller 2")) << session.ScreenText();
  session.Settle();
  std::vector<std::string> expected;
  // Two files would have 12 of the 24 rows each, but the callers log has only two lines. The ten
  // it leaves go to the front door log, which then shows 22, from fd 078 on.
  for (int i = 78; i < 100; ++i) expected.push_back("FD:      " + Numbered("fd", i));
  expected.emplace_back("CALLERS: caller 1");
  expected.emplace_back("CALLERS: caller 2");
  EXPECT_EQ(RowsOf(session, 0, 24), expected) << "no row empty";
  session.Type("q");
  EXPECT_EQ(session.WaitForExit(), 0);
}

TEST(FollowConsole, ANewLineScrollsInAsItsOwnRowAndTheLinesItPushesUpReachTheScrollback) {
  ScreenBoard board;
  // Exactly as many lines as there are rows, so from the first new line on each one pushes another
  // off the top.
  Append(board.FrontDoor, NumberedText("fd", 0, 24));
  RunOptions options = board.Options();
  options.Arguments = {"--follow", "FD.LOG"};
  TerminalSession session(options);
  ASSERT_TRUE(session.WaitForText("fd 023")) << session.ScreenText();
  session.Settle(400);
  // What a status line costs, from a key that changes nothing else.
  std::size_t mark = session.RawOutput().size();
  // The bell key changes only the status line, so the bytes it costs can be taken as the price of
  // that line in the measurements below.
  session.Type("b");
  ASSERT_TRUE(session.WaitForText("bell off")) << session.ScreenText();
  session.Settle(400);
  const std::size_t statusBytes = session.RawOutput().size() - mark;
  ASSERT_GT(statusBytes, 0U);

  for (int i = 24; i < 34; ++i) {
    const std::string line =
        "* 14:00:" + std::to_string(i) + "  Sent FILE" + std::to_string(i) + ".ZIP, 12,345 bytes";
    mark = session.RawOutput().size();
    Append(board.FrontDoor, line + "\r\n");
    ASSERT_TRUE(session.WaitForText(line)) << session.ScreenText();
    session.Settle(400);
    // The limit is the price of the status line plus twice the new line. It leaves no room for
    // painting the window again, so the program has to scroll the terminal and write one row.
    const std::size_t written = session.RawOutput().size() - mark;
    // The status line's figures may gain a digit.
    EXPECT_LE(written, 2 * line.size() + statusBytes + 4) << line;
    EXPECT_EQ(session.Row(23), line);
  }
  // Ten new lines pushed out fd 000 to fd 009. They reach the terminal's history only if the
  // screen really scrolls, as rows that are painted over are lost to it.
  EXPECT_EQ(session.Scrollback(), NumberedLines("fd", 0, 10))
      << "the rows that scrolled away, in the terminal's history";
  session.Type("q");
  EXPECT_EQ(session.WaitForExit(), 0);
}

TEST(FollowConsole, WithNoColourOnlyPagesAndAlertsStandOutInReverseVideo) {
  ScreenBoard board;
  Append(board.FrontDoor, "* 14:00:01  Sent A.ZIP\r\n  14:00:09  NO CARRIER\r\n");
  Append(board.Callers, "Ann Smith logged on\r\n");
  Append(board.Heysysop, "Ann Smith paged the sysop\r\n");
  RunOptions options = board.Options();
  options.Arguments = {"--follow", "--alert", "carrier"};
  // Set for the program only. Without colour the page and the alert must still be told from other
  // lines, and reverse video is what is left for that.
  options.Environment.emplace_back("NO_COLOR", "1");
  TerminalSession session(options);
  ASSERT_TRUE(session.WaitForText("paged the sysop")) << session.ScreenText();
  session.Settle();
  const struct {
    const char* Text;
    bool Reverse;
  } rows[] = {
      {"Sent A.ZIP", false}, {"NO CARRIER", true}, {"logged on", false}, {"paged the sysop", true}};
  for (const auto& row : rows) {
    int at = -1;
    // Stops at the first row that holds the text and leaves the status line out. If none does,
    // `at` stays -1 and the check after the loop ends the test before it is used.
    for (int r = 0; r < 24 && at < 0; ++r) {
      if (session.Row(r).find(row.Text) != std::string::npos) at = r;
    }
    ASSERT_GE(at, 0) << row.Text << "\n" << session.ScreenText();
    // Column 12 is past the 10-character tag and past the two blanks a front door line may begin
    // with, so a character of the text itself is looked at. Column 0 stands for the tag, which
    // must stay plain even on a marked line.
    const CellColours cell = session.ColoursAt(at, 12);
    EXPECT_EQ(cell.Reverse, row.Reverse) << row.Text;
    EXPECT_EQ(cell.Foreground, -1) << row.Text << ": no colour";
    EXPECT_FALSE(session.ColoursAt(at, 0).Reverse) << row.Text << ": the tag plain";
  }
  session.Type("q");
  EXPECT_EQ(session.WaitForExit(), 0);
}

}  // namespace
