// orvantis --check on boards laid out right and wrong: what the report says
// of the drives, SFNODE.DAT, the files the menus open, the ports, the shell
// and the terminal; its exit code; that it opens nothing for writing and no
// device; and that a DOSBox configuration it cannot use stops every run.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/AnotherUser.h"
#include "tests/e2e/Harness.h"
#include "tests/e2e/RunCommand.h"
#include "tests/e2e/TempBoard.h"
#include "tests/users/UserRecordWriter.h"

namespace {

// Runs the real program with --check in the board's node directory and hands back its output and
// exit code. The wrapper's words go in front of the program, which lets a test run it under
// strace, a shell or another user; the arguments follow --check.
Finished Check(const TempBoard& board, std::vector<std::string> arguments, Environment more = {},
               std::vector<std::string> wrapper = {}) {
  // COM1 is a device that exists and COM2 a path that does not, so a plain run reports a port of
  // each kind.
  Environment environment = {{"ORVANTIS_DRIVE_C", board.Root()},
                             {"ORVANTIS_COM1", "/dev/null"},
                             {"ORVANTIS_COM2", board.Root() + "/no-such-port"},
                             {"TERM", "xterm"},
                             {"PATH", "/usr/bin:/bin"}};
  // The extra settings come after the defaults, and the tests count on the later one winning: an
  // empty ORVANTIS_DRIVE_C, for instance, takes away the drive set above.
  environment.insert(environment.end(), more.begin(), more.end());
  std::vector<std::string> command = std::move(wrapper);
  command.push_back(OrvantisBinary());
  command.emplace_back("--check");
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunCommand(command, environment, board.NodeDirectory());
}

// The report's row that starts with `label` (after its indent), and the row
// under it, joined by a newline.
std::string RowPair(const std::string& report, std::string_view label) {
  // The newline and the two blanks tie the label to the start of a row. The label is a prefix and
  // the first match wins, so "C:" finds the drive's row as long as that comes before the row of
  // "C:\SF\NODE1".
  const std::string start = "\n  " + std::string(label);
  const std::size_t at = report.find(start);
  // The text returned for a row that is not there holds the label, so a failed comparison tells
  // which row was wanted.
  if (at == std::string::npos) return "(no row " + std::string(label) + ")";
  // The match itself begins with a newline, hence the search from at + 1. If no second newline
  // follows, the count runs past the end and substr gives the rest of the report.
  const std::size_t first = report.find('\n', at + 1);
  const std::size_t second = report.find('\n', first + 1);
  return report.substr(at + 1, second - at - 1);
}

// A board as a sysop keeps it: every file the menus open, in the letter case
// DOS wrote them, two whole user records and a partial one.
class CheckedBoard : public ::testing::Test {
 protected:
  // Most names are in capitals, while the report asks for "Callers.Log" or "SFNewu.Ans", so these
  // files resolve only if letter case is ignored. SFMAIN2.ANS is the one screen file written,
  // which lets a test see that the others are not listed.
  void SetUp() override {
    board.Write("SF/CALLERS.LOG", "12-22-26 10:00 Ada Quill logged on\r\n");
    board.Write("SF/HEYSYSOP.LOG", "12-22-26 10:05 page\r\n");
    board.Write("SF/SFNEWU.ANS", "Welcome\r\n");
    board.Write("SF/SFMAIN2.ANS", "Main\r\n");
    board.Write("SF/SFPURGED.USR", "Old User\r\n");
    // Two whole records and 70 bytes more, which the report must count as "2 user records and 70
    // bytes of a partial one".
    board.Write("SF/SFUSERS.DAT",
                UserNamed("Ada Quill") + UserNamed("Bo Marsh") + std::string(70, '\0'));
    board.Write("SF/NODE1/FD.LOG", "  Tue 22 Dec 26, FrontDoor\r\n");
  }
  TempBoard board;
};

// Checks the report of a complete board row by row: drive, current directory, node record, menu
// files, ports, shell and verdict. The missing COM2 is part of it and does not change the exit
// code of 0.
TEST_F(CheckedBoard, ABoardThatResolvesIsReportedWholeAndExitsZero) {
  const Finished run = Check(board, {"C:\\SF\\NODE1\\FD.LOG"});
  EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
  EXPECT_EQ(run.Err, "");
  const std::string& root = board.Root();
  const std::string rows[][2] = {
      {"C:", "  C:                " + root + "  (ORVANTIS_DRIVE_C)"},
      {"C:\\SF\\NODE1", "  C:\\SF\\NODE1       " + root + "/SF/NODE1"},
      {"SFNODE.DAT",
       "  SFNODE.DAT        " + root +
           "/SF/NODE1/SFNODE.DAT\n"
           "  size              231 bytes: holds a whole record of 231 (the first is read)"},
      {"SpitfirePath", "  SpitfirePath      \"C:\\SF\"\n  ModemInit         \"ATZ S0=1\""},
      {"C Callers.Log",
       "  C Callers.Log     C:\\SF\\Callers.Log\n"
       "                    " +
           root + "/SF/CALLERS.LOG"},
      {"H Heysysop.Log",
       "  H Heysysop.Log    C:\\SF\\Heysysop.Log\n"
       "                    " +
           root + "/SF/HEYSYSOP.LOG"},
      {"N SFNewu.Ans",
       "  N SFNewu.Ans      C:\\SF\\SFNewu.Ans\n"
       "                    " +
           root + "/SF/SFNEWU.ANS"},
      {"O SFMAIN2.ANS",
       "  O SFMAIN2.ANS     C:\\SF\\SFMAIN2.ANS\n"
       "                    " +
           root + "/SF/SFMAIN2.ANS"},
      {"U SFUSERS.DAT",
       "  U SFUSERS.DAT     C:\\SF\\SFUSERS.DAT\n"
       "                    " +
           root +
           "/SF/SFUSERS.DAT: 2 user records and 70 "
           "bytes of a partial one (never read)"},
      {"P SFPURGED.USR",
       "  P SFPURGED.USR    C:\\SF\\SFPURGED.USR\n"
       "                    " +
           root + "/SF/SFPURGED.USR"},
      {"F Front Door log",
       "  F Front Door log  C:\\SF\\NODE1\\FD.LOG\n"
       "                    " +
           root + "/SF/NODE1/FD.LOG"},
      {"COM1",
       "  COM1              /dev/null  (ORVANTIS_COM1): character device, writable by "
       "this user\n"
       "  COM2              " +
           root + "/no-such-port  (ORVANTIS_COM2): missing"},
      {"COMSPEC",
       "  COMSPEC           /bin/sh  (default: COMSPEC is not set)\n"
       "                    a host file this user may run"},
      {"ready", "  ready             SFNODE.DAT and the Front Door log resolve\n"},
  };
  for (const auto& [label, expected] : rows) {
    // Just as many characters are compared as the expected text has, so an entry may give one row
    // or two, or stop before a part it does not care about.
    EXPECT_EQ(RowPair(run.Out, label).substr(0, expected.size()), expected) << run.Out;
  }
  // Only the screens that exist are listed.
  EXPECT_EQ(run.Out.find("SFMAIN1.ANS"), std::string::npos);
  EXPECT_EQ(run.Out.find("SFMAIN3.ANS"), std::string::npos);
  // The capitals matter: COM2's path is reported as "missing" in small letters, and that does not
  // count here.
  EXPECT_EQ(run.Out.find("NOT FOUND"), std::string::npos) << run.Out;
}

TEST_F(CheckedBoard, WithoutAPathTheFrontDoorLogIsTheDefaultOfThePrompt) {
  const Finished run = Check(board, {});
  EXPECT_EQ(run.ExitCode, 0) << run.Out;
  // The name is shown as the prompt would take it, a bare FD.LOG, with the host file it leads to
  // in the row under it.
  EXPECT_EQ(RowPair(run.Out, "F Front Door log"),
            "  F Front Door log  FD.LOG\n                    " + board.Root() + "/SF/NODE1/FD.LOG");
  EXPECT_NE(run.Out.find("no path given: FD.LOG in the current directory"), std::string::npos);
}

// ORVANTIS_FD_LOG names the log --check follows; the prompt's default stays.
TEST_F(CheckedBoard, WithoutAPathTheSettingNamesTheFrontDoorLog) {
  // The setting gives the full DOS path, so the row shows that path and not the bare default,
  // although both lead to the same host file.
  const Finished run = Check(board, {}, {{"ORVANTIS_FD_LOG", "C:\\SF\\NODE1\\FD.LOG"}});
  EXPECT_EQ(run.ExitCode, 0) << run.Out;
  EXPECT_EQ(RowPair(run.Out, "F Front Door log"),
            "  F Front Door log  C:\\SF\\NODE1\\FD.LOG\n"
            "                    " +
                board.Root() + "/SF/NODE1/FD.LOG");
  EXPECT_NE(run.Out.find("(from ORVANTIS_FD_LOG, for --check and --follow; the start-up prompt\n"
                         "                     still takes Enter as FD.LOG in the current "
                         "directory)\n"),
            std::string::npos)
      << run.Out;
  // The note on the default must go once the setting names the log, or the report would contradict
  // itself.
  EXPECT_EQ(run.Out.find("no path given"), std::string::npos) << run.Out;
}

TEST_F(CheckedBoard, ABackslashPathTheShellAteIsSaidSo) {
  // This is what arrives when C:\SF\NODE1\FD.LOG is typed without quotes: the shell drops each
  // backslash and joins the parts. The second run passes the path whole and must not get the hint.
  const Finished eaten = Check(board, {"C:SFNODE1FD.LOG"});
  EXPECT_EQ(eaten.ExitCode, 1);
  EXPECT_NE(eaten.Out.find("did the shell take the backslashes?"), std::string::npos) << eaten.Out;
  const Finished quoted = Check(board, {"C:\\SF\\NODE1\\FD.LOG"});
  EXPECT_EQ(quoted.Out.find("did the shell take the backslashes?"), std::string::npos);
}

TEST_F(CheckedBoard, AHostPathOutsideTheDrivesIsTheHostFile) {
  // As tab completion gives it: a host file that no DOS name reaches.
  char pattern[] = "/tmp/orvantis-fd-XXXXXX";
  // mkdtemp writes the name it chose over the X's, so the pattern has to be an array that can be
  // changed, not a string literal.
  const std::string elsewhere = mkdtemp(pattern);
  std::ofstream(elsewhere + "/FD.LOG") << "  Tue 22 Dec 26, FrontDoor\r\n";
  const Finished run = Check(board, {elsewhere + "/FD.LOG"});
  // The report is already held in run, so the directory can go before the checks.
  std::filesystem::remove_all(elsewhere);
  EXPECT_EQ(run.ExitCode, 0) << run.Out;
  EXPECT_EQ(
      RowPair(run.Out, "F Front Door log"),
      "  F Front Door log  " + elsewhere + "/FD.LOG\n                    " + elsewhere + "/FD.LOG");
}

// Each mistake a sysop makes, what the report says of it, and whether the
// board still counts as ready.
struct Mistake {
  const char* Shows;
  // A plain function pointer is enough because none of the lambdas in the table captures anything;
  // all they need is the board.
  void (*Make)(const TempBoard& board);
  std::vector<std::string> Arguments;
  // Settings added to those of Check for this one run, such as a drive with no directory behind it
  // or another TERM.
  Environment More;
  std::string Label;     // the row that tells
  std::string Expected;  // in that row or the one under it; ROOT stands for the board
  // In the table this is 1 where SFNODE.DAT or the Front Door log does not resolve, and 0 for
  // mistakes in the other files, the ports, the shell or the terminal.
  int ExitCode;
};

// The path is relative to drive C's host directory. A path that does not exist is no error for
// remove_all, and a directory goes with all it holds.
void Remove(const TempBoard& board, const char* relative) {
  std::filesystem::remove_all(board.Root() + "/" + relative);
}

// Some mistakes appear twice because they show in two rows of the report. Where the verdict
// counts, it counts C, H, N, U and P: the test writes files for C and H but none for N, U and P,
// so taking away HEYSYSOP.LOG leaves "H N U P: 4 of the 5". The screens under O are not in that
// count.
const Mistake kMistakes[] = {
    {"no SFNODE.DAT in the node directory",
     [](const TempBoard& board) { Remove(board, "SF/NODE1/SFNODE.DAT"); },
     {"FD.LOG"},
     {},
     "SFNODE.DAT",
     "NOT FOUND: \"SFNODE.DAT\" is missing from ROOT/SF/NODE1 (in any letter case)",
     1},
    {"without SFNODE.DAT the Spitfire files cannot be named",
     [](const TempBoard& board) { Remove(board, "SF/NODE1/SFNODE.DAT"); },
     {"FD.LOG"},
     {},
     "C H N O U P",
     "not known: SFNODE.DAT gives no SpitfirePath",
     1},
    {"an SFNODE.DAT shorter than a record",
     [](const TempBoard& board) { board.Write("SF/NODE1/SFNODE.DAT", std::string(100, 'x')); },
     {"FD.LOG"},
     {},
     "size",
     "100 bytes: SHORTER THAN ONE RECORD of 231 bytes",
     1},
    {"a directory where SFNODE.DAT should be",
     [](const TempBoard& board) {
       // The real file must go first. The directory then takes its name in small letters, so the
       // row shows both that case is ignored and that a directory is refused.
       Remove(board, "SF/NODE1/SFNODE.DAT");
       std::filesystem::create_directory(board.Root() + "/SF/NODE1/sfnode.dat");
     },
     {"FD.LOG"},
     {},
     "SFNODE.DAT",
     "NOT FOUND: ROOT/SF/NODE1/sfnode.dat is a directory, not a "
     "regular file",
     1},
    {"the Front Door log missing",
     [](const TempBoard&) {},
     {"C:\\FD\\FD.LOG"},
     {},
     "F Front Door log",
     "NOT FOUND: \"FD\" is missing from ROOT (in any letter case)",
     1},
    {"the Front Door log a directory",
     [](const TempBoard& board) { std::filesystem::create_directory(board.Root() + "/FD"); },
     {"C:\\FD"},
     {},
     "F Front Door log",
     "NOT FOUND: ROOT/FD is a directory, not a regular file",
     1},
    {"a file on the way where a directory should be",
     [](const TempBoard&) {},
     {"C:\\SF\\CALLERS.LOG\\FD.LOG"},
     {},
     "F Front Door log",
     "NOT FOUND: \"CALLERS.LOG\" (ROOT/SF/CALLERS.LOG) is a regular file, not a directory",
     1},
    {"a drive whose directory is missing",
     [](const TempBoard&) {},
     {"D:\\FD\\FD.LOG"},
     {{"ORVANTIS_DRIVE_D", "/nonexistent-drive-d"}},
     "F Front Door log",
     "NOT FOUND: its directory /nonexistent-drive-d is missing",
     1},
    {"the drive map says so too",
     [](const TempBoard&) {},
     {"D:\\FD\\FD.LOG"},
     {{"ORVANTIS_DRIVE_D", "/nonexistent-drive-d"}},
     "D:",
     "/nonexistent-drive-d  (ORVANTIS_DRIVE_D)  MISSING",
     1},
    {"a drive that is no letter",
     [](const TempBoard&) {},
     {"1:\\FD.LOG"},
     {},
     "F Front Door log",
     "NOT FOUND: \"1:\" is no drive",
     1},
    {"a log missing does not stop the board",
     [](const TempBoard& board) { Remove(board, "SF/HEYSYSOP.LOG"); },
     {"FD.LOG"},
     {},
     "H Heysysop.Log",
     "NOT FOUND: \"Heysysop.Log\" is missing from ROOT/SF",
     0},
    {"a Spitfire directory that is not there",
     [](const TempBoard& board) {
       // The record stays whole and readable, and just the path inside it leads nowhere.
       // SFNODE.DAT still resolves, so the exit code is 0.
       board.Write("SF/NODE1/SFNODE.DAT", NodeRecordBytes("C:\\SPITFIRE", "ATZ"));
     },
     {"FD.LOG"},
     {},
     "U SFUSERS.DAT",
     "NOT FOUND: \"SPITFIRE\" is missing from ROOT",
     0},
    {"the result counts the Spitfire files that do not resolve",
     [](const TempBoard& board) {
       // With the Spitfire directory itself gone, C and H fail as well although their logs exist
       // under SF, which makes it 5 of 5.
       board.Write("SF/NODE1/SFNODE.DAT", NodeRecordBytes("C:\\SPITFIRE", "ATZ"));
     },
     {"FD.LOG"},
     {},
     "ready",
     "5 of the 5 Spitfire files above do not resolve",
     0},
    {"a Spitfire file missing: ready only for what resolves",
     [](const TempBoard& board) { Remove(board, "SF/HEYSYSOP.LOG"); },
     {"FD.LOG"},
     {},
     "ready only for",
     "SFNODE.DAT and the Front Door log, which resolve\n"
     "  NOT READY for     H N U P: 4 of the 5 Spitfire files above do not resolve,",
     0},
    {"... and with the Front Door log missing too, not ready at all",
     [](const TempBoard& board) { Remove(board, "SF/HEYSYSOP.LOG"); },
     {"C:\\NO\\FD.LOG"},
     {},
     "NOT READY",
     "the Front Door log does not resolve\n"
     "                    H N U P: 4 of the 5 Spitfire files above do not resolve,",
     1},
    {"no screen file at all",
     [](const TempBoard& board) { Remove(board, "SF/SFMAIN2.ANS"); },
     {"FD.LOG"},
     {},
     "O SFMAINx.ANS",
     "none of SFMAIN1.ANS .. SFMAIN9.ANS in C:\\SF",
     0},
    {"a port that is a plain file",
     [](const TempBoard&) {},
     {"FD.LOG"},
     {{"ORVANTIS_COM3", "/etc/passwd"}},
     "COM3",
     "/etc/passwd  (ORVANTIS_COM3): a regular file, NOT A CHARACTER DEVICE",
     0},
    {"an interpreter that is not there",
     [](const TempBoard&) {},
     {"FD.LOG"},
     {{"COMSPEC", "/bin/no-such-shell"}},
     "COMSPEC",
     "NOT FOUND: no such host file",
     0},
    {"a host PATH entry that is not there",
     [](const TempBoard&) {},
     {"FD.LOG"},
     {{"PATH", "/usr/bin:/no/such/dir"}},
     "PATH",
     "(a host list",
     0},
    {"a DOS PATH entry that is not there",
     [](const TempBoard&) {},
     {"FD.LOG"},
     {{"PATH", "C:\\SF;C:\\BIN"}},
     "PATH",
     "(a DOS list",
     0},
    {"a terminal type without an entry",
     [](const TempBoard&) {},
     {"FD.LOG"},
     {{"TERM", "no-such-terminal"}},
     "terminfo",
     "TERM=no-such-terminal has no terminfo entry here; used ",
     0},
    {"a dumb terminal",
     [](const TempBoard&) {},
     {"FD.LOG"},
     {{"TERM", "dumb"}},
     "terminfo",
     "none used: the screen is written as a text stream",
     0},
    {"the C locale's character set",
     [](const TempBoard&) {},
     {"FD.LOG"},
     {{"LC_ALL", "C"}},
     "character set",
     "ASCII  (from the locale's codeset ANSI_X3.4-1968)",
     0},
    {"a character set chosen over the locale's",
     [](const TempBoard&) {},
     {"FD.LOG"},
     {{"LC_ALL", "C"}, {"ORVANTIS_CHARSET", "cp437"}},
     "character set",
     "CP437  (ORVANTIS_CHARSET=cp437)",
     0},
};

// Puts the board's directory, known only at run time, into an expected text. Each round searches
// from the beginning again, so root must not itself contain "ROOT", or the loop would not end.
std::string WithRoot(std::string text, const std::string& root) {
  for (std::size_t at; (at = text.find("ROOT")) != std::string::npos;) text.replace(at, 4, root);
  return text;
}

TEST(CheckMistakes, EachIsNamedWhereItLies) {
  for (const Mistake& mistake : kMistakes) {
    // Each mistake gets a new board, so what one removes or overwrites is not carried into the
    // next.
    TempBoard board;
    board.Write("SF/NODE1/FD.LOG", "  Tue 22 Dec 26, FrontDoor\r\n");
    board.Write("SF/CALLERS.LOG", "12-22-26 caller\r\n");
    board.Write("SF/HEYSYSOP.LOG", "12-22-26 page\r\n");
    board.Write("SF/SFMAIN2.ANS", "Main\r\n");
    // The mistake is made after the files are written, because several of them remove or replace
    // one of those files.
    mistake.Make(board);
    const Finished run = Check(board, mistake.Arguments, mistake.More);
    EXPECT_EQ(run.ExitCode, mistake.ExitCode) << mistake.Shows << "\n" << run.Out << run.Err;
    // The text may lie anywhere in the labelled row or the one below it. Mistakes of one run are
    // told apart by their label, not by their order in the report.
    EXPECT_NE(RowPair(run.Out, mistake.Label).find(WithRoot(mistake.Expected, board.Root())),
              std::string::npos)
        << mistake.Shows << "\n"
        << run.Out;
  }
}

// Started in a directory removed meanwhile: the report says it has no name,
// and the node's files are not taken from a root in its place.
TEST(CheckMistakes, ARemovedCurrentDirectoryIsSaidSoAndNoRootStandsIn) {
  TempBoard board;
  // These two lie in the root of drive C as bait: a program that took the root for the lost
  // current directory would find both and call the board ready.
  board.Write("SFNODE.DAT", NodeRecordBytes("C:\\SF", "ATZ"));
  board.Write("FD.LOG", "  Tue 22 Dec 26, FrontDoor\r\n");
  std::filesystem::create_directories(board.NodeDirectory() + "/gone");
  // The shell enters the directory, removes it and then becomes the program. The last "sh" fills
  // $0, so "$@" is exactly the program and its arguments; exec keeps the removed directory as the
  // current one.
  const Finished run =
      Check(board, {}, {}, {"/bin/sh", "-c", "cd gone && rmdir ../gone && exec \"$@\"", "sh"});
  EXPECT_EQ(run.ExitCode, 1) << run.Out << run.Err;
  EXPECT_NE(run.Out.find("C:\\(unnameable)   UNNAMEABLE: removed"), std::string::npos) << run.Out;
  EXPECT_NE(RowPair(run.Out, "SFNODE.DAT")
                .find("\"SFNODE.DAT\" is missing from the current directory (unnameable)"),
            std::string::npos)
      << run.Out;
  EXPECT_NE(RowPair(run.Out, "F Front Door log").find("the current directory (unnameable)"),
            std::string::npos)
      << run.Out;
  // Neither bait file may turn up, not even in a row that the checks above do not look at.
  EXPECT_EQ(run.Out.find(board.Root() + "/SFNODE.DAT"), std::string::npos) << run.Out;
  EXPECT_EQ(run.Out.find(board.Root() + "/FD.LOG"), std::string::npos) << run.Out;
}

// SpitfirePath as DOS software writes it, a short name: where several long
// names share its base, the report says that their numbers follow the
// directory's order; a board without such a name hears nothing of it.
TEST(CheckMistakes, LongNamesNumberedAlikeAreWarnedOf) {
  TempBoard board;
  // All three names shorten to the base SPITFI, so the number after the tilde is all that tells
  // them apart.
  for (const char* folder : {"Spitfire Old", "Spitfire BBS", "Spitfire Backup"}) {
    std::filesystem::create_directories(board.Root() + "/" + folder);
  }
  board.Write("Spitfire BBS/CALLERS.LOG", "12-22-26 caller\r\n");
  // DOSBox numbers them in the order the directory lists them.
  std::vector<std::string> listed;
  // The order of a directory listing is up to the host, so the test reads it instead of assuming
  // one. Nothing is added to the root between this and the run, as a new entry could change the
  // order.
  for (const auto& entry : std::filesystem::directory_iterator(board.Root())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("Spitfire")) listed.push_back(name);
  }
  ASSERT_EQ(listed.size(), 3U);
  // The position counts from 0 and the short names from 1: if "Spitfire BBS" is listed second, bbs
  // is 1 and the path is C:\SPITFI~2.
  const auto bbs = std::find(listed.begin(), listed.end(), "Spitfire BBS") - listed.begin();
  const std::string spitfirePath = "C:\\SPITFI~" + std::to_string(bbs + 1);
  board.Write("SF/NODE1/SFNODE.DAT", NodeRecordBytes(spitfirePath, "ATZ"));
  const Finished run = Check(board, {});
  EXPECT_NE(RowPair(run.Out, "C Callers.Log").find(board.Root() + "/Spitfire BBS/CALLERS.LOG"),
            std::string::npos)
      << run.Out;
  const std::string warning = "WARNING           " + spitfirePath +
                              " is \"Spitfire BBS\", one of 3 long names in " + board.Root();
  EXPECT_NE(run.Out.find(warning), std::string::npos) << run.Out;
  // The report must list all three names with their numbers, not just the one the path leads to.
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const std::string row = "SPITFI~" + std::to_string(i + 1) + "  \"" + listed[i] + "\"";
    EXPECT_NE(run.Out.find(row), std::string::npos) << row << "\n" << run.Out;
  }

  // The three folders are still there, but the path no longer goes through a short name, so the
  // section must disappear.
  board.Write("SF/NODE1/SFNODE.DAT", NodeRecordBytes("C:\\SF", "ATZ"));
  EXPECT_EQ(Check(board, {}).Out.find("Short names"), std::string::npos);
}

