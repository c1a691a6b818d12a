// The program never creates, writes, truncates, renames or removes a file:
// a walk over every menu choice under strace, the COM device aside.
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "tests/e2e/Harness.h"
#include "tests/e2e/RunCommand.h"
#include "tests/e2e/TempBoard.h"
#include "tests/users/UserRecordWriter.h"

namespace {

// Numbered lines with DOS line ends: ("page", 2) gives "page 1\r\npage 2\r\n". The number makes
// each line distinct.
std::string Lines(const std::string& stem, int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += stem + " " + std::to_string(i) + "\r\n";
  return text;
}

// Types keys and waits for the text they should bring up. Text that is on the screen already
// satisfies the wait at once, so the awaited text should be new to that step. The ASSERT returns
// from this helper only: after a failure the walk goes on to its next step.
void Step(TerminalSession& session, std::string_view keys, std::string_view awaited) {
  session.Type(keys);
  ASSERT_TRUE(session.WaitForText(awaited)) << "after " << keys << ":\n" << session.ScreenText();
}

// Every traced call that could change a file, other than opening `device`.
std::string Violations(const std::string& trace, const std::string& device) {
  // Anchored to the start of the line, after an optional process number, so that a call's name
  // inside a quoted path does not match. A call is reported whether it succeeded or not.
  static const std::regex changing(
      R"(^(\d+ +)?(creat|truncate|ftruncate|rename|renameat2?|unlink|unlinkat|mkdir|mkdirat|rmdir|link|linkat|symlink|symlinkat|mknod|mknodat|chmod|fchmod|fchmodat|chown|fchown|fchownat|lchown|utimensat|futimesat)\()");
  // Group 3 is the path and group 4 the flags: openat(AT_FDCWD, "/dev/pts/3", O_RDWR|O_NOCTTY)
  // gives /dev/pts/3 and O_RDWR|O_NOCTTY.
  static const std::regex opening(R"re(^(\d+ +)?open(at|at2)?\(.*?"([^"]*)", ([A-Z_|]+))re");
  std::istringstream lines(trace);
  std::string found;
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_search(line, changing)) {
      found += line + "\n";
    } else if (std::regex_search(line, match, opening)) {
      const std::string flags = match[4];
      // One of these flags is enough. O_RDONLY|O_CLOEXEC has none of them and passes.
      const bool writes =
          flags.find("O_WRONLY") != std::string::npos ||
          flags.find("O_RDWR") != std::string::npos || flags.find("O_CREAT") != std::string::npos ||
          flags.find("O_TRUNC") != std::string::npos || flags.find("O_APPEND") != std::string::npos;
      if (writes && match[3] != device) found += line + "\n";
    }
  }
  return found;
}

TEST(NeverWrites, AWalkOverEveryChoiceOpensNothingForWriting) {
  TempBoard board;
  // Thirty lines do not fit on one screen, which is what brings up the MORE prompt the walk waits
  // for; the three pages below go straight to END.
  board.Write("SF/Callers.Log", Lines("12-22-26 caller", 30));
  board.Write("SF/Heysysop.Log", Lines("12-21-26 page", 3));
  board.Write("SF/SFNewu.Ans", "\x1b[1;33mWelcome\r\n");
  board.Write("SF/SFMAIN1.ANS", "\xC9\xCD\xBB main text\r\n");
  board.Write("SF/SFPURGED.USR", "Old User\r\n");
  board.Write("SF/SFUSERS.DAT",
              UserNamed("Ada Quill") + UserRecordWriter()
                                           .String(UserLayout::UserName, "John Smith")
                                           .String(UserLayout::Password, "secret")
                                           .Bytes());
  board.Write("SF/NODE1/FD.LOG", "----------  Tue 22 Dec 26, FrontDoor\r\n+ 09:30 up\r\n");

  int modem = -1;
  int port = -1;
  char portName[64];
  // A pseudo terminal plays the serial port: the program gets the port's name through
  // ORVANTIS_COM1, and the test holds the modem's end.
  ASSERT_EQ(openpty(&modem, &port, portName, nullptr, nullptr), 0);
  close(port);  // the program opens it by name

  // The trace lies beside the board's folder, not in it, and strace writes it, so it is no part of
  // what the program did.
  const std::string trace = board.Root() + ".trace";
  RunOptions options;
  options.Arguments = {"FD.LOG"};
  options.Environment = {
      {"ORVANTIS_DRIVE_C", board.Root()}, {"ORVANTIS_COM1", portName}, {"PATH", "/usr/bin:/bin"}};
  options.WorkingDirectory = board.NodeDirectory();
  // The -o option keeps the trace out of the terminal the test reads. Without -f strace follows
  // the program alone and not the shell it starts later.
  options.Wrapper = {"strace", "-qq",
                     "-o",     trace,
                     "-e",     "trace=%file,%desc,truncate,ftruncate,chmod,fchmod,chown,fchown"};
  {
    TerminalSession session(options);
    ASSERT_TRUE(session.WaitForText("[Y/n]?", 20000));
    // Taking the port off hook makes the program open the device, the one opening for writing that
    // Violations lets pass.
    Step(session, "y", "Com Port [1-4]?");
    Step(session, "1", "Accomplished!");
    Step(session, "cb", "MORE:");
    Step(session, "\r", "END:");
    Step(session, "x", "Choice");
    // The callers' log is opened a second time to leave it from the MORE prompt, where the first
    // pass read on to the end.
    Step(session, "cb", "MORE:");
    Step(session, "s", "Choice");
    Step(session, "ht", "END:");
    Step(session, "x", "Choice");
    Step(session, "ns", "Date [01-01-92]:");
    Step(session, "01-01-92\r", "END:");
    Step(session, "x", "Choice");
    Step(session, "o1p", "Case Sensitive]:");
    Step(session, "main\r", "END:");
    Step(session, "x", "Choice");
    Step(session, "u", "Your Choice:");
    // The + and - keys move through the records before f asks for a name. John Smith was written
    // second, hence record 2 of 2.
    Step(session, "+-f", "First Name:");
    Step(session, "john\r", "Last Name:");
    Step(session, "smith\r", "Record #2 Of 2");
    Step(session, "q", "Choice");
    Step(session, "pq", "Choice");
    Step(session, "fb", "END:");
    Step(session, "x", "Choice");
    Step(session, "s", "K Free)");
    // The banner is on screen already: wait for what ls lists, then for the
    // prompt after it, so that "exit" is not typed while ls still runs.
    Step(session, "ls\r", "SFNODE.DAT");
    session.Settle();
    Step(session, "exit\r", "Choice");
    // These two questions follow from setting the port off hook at the start; a walk that answered
    // n there exits on q alone.
    Step(session, "q", "On Hook [y/N]?");
    Step(session, "y", "Initialize Modem [y/N]?");
    session.Type("y");
    EXPECT_EQ(session.WaitForExit(20000), 0) << session.ScreenText();
  }
  // Closed only after the program has exited, since closing the modem's end earlier would hang up
  // the port under it.
  close(modem);

  std::ifstream in(trace);
  std::stringstream contents;
  contents << in.rdbuf();
  // An empty trace would have no violations either, so the trace must first show that the user
  // file was reached.
  ASSERT_NE(contents.str().find("SFUSERS.DAT"), std::string::npos) << "the trace saw the walk";
  EXPECT_EQ(Violations(contents.str(), portName), "");
  std::remove(trace.c_str());
}

// --users in every form, sorted and not, over the user file, one given by
// name, and one that is not there.
TEST(NeverWrites, TheUserListsOpenNothingForWriting) {
  TempBoard board;
  board.Write("SF/SFUSERS.DAT",
              UserNamed("Ada Quill") + UserRecordWriter()
                                           .String(UserLayout::UserName, "John Smith")
                                           .String(UserLayout::Password, "secret")
                                           .Bytes());
  const std::string trace = board.Root() + ".trace";
  const std::vector<std::vector<std::string>> runs = {
      {"--users"},
      {"--users", "--csv", "--private"},
      {"--users", "--json", "--sort", "UserName", "C:\\SF\\SFUSERS.DAT"},
      {"--users", "--html", "--limit", "1"},
      {"--users", "--ansi", "--sort", "Uploads", "--limit", "10"},
      {"--users", "NONE.DAT"},
  };
  std::string traced;
  // Each run of strace starts the trace file afresh, so its contents are added to traced before
  // the next run.
  for (const std::vector<std::string>& arguments : runs) {
    std::vector<std::string> command = {
        "strace",
        "-qq",
        "-o",
        trace,
        "-e",
        "trace=%file,%desc,truncate,ftruncate,chmod,fchmod,chown,fchown",
        ORVANTIS_BINARY_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const Finished run =
        RunCommand(command,
                   // The leak check cannot run under a tracer.
                   {{"ORVANTIS_DRIVE_C", board.Root()}, {"ASAN_OPTIONS", "detect_leaks=0"}},
                   board.NodeDirectory());
    // strace exits with the status of the program it ran. The file that is not there must give 1,
    // and the other forms 0.
    EXPECT_EQ(run.ExitCode, arguments.back() == "NONE.DAT" ? 1 : 0) << run.Err;
    std::ifstream in(trace);
    std::stringstream contents;
    contents << in.rdbuf();
    traced += contents.str();
  }
  std::remove(trace.c_str());
  ASSERT_NE(traced.find("SFUSERS.DAT"), std::string::npos) << "the trace saw the lists";
  EXPECT_EQ(Violations(traced, ""), "");
}

}  // namespace
