#include "screenfile/ScreenWriters.h"

#include <algorithm>
#include <bit>
#include <cstdio>

#include "base/EscapedText.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::uint8_t kPlain = 7;

#if !defined(__SSE2__)
bool BlankGlyph(const Cell& cell) {
  return cell.Glyph == ' ' || cell.Glyph == 0 || cell.Glyph == 255;
}
#endif

// PC colour bits (blue 1, green 2, red 4) to ANSI's order, and back: the
// same exchange of 1 with 4 and 3 with 6.
constexpr char kAnsiDigit[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

// The SGR sequence of an attribute at `at`, at most kAttributeBytes; returns
// its end.
constexpr std::size_t kAttributeBytes = 20;
char* PutAttribute(std::uint8_t attribute, bool brightBackgrounds, char* at) {
  *at++ = '\x1b';
  *at++ = '[';
  *at++ = '0';
  if (attribute != kPlain) {
    const bool bit7 = (attribute & 0x80) != 0;
    if ((attribute & 0x08) != 0) {
      *at++ = ';';
      *at++ = '1';
    }
    if (bit7 && !brightBackgrounds) {
      *at++ = ';';
      *at++ = '5';
    }
    *at++ = ';';
    *at++ = '3';
    *at++ = kAnsiDigit[attribute & 0x07];
    *at++ = ';';
    if (bit7 && brightBackgrounds) {
      *at++ = '1';
      *at++ = '0';
    } else {
      *at++ = '4';
    }
    *at++ = kAnsiDigit[(attribute >> 4) & 0x07];
  }
  *at++ = 'm';
  return at;
}

// Written by hand, not by a formatter: a page's rows hold several numbers a
// span, and the formatter cost more than the rest of the row.
char* PutNumber(unsigned value, char* at) {
  char digits[12];
  char* end = digits + sizeof digits;
  char* first = end;
  do {
    *--first = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  const auto length = static_cast<std::size_t>(end - first);
  std::memcpy(at, first, length);
  return at + length;
}

void AppendNumber(unsigned value, std::string& out) {
  char digits[12];
  out.append(digits, static_cast<std::size_t>(PutNumber(value, digits) - digits));
}

char* PutText(std::string_view text, char* at) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

// One glyph as page text: its Unicode character, the five that mean
// something to HTML as references.
std::string_view HtmlGlyph(std::uint8_t code) {
  switch (code) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    case '\'':
      return "&#39;";
    default:
      return Charset::Utf8().Glyph(code);
  }
}

// Each glyph's page text, looked up once: a row costs a copy a cell.
class HtmlGlyphs {
 public:
  static constexpr std::size_t kMostBytes = 8;

  HtmlGlyphs() {
    for (int code = 0; code < 256; ++code) {
      const std::string_view text = HtmlGlyph(static_cast<std::uint8_t>(code));
      Entry& entry = entries_[static_cast<std::size_t>(code)];
      entry.Length = static_cast<std::uint8_t>(std::min(text.size(), kMostBytes));
      std::memcpy(entry.Bytes.data(), text.data(), entry.Length);
    }
  }
  static const HtmlGlyphs& Table() {
    static const HtmlGlyphs table;
    return table;
  }
  // Writes the glyph's text at `at` (room for kMostBytes) and returns its end.
  char* Put(std::uint8_t code, char* at) const {
    const Entry& entry = entries_[code];
    std::memcpy(at, entry.Bytes.data(), kMostBytes);
    return at + entry.Length;
  }

 private:
  struct Entry {
    std::array<char, kMostBytes> Bytes{};
    std::uint8_t Length = 0;
  };
  std::array<Entry, 256> entries_{};
};

void AppendHtmlGlyph(std::uint8_t code, std::string& out) {
  char bytes[HtmlGlyphs::kMostBytes];
  out.append(bytes, static_cast<std::size_t>(HtmlGlyphs::Table().Put(code, bytes) - bytes));
}

}  // namespace

void AppendHexColour(std::uint32_t colour, std::string& out) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(colour & 0xFFFFFF));
  out += text;
}

