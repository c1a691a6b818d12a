#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How the code page 437 glyphs go out in the terminal's character set, and
// how the bytes a terminal sends for typed characters come back as codes.
// Whatever the set, no glyph is a control byte (0x00-0x1F, 0x7F), and no
// glyph of an 8-bit set is a C1 byte (0x80-0x9F): such a terminal would act
// on it.
class Charset {
 public:
  enum class Kind {
    kUtf8,      // every glyph in UTF-8
    kCp437,     // the codes themselves, for terminals set to code page 437
    kEightBit,  // an 8-bit set of the locale's: its own glyphs, others as stand-ins
    kAscii,     // 7-bit stand-ins only
  };

  static const Charset& Utf8();
  static Charset Cp437();
  static Charset Ascii();
  // An 8-bit set by its iconv name (ISO-8859-1, KOI8-R, ...); nullopt when
  // iconv does not know it.
  static std::optional<Charset> EightBit(const std::string& codeset);

  Kind SetKind() const { return kind_; }
  const std::string& Name() const { return name_; }

  // The bytes that show the glyph of a code.
  std::string_view Glyph(std::uint8_t code) const {
    return {glyphs_[code].Bytes.data(), glyphs_[code].Length};
  }

  // Output as a text stream: every byte as its glyph, except bell,
  // backspace, line feed and carriage return, which keep their meaning.
  void AppendStream(std::string_view bytes, std::string& out) const;

  // Typed bytes as the key decoder takes them (UTF-8): in an 8-bit set each
  // byte from 0x80 up becomes its code page 437 character, or nothing when
  // the code page lacks it; other sets pass as they are.
  void AppendTyped(std::string_view bytes, std::string& out) const;
  // The code a typed byte from 0x80 up stands for in an 8-bit set, if any.
  std::optional<std::uint8_t> TypedCode(std::uint8_t byte) const;

 private:
  struct Encoded {
    std::array<char, 3> Bytes{};
    std::uint8_t Length = 0;
  };

  Charset(Kind kind, std::string name);
  void SetGlyph(std::uint8_t code, std::string_view bytes);
  void SetStandIn(std::uint8_t code);

  Kind kind_;
  std::string name_;
  std::array<Encoded, 256> glyphs_{};
  // The codes below 128 whose glyph is the byte itself: a stream's runs of
  // printable ASCII then go out as they are, in one append.
  std::bitset<128> asItself_;
  std::array<std::uint8_t, 256> typed_{};  // 0: the byte types nothing
};

// ORVANTIS_CHARSET, over the locale's set.
enum class CharsetSetting { kLocale, kUtf8, kCp437, kAscii };

// nullopt for a value that names no set; unset or empty is the locale.
std::optional<CharsetSetting> ParseCharsetSetting(const char* value);
// The line for standard error about a value that names no set.
std::string CharsetSettingError(std::string_view value);

// nl_langinfo(CODESET) of the environment's LC_CTYPE ("ANSI_X3.4-1968" for
// the C locale), read without changing the program's own locale.
std::string LocaleCodeset();

// A terminal's set follows the locale; a text stream (output that is no
// terminal) is UTF-8 whatever the locale, so that a script gets the same
// bytes everywhere. The setting goes over both.
enum class CharsetUse { kTerminal, kStream };

// The set for a setting and the locale's codeset: for a terminal UTF-8 as
// such, the C and POSIX locales and anything iconv does not know as ASCII,
// else 8-bit; for a stream UTF-8.
Charset ChooseCharset(CharsetSetting setting, const std::string& codeset,
                      CharsetUse use = CharsetUse::kTerminal);

// The set of this run, from ORVANTIS_CHARSET and the locale.
Charset HostCharset(CharsetUse use = CharsetUse::kTerminal);
