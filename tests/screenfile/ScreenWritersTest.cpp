// The outputs of a drawing, a row of cells at a time: text, ANSI of ours
// and HTML, with bit 7 as blink or as a bright background.
#include "screenfile/ScreenWriters.h"

#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <string>
#include <vector>

namespace {

using Row = std::array<Cell, ScreenModel::kColumns>;

// A row that starts with `glyphs` in one attribute; the rest blank on black.
Row MakeRow(std::string_view glyphs, std::uint8_t attribute) {
  // The glyphs must fit in the row, as the indexing is unchecked.
  Row row{};
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    row[i] = Cell{static_cast<std::uint8_t>(glyphs[i]), attribute};
  }
  return row;
}

// The low four bits are the foreground, the next three the background. VGA and ANSI swap red and
// blue: 0x1C is bright (1) VGA red 4, hence 31, on VGA blue 1, hence 44. With Bright set, bit 7
// joins the background: 0x9E has background 9, hence 104 in place of 5 and 44.
TEST(ScreenWriters, AnsiGivesBitSevenAsBlinkOrABrightBackground) {
  struct {
    const char* What;
    std::uint8_t Attribute;
    bool Bright;
    std::string Expected;
  } const cases[] = {
      {"plain needs nothing", 0x07, false, "ab\n"},
      {"bright red on blue", 0x1C, false, "\x1b[0;1;31;44mab\x1b[0m\n"},
      {"blink", 0x9E, false, "\x1b[0;1;5;33;44mab\x1b[0m\n"},
      {"iCE: bright blue background", 0x9E, true, "\x1b[0;1;33;104mab\x1b[0m\n"},
      {"iCE: dark grey background", 0x87, true, "\x1b[0;37;100mab\x1b[0m\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const Row row = MakeRow("ab", c.Attribute);
    std::string out;
    AppendAnsiRow(row, c.Bright, GlyphBytes(Charset::Utf8()), out);
    EXPECT_EQ(out, c.Expected);
  }
}

// Long runs of printable ASCII go out in blocks; whatever stands in a
// block, or after one, still goes out as its own glyph, in any set.
TEST(ScreenWriters, TextRowsSpellEveryGlyphWhereverItStands) {
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  struct {
    const char* What;
    std::string Glyphs;
    Charset Set;
    std::string Expected;
  } const cases[] = {
      {"ASCII only, past two blocks", letters, Charset::Utf8(), letters + "\n"},
      {"house (127) in the first block", "ABC\x7f" + letters, Charset::Utf8(),
       "ABC\u2302" + letters + "\n"},
      {"a block of the code page at the 17th cell", letters.substr(0, 16) + "\xdb" + letters,
       Charset::Utf8(), letters.substr(0, 16) + "\u2588" + letters + "\n"},
      {"a smiley (1) at the 16th cell", letters.substr(0, 15) + "\x01" + letters, Charset::Utf8(),
       letters.substr(0, 15) + "\u263a" + letters + "\n"},
      {"code 0 in the last cell of a block", letters.substr(0, 31) + std::string(1, '\0') + "z",
       Charset::Utf8(), letters.substr(0, 31) + " z\n"},
      {"blanks, codes 0 and 255 at the end are dropped",
       "ab" + std::string(30, ' ') + std::string(20, '\xff') + std::string(20, '\0'),
       Charset::Utf8(), "ab\n"},
      {"blanks, codes 0 and 255 before a glyph are kept",
       "a" + std::string(16, '\xff') + std::string(16, '\0') + std::string(40, ' ') + "z",
       Charset::Utf8(),
       [] {
         std::string expected = "a";
         for (int i = 0; i < 16; ++i) expected += "\u00a0";
         return expected + std::string(56, ' ') + "z\n";
       }()},
      {"a block in the last cell", std::string(79, 'a') + "\xdb", Charset::Utf8(),
       std::string(79, 'a') + "\u2588\n"},
      {"a row of the code page alone", std::string(80, '\xb1'), Charset::Utf8(),
       [] {
         std::string expected;
         for (int i = 0; i < 80; ++i) expected += "\u2592";
         return expected + "\n";
       }()},
      {"stand-ins for a 7-bit set", letters.substr(0, 20) + "\xdb\xc4", Charset::Ascii(),
       letters.substr(0, 20) + "#-\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const Row row = MakeRow(c.Glyphs, 0x1E);
    std::string out = "kept";
    AppendTextRow(row, GlyphBytes(c.Set), out);
    EXPECT_EQ(out, "kept" + c.Expected);
  }
}

// The length is one past the last cell that shows. Text ignores colour and stops after "b"; blue
// at index 10 makes 11; index 12 counts only when bit 7 is a background, making 13.
TEST(ScreenWriters, ShownLengthOfARow) {
  Row row = MakeRow("ab", 0x07);
  row[10] = Cell{' ', 0x10};  // a blank on blue
  row[12] = Cell{' ', 0x80};  // a blank with bit 7: dark grey in iCE only
  EXPECT_EQ(ShownLength(row, ScreenFormat::Text, false), 2);
  EXPECT_EQ(ShownLength(row, ScreenFormat::Ansi, false), 11);
  EXPECT_EQ(ShownLength(row, ScreenFormat::Html, true), 13);
  EXPECT_EQ(ShownLength(Row{}, ScreenFormat::Html, true), 0);
}

// The row's end looked for sixteen cells at a time: wherever the last cell
// that shows stands, in or at the edge of a step, and whatever makes a
// blank show or not in each format.
TEST(ScreenWriters, ShownLengthWhereverTheLastCellStands) {
  struct Put {
    int Column;
    std::uint8_t Glyph;
    std::uint8_t Attribute;
  };
  struct {
    const char* What;
    std::vector<Put> Cells;
    int Text;
    int Blink;  // ANSI and HTML, bit 7 blink
    int Ice;    // ANSI and HTML, bit 7 a bright background
  } const cases[] = {
      {"nothing", {}, 0, 0, 0},
      {"the first cell", {{0, 'a', 0x07}}, 1, 1, 1},
      {"the last cell of the first step", {{15, 'a', 0x07}}, 16, 16, 16},
      {"the first cell of a step", {{16, 'a', 0x07}}, 17, 17, 17},
      {"the first cell of the last step", {{64, 'a', 0x07}}, 65, 65, 65},
      {"the last cell", {{79, 'a', 0x07}}, 80, 80, 80},
      {"a glyph in every step but blanks after it",
       {{3, 'a', 0x07}, {20, 'b', 0x07}, {40, 'c', 0x07}, {50, ' ', 0x07}, {79, ' ', 0x0F}},
       41,
       41,
       41},
      {"codes 0 and 255 on black are blanks",
       {{5, 'a', 0x07}, {33, '\0', 0x07}, {78, 0xFF, 0x0C}},
       6,
       6,
       6},
      {"a blank on blue shows but in text", {{5, 'a', 0x07}, {47, ' ', 0x10}}, 6, 48, 48},
      {"code 0 on blue shows but in text", {{5, 'a', 0x07}, {63, '\0', 0x17}}, 6, 64, 64},
      {"bit 7 shows only as a bright background", {{5, 'a', 0x07}, {31, ' ', 0x80}}, 6, 6, 32},
      {"a glyph on black in a dark colour shows", {{70, 0xDB, 0x00}}, 71, 71, 71},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Row row{};
    for (const Put& put : c.Cells) {
      row[static_cast<std::size_t>(put.Column)] = {put.Glyph, put.Attribute};
    }
    EXPECT_EQ(ShownLength(row, ScreenFormat::Text, false), c.Text);
    EXPECT_EQ(ShownLength(row, ScreenFormat::Text, true), c.Text);
    EXPECT_EQ(ShownLength(row, ScreenFormat::Ansi, false), c.Blink);
    EXPECT_EQ(ShownLength(row, ScreenFormat::Html, false), c.Blink);
    EXPECT_EQ(ShownLength(row, ScreenFormat::Ansi, true), c.Ice);
    EXPECT_EQ(ShownLength(row, ScreenFormat::Html, true), c.Ice);
  }
}

// A text writer lets the interpreter pass colour changes by; its text is
// still that of the same writer drawn with every colour kept.
TEST(ScreenWriters, TextIsTheSameWithTheColoursPassedBy) {
  struct ColouredText : ScreenWriter {
    using ScreenWriter::ScreenWriter;
    bool ShowsColours() const override { return true; }
  };
  std::string art;
  for (int row = 0; row < 40; ++row) {
    for (int run = 0; run < 9; ++run) {
      art += "\x1b[" + std::to_string(row % 2) + ";3" + std::to_string(run % 8) + ";4" +
             std::to_string((row + run) % 8) + "m\xdb\xb1" + std::string(1, "abcdefghi"[run]) + " ";
    }
    art += row % 7 == 0 ? "\x1b[3A\x1b[5Cup" : "";
    art += "\x1b[0m\r\n";
  }
  const std::string cases[] = {
      art,
      "\x1b[44mabc\x1b[K\r\n\x1b[41mdef\x1b[2Jghi\x1b[1J\r\n\x1b[45;1mjkl\x1b[2K",
      "\x1b[8mhidden\x1b[0m \x1b[7mreversed\x1b[27m \x1b[5;47mblink",
      "\x1b[38;5;1mA\x1b[1;31mB\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;32mC\x1b[31",
      // Sequences whose digits and separators fill sixteen bytes, or end
      // within them, between runs of a row: colour changes, a cursor move,
      // and one that is neither, with an "m" after it that is a glyph.
      std::string("ab\x1b[1;2;3;4;5;6;7;8xmcd\x1b[1;1;1;1;1;1;1;31mef\x1b[1;1;1;1;1;1;1;1mgh") +
          "\x1b[0000000000000002;0000000000000005Hij\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13Kmkl",
  };
  // Whole, and in pieces that cut sequences too.
  for (const std::size_t piece : {std::size_t{1} << 20, std::size_t{7}}) {
    for (const std::string& input : cases) {
      SCOPED_TRACE(input.substr(0, 40));
      SCOPED_TRACE(piece);
      std::string passed;
      std::string kept;
      ScreenModel passedModel;
      ScreenModel keptModel;
      ScreenWriter passedWriter(ScreenFormat::Text, Charset::Utf8(), passed);
      ColouredText keptWriter(ScreenFormat::Text, Charset::Utf8(), kept);
      AnsiScreen passedScreen(passedModel, &passedWriter);
      AnsiScreen keptScreen(keptModel, &keptWriter);
      for (std::size_t at = 0; at < input.size(); at += piece) {
        passedScreen.Draw(std::string_view(input).substr(at, piece));
        keptScreen.Draw(std::string_view(input).substr(at, piece));
      }
      passedScreen.EndOfFile();
      keptScreen.EndOfFile();
      passedWriter.Finish(passedModel);
      keptWriter.Finish(keptModel);
      EXPECT_EQ(passed, kept);
      EXPECT_FALSE(passed.empty());
    }
  }
}

// 0x1E and 0x9E share foreground 14 and differ only in bit 7, which must still split the run. It
// adds class k as blink, or turns b1 into b9 as a bright background.
TEST(ScreenWriters, HtmlCellsAreRunsOfOneAttributeAndExactWidth) {
  Row row = MakeRow("\xdb\xdb", 0x1E);
  row[2] = Cell{'x', 0x9E};
  std::string plain;
  AppendHtmlRow(row, false, plain);
  EXPECT_EQ(plain,
            "<span class=\"f14 b1\" style=\"width:2ch\">██</span>"
            "<span class=\"f14 b1 k\" style=\"width:1ch\">x</span>\n");
  std::string ice;
  AppendHtmlRow(row, true, ice);
  EXPECT_NE(ice.find("<span class=\"f14 b9\" style=\"width:1ch\">x</span>"), std::string::npos)
      << ice;
}

TEST(ScreenWriters, HtmlEscapesEveryGlyphAndName) {
  std::string glyphs;
  for (int code = 0; code < 80; ++code) {
    // The index stays within 0 to 8, so the literal's terminating NUL is never used.
    glyphs += static_cast<char>("<&>\"'\x01\x1b\x7f\x9b"[code % 9]);
  }
  const Row row = MakeRow(glyphs, 0x07);
  std::string out;
  AppendHtmlScreenStart("\"><script>alert(1)</script>\x1b.ANS", out);
  AppendHtmlRow(row, false, out);
  EXPECT_EQ(out.find("<script"), std::string::npos);
  // Covers both sources of the escape byte: as a glyph it becomes an arrow, in the name it is
  // spelled out as \x1B.
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  EXPECT_NE(out.find("&lt;&amp;&gt;&quot;&#39;☺←⌂¢"), std::string::npos) << out;
  EXPECT_NE(out.find("title=\"&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\\x1B.ANS\""),
            std::string::npos)
      << out;
  // Outside our own tags, no markup character is left.
  const std::string text = std::regex_replace(out, std::regex("<(/?span|pre)[^<>]*>"), "");
  // The pattern takes no angle bracket inside a tag, so an unescaped one in an attribute would
  // leave remains here to be found.
  EXPECT_EQ(text.find_first_of("<>\""), std::string::npos) << text;
}

// The page is UTF-8: a host name's characters show as they are, in the title
// and the caption; a control byte in it is written \xNN.
TEST(ScreenWriters, HtmlShowsAUtf8NameAsItsCharacters) {
  const std::string name = "/srv/bbs/Caf\xC3\xA9 \xE2\x98\x95\x1b.ans";
  std::string page;
  AppendHtmlHead(name, page);
  AppendHtmlScreenEnd(name, page);
  EXPECT_NE(page.find("<title>/srv/bbs/Caf\xC3\xA9 \xE2\x98\x95\\x1B.ans</title>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<p class=\"n\">/srv/bbs/Caf\xC3\xA9 \xE2\x98\x95\\x1B.ans</p>"),
            std::string::npos)
      << page;
  EXPECT_EQ(page.find('\x1b'), std::string::npos);
}

TEST(ScreenWriters, TheHeadHoldsThePaletteAndNothingThatRunsOrFetches) {
  std::string out;
  AppendHtmlHead("<b>x</b>", out);
  for (const std::uint32_t colour : kVgaPalette) {
    // Exactly room for "#", six digits and the NUL; a colour above 0xFFFFFF would be cut.
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%06X", static_cast<unsigned>(colour));
    EXPECT_NE(out.find(hex), std::string::npos) << hex;
  }
  EXPECT_NE(out.find("<title>&lt;b&gt;x&lt;/b&gt;</title>"), std::string::npos);
  for (const char* absent :
       {"<script", "<link", "url(", "@import", "http:", "https:", "//", "<img", " src="}) {
    EXPECT_EQ(out.find(absent), std::string::npos) << absent;
  }
  // This policy makes the browser refuse fetches by default, beyond the strings searched for
  // above.
  EXPECT_NE(out.find("default-src 'none'"), std::string::npos);
}

}  // namespace