// Names that differ only in case where the board's paths lead: the one the
// folder lists first is the plain name, in DOSBox and here; the report says
// which is which, and that new files renumber them.
TEST(CheckMistakes, NamesAlikeButForCaseAreWarnedOf) {
  TempBoard board;
  // The two files can stand side by side only where the host tells letter case apart; elsewhere
  // the size check below stops the test.
  board.Write("SF/NODE1/fd.log", "lower\r\n");
  board.Write("SF/NODE1/FD.LOG", "upper\r\n");
  std::vector<std::string> listed;
  for (const auto& entry : std::filesystem::directory_iterator(board.NodeDirectory())) {
    const std::string name = entry.path().filename().string();
    if (name == "fd.log" || name == "FD.LOG") listed.push_back(name);
  }
  ASSERT_EQ(listed.size(), 2U);
  const Finished run = Check(board, {});
  // The name listed first keeps FD.LOG and is the file the log resolves to. The second one becomes
  // FD~1.LOG, which the checks below look for.
  EXPECT_NE(RowPair(run.Out, "F Front Door log").find(board.NodeDirectory() + "/" + listed[0]),
            std::string::npos)
      << run.Out;
  EXPECT_NE(run.Out.find("FD.LOG is \"" + listed[0] + "\", one of 2 names in " +
                         board.NodeDirectory() + "\n"),
            std::string::npos)
      << run.Out;
  EXPECT_NE(run.Out.find("  FD.LOG  \"" + listed[0] + "\"\n"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("  FD~1.LOG  \"" + listed[1] + "\"\n"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("only after RESCAN"), std::string::npos) << run.Out;

  // A log the menus open, beside its case variant in the system directory.
  board.Write("SF/CALLERS.LOG", "upper\r\n");
  // The order of this pair is not read, so the checks match the text around the quoted host name
  // and leave the name itself open.
  board.Write("SF/callers.log", "lower\r\n");
  const Finished logs = Check(board, {});
  EXPECT_NE(logs.Out.find("C:\\SF\\Callers.Log is \""), std::string::npos) << logs.Out;
  EXPECT_NE(logs.Out.find("\", one of 2 names in " + board.Root() + "/SF\n"), std::string::npos)
      << logs.Out;
}

TEST(CheckMistakes, PathEntriesAreTakenAsTheShellTakesThem) {
  TempBoard board;
  board.Write("SF/NODE1/FD.LOG", "x\r\n");
  // The colon makes this a host list and the semicolon of the later run a DOS list. The same
  // report row is therefore resolved against the host's root here and against the drive map there.
  const Finished host = Check(board, {}, {{"PATH", "/usr/bin:/no/such/dir"}});
  // A host list's entries are host directories, though C: is the board; one
  // that is its own host directory is named once.
  EXPECT_NE(host.Out.find("\n                    /usr/bin\n"), std::string::npos) << host.Out;
  EXPECT_EQ(host.Out.find("/usr/bin  ->"), std::string::npos) << host.Out;
  EXPECT_NE(host.Out.find("/no/such/dir  ->  NOT FOUND: \"no\" is missing from /"),
            std::string::npos)
      << host.Out;
  const Finished dos = Check(board, {}, {{"PATH", "C:\\SF;C:\\BIN"}});
  EXPECT_NE(dos.Out.find("C:\\SF  ->  " + board.Root() + "/SF\n"), std::string::npos) << dos.Out;
  EXPECT_NE(dos.Out.find("C:\\BIN  ->  NOT FOUND: \"BIN\" is missing from " + board.Root()),
            std::string::npos);
}

TEST(CheckMistakes, APathLongerThanTheShellReadsIsSaidToBeCutWhereItIs) {
  TempBoard board;
  board.Write("SF/NODE1/FD.LOG", "x\r\n");
  std::string entries;  // 15 of 16 characters each: 240
  for (int i = 0; i < 15; ++i) entries += "/nowhere/dir" + std::to_string(100 + i) + ":";
  // Cut inside an entry: the piece is said, not listed as an entry.
  const std::string broken = entries + "/usr/local/bin/extra:/sbin";
  const Finished run = Check(board, {}, {{"PATH", broken}});
  // The 15 entries take 240 characters, which leaves 255 - 240 = 15 for the next one.
  // "/usr/local/bin/" is exactly 15 long, so "extra" is lost, and "/sbin" is the one entry that is
  // not searched at all.
  const std::string piece = "/usr/local/bin/";
  EXPECT_NE(run.Out.find("PATH IS CUT here at 255 characters, as the shell reads it:\n"
                         "                    its last entry is searched as \"" +
                         piece + "\", and 1 more entry not at all\n"),
            std::string::npos)
      << run.Out;
  EXPECT_EQ(run.Out.find("\n                    " + piece + "  ->"), std::string::npos) << run.Out;
  // Cut at a separator: every entry read is whole.
  const Finished exact = Check(board, {}, {{"PATH", "/" + std::string(253, 'x') + ":/sbin:/bin"}});
  // The first entry has 1 + 253 = 254 characters and its colon is the 255th, so the cut falls
  // between entries. No piece is left to name, and "/sbin" and "/bin" are the two never searched.
  EXPECT_NE(exact.Out.find("PATH IS CUT here at 255 characters, as the shell reads it:\n"
                           "                    2 more entries are never searched\n"),
            std::string::npos)
      << exact.Out;
  // A PATH the shell reads whole says nothing of a cut.
  EXPECT_EQ(Check(board, {}, {{"PATH", "/usr/bin:/bin"}}).Out.find("CUT"), std::string::npos);
}

TEST(CheckMistakes, ALongDosNameNeverRunsIntoItsHostPath) {
  TempBoard board;
  // "C:\SPITFIRE\NODE10" has 18 characters, as many as the label column is wide, so no blank would
  // be left before the host path. The report has to put that path on a row of its own.
  std::filesystem::create_directories(board.Root() + "/SPITFIRE/NODE10");
  // RunCommand is called directly because Check would start the program in the board's usual node
  // directory.
  const Finished run =
      RunCommand({OrvantisBinary(), "--check"}, {{"ORVANTIS_DRIVE_C", board.Root()}},
                 board.Root() + "/SPITFIRE/NODE10");
  EXPECT_NE(run.Out.find("\n  C:\\SPITFIRE\\NODE10\n                    " + board.Root() +
                         "/SPITFIRE/NODE10\n"),
            std::string::npos)
      << run.Out;
}

// A user who may not read a file or search a directory. As root every file is
// open to the check, so the check runs as nobody for this.
TEST(CheckMistakes, WhatThisUserMayNotReadIsSaidSo) {
  // Declared apart from the call because the assertion macro wraps a statement, and a variable
  // declared inside it would be gone afterwards. A fatal failure in the helper ends this test too.
  std::vector<std::string> asOther;
  ASSERT_NO_FATAL_FAILURE(asOther = AsAnotherUser());
  TempBoard board;
  OpenToOthers(board);
  std::filesystem::create_directories(board.Root() + "/SF/LOCKED");
  board.Write("SF/NODE1/FD.LOG", "x\r\n");
  // 0600 and 0700 leave the file and the directory to their owner alone. The board is opened to
  // others first, so these two are the obstacles under test.
  chmod((board.Root() + "/SF/NODE1/FD.LOG").c_str(), 0600);
  chmod((board.Root() + "/SF/LOCKED").c_str(), 0700);
  // The owner must not be the user the check runs as, or the modes would shut nobody out. Changing
  // an owner takes root, hence the condition.
  if (geteuid() == 0) {
    ASSERT_EQ(chown((board.Root() + "/SF/NODE1/FD.LOG").c_str(), 0, 0), 0);
  }

  const Finished unreadable = Check(board, {"FD.LOG"}, {}, asOther);
  EXPECT_EQ(unreadable.ExitCode, 1) << unreadable.Out << unreadable.Err;
  EXPECT_NE(RowPair(unreadable.Out, "F Front Door log")
                .find("NOT FOUND: this user may not read " + board.Root() + "/SF/NODE1/FD.LOG"),
            std::string::npos)
      << unreadable.Out << unreadable.Err;

  // LOCKED holds no FD.LOG, but a user who may not search it cannot learn that. The report must
  // therefore speak of the search and not call the file missing.
  const Finished unsearchable = Check(board, {"C:\\SF\\LOCKED\\FD.LOG"}, {}, asOther);
  EXPECT_NE(RowPair(unsearchable.Out, "F Front Door log")
                .find("NOT FOUND: this user may not search " + board.Root() +
                      "/SF/LOCKED for \"FD.LOG\""),
            std::string::npos)
      << unsearchable.Out;
}

// A port's device this user may not write: said so, with the group that may.
// As root every device is writable, so the check runs as nobody for this.
TEST(CheckMistakes, APortThisUserMayNotWriteIsSaidSo) {
  std::vector<std::string> asOther;
  ASSERT_NO_FATAL_FAILURE(asOther = AsAnotherUser());
  TempBoard board;
  OpenToOthers(board);
  // A pseudo-terminal serves as the port: a real character device whose mode the test may change
  // without touching the host's own ports.
  int modem = -1;
  int port = -1;
  char portName[64];
  ASSERT_EQ(openpty(&modem, &port, portName, nullptr, nullptr), 0);
  ASSERT_EQ(fchmod(port, 0444), 0);  // to be read by all, written by none
  struct stat status {};
  ASSERT_EQ(fstat(port, &status), 0);
  // The expected advice names the group the device really has, which differs from host to host, so
  // it is read and not written down here.
  const group* owner = getgrgid(status.st_gid);
  ASSERT_NE(owner, nullptr);
  const Finished run = Check(board, {}, {{"ORVANTIS_COM3", portName}}, asOther);
  // Both ends stay open until the check has run, because the device's name disappears when the
  // master end is closed.
  close(port);
  close(modem);
  EXPECT_EQ(RowPair(run.Out, "COM3"),
            "  COM3              " + std::string(portName) +
                "  (ORVANTIS_COM3): character device, NOT WRITABLE by this user\n"
                "                    add yourself to its group: sudo usermod -aG " +
                owner->gr_name + " $USER, then log in again")
      << run.Out << run.Err;
  // Another port in the same report is still writable, so the verdict is reached for each device
  // and not once for the user.
  EXPECT_NE(RowPair(run.Out, "COM1")
                .find("/dev/null  (ORVANTIS_COM1): character device, "
                      "writable by this user"),
            std::string::npos)
      << run.Out;
}

// ORVANTIS_COM<n> set empty is no setting: the port section and the modem
// section both name the default device, and neither the setting.
TEST(CheckMistakes, AnEmptyPortSettingIsTheDefaultInEverySection) {
  TempBoard board;
  const struct {
    const char* value;
    const char* device;
    const char* from;
  } cases[] = {
      {"", "/dev/ttyS0", "default"},
      {"/dev/null", "/dev/null", "ORVANTIS_COM1"},
  };
  for (const auto& each : cases) {
    const Finished run = Check(board, {}, {{"ORVANTIS_COM1", each.value}});
    const std::string device = each.device;
    const std::string from = each.from;
    // The text stops after the colon, since whether /dev/ttyS0 exists and may be written depends
    // on the host.
    EXPECT_NE(RowPair(run.Out, "COM1").find("  COM1              " + device + "  (" + from + "): "),
              std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("the hook opens " + device + " (" + from + ")\n"), std::string::npos)
        << run.Out;
    // With the empty value the variable's name must not occur anywhere in the report, not just in
    // the two rows checked above.
    if (from == "default") {
      EXPECT_EQ(run.Out.find("ORVANTIS_COM1"), std::string::npos) << run.Out;
    }
  }
}

// A host name's characters go to a UTF-8 terminal as they are, the
// no-break space (U+00A0, the first after the C1 controls) among them; a C1
// control (U+0085) is escaped byte by byte, and so is every byte above 127
// for a terminal of another set.
TEST(CheckSafety, HostNamesShowInUtf8AsTheyAreButC1Controls) {
  TempBoard board;
  board.Write("SF/NODE1/FD.LOG", "x\r\n");
  // In UTF-8 the two characters are C2 A0 and C2 85. The first goes out unchanged for utf-8 and as
  // \xC2\xA0 for ascii; the second is a control and is escaped even for utf-8.
  const struct {
    const char* charset;
    std::string name;
    std::string shown;
  } cases[] = {
      {"utf-8", "port\u00A0x", "port\u00A0x"},
      {"utf-8", "port\u0085x", "port\\xC2\\x85x"},
      {"ascii", "port\u00A0x", "port\\xC2\\xA0x"},
  };
  for (const auto& c : cases) {
    const Finished run =
        Check(board, {},
              {{"ORVANTIS_CHARSET", c.charset}, {"ORVANTIS_COM3", board.Root() + "/" + c.name}});
    // No file of that name is made: the row for a missing port shows the name all the same.
    EXPECT_NE(RowPair(run.Out, "COM3").find("/" + c.shown + "  (ORVANTIS_COM3): missing"),
              std::string::npos)
        << c.charset << " " << c.shown << "\n"
        << run.Out;
  }
}

TEST(CheckSafety, NoByteOfTheBoardReachesTheTerminalAsAControlByte) {
  TempBoard board;
  // An escape sequence goes into the path, and a bell and a one-byte CSI into the modem string.
  // The literal is split after \x9b because the digit behind it would otherwise be read as part of
  // the hex number.
  board.Write("SF/NODE1/SFNODE.DAT", NodeRecordBytes("C:\\S\x1b[2J",
                                                     "AT\x07\x9b"
                                                     "1m"));
  board.Write("SF/NODE1/FD.LOG", "x\r\n");
  // Bytes of 33 and up stay in the argument; a CSI and a DEL among them.
  const Finished run = Check(board, {"FD\x9b"
                                     "2J\x7f.LOG"});
  EXPECT_NE(run.Out.find("SpitfirePath      \"C:\\S\\x1B[2J\""), std::string::npos)
      << run.Out << run.Err;
  EXPECT_NE(run.Out.find("ModemInit         \"AT\\x07\\x9B1m\""), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("F Front Door log  FD\\x9B2J\\x7F.LOG"), std::string::npos) << run.Out;
  // The path comes up again where the report explains why a file does not resolve, and it has to
  // be escaped there as well.
  EXPECT_NE(run.Out.find("\"S\\x1B[2J\" is missing from"), std::string::npos) << run.Out;
  // The whole report is gone through at the end, so a raw byte in a row that no check above names
  // is caught too. Newline is the one control byte allowed, and nothing from 0x80 up may pass.
  for (const char c : run.Out) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte != 0x7F && byte < 0x80))
        << "byte " << static_cast<int>(byte) << " in\n"
        << run.Out;
  }
}

