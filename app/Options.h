#pragma once

#include <span>
#include <string>
#include <string_view>

// What the command line asks for, decided before anything is opened or drawn.
enum class RunMode {
  kProgram,  // the program itself, with at most one Front Door log path
  kCheck,    // --check, with at most one Front Door log path
  kShow,     // --show: its arguments as the host gives them, read by --show
  kFollow,   // --follow: the same, read by --follow
  kUsers,    // --users: the same, read by --users
  kHelp,     // --help or -h alone
  kVersion,  // --version or -V alone
  kUsage,    // a mistake: the usage lines on standard error, exit code 2
};

// One option of the command line, named once: the parser finds the modes by
// it, and the usage lines, --help and the manual's OPTIONS section are made
// from it (a test holds the manual to the table).
struct OptionRow {
  std::string_view Long;      // "--show"; "" for the program's own line
  std::string_view Short;     // "-h"; "" when it has none
  std::string_view Argument;  // what follows it: a mode's operands, an option's value
  RunMode Mode;               // the mode it starts, or whose option it is
  bool Starts = false;        // first on the command line, it starts Mode
  // For an option of a mode: the options of one group are the alternatives
  // of one "[a | b]" in the mode's usage line; 0 leaves it out of the line.
  int Group = 0;
  // Its lines in --help and in the manual, "\n" between them; "" for none.
  std::string_view Help;
};

std::span<const OptionRow> OptionTable();

// The row that starts a mode by this word (long or short); null for none.
const OptionRow* ModeOption(std::string_view word);

// "--show FILE...", "-h, --help": how --help and the manual name a row.
std::string OptionLabel(const OptionRow& row);

// "orvantis --show [--ansi | --html | --info] [--ice | --blink] FILE...":
// the usage line of the mode `row` starts.
std::string UsageLine(const OptionRow& row);

// "usage: " and every mode's line, for standard error on a mistake.
std::string UsageText();
// The usage line of one mode, for that mode's own mistakes.
std::string UsageText(RunMode mode);

// --help: the usage lines, what the program is, each option, the settings.
std::string HelpText();