int ShownLength(CellRow row, ScreenFormat format, bool brightBackgrounds) {
  int length = ScreenModel::kColumns;
#if defined(__SSE2__)
  // Sixteen cells at a time from the end: a cell is blank where its glyph
  // is (a blank, code 0 or 255) and, but in text, its background is black;
  // the last cell that is not ends the row, found in the same step.
  static_assert(sizeof(Cell) == 2, "a cell is its glyph byte, then its attribute byte");
  const std::uint8_t shownBits =
      format == ScreenFormat::Text ? 0 : (brightBackgrounds ? 0xF0 : 0x70);
  const __m128i looked = _mm_set1_epi16(static_cast<short>(0x00FF | shownBits << 8));
  const __m128i space = _mm_set1_epi16(' ');
  const __m128i full = _mm_set1_epi16(0x00FF);
  const auto blanks = [&](const unsigned char* cells) {
    const __m128i masked =
        _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cells)), looked);
    return _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi16(masked, space), _mm_cmpeq_epi16(masked, _mm_setzero_si128())),
        _mm_cmpeq_epi16(masked, full));
  };
  const auto* cells = reinterpret_cast<const unsigned char*>(row.data());
  static_assert(ScreenModel::kColumns % 16 == 0, "a row is whole steps of sixteen cells");
  while (length > 0) {
    const unsigned char* from = cells + 2 * (length - 16);
    const auto blank =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(blanks(from), blanks(from + 16))));
    if (blank != 0xFFFF) return length - 16 + (32 - std::countl_zero(~blank & 0xFFFF));
    length -= 16;
  }
  return 0;
#else
  while (length > 0) {
    const Cell& cell = row[static_cast<std::size_t>(length - 1)];
    if (format == ScreenFormat::Text ? !BlankGlyph(cell) : !BlankCell(cell, brightBackgrounds)) {
      break;
    }
    --length;
  }
  return length;
#endif
}

GlyphBytes::GlyphBytes(const Charset& charset) {
  for (int code = 0; code < 256; ++code) {
    const std::string_view glyph = charset.Glyph(static_cast<std::uint8_t>(code));
    const std::size_t length = std::min<std::size_t>(glyph.size(), 4);
    std::memcpy(bytes_[static_cast<std::size_t>(code)].data(), glyph.data(), length);
    lengths_[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>(length);
  }
  asciiAsItself_ = true;
  for (int code = 0x20; code < 0x7F; ++code) {
    const std::string_view glyph = charset.Glyph(static_cast<std::uint8_t>(code));
    asciiAsItself_ = asciiAsItself_ && glyph.size() == 1 && glyph[0] == static_cast<char>(code);
  }
}

void AppendTextRow(CellRow row, const GlyphBytes& glyphs, std::string& out) {
  // Gathered on the stack, then appended once: a row costs one append.
  char bytes[ScreenModel::kColumns * 4 + 4];
  char* at = bytes;
  int column = 0;
  int length = 0;
#if defined(__SSE2__)
  // In one pass over the row, sixteen cells at a time: every glyph picked
  // out of its cell and stored as it is, where the blanks are, and which
  // glyph is no printable ASCII. A row of such text then goes out as it
  // was stored; from the first other glyph on, each goes out as its bytes.
  if (glyphs.AsciiAsItself()) {
    static_assert(sizeof(Cell) == 2, "a cell is its glyph byte, then its attribute byte");
    static_assert(ScreenModel::kColumns == 80, "a row is five steps of sixteen cells");
    const auto* cells = reinterpret_cast<const unsigned char*>(row.data());
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    const __m128i below = _mm_set1_epi8(0x20);
    const __m128i above = _mm_set1_epi8(0x7E);
    std::uint64_t shown = 0;  // of the first 64 cells, a bit each
    unsigned shownLast = 0;   // of the last 16
    std::uint64_t other = 0;
    unsigned otherLast = 0;
    for (int step = 0; step < 5; ++step) {
      const unsigned char* from = cells + 32 * step;
      const __m128i text = _mm_packus_epi16(
          _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)), lowBytes),
          _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16)), lowBytes));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 16 * step), text);
      const __m128i blank =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(text, _mm_set1_epi8(' ')),
                                    _mm_cmpeq_epi8(text, _mm_setzero_si128())),
                       _mm_cmpeq_epi8(text, _mm_set1_epi8(static_cast<char>(0xFF))));
      // Signed compares: bytes from 0x80 up count as below 0x20.
      const __m128i outside =
          _mm_or_si128(_mm_cmplt_epi8(text, below), _mm_cmpgt_epi8(text, above));
      const auto shownBits = ~static_cast<unsigned>(_mm_movemask_epi8(blank)) & 0xFFFFU;
      const auto otherBits = static_cast<unsigned>(_mm_movemask_epi8(outside));
      if (step < 4) {
        shown |= std::uint64_t{shownBits} << (16 * step);
        other |= std::uint64_t{otherBits} << (16 * step);
      } else {
        shownLast = shownBits;
        otherLast = otherBits;
      }
    }
    length = shownLast != 0 ? 96 - std::countl_zero(shownLast) : 64 - std::countl_zero(shown);
    // The first glyph to spell, or the row's end.
    const int first = other != 0       ? std::countr_zero(other)
                      : otherLast != 0 ? 64 + std::countr_zero(otherLast)
                                       : ScreenModel::kColumns;
    column = std::min(first, length);
    at = bytes + column;
  } else {
    length = ShownLength(row, ScreenFormat::Text, false);
  }
