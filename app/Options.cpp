/*
 * Keeps every command-line option as a row of one constant table and derives the parser's mode
 * lookup, the usage lines and the help text from it. A row either starts a mode or belongs to one,
 * and its group number decides where it stands in the usage line. Row order matters: it is the
 * order of the printed lines and alternatives, and modes that take nothing share a usage line only
 * when their rows are neighbours.
 */
#include "app/Options.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

// A row that starts its mode (first on the command line), with its short
// name where it has one, and an option of a mode, in its group.
constexpr OptionRow Starting(std::string_view longName, std::string_view shortName,
                             std::string_view argument, RunMode mode, std::string_view help) {
  return {longName, shortName, argument, mode, true, 0, help};
}
// For modes without a short name. The number of arguments picks the overload: four land here, five
// in the one above.
constexpr OptionRow Starting(std::string_view longName, std::string_view argument, RunMode mode,
                             std::string_view help) {
  return Starting(longName, "", argument, mode, help);
}
// Starts is false in these rows, so ModeOption never returns one, and the same long name may
// appear under several modes, as --html does for --show and --users.
constexpr OptionRow OptionOf(RunMode mode, int group, std::string_view longName,
                             std::string_view argument, std::string_view help) {
  return {longName, "", argument, mode, false, group, help};
}

// A new option is a row here and its entry in the manual's OPTIONS section
// (the test that holds them equal prints the entry).
constexpr std::array kOptions = {
    Starting("", "[FD-LOG-PATH]", RunMode::kProgram, ""),
    Starting("--check", "[FD-LOG-PATH]", RunMode::kCheck,
             "reports how the board resolves on this host (drives, files,\n"
             "ports, shell, terminal) without a screen; exit 0 when\n"
             "SFNODE.DAT and the Front Door log resolve. Run it first\n"
             "when something is not found."),
    Starting("--show", "FILE...", RunMode::kShow,
             "draws each screen file (code page 437 and ANSI) as a\n"
             "caller's terminal shows it, a screen at a time; no sequence\n"
             "of the file reaches the terminal. Output not a terminal:\n"
             "each file whole as text, each row once."),
    OptionOf(RunMode::kShow, 1, "--ansi", "",
             "with --show: the rows as clean ANSI (colours only)."),
    OptionOf(RunMode::kShow, 1, "--html", "", "with --show: one standalone HTML page (no script)."),
    OptionOf(RunMode::kShow, 1, "--info", "",
             "with --show: the SAUCE record and what a DOS caller's\n"
             "terminal would not understand."),
    OptionOf(RunMode::kShow, 2, "--ice", "",
             "with --show: bit 7 a bright background, whatever the\n"
             "SAUCE record says."),
    OptionOf(RunMode::kShow, 2, "--blink", "",
             "with --show: bit 7 blink, whatever the SAUCE record says."),
    Starting("--follow", "[NAME...]", RunMode::kFollow,
             "shows logs as the board appends to them (Q or Esc\n"
             "ends it); without NAME: FD.LOG here, Callers.Log and\n"
             "Heysysop.Log where SFNODE.DAT says. Output not a\n"
             "terminal: the lines as they come, tagged by file."),
    OptionOf(RunMode::kFollow, 1, "--only", "TEXT",
             "with --follow: only lines holding one of the --only\n"
             "texts, letters of either case alike (repeatable)."),
    OptionOf(RunMode::kFollow, 2, "--hide", "TEXT",
             "with --follow: no line holding a --hide text\n"
             "(repeatable)."),
    OptionOf(RunMode::kFollow, 3, "--alert", "TEXT",
             "with --follow: a line holding it calls the sysop: the\n"
             "bell, or into a pipe a \"!\" after the tag (repeatable)."),
    Starting("--users", "[FILE]", RunMode::kUsers,
             "lists the user records (FILE, else SFUSERS.DAT where\n"
             "SFNODE.DAT says) as a table of 80 columns; never a\n"
             "password, Address, Phone and Birthdate only with --private."),
    OptionOf(RunMode::kUsers, 1, "--csv", "",
             "with --users: CSV (RFC 4180), a header row of the names."),
    OptionOf(RunMode::kUsers, 1, "--json", "", "with --users: JSON Lines, an object a record."),
    OptionOf(RunMode::kUsers, 1, "--html", "",
             "with --users: one standalone HTML page (no script)."),
    OptionOf(RunMode::kUsers, 1, "--ansi", "",
             "with --users: a bulletin in code page 437, colours and a\n"
             "box, for the board's screens."),
    OptionOf(RunMode::kUsers, 2, "--private", "",
             "with --users: Address, Phone and Birthdate too."),
    // Left out of the usage line, which they would take past 80 columns.
    OptionOf(RunMode::kUsers, 0, "--sort", "FIELD",
             "with --users: by a field's name (Uploads, UserName, ...),\n"
             "numbers from the highest, texts A-Z."),
    OptionOf(RunMode::kUsers, 0, "--limit", "N", "with --users: the first N rows only."),
    Starting("--help", "-h", "", RunMode::kHelp,
             "this help on standard output, and exit status 0."),
    Starting("--version", "-V", "", RunMode::kVersion,
             "the program's name and version on standard output, and\n"
             "exit status 0."),
    OptionOf(RunMode::kProgram, 0, "--", "",
             "ends the options: a Front Door log whose name begins\n"
             "with \"-\" follows it (orvantis -- -NODE1.LOG)."),
};