// Every traced open: none for writing, and the ports' devices not at all.
TEST(CheckSafety, OpensNothingForWritingAndNoDevice) {
  TempBoard board;
  board.Write("SF/NODE1/FD.LOG", "x\r\n");
  board.Write("SF/SFUSERS.DAT", UserNamed("Ada Quill"));
  int modem = -1;
  int port = -1;
  char portName[64];
  ASSERT_EQ(openpty(&modem, &port, portName, nullptr, nullptr), 0);
  // Just the name of this end is needed. The master stays open until the run is over, which keeps
  // the device in place for the report to describe.
  close(port);
  // The trace goes beside the board's directory, not into it, so the board under check is left as
  // it was.
  const std::string trace = board.Root() + ".trace";
  // strace follows child processes and records the calls that open files. Leak detection is
  // switched off because the leak checker cannot work in a process that is already being traced.
  const Finished run =
      Check(board, {"FD.LOG"}, {{"ORVANTIS_COM1", portName}, {"ORVANTIS_COM2", "/dev/null"}},
            {"env", "ASAN_OPTIONS=detect_leaks=0", "strace", "-qq", "-f", "-o", trace, "-e",
             "trace=open,openat,openat2,creat"});
  close(modem);
  EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
  EXPECT_NE(run.Out.find(std::string(portName) + "  (ORVANTIS_COM1): character device"),
            std::string::npos)
      << run.Out;
  std::ifstream in(trace);
  std::stringstream contents;
  contents << in.rdbuf();
  std::remove(trace.c_str());
  // An empty trace would pass all the checks below, so the trace must first show a file that the
  // check is known to read.
  ASSERT_NE(contents.str().find("SFUSERS.DAT"), std::string::npos) << "the trace saw the check";
  // Group 2 is the path and group 3 the flags: openat(AT_FDCWD, "/b/FD.LOG", O_RDONLY|O_CLOEXEC)
  // gives /b/FD.LOG and O_RDONLY|O_CLOEXEC.
  static const std::regex opening(R"re(open(at|at2)?\(.*?"([^"]*)", ([A-Z_|]+))re");
  std::istringstream lines(contents.str());
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    // creat opens for writing by definition, so its mere presence is a failure and there are no
    // flags to look at.
    if (line.find("creat(") != std::string::npos) ADD_FAILURE() << line;
    if (!std::regex_search(line, match, opening)) continue;
    const std::string flags = match[3];
    for (const char* writing : {"O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC", "O_APPEND"}) {
      EXPECT_EQ(flags.find(writing), std::string::npos) << line;
    }
    // The ports may not be opened even for reading: opening a serial line can change its modem
    // signals.
    EXPECT_NE(match[2], portName) << line;
    EXPECT_NE(match[2], "/dev/null") << line;
  }
}

// ORVANTIS_DOSBOX_CONF: the mounts make the drive map; what cannot be used
// stops every run before anything else.
TEST(CheckDosbox, TheReportSaysWhichLineMountedEachDrive) {
  TempBoard board;
  board.Write("SF/NODE1/FD.LOG", "x\r\n");
  std::filesystem::create_directories(board.Root() + "/fd");
  const std::string conf = board.Root() + "/dosbox.conf";
  std::ofstream(conf) << "[sdl]\nfullscreen=false\n\n[autoexec]\n@echo off\nmount c \""
                      << board.Root() << "\"\nmount d " << board.Root() << "/fd -t dir\nc:\n";
  // The board's drive C: comes from the configuration alone.
  Finished run =
      Check(board, {"FD.LOG"}, {{"ORVANTIS_DRIVE_C", ""}, {"ORVANTIS_DOSBOX_CONF", conf}});
  EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
  EXPECT_NE(run.Out.find("  C:                " + board.Root() + "  (DOSBox configuration " + conf +
                         ", line 6)"),
            std::string::npos)
      << run.Out;
  EXPECT_NE(run.Out.find("  D:                " + board.Root() + "/fd  (DOSBox configuration " +
                         conf + ", line 7)"),
            std::string::npos)
      << run.Out;
  // The node's record is found through the mounted drive, so the mounts are used for lookups as
  // well as listed.
  EXPECT_NE(run.Out.find("SFNODE.DAT        " + board.Root() + "/SF/NODE1/SFNODE.DAT"),
            std::string::npos);

  // An explicit setting wins over the mount.
  run = Check(board, {"FD.LOG"},
              {{"ORVANTIS_DOSBOX_CONF", conf}, {"ORVANTIS_DRIVE_D", board.Root() + "/SF"}});
  EXPECT_NE(run.Out.find("  D:                " + board.Root() + "/SF  (ORVANTIS_DRIVE_D)"),
            std::string::npos)
      << run.Out;
}

TEST(CheckDosbox, AConfigurationThatCannotBeUsedStopsEveryRunWithOneLine) {
  TempBoard board;
  const std::string noMount = board.Root() + "/nomount.conf";
  // An image mount gives no host directory, so this configuration has an autoexec section and
  // still yields no drive.
  std::ofstream(noMount) << "[autoexec]\nimgmount d /x.iso -t iso\n";
  const std::string missing = board.Root() + "/missing.conf";
  for (const auto& [conf, why] :
       {std::pair{missing, std::string("No such file or directory")},
        std::pair{noMount, std::string("mounts no directory as a drive")}}) {
    // The plain start must stop in the same way as the check, before it draws a screen.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--check"}, std::vector<std::string>{"FD.LOG"}}) {
      std::vector<std::string> command = {OrvantisBinary()};
      command.insert(command.end(), arguments.begin(), arguments.end());
      // RunCommand is used because Check would set ORVANTIS_DRIVE_C, and with a drive set by hand
      // a configuration without mounts is just a note, as the next test shows.
      const Finished run =
          RunCommand(command, {{"ORVANTIS_DOSBOX_CONF", conf}}, board.NodeDirectory());
      // The code 2 keeps a setting that cannot be used apart from 1, which says that the check ran
      // and the board is not ready.
      EXPECT_EQ(run.ExitCode, 2) << arguments[0] << " " << run.Err;
      EXPECT_EQ(run.Out, "") << "no screen, no report";
      EXPECT_TRUE(run.Err.starts_with("orvantis: ORVANTIS_DOSBOX_CONF: ")) << run.Err;
      EXPECT_NE(run.Err.find(conf), std::string::npos) << run.Err;
      EXPECT_NE(run.Err.find(why), std::string::npos) << run.Err;
      // Exactly one newline: the whole message fits on one line, with the setting, the file and
      // the reason in it.
      EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    }
  }
}

