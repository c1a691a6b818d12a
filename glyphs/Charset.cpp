#include "glyphs/Charset.h"

#include <iconv.h>
#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "base/AsciiCase.h"
#include "base/EscapedText.h"
#include "glyphs/Cp437.h"

namespace {

bool IsControl(std::uint8_t byte) {
  return byte < 0x20 || byte == 0x7F;
}

// Codeset names as locales spell them: case, '-' and '_' vary.
std::string PlainName(std::string_view name) {
  std::string plain;
  for (const char c : name) {
    if (c != '-' && c != '_') plain.push_back(UpperCaseChar(c));
  }
  return plain;
}

// One conversion of a few bytes; empty when the set has no such character.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (Valid()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  std::string Convert(std::string_view bytes) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
    std::string input(bytes);
    char result[16];
    char* in = input.data();
    std::size_t inLeft = input.size();
    char* out = result;
    std::size_t outLeft = sizeof result;
    if (iconv(cd_, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) {
      return {};
    }
    // A stateful set may want to return to its initial state.
    if (iconv(cd_, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1)) return {};
    return std::string(result, static_cast<std::size_t>(out - result));
  }

 private:
  iconv_t cd_;
};

}  // namespace

Charset::Charset(Kind kind, std::string name) : kind_(kind), name_(std::move(name)) {}

void Charset::SetGlyph(std::uint8_t code, std::string_view bytes) {
  Encoded& glyph = glyphs_[code];
  glyph.Length = static_cast<std::uint8_t>(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) glyph.Bytes[i] = bytes[i];
  if (code < 128) asItself_[code] = bytes.size() == 1 && bytes[0] == static_cast<char>(code);
}

void Charset::SetStandIn(std::uint8_t code) {
  const char standIn = Cp437StandIn(code);
  SetGlyph(code, std::string_view(&standIn, 1));
}

const Charset& Charset::Utf8() {
  static const Charset utf8 = [] {
    Charset set(Kind::kUtf8, "UTF-8");
    for (int code = 0; code < 256; ++code) {
      set.SetGlyph(static_cast<std::uint8_t>(code), Cp437Glyph(static_cast<std::uint8_t>(code)));
    }
    return set;
  }();
  return utf8;
}

Charset Charset::Cp437() {
  Charset set(Kind::kCp437, "CP437");
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    if (IsControl(byte) || byte == 0xFF) {
      // 255 too: some terminals take a raw 0xFF as the start of a telnet
      // command; the no-break space is a blank to the eye.
      set.SetStandIn(byte);
    } else {
      const char raw = static_cast<char>(byte);
      set.SetGlyph(byte, std::string_view(&raw, 1));
    }
    if (byte >= 0x80) set.typed_[byte] = byte;
  }
  return set;
}

Charset Charset::Ascii() {
  Charset set(Kind::kAscii, "ASCII");
  for (int code = 0; code < 256; ++code) set.SetStandIn(static_cast<std::uint8_t>(code));
  return set;
}

std::optional<Charset> Charset::EightBit(const std::string& codeset) {
  Converter toSet(codeset.c_str(), "UTF-8");
  Converter fromSet("UTF-8", codeset.c_str());
  if (!toSet.Valid() || !fromSet.Valid()) return std::nullopt;
  Charset set(Kind::kEightBit, codeset);
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    const std::string converted = toSet.Convert(Cp437Glyph(byte));
    // Only one byte, and one no terminal acts on: C1 bytes are controls to
    // an 8-bit terminal whatever the set puts there.
    const bool usable = converted.size() == 1 &&
                        !IsControl(static_cast<std::uint8_t>(converted[0])) &&
                        !(static_cast<std::uint8_t>(converted[0]) >= 0x80 &&
                          static_cast<std::uint8_t>(converted[0]) < 0xA0);
    if (usable) {
      set.SetGlyph(byte, converted);
    } else {
      set.SetStandIn(byte);
    }
  }
  for (int byte = 0x80; byte < 0x100; ++byte) {
    const char typed = static_cast<char>(byte);
    const std::string character = fromSet.Convert(std::string_view(&typed, 1));
    if (character.empty()) continue;
    for (int code = 0x80; code < 0x100; ++code) {
      if (Cp437Glyph(static_cast<std::uint8_t>(code)) == character) {
        set.typed_[byte] = static_cast<std::uint8_t>(code);
        break;
      }
    }
  }
  return set;
}

