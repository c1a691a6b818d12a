// The command line's modes and operands, decided before the screen.

#include "app/Arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ParseCommandLine, EachArgumentListGivesItsModeAndOperands) {
  struct Row {
    std::vector<const char*> Argv;  // after the program's name
    RunMode Mode;
    std::vector<std::string> Operands;
  } rows[] = {
      // The program: no path, or one, taken as typed.
      {{}, RunMode::kProgram, {}},
      {{R"(D:\FD\FD.LOG)"}, RunMode::kProgram, {R"(D:\FD\FD.LOG)"}},
      {{" x "}, RunMode::kProgram, {" x "}},
      // One argument is one path, blanks and all: the shell split the line.
      {{"/home/sysop/Front Door/FD.LOG"}, RunMode::kProgram, {"/home/sysop/Front Door/FD.LOG"}},
      {{""}, RunMode::kProgram, {}},
      {{"", "FD.LOG", ""}, RunMode::kProgram, {"FD.LOG"}},
      // Help and version, long and short, only alone.
      {{"--help"}, RunMode::kHelp, {}},
      {{"-h"}, RunMode::kHelp, {}},
      {{"--version"}, RunMode::kVersion, {}},
      {{"-V"}, RunMode::kVersion, {}},
      {{"-h", "x"}, RunMode::kUsage, {}},
      {{"x", "--help"}, RunMode::kUsage, {}},
      {{"-v"}, RunMode::kUsage, {}},  // the short options are -h and -V
      // "--" ends the options: a log whose name begins with "-".
      {{"--", "-NODE1.LOG"}, RunMode::kProgram, {"-NODE1.LOG"}},
      {{"--"}, RunMode::kProgram, {}},
      {{"--", "--"}, RunMode::kProgram, {"--"}},
      {{"--", "a", "b"}, RunMode::kUsage, {}},
      // Any other word with a "-" in front, and a second path: mistakes.
      {{"-x"}, RunMode::kUsage, {}},
      {{"-"}, RunMode::kUsage, {}},
      {{"--bogus"}, RunMode::kUsage, {}},
      {{"FD.LOG", "-x"}, RunMode::kUsage, {}},
      {{"a", "b"}, RunMode::kUsage, {}},
      {{"a b"}, RunMode::kProgram, {"a b"}},
      {{"FD.LOG", "--check"}, RunMode::kUsage, {}},
      // --check: the same rules for its one path.
      {{"--check"}, RunMode::kCheck, {}},
      {{"--check", "FD.LOG"}, RunMode::kCheck, {"FD.LOG"}},
      {{"--check", "C:\\Front Door\\FD.LOG"}, RunMode::kCheck, {"C:\\Front Door\\FD.LOG"}},
      {{"--check", "--", "-FD.LOG"}, RunMode::kCheck, {"-FD.LOG"}},
      {{"--check", "-q"}, RunMode::kUsage, {}},
      {{"--check", "--help"}, RunMode::kUsage, {}},
      {{"--check", "a", "b"}, RunMode::kUsage, {}},
      // --show: the host's words, left for --show to read.
      {{"--show", "-x", "a b.ans"}, RunMode::kShow, {"-x", "a b.ans"}},
      {{"--show"}, RunMode::kShow, {}},
      // --follow: the same.
      {{"--follow", "C:\\SF\\Callers.Log", "/srv/a b.log"},
       RunMode::kFollow,
       {"C:\\SF\\Callers.Log", "/srv/a b.log"}},
      {{"--follow"}, RunMode::kFollow, {}},
      {{"x", "--follow"}, RunMode::kUsage, {}},
      // --users: the same, its options its own.
      {{"--users", "--sort", "Uploads", "C:\\SF\\Purged Users.DAT"},
       RunMode::kUsers,
       {"--sort", "Uploads", "C:\\SF\\Purged Users.DAT"}},
      {{"--users"}, RunMode::kUsers, {}},
      {{"FD.LOG", "--users"}, RunMode::kUsage, {}},
  };
  for (const Row& row : rows) {
    std::vector<const char*> argv{"orvantis"};
    argv.insert(argv.end(), row.Argv.begin(), row.Argv.end());
    std::string shown;
    for (const char* word : row.Argv) shown += std::string("[") + word + "]";
    SCOPED_TRACE(shown);
    const CommandLine line = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(line.Mode, row.Mode);
    EXPECT_EQ(line.Operands, row.Operands);
  }
}

TEST(ParseCommandLine, AMistakeNamesTheArgumentItRefused) {
  struct Row {
    std::vector<const char*> Argv;
    const char* Line;
  } rows[] = {
      {{"-x"}, "orvantis: unknown option: -x\n"},
      {{"FD.LOG", "NODE2.LOG"}, "orvantis: one log path only: NODE2.LOG\n"},
      {{"--check", "--help"}, "orvantis: an option that goes alone or first: --help\n"},
      {{"-\x1b]0;x\x07"}, "orvantis: unknown option: -\\x1B]0;x\\x07\n"},
  };
  for (const Row& row : rows) {
    std::vector<const char*> argv{"orvantis"};
    argv.insert(argv.end(), row.Argv.begin(), row.Argv.end());
    const CommandLine line = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(line.Mode, RunMode::kUsage);
    EXPECT_EQ(UsageMistakeLine(line), row.Line);
  }
}

}  // namespace
