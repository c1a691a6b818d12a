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
      {{" x "}, RunMode::kProgram, {"x"}},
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
      {{"a b"}, RunMode::kUsage, {}},  // split as DOS splits a tail
      {{"FD.LOG", "--check"}, RunMode::kUsage, {}},
      // --check: the same rules for its one path.
      {{"--check"}, RunMode::kCheck, {}},
      {{"--check", "FD.LOG"}, RunMode::kCheck, {"FD.LOG"}},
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

}  // namespace