#else
  length = ShownLength(row, ScreenFormat::Text, false);
#endif
  for (; column < length; ++column) {
    at = glyphs.Put(row[static_cast<std::size_t>(column)].Glyph, at);
  }
  *at++ = '\n';
  out.append(bytes, static_cast<std::size_t>(at - bytes));
}

void AppendAnsiRow(CellRow row, bool brightBackgrounds, const GlyphBytes& glyphs,
                   std::string& out) {
  const int length = ShownLength(row, ScreenFormat::Ansi, brightBackgrounds);
  // Gathered on the stack, then appended once: each cell's colour change and
  // glyph at their longest, the plain colour and the line end.
  char bytes[(ScreenModel::kColumns + 1) * (kAttributeBytes + 4) + 1];
  char* at = bytes;
  std::uint8_t current = kPlain;
  for (int column = 0; column < length; ++column) {
    const Cell& cell = row[static_cast<std::size_t>(column)];
    if (cell.Attribute != current) {
      at = PutAttribute(cell.Attribute, brightBackgrounds, at);
      current = cell.Attribute;
    }
    at = glyphs.Put(cell.Glyph, at);
  }
  // Each line stands on its own: plain again before its end.
  if (current != kPlain) at = PutAttribute(kPlain, brightBackgrounds, at);
  *at++ = '\n';
  out.append(bytes, static_cast<std::size_t>(at - bytes));
}

void AppendHtmlText(std::string_view text, std::string& out) {
  // The page is UTF-8: a name's characters pass as they are; only bytes that
  // are no printable character are written \xNN, and markup is escaped.
  for (const char c : EscapedText(text, PrintableUtf8Length)) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      out += c;
    } else {
      AppendHtmlGlyph(static_cast<std::uint8_t>(c), out);
    }
  }
}

void AppendHtmlGlyphs(std::string_view codes, std::string& out) {
  for (const char c : codes) AppendHtmlGlyph(static_cast<std::uint8_t>(c), out);
}

void AppendHtmlHead(std::string_view title, std::string& out, std::string_view style) {
  // No script and nothing fetched; the policy says so to the browser too,
  // so that even markup that got in could neither run nor load anything.
  out +=
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'\">\n<title>";
  AppendHtmlText(title, out);
  out += "</title>\n<style>\nbody{margin:";
  AppendNumber(kHtmlMarginPixels, out);
  out += "px;background:";
  AppendHexColour(kHtmlPageColour, out);
  out += "}\n";
  // Each cell is one "ch" wide and each row a fixed height, so that the 80
  // columns line up whatever font draws a glyph; the fonts first named
  // hold the box and block glyphs.
  out += "pre{margin:0 0 ";
  AppendNumber(kHtmlMarginPixels, out);
  out += "px;padding:0;width:80ch;background:#000000;color:#AAAAAA;font:";
  AppendNumber(kHtmlFontPixels, out);
  out += "px/";
  AppendNumber(kHtmlRowPixels, out);
  out +=
      "px \"DejaVu Sans Mono\",\"Cascadia Mono\",\"Liberation Mono\",Menlo,Consolas,"
      "\"Courier New\",monospace;font-variant-ligatures:none;font-kerning:none;"
      "white-space:pre}\npre span{display:inline-block;vertical-align:top;height:";
  AppendNumber(kHtmlRowPixels, out);
  out += "px;overflow:visible}\np.n{margin:-";
  AppendNumber(kHtmlMarginPixels / 2, out);
  out += "px 0 ";
  AppendNumber(kHtmlMarginPixels, out);
  out += "px;color:#AAAAAA;font:14px sans-serif}\n";
  for (int colour = 0; colour < 16; ++colour) {
    out += ".f";
    AppendNumber(static_cast<unsigned>(colour), out);
    out += "{color:";
    AppendHexColour(kVgaPalette[colour], out);
    out += "}.b";
    AppendNumber(static_cast<unsigned>(colour), out);
    out += "{background:";
    AppendHexColour(kVgaPalette[colour], out);
    out += "}\n";
  }
  // Blink as the VGA blinks: the glyph gone for half of about a second.
  out +=
      ".k{animation:k 1.07s step-end infinite}\n@keyframes k{50%{color:transparent}}\n"
      "@media (prefers-reduced-motion:reduce){.k{animation:none}}\n";
  out += style;
  out += "</style>\n</head>\n<body>\n";
}