namespace {

// How many bytes from `from` on are printable ASCII (0x20 to 0x7E), eight at
// a time while a whole word is.
std::size_t PrintableRun(std::string_view bytes, std::size_t from) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighs = 0x8080808080808080;
  std::size_t at = from;
  while (bytes.size() - at >= 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + at, 8);
    const std::uint64_t below = (word - 0x20 * kOnes) & ~word;  // a byte under 0x20
    const std::uint64_t above = (word + kOnes) | word;          // a byte from 0x7F up
    if (((below | above) & kHighs) != 0) break;
    at += 8;
  }
  while (at < bytes.size() && bytes[at] >= 0x20 && bytes[at] < 0x7F) ++at;
  return at - from;
}

}  // namespace

void Charset::AppendStream(std::string_view bytes, std::string& out) const {
  // Sets that show printable ASCII as itself take its runs whole.
  static const std::bitset<128> kPrintable = ~std::bitset<128>() >> 33 << 32;
  const bool runsAsTheyAre = (asItself_ & kPrintable) == kPrintable;
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (runsAsTheyAre) {
      const std::size_t run = PrintableRun(bytes, at);
      out.append(bytes.data() + at, run);
      at += run;
      if (at == bytes.size()) break;
    }
    const char c = bytes[at++];
    const auto code = static_cast<std::uint8_t>(c);
    if (code == 7 || code == 8 || code == 10 || code == 13) {
      out.push_back(c);
    } else {
      out.append(glyphs_[code].Bytes.data(), glyphs_[code].Length);
    }
  }
}

std::optional<std::uint8_t> Charset::TypedCode(std::uint8_t byte) const {
  if (typed_[byte] == 0) return std::nullopt;
  return typed_[byte];
}

void Charset::AppendTyped(std::string_view bytes, std::string& out) const {
  const bool eightBit = kind_ == Kind::kEightBit || kind_ == Kind::kCp437;
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (!eightBit || byte < 0x80) {
      out.push_back(c);
    } else if (typed_[byte] != 0) {
      out += Cp437Glyph(typed_[byte]);
    }
  }
}

std::optional<CharsetSetting> ParseCharsetSetting(const char* value) {
  if (value == nullptr || *value == '\0') return CharsetSetting::kLocale;
  const std::string name = PlainName(value);
  if (name == "UTF8") return CharsetSetting::kUtf8;
  if (name == "CP437") return CharsetSetting::kCp437;
  if (name == "ASCII") return CharsetSetting::kAscii;
  return std::nullopt;
}

std::string CharsetSettingError(std::string_view value) {
  return "orvantis: ORVANTIS_CHARSET=" + EscapedText(value) +
         " is not a character set it knows: use utf-8, cp437 or ascii\n";
}

std::string LocaleCodeset() {
  // Only the terminal's set is wanted: the program's own locale stays as it
  // was ("C"), so that nothing else changes its meaning.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current != nullptr ? current : "C";
  // A locale that is not there is C.
  if (std::setlocale(LC_CTYPE, "") == nullptr) return "ANSI_X3.4-1968";
  std::string codeset = nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, saved.c_str());
  return codeset;
}

Charset ChooseCharset(CharsetSetting setting, const std::string& codeset, CharsetUse use) {
  switch (setting) {
    case CharsetSetting::kUtf8:
      return Charset::Utf8();
    case CharsetSetting::kCp437:
      return Charset::Cp437();
    case CharsetSetting::kAscii:
      return Charset::Ascii();
    case CharsetSetting::kLocale:
      break;
  }
  if (use == CharsetUse::kStream) return Charset::Utf8();
  const std::string name = PlainName(codeset);
  if (name == "UTF8") return Charset::Utf8();
  if (name.empty() || name == "ANSIX3.41968" || name == "ASCII" || name == "USASCII") {
    return Charset::Ascii();
  }
  if (auto eightBit = Charset::EightBit(codeset)) return *std::move(eightBit);
  return Charset::Ascii();
}

Charset HostCharset(CharsetUse use) {
  const auto setting = ParseCharsetSetting(std::getenv("ORVANTIS_CHARSET"));
  // An unknown value was refused before the screen; the locale, should it come here.
  const CharsetSetting chosen = setting.value_or(CharsetSetting::kLocale);
  return ChooseCharset(chosen, use == CharsetUse::kStream ? std::string() : LocaleCodeset(), use);
}