// The column where help text begins, with at least two blanks kept before it. A label of up to 14
// characters therefore shares its line with the text: "--show FILE..." has exactly 14 and fits,
// while "--follow [NAME...]" has 18 and does not.
constexpr std::size_t kHelpLabelWidth = 16;

constexpr std::string_view kHelpAbout =
    "Sysop's console for a Spitfire BBS with the Front Door mailer: reads the\n"
    "board's logs and screens a page at a time, browses the user records, takes\n"
    "the modem off hook and back, and drops to a small shell.\n"
    "\n"
    "Start it in the node directory, where SFNODE.DAT lies. FD-LOG-PATH is the\n"
    "Front Door log (a DOS name); without it the program asks, FD.LOG by default.\n";

// Printed as it stands, last in the help. HelpText indents only the rows' texts, so line breaks
// and alignment here are set by hand.
constexpr std::string_view kHelpSettings =
    "Settings (environment):\n"
    "  ORVANTIS_DRIVE_<L>  host directory that DOS drive L: stands for (default /)\n"
    "  ORVANTIS_DOSBOX_CONF  a DOSBox configuration whose [autoexec] mounts give\n"
    "                      the drives (ORVANTIS_DRIVE_<L> wins over them);\n"
    "                      unset: DOSBox's own, where one mounts this directory\n"
    "  ORVANTIS_FD_LOG     the Front Door log for --check and a bare --follow\n"
    "  ORVANTIS_COM<n>     host device that COMn stands for (default /dev/ttyS<n-1>)\n"
    "  COMSPEC             the shell's command interpreter (default /bin/sh)\n"
    "  ORVANTIS_CHARSET    utf-8, cp437 or ascii: the terminal's character set\n"
    "                      (default: the locale's)\n"
    "  NO_COLOR            no colour on the terminal\n"
    "\n"
    "Quote DOS paths for the shell: orvantis 'D:\\FD\\FD.LOG'\n"
    "Function and cursor keys arrive as on DOS, a 0 and then a scan code that\n"
    "equals a letter: PgDn is Q, and quits at the menu. See orvantis(1).\n";

// A mode that takes nothing: no operands, no options of its own.
bool Alone(const OptionRow& row) {
  // Options of group 0 do not count against a mode, since UsageLine would not print them either.
  // Of the present rows only --help and --version pass.
  return row.Starts && row.Argument.empty() &&
         std::ranges::none_of(kOptions, [&row](const OptionRow& option) {
           return option.Mode == row.Mode && !option.Starts && option.Group > 0;
         });
}

}  // namespace

std::span<const OptionRow> OptionTable() {
  return kOptions;
}

// Compares whole words with letter case significant, so "--Show" finds nothing. The pointer leads
// into the constant table and stays valid for the whole run.
const OptionRow* ModeOption(std::string_view word) {
  for (const OptionRow& row : kOptions) {
    // Both tests for empty names are needed: without them an empty word would match the program's
    // own row, or the first mode that has no short name.
    if (row.Starts && !row.Long.empty() &&
        (word == row.Long || (!row.Short.empty() && word == row.Short))) {
      return &row;
    }
  }
  return nullptr;
}

