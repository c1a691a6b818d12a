#include "glyphs/Cp437.h"

#include <array>

namespace {

// Unicode for each code. 0 shows as a blank.
constexpr std::array<char16_t, 256> kUnicode = {
    // 0x00
    u' ',
    u'\u263A',
    u'\u263B',
    u'\u2665',
    u'\u2666',
    u'\u2663',
    u'\u2660',
    u'\u2022',
    u'\u25D8',
    u'\u25CB',
    u'\u25D9',
    u'\u2642',
    u'\u2640',
    u'\u266A',
    u'\u266B',
    u'\u263C',
    // 0x10
    u'\u25BA',
    u'\u25C4',
    u'\u2195',
    u'\u203C',
    u'\u00B6',
    u'\u00A7',
    u'\u25AC',
    u'\u21A8',
    u'\u2191',
    u'\u2193',
    u'\u2192',
    u'\u2190',
    u'\u221F',
    u'\u2194',
    u'\u25B2',
    u'\u25BC',
    // 0x20..0x7E are ASCII; filled in below
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,  //
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,  //
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,  //
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,  //
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,  //
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    u'\u2302',
    // 0x80
    u'\u00C7',
    u'\u00FC',
    u'\u00E9',
    u'\u00E2',
    u'\u00E4',
    u'\u00E0',
    u'\u00E5',
    u'\u00E7',
    u'\u00EA',
    u'\u00EB',
    u'\u00E8',
    u'\u00EF',
    u'\u00EE',
    u'\u00EC',
    u'\u00C4',
    u'\u00C5',
    // 0x90
    u'\u00C9',
    u'\u00E6',
    u'\u00C6',
    u'\u00F4',
    u'\u00F6',
    u'\u00F2',
    u'\u00FB',
    u'\u00F9',
    u'\u00FF',
    u'\u00D6',
    u'\u00DC',
    u'\u00A2',
    u'\u00A3',
    u'\u00A5',
    u'\u20A7',
    u'\u0192',
    // 0xA0
    u'\u00E1',
    u'\u00ED',
    u'\u00F3',
    u'\u00FA',
    u'\u00F1',
    u'\u00D1',
    u'\u00AA',
    u'\u00BA',
    u'\u00BF',
    u'\u2310',
    u'\u00AC',
    u'\u00BD',
    u'\u00BC',
    u'\u00A1',
    u'\u00AB',
    u'\u00BB',
    // 0xB0
    u'\u2591',
    u'\u2592',
    u'\u2593',
    u'\u2502',
    u'\u2524',
    u'\u2561',
    u'\u2562',
    u'\u2556',
    u'\u2555',
    u'\u2563',
    u'\u2551',
    u'\u2557',
    u'\u255D',
    u'\u255C',
    u'\u255B',
    u'\u2510',
    // 0xC0
    u'\u2514',
    u'\u2534',
    u'\u252C',
    u'\u251C',
    u'\u2500',
    u'\u253C',
    u'\u255E',
    u'\u255F',
    u'\u255A',
    u'\u2554',
    u'\u2569',
    u'\u2566',
    u'\u2560',
    u'\u2550',
    u'\u256C',
    u'\u2567',
    // 0xD0
    u'\u2568',
    u'\u2564',
    u'\u2565',
    u'\u2559',
    u'\u2558',
    u'\u2552',
    u'\u2553',
    u'\u256B',
    u'\u256A',
    u'\u2518',
    u'\u250C',
    u'\u2588',
    u'\u2584',
    u'\u258C',
    u'\u2590',
    u'\u2580',
    // 0xE0
    u'\u03B1',
    u'\u00DF',
    u'\u0393',
    u'\u03C0',
    u'\u03A3',
    u'\u03C3',
    u'\u00B5',
    u'\u03C4',
    u'\u03A6',
    u'\u0398',
    u'\u03A9',
    u'\u03B4',
    u'\u221E',
    u'\u03C6',
    u'\u03B5',
    u'\u2229',
    // 0xF0
    u'\u2261',
    u'\u00B1',
    u'\u2265',
    u'\u2264',
    u'\u2320',
    u'\u2321',
    u'\u00F7',
    u'\u2248',
    u'\u00B0',
    u'\u2219',
    u'\u00B7',
    u'\u221A',
    u'\u207F',
    u'\u00B2',
    u'\u25A0',
    u'\u00A0',
};

constexpr char16_t UnicodeOf(int code) {
  return (code >= 0x20 && code < 0x7F) ? static_cast<char16_t>(code) : kUnicode[code];
}

struct Encoded {
  std::array<char, 3> Bytes{};
  std::uint8_t Length = 0;
};

constexpr Encoded EncodeUtf8(char16_t c) {
  Encoded out;
  if (c < 0x80) {
    out.Bytes[0] = static_cast<char>(c);
    out.Length = 1;
  } else if (c < 0x800) {
    out.Bytes[0] = static_cast<char>(0xC0 | (c >> 6));
    out.Bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
    out.Length = 2;
  } else {
    out.Bytes[0] = static_cast<char>(0xE0 | (c >> 12));
    out.Bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out.Bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    out.Length = 3;
  }
  return out;
}

constexpr std::array<Encoded, 256> BuildGlyphs() {
  std::array<Encoded, 256> glyphs{};
  for (int code = 0; code < 256; ++code) glyphs[code] = EncodeUtf8(UnicodeOf(code));
  return glyphs;
}

constexpr std::array<Encoded, 256> kGlyphs = BuildGlyphs();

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
  return UnicodeOf(code);
}

char Cp437StandIn(std::uint8_t code) {
  return kStandIns[code];
}

std::string_view Cp437Glyph(std::uint8_t code) {
  return {kGlyphs[code].Bytes.data(), kGlyphs[code].Length};
}

std::optional<std::uint8_t> Cp437FromUnicode(char32_t character) {
  if (character < 0x80) return std::nullopt;
  for (int code = 0x80; code < 0x100; ++code) {
    if (kUnicode[code] == character) return static_cast<std::uint8_t>(code);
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
