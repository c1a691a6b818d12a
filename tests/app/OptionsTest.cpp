// The one option table: the parser finds each mode by it, --help names each
// option in its lines, and the manual's SYNOPSIS and OPTIONS sections say
// the same as the usage lines and --help.
#include "app/Options.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Arguments.h"

namespace {

// Text in roff, the fonts as a synopsis sets them: the program and options
// bold, operands (FILE, FD-LOG-PATH) italic, brackets and bars roman.
std::string RoffWords(std::string_view text) {
  // An escape is written only where the font changes, so "[--ansi | --html]" becomes
  // "[\fB\-\-ansi\fR | \fB\-\-html\fR]".
  std::string roff;
  char font = 'R';
  const auto setFont = [&](char wanted) {
    if (wanted != font) roff += std::string("\\f") + wanted;
    font = wanted;
  };
  for (std::size_t i = 0; i < text.size();) {
    // A hyphen or capital inside a word starts no run of its own. The test for i == 0 comes first
    // because text[i - 1] does not exist there.
    const bool wordStart = i == 0 || text[i - 1] == ' ' || text[i - 1] == '[';
    std::size_t end = i;
    char wanted = 'R';
    if (wordStart && (text[i] == '-' || text.substr(i).starts_with("orvantis"))) {
      wanted = 'B';
      while (end < text.size() &&
             (std::isalnum(static_cast<unsigned char>(text[end])) != 0 || text[end] == '-')) {
        ++end;
      }
    } else if (wordStart && std::isupper(static_cast<unsigned char>(text[i])) != 0) {
      wanted = 'I';
      // The run stops at the first character that is no capital, digit or hyphen: in "FILE..." the
      // four letters are italic, and each dot then takes the last branch in roman.
      while (end < text.size() &&
             (std::isupper(static_cast<unsigned char>(text[end])) != 0 ||
              std::isdigit(static_cast<unsigned char>(text[end])) != 0 || text[end] == '-')) {
        ++end;
      }
    } else {
      end = i + 1;
    }
    setFont(wanted);
    for (; i < end; ++i) roff += text[i] == '-' ? std::string("\\-") : std::string(1, text[i]);
  }
  // Goes back to roman, so that a bold or italic last word does not run on into the roff that
  // follows.
  setFont('R');
  return roff;
}

// Running text in roff: no line read as a request, "-" a minus.
std::string RoffText(std::string_view text) {
  std::string roff;
  bool lineStart = true;
  for (const char c : text) {
    // "\&" prints nothing, but the dot or quote after it is no longer first in its line, where
    // roff would read a request.
    if (lineStart && (c == '.' || c == '\'')) roff += "\\&";
    lineStart = c == '\n';
    if (c == '\\') {
      roff += "\\e";
    } else if (c == '-') {
      roff += "\\-";
    } else {
      roff += c;
    }
  }
  return roff;
}

// Each usage line is taken from the program name on, which drops "usage: " or the indent before
// it. A line without that name would make substr throw.
std::string ExpectedSynopsis() {
  std::string roff;
  std::istringstream lines(UsageText());
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t start = line.find("orvantis");
    // The break goes between lines, so none stands before the first.
    if (!roff.empty()) roff += ".br\n";
    roff += RoffWords(line.substr(start)) + "\n";
  }
  return roff;
}

// One tagged paragraph for each row that has help, in the order of the table; the manual has to
// keep that order too.
std::string ExpectedOptions() {
  std::string roff;
  for (const OptionRow& row : OptionTable()) {
    if (row.Help.empty()) continue;
    roff += ".TP\n" + RoffWords(OptionLabel(row)) + "\n" + RoffText(row.Help) + "\n";
  }
  return roff;
}

