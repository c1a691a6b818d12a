#include "glyphs/Cp437.h"

#include <array>

#include "base/CodePage437.h"

namespace {

constexpr std::array<Cp437Utf8, 256> BuildGlyphs() {
  std::array<Cp437Utf8, 256> glyphs{};
  for (int code = 0; code < 256; ++code) {
    glyphs[code] = Cp437AsUtf8(static_cast<std::uint8_t>(code));
  }
  return glyphs;
}

constexpr std::array<Cp437Utf8, 256> kGlyphs = BuildGlyphs();

// The ASCII stand-in of each code, for terminals without the glyph: one
// printable character each, so that columns stay where they are. Blocks and
// shades grow darker from . to #, box lines are - | = +, letters lose their
// accents, arrows point with < > ^ v.
constexpr char kStandInText[] =
    // 0x00: blank, faces, suits, bullets, sexes, notes, sun
    " oO****.#oOmf~~*"
    // 0x10: pointers, arrows, pilcrow, section, bar
    "><|!PS_|^v><L-^v"
    // 0x20..0x7E are ASCII; 0x7F, the house, is ^
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~^"
    // 0x80: accented letters
    "CueaaaaceeeiiiAA"
    // 0x90: accented letters, currencies
    "EaAooouuyOUcLYPf"
    // 0xA0: accented letters, ordinals, inverted marks, not signs, fractions, quotes
    "aiounNao?--%%!<>"
    // 0xB0: shades, box lines
    ".:%|++++++|+++++"
    // 0xC0: box lines
    "++++-++++++++=++"
    // 0xD0: box lines, blocks
    "+++++++++++#####"
    // 0xE0: Greek letters, infinity, intersection
    "aBGpSsutFOOd8fen"
    // 0xF0: identity, signs, integral halves, division, degree, dots, root,
    // superscripts, square, no-break space
    "=+><||/~o..vn2# ";
static_assert(sizeof kStandInText == 257, "one stand-in a code");

constexpr std::array<char, 256> BuildStandIns() {
  std::array<char, 256> standIns{};
  for (int code = 0; code < 256; ++code) standIns[code] = kStandInText[code];
  return standIns;
}

constexpr std::array<char, 256> kStandIns = BuildStandIns();

}  // namespace

char32_t Cp437Unicode(std::uint8_t code) {
  return kCp437Unicode[code];
}

char Cp437StandIn(std::uint8_t code) {
  return kStandIns[code];
}

std::string_view Cp437Glyph(std::uint8_t code) {
  return kGlyphs[code].View();
}

std::optional<std::uint8_t> Cp437FromUnicode(char32_t character) {
  if (character < 0x80) return std::nullopt;
  for (int code = 0x80; code < 0x100; ++code) {
    if (kCp437Unicode[code] == character) return static_cast<std::uint8_t>(code);
  }
  return std::nullopt;
}

void AppendStreamText(std::string_view bytes, std::string& out) {
  for (const char c : bytes) {
    const auto code = static_cast<std::uint8_t>(c);
    if (code == 7 || code == 8 || code == 10 || code == 13) {
      out.push_back(c);
    } else {
      out += Cp437Glyph(code);
    }
  }
}
