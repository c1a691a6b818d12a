#pragma once

#include <string>
#include <vector>

// The command tail split as DOS splits it: at every byte with a code of 0 to
// 32, so that the host's argument vector and a DOS command line agree.
std::vector<std::string> SplitArguments(int argc, const char* const* argv);

// What the command line asks for, decided before anything is opened or drawn.
enum class RunMode {
  kProgram,  // the program itself, with at most one Front Door log path
  kCheck,    // --check, with at most one Front Door log path
  kShow,     // --show: its arguments as the host gives them, read by --show
  kFollow,   // --follow: the same, read by --follow
  kHelp,     // --help or -h alone
  kVersion,  // --version or -V alone
  kUsage,    // a mistake: the usage lines on standard error, exit code 2
};

struct CommandLine {
  RunMode Mode = RunMode::kProgram;
  // The operands: the Front Door log path (none or one) of the program and
  // --check; the words after --show or --follow.
  std::vector<std::string> Operands;
};

// "--" ends the options, so that a log whose name begins with "-" can be
// given; any other word that begins with "-" where a path is expected, and
// a second path, are mistakes.
CommandLine ParseCommandLine(int argc, const char* const* argv);
