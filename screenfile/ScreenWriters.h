#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "console/ScreenModel.h"
#include "glyphs/Charset.h"
#include "screenfile/AnsiScreen.h"

// The outputs of a drawn screen file, a row of cells at a time, with no
// descriptor: plain text, ANSI of our own making, and a standalone HTML page.
using CellRow = std::span<const Cell, ScreenModel::kColumns>;

// A row of the model (its cells lie side by side).
inline CellRow RowOf(const ScreenModel& model, int row) {
  return CellRow(&model.At(row, 0), ScreenModel::kColumns);
}

enum class ScreenFormat : std::uint8_t { Text, Ansi, Html };

// The cells of a row that show something in a format: up to the last glyph
// that is not blank in text, up to the last cell that is not a blank on black
// in the others (a blank on a colour shows).
int ShownLength(CellRow row, ScreenFormat format, bool brightBackgrounds);

// Each glyph's bytes in a character set, packed four to an entry, so that a
// row goes out a fixed-size copy a cell.
class GlyphBytes {
 public:
  explicit GlyphBytes(const Charset& charset);
  // Writes the glyph's bytes at `at` (four, of which the first Length count)
  // and returns the end of them.
  char* Put(std::uint8_t code, char* at) const {
    std::memcpy(at, bytes_[code].data(), 4);
    return at + lengths_[code];
  }
  // Every printable ASCII code (32-126) is its own one byte.
  bool AsciiAsItself() const { return asciiAsItself_; }

 private:
  std::array<std::array<char, 4>, 256> bytes_{};
  std::array<std::uint8_t, 256> lengths_{};
  bool asciiAsItself_ = false;
};

// The glyphs, then "\n".
void AppendTextRow(CellRow row, const GlyphBytes& glyphs, std::string& out);
// The glyphs with SGR sequences of ours (plain again before the line end);
// bit 7 is blink (5) or a bright background (100-107).
void AppendAnsiRow(CellRow row, bool brightBackgrounds, const GlyphBytes& glyphs, std::string& out);

// The HTML page: its head (inline CSS, the VGA palette, no script, nothing
// fetched), then a block for each screen file and its rows, then its end.
// Every text of the file, and each name, is escaped. `style`: more rules of
// the page's own, for a page that holds more than screens.
void AppendHtmlHead(std::string_view title, std::string& out, std::string_view style = {});
void AppendHtmlScreenStart(std::string_view name, std::string& out);
void AppendHtmlRow(CellRow row, bool brightBackgrounds, std::string& out);
void AppendHtmlScreenEnd(std::string_view name, std::string& out);
void AppendHtmlEnd(std::string& out);
// Text as HTML character data or an attribute's value: & < > " ' escaped,
// UTF-8 characters as they are, and every other byte that is no printable
// character written \xNN.
void AppendHtmlText(std::string_view text, std::string& out);
// Code page 437 codes as HTML character data: each its glyph, as the page's
// screens show them, the five that mean something to HTML as references.
void AppendHtmlGlyphs(std::string_view codes, std::string& out);

// A colour of 0xRRGGBB as CSS writes it: "#RRGGBB".
void AppendHexColour(std::uint32_t colour, std::string& out);

// The VGA's 16 colours, by the PC's colour number, as 0xRRGGBB.
inline constexpr std::uint32_t kVgaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
// The page's cell geometry: each row this many pixels high, each cell one
// "ch" of the font wide, the screen this far from the page's top left.
inline constexpr int kHtmlRowPixels = 16;
inline constexpr int kHtmlFontPixels = 16;
inline constexpr int kHtmlMarginPixels = 16;
// The page around the screens: no colour of the palette.
inline constexpr std::uint32_t kHtmlPageColour = 0x303038;

// A drawing written out as its rows become final: each row that scrolls
// out, the screen before each clear and at the end (down to its last row
// that shows).
class ScreenWriter : public RowSink {
 public:
  ScreenWriter(ScreenFormat format, const Charset& charset, std::string& out)
      : format_(format), glyphs_(charset), out_(out) {}

  void RowOut(const ScreenModel& model) override { AppendRow(RowOf(model, 0), model); }
  void Cleared(const ScreenModel& model) override { AppendScreen(model); }
  // A text row is its glyphs alone.
  bool ShowsColours() const override { return format_ != ScreenFormat::Text; }
  // The file ended: the screen as it stands.
  void Finish(const ScreenModel& model) { AppendScreen(model); }

 private:
  void AppendRow(CellRow row, const ScreenModel& model);
  void AppendScreen(const ScreenModel& model);

  ScreenFormat format_;
  GlyphBytes glyphs_;
  std::string& out_;
};