// The program's own row would come out with a leading blank, as its long name is empty. HelpText
// never asks for it, because that row has no help text.
std::string OptionLabel(const OptionRow& row) {
  std::string label;
  if (!row.Short.empty()) label.append(row.Short).append(", ");
  label += row.Long;
  if (!row.Argument.empty()) label.append(" ").append(row.Argument);
  return label;
}

// Builds the line in three parts: the mode's name, one bracket for each group in rising order, and
// the operands last. For --users this gives "orvantis --users [--csv | --json | --html | --ansi]
// [--private] [FILE]", with --sort and --limit absent because their group is 0.
std::string UsageLine(const OptionRow& row) {
  std::string line = "orvantis";
  if (!row.Long.empty()) line.append(" ").append(row.Long);
  // Stays 0 for a mode without grouped options, and the loop over the groups then does nothing.
  int last = 0;
  for (const OptionRow& option : kOptions) {
    if (option.Mode == row.Mode && !option.Starts && option.Group > last) last = option.Group;
  }
  for (int group = 1; group <= last; ++group) {
    std::string alternatives;
    // Scans the whole table for each group, so the rows of a group need not stand together.
    for (const OptionRow& option : kOptions) {
      if (option.Mode != row.Mode || option.Starts || option.Group != group) continue;
      if (!alternatives.empty()) alternatives += " | ";
      alternatives += option.Long;
      if (!option.Argument.empty()) alternatives.append(" ").append(option.Argument);
    }
    // A group number that no row uses leaves no empty brackets behind.
    if (!alternatives.empty()) line.append(" [").append(alternatives).append("]");
  }
  if (!row.Argument.empty()) line.append(" ").append(row.Argument);
  return line;
}

std::string UsageText() {
  std::string text;
  // Goes by index because the inner loop consumes rows that have been joined to the current line.
  for (std::size_t i = 0; i < kOptions.size(); ++i) {
    const OptionRow& row = kOptions[i];
    if (!row.Starts) continue;
    std::string line = UsageLine(row);
    // Modes that take nothing share one line: "orvantis --help | --version".
    while (Alone(row) && i + 1 < kOptions.size() && Alone(kOptions[i + 1])) {
      // The increment moves the outer loop past the joined row, which would otherwise get a second
      // line of its own. Only the long name is added, without "orvantis" before it.
      line.append(" | ").append(kOptions[++i].Long);
    }
    // Seven blanks match the width of "usage: ", so that all lines start in the same column.
    text.append(text.empty() ? "usage: " : "       ").append(line).append("\n");
  }
  return text;
}

std::string UsageText(RunMode mode) {
  for (const OptionRow& row : kOptions) {
    if (row.Starts && row.Mode == mode) return "usage: " + UsageLine(row) + "\n";
  }
  // Reached for a mode that no row starts, such as kUsage: the caller gets the lines of all modes
  // instead of an empty text.
  return UsageText();
}

// Joins four parts with a blank line between them: usage, description, options and settings. The
// constant texts end in a line break already, so one more makes the blank line.
std::string HelpText() {
  std::string text = UsageText() + "\n" + std::string(kHelpAbout) + "\n";
  for (const OptionRow& row : kOptions) {
    if (row.Help.empty()) continue;
    const std::string label = OptionLabel(row);
    // A label too wide for its column stands on a line of its own.
    if (label.size() + 2 > kHelpLabelWidth) {
      text += label + "\n" + std::string(kHelpLabelWidth, ' ');
    } else {
      text += label + std::string(kHelpLabelWidth - label.size(), ' ');
    }
    std::string_view help = row.Help;
    // Each pass moves one line with its break into the text and indents the next by 16 blanks. The
    // last line has no break of its own, so it is left in `help` and added after the loop.
    for (std::size_t end = help.find('\n'); end != std::string_view::npos; end = help.find('\n')) {
      text += std::string(help.substr(0, end + 1)) + std::string(kHelpLabelWidth, ' ');
      help.remove_prefix(end + 1);
    }
    text += std::string(help) + "\n";
  }
  return text + "\n" + std::string(kHelpSettings);
}
