#pragma once

#include <string>
#include <vector>

#include "app/Options.h"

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
