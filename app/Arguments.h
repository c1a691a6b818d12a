#pragma once

#include <string>
#include <vector>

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
  // For a mistake: why, and the argument refused, as given.
  std::string Mistake;
  std::string Refused;
};

// Each argument is one argument, as the shell split the line (a host path
// with blanks is one path); an empty one is none. "--" ends the options, so
// that a log whose name begins with "-" can be given; any other argument
// that begins with "-" where a path is expected, and a second path, are
// mistakes.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// "orvantis: <mistake>: <argument>", one line, the argument's bytes that
// could act on a terminal escaped.
std::string UsageMistakeLine(const CommandLine& line);
