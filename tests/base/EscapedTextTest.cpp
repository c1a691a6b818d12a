// The one form in which outside bytes are shown: \xNN for every byte that
// is not printable ASCII, unless the caller's rule keeps a run as it is.

#include "base/EscapedText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Keeps a two-byte sequence that starts with 0xC3, as a UTF-8 rule would.
std::size_t KeepsC3Pairs(std::string_view text) {
  return text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xC3 ? 2 : 0;
}

TEST(EscapedText, EveryByteOutsidePrintableAsciiIsWrittenAsHex) {
  const struct {
    std::string Text;
    std::string Shown;
  } rows[] = {
      {"plain ~ text", "plain ~ text"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x1b]0;x\x07", "\\x1B]0;x\\x07"},    // a title change stays text
      {"\x1f\x20\x7e\x7f", "\\x1F ~\\x7F"},  // the edges of printable ASCII
      {"\x9b\xff", "\\x9B\\xFF"},            // C1 and the top byte, upper-case hex
      {"\xc3\xa9", "\\xC3\\xA9"},            // UTF-8 too, without a rule that keeps it
      {"", ""},
  };
  for (const auto& row : rows) EXPECT_EQ(EscapedText(row.Text), row.Shown) << row.Shown;
}

TEST(EscapedText, ARunTheCallersRuleKeepsPassesAsItIs) {
  EXPECT_EQ(EscapedText("caf\xc3\xa9\x07", KeepsC3Pairs), "caf\xc3\xa9\\x07");
  // What the rule does not keep is written byte by byte, a lead cut short too.
  EXPECT_EQ(EscapedText("\xc3", KeepsC3Pairs), "\\xC3");
  EXPECT_EQ(EscapedText("\x1b\xc3\xa9", [](std::string_view) -> std::size_t { return 0; }),
            "\\x1B\\xC3\\xA9");
}

}  // namespace