// A configuration named for its [serial] lines alone, where the drives are
// set by hand: reported, not refused, and its serial lines still read.
TEST(CheckDosbox, AConfigurationWithoutMountsIsANoteWhereDrivesAreSet) {
  TempBoard board;
  board.Write("SF/NODE1/FD.LOG", "x\r\n");
  const std::string conf = board.Root() + "/serial.conf";
  // The device is written with its full path, and joined to "/dev/" it becomes /dev//dev/ttyS0.
  // That is the name the report must show, together with the form to write instead.
  std::ofstream(conf) << "[serial]\nserial1=directserial realport:/dev/ttyS0\n";
  const Finished run = Check(board, {"FD.LOG"}, {{"ORVANTIS_DOSBOX_CONF", conf}});
  EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
  EXPECT_EQ(run.Err, "");
  EXPECT_NE(
      run.Out.find("  NOTE              the DOSBox configuration " + conf + " mounts no directory"),
      std::string::npos)
      << run.Out;
  EXPECT_NE(run.Out.find("  COM1              serial1=directserial realport:/dev/ttyS0  (line 2)\n"
                         "                    DOSBox 0.74 puts /dev/ before it and cannot open "
                         "/dev//dev/ttyS0: write realport:ttyS0\n"),
            std::string::npos)
      << run.Out;
}