// A manual that cannot be opened gives an empty string, which the test asserts against before it
// looks for sections.
std::string Manual() {
  std::ifstream in(ORVANTIS_SOURCE_DIR "/doc/orvantis.1");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The manual's text from `heading` to the line `end`.
std::string Section(const std::string& manual, std::string_view heading, std::string_view end) {
  // With a newline on both sides the heading matches as a whole line, not as part of running text.
  const std::string from = "\n.SH " + std::string(heading) + "\n";
  const std::size_t start = manual.find(from);
  // This text equals no roff made from the table, so the comparison fails and names the section.
  if (start == std::string::npos) return "(no section " + std::string(heading) + ")";
  const std::size_t body = start + from.size();
  const std::size_t stop = manual.find("\n" + std::string(end) + "\n", body);
  // The + 1 keeps the newline that ends the section's last line. Without an end line the section
  // runs to the end of the manual.
  return manual.substr(body, stop == std::string::npos ? std::string::npos : stop + 1 - body);
}

TEST(OptionTable, TheManualSaysWhatTheUsageLinesAndTheHelpSay) {
  const std::string manual = Manual();
  ASSERT_FALSE(manual.empty());
  EXPECT_EQ(Section(manual, "SYNOPSIS", ".SH DESCRIPTION"), ExpectedSynopsis())
      << "the manual's SYNOPSIS, as the option table makes it:\n"
      << ExpectedSynopsis();
  EXPECT_EQ(Section(manual, "OPTIONS", ".PP"), ExpectedOptions())
      << "the manual's OPTIONS section, as the option table makes it:\n"
      << ExpectedOptions();
}

// The README's usage block, under "## Running it": the usage lines, each
// indented as code.
TEST(OptionTable, TheReadmeShowsTheUsageLines) {
  std::ifstream in(ORVANTIS_SOURCE_DIR "/README.md");
  std::stringstream text;
  text << in.rdbuf();
  const std::string readme = text.str();
  const std::string heading = "\n## Running it\n\n";
  const std::size_t start = readme.find(heading);
  ASSERT_NE(start, std::string::npos);
  const std::size_t body = start + heading.size();
  // The block ends at the first blank line, and the + 1 keeps its last newline. If no blank line
  // follows, npos + 1 wraps to 0, the count becomes huge and substr gives the rest.
  const std::string block = readme.substr(body, readme.find("\n\n", body) + 1 - body);
  std::string expected;
  std::istringstream lines(UsageText());
  std::string line;
  while (std::getline(lines, line)) expected += "    " + line.substr(line.find("orvantis")) + "\n";
  EXPECT_EQ(block, expected) << "the README's usage block, as the option table makes it:\n"
                             << expected;
}

TEST(OptionTable, EachModeStartsByItsNamesAndSaysItsOwnUsageLine) {
  const std::string usage = UsageText();
  EXPECT_TRUE(usage.starts_with("usage: orvantis [FD-LOG-PATH]\n")) << usage;
  for (const OptionRow& row : OptionTable()) {
    if (!row.Starts || row.Long.empty()) continue;
    for (const std::string_view name : {row.Long, row.Short}) {
      if (name.empty()) continue;
      const std::string word(name);
      // The mode stands alone, even one that takes operands such as --show, since the Mode that
      // was parsed is all that is compared.
      const char* argv[] = {"orvantis", word.c_str()};
      EXPECT_EQ(ParseCommandLine(2, argv).Mode, row.Mode) << word;
    }
    // The mode's own mistakes give its line of the whole usage; the modes
    // that take nothing share one line there.
    const std::string own = UsageText(row.Mode);
    EXPECT_TRUE(own.starts_with("usage: orvantis " + std::string(row.Long))) << own;
    // The newline at the end is part of the text looked for, so a mode with operands must match
    // its usage line to the very end.
    const std::string line = own.substr(own.find("orvantis"));
    EXPECT_TRUE(
        usage.find(line) != std::string::npos ||
        (row.Argument.empty() && usage.find(" | " + std::string(row.Long)) != std::string::npos) ||
        (row.Argument.empty() && usage.find(std::string(row.Long) + " | ") != std::string::npos))
        << own << usage;
  }
  // One line is spelt out in full, because the loop above compares UsageText with itself and with
  // the table.
  EXPECT_EQ(UsageText(RunMode::kShow),
            "usage: orvantis --show [--ansi | --html | --info] [--ice | --blink] FILE...\n");
}

TEST(OptionTable, HelpNamesEveryOptionWithinEightyColumns) {
  const std::string help = HelpText();
  EXPECT_TRUE(help.starts_with(UsageText())) << help;
  for (const OptionRow& row : OptionTable()) {
    if (row.Help.empty()) continue;
    const std::string label = OptionLabel(row);
    const std::string firstLine(row.Help.substr(0, row.Help.find('\n')));
    // The help's first line may stand under its label, at the help column, or beside it; either
    // layout passes.
    const bool ownLine =
        help.find("\n" + label + "\n                " + firstLine) != std::string::npos;
    const bool sameLine = help.find("\n" + label + " ") != std::string::npos &&
                          help.find(" " + firstLine + "\n") != std::string::npos;
    EXPECT_TRUE(ownLine || sameLine) << label << "\n" << help;
  }
  std::istringstream lines(help);
  std::string line;
  while (std::getline(lines, line)) EXPECT_LE(line.size(), 80U) << line;
}

}  // namespace