void AppendHtmlScreenStart(std::string_view name, std::string& out) {
  out += "<pre title=\"";
  AppendHtmlText(name, out);
  // The line end after the tag is the parser's, so a blank first row stays.
  out += "\">\n";
}

void AppendHtmlRow(CellRow row, bool brightBackgrounds, std::string& out) {
  const int length = ShownLength(row, ScreenFormat::Html, brightBackgrounds);
  const HtmlGlyphs& glyphs = HtmlGlyphs::Table();
  // Gathered on the stack, then appended once: a span's markup and each
  // cell's glyph at their longest, and the line end.
  static constexpr std::size_t kSpanBytes = 64;
  char bytes[ScreenModel::kColumns * (kSpanBytes + HtmlGlyphs::kMostBytes) + 1];
  char* at = bytes;
  int column = 0;
  while (column < length) {
    const std::uint8_t attribute = row[static_cast<std::size_t>(column)].Attribute;
    int end = column + 1;
    while (end < length && row[static_cast<std::size_t>(end)].Attribute == attribute) ++end;
    const bool bit7 = (attribute & 0x80) != 0;
    const unsigned background = (attribute >> 4 & 0x07) + (bit7 && brightBackgrounds ? 8 : 0);
    at = PutText("<span class=\"f", at);
    at = PutNumber(attribute & 0x0FU, at);
    at = PutText(" b", at);
    at = PutNumber(background, at);
    if (bit7 && !brightBackgrounds) at = PutText(" k", at);
    at = PutText("\" style=\"width:", at);
    at = PutNumber(static_cast<unsigned>(end - column), at);
    at = PutText("ch\">", at);
    for (; column < end; ++column) {
      at = glyphs.Put(row[static_cast<std::size_t>(column)].Glyph, at);
    }
    at = PutText("</span>", at);
  }
  *at++ = '\n';
  out.append(bytes, static_cast<std::size_t>(at - bytes));
}

void AppendHtmlScreenEnd(std::string_view name, std::string& out) {
  // The file's name under its screen, where the reader sees it.
  out += "</pre>\n<p class=\"n\">";
  AppendHtmlText(name, out);
  out += "</p>\n";
}

void AppendHtmlEnd(std::string& out) {
  out += "</body>\n</html>\n";
}

void ScreenWriter::AppendRow(CellRow row, const ScreenModel& model) {
  switch (format_) {
    case ScreenFormat::Text:
      AppendTextRow(row, glyphs_, out_);
      break;
    case ScreenFormat::Ansi:
      AppendAnsiRow(row, model.BrightBackgrounds(), glyphs_, out_);
      break;
    case ScreenFormat::Html:
      AppendHtmlRow(row, model.BrightBackgrounds(), out_);
      break;
  }
}

void ScreenWriter::AppendScreen(const ScreenModel& model) {
  int last = ScreenModel::kRows - 1;
  while (last >= 0 && ShownLength(RowOf(model, last), format_, model.BrightBackgrounds()) == 0) {
    --last;
  }
  for (int row = 0; row <= last; ++row) AppendRow(RowOf(model, row), model);
}