// A DOSBox telnet board: its emulated modem, a port DOSBox holds itself, and
// a host device that a terminal program left running holds.
TEST(CheckDosbox, TheModemSectionSaysWhichModemTheHookReaches) {
  TempBoard board;
  board.Write("SF/NODE1/FD.LOG", "x\r\n");
  const std::string conf = board.Root() + "/dosbox.conf";
  std::ofstream(conf) << "[serial]\nserial1=modem listenport:23\n"
                         "serial2=directserial realport:ttyS1\nserial4=dummy\n"
                         "[autoexec]\nmount c \""
                      << board.Root() << "\"\n";
  int master = -1;
  int slave = -1;
  char device[256];
  ASSERT_EQ(openpty(&master, &slave, device, nullptr, nullptr), 0);
  // The child inherits the open descriptors of the pseudo-terminal and keeps them when it becomes
  // sleep. That makes it a process that holds the port.
  const pid_t holder = fork();
  if (holder == 0) {
    execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The test gives up its own copy of this end, so that sleep is the holder the report finds.
  close(slave);
  // The holder's descriptors are those of sleep once it runs.
  for (int tries = 0; tries < 100; ++tries) {
    // Until exec has happened the child still bears the test's own name, and the report would show
    // that. The loop waits for "sleep" for at most 100 times 10 ms, about one second.
    std::ifstream comm("/proc/" + std::to_string(holder) + "/comm");
    std::string name;
    if (std::getline(comm, name) && name == "sleep") break;
    usleep(10000);
  }
  const Finished run =
      Check(board, {"FD.LOG"},
            {{"ORVANTIS_DRIVE_C", ""}, {"ORVANTIS_DOSBOX_CONF", conf}, {"ORVANTIS_COM3", device}});
  // The holder is ended and reaped as soon as the report is in hand, so it does not linger for its
  // 30 seconds.
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(master);
  EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
  const std::string& out = run.Out;
  EXPECT_NE(out.find("  COM1              serial1=modem listenport:23  (line 2)\n"
                     "                    DOSBox's own emulated modem: the hook cannot reach it; "
                     "answer N at start-up\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("  COM2              serial2=directserial realport:ttyS1  (line 3)\n"
                     "                    DOSBox holds /dev/ttyS1 while it runs: the hook would "
                     "share the line with it\n"),
            std::string::npos)
      << out;
  // The row must give the name and process number of the very child started above, so another
  // process that had the device open would not satisfy it.
  EXPECT_NE(out.find("                    the hook opens " + std::string(device) +
                     " (ORVANTIS_COM3)\n                    HELD by sleep (process " +
                     std::to_string(holder) + ", an open descriptor)\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("  COM4              serial4=dummy  (line 4)\n"), std::string::npos) << out;
}

// ORVANTIS_COM1 set empty is no setting: the port is the default one in
// the ports' section and in the modem's alike, and neither names the
// variable.
TEST(CheckDosbox, AnEmptyPortSettingIsTheDefaultInEverySection) {
  TempBoard board;
  board.Write("SF/NODE1/FD.LOG", "x\r\n");
  const Finished run = Check(board, {"FD.LOG"}, {{"ORVANTIS_COM1", ""}});
  EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
  // The state after the colon is left out, because it depends on whether the host has this device.
  EXPECT_NE(run.Out.find("\n  COM1              /dev/ttyS0  (default): "), std::string::npos)
      << run.Out;
  EXPECT_NE(run.Out.find("\n  COM1              the hook opens /dev/ttyS0 (default)\n"),
            std::string::npos)
      << run.Out;
  EXPECT_EQ(run.Out.find("ORVANTIS_COM1"), std::string::npos) << run.Out;
  // The setting beside it still counts, in both.
  EXPECT_NE(run.Out.find("(ORVANTIS_COM2): "), std::string::npos) << run.Out;
  // COM2 keeps the value that Check gives it. This shows that emptying one port's setting leaves
  // its neighbour alone, in the ports' rows and the modem's.
  EXPECT_NE(run.Out.find("the hook opens " + board.Root() + "/no-such-port (ORVANTIS_COM2)"),
            std::string::npos)
      << run.Out;
}

TEST(CheckCommandLine, CheckTakesOnePathAtMost) {
  TempBoard board;
  const Finished run =
      RunCommand({OrvantisBinary(), "--check", "a", "b"}, {}, board.NodeDirectory());
  // A command line that cannot be used ends with 2 and writes nothing to standard output; the
  // usage line of the mode goes to standard error.
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Out, "");
  EXPECT_NE(run.Err.find("orvantis --check [FD-LOG-PATH]"), std::string::npos) << run.Err;
  // A setting the program cannot use stops the check as it stops the program.
  const Finished charset = RunCommand({OrvantisBinary(), "--check"},
                                      {{"ORVANTIS_CHARSET", "klingon"}}, board.NodeDirectory());
  EXPECT_EQ(charset.ExitCode, 2) << charset.Out;
  EXPECT_EQ(charset.Out, "");
  EXPECT_NE(charset.Err.find("klingon"), std::string::npos) << charset.Err;
  const Finished help = RunCommand({OrvantisBinary(), "--help"}, {}, board.NodeDirectory());
  EXPECT_NE(help.Out.find("--check"), std::string::npos);
  EXPECT_NE(help.Out.find("ORVANTIS_DOSBOX_CONF"), std::string::npos);
}

}  // namespace

namespace {

TEST(CommandLineOutput, AFailedWriteIsRuntimeError101InEveryModeThatWritesText) {
  // A ready board: --check would say 0, and --help and --version always do.
  TempBoard board;
  board.Write("SF/NODE1/FD.LOG", "  Tue 22 Dec 26, FrontDoor\r\n");
  // Writing to /dev/full fails as on a full disk, and ">&-" starts the program with standard
  // output closed. The first can fail as late as the flush of buffered text, so output has to be
  // checked up to its end.
  const char* outputs[] = {">/dev/full", ">&-"};
  for (const char* mode : {"--check", "--help", "-h", "--version", "-V"}) {
    for (const char* output : outputs) {
      SCOPED_TRACE(std::string(mode) + " " + output);
      // The program's path becomes $0 and the mode $1, which avoids quoting them inside the
      // script. exec replaces the shell, so the exit code is the program's own.
      const Finished run = RunCommand(
          {"/bin/sh", "-c", std::string("exec \"$0\" \"$1\" ") + output, OrvantisBinary(), mode},
          {{"ORVANTIS_DRIVE_C", board.Root()}}, board.NodeDirectory());
      EXPECT_EQ(run.ExitCode, 101) << run.Err;
      // The address is two groups of four hex digits whose values are left open; the rest of the
      // message, with its full stop and newline, must match exactly.
      EXPECT_TRUE(std::regex_match(run.Err,
                                   std::regex("Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n")))
          << run.Err;
    }
  }
  // Written whole, the same check is ready.
  const Finished ready = RunCommand({OrvantisBinary(), "--check"},
                                    {{"ORVANTIS_DRIVE_C", board.Root()}}, board.NodeDirectory());
  // Without this run, a board that was not ready could be taken for the cause of the failures
  // above.
  EXPECT_EQ(ready.ExitCode, 0) << ready.Out;
}

}  // namespace
