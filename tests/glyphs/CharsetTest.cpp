// The character sets the screen goes out in: the ASCII stand-ins, the sets
// built through iconv, typed bytes coming back, and the setting.
#include "glyphs/Charset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "glyphs/Cp437.h"

namespace {

// Takes ints so that a value above 0x7F, such as 0xE9, can stand in a braced list without a
// narrowing error where char is signed. Each value becomes exactly one byte, and a zero is kept
// like the rest.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (const int byte : bytes) out.push_back(static_cast<char>(byte));
  return out;
}

TEST(StandInTest, EveryCodeHasOnePrintableAsciiCharacter) {
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would not
  // end.
  for (int code = 0; code < 256; ++code) {
    // Read as unsigned, so that a byte of 0x80 or more fails the upper bound as a large number
    // instead of turning negative.
    const auto standIn = static_cast<unsigned char>(Cp437StandIn(static_cast<std::uint8_t>(code)));
    EXPECT_GE(standIn, 0x20) << "code " << code;
    EXPECT_LE(standIn, 0x7E) << "code " << code;
    if (code >= 0x20 && code <= 0x7E) {
      EXPECT_EQ(standIn, code) << "ASCII stands for itself";
    }
  }
}

TEST(StandInTest, StandInsReadAsTheGlyphs) {
  const struct {
    std::uint8_t code;
    char standIn;
    const char* what;
  } cases[] = {
      {0x00, ' ', "the blank"},
      {0xDB, '#', "full block"},
      {0xB1, ':', "medium shade"},
      {0xB0, '.', "light shade"},
      {0xDF, '#', "upper half block"},
      {0xC4, '-', "box line across"},
      {0xB3, '|', "box line down"},
      {0xBA, '|', "double line down"},
      {0xCD, '=', "double line across"},
      {0xDA, '+', "corner"},
      {0xCE, '+', "double cross"},
      {0x80, 'C', "C cedilla"},
      {0x82, 'e', "e acute"},
      {0x8E, 'A', "A diaeresis"},
      {0xA5, 'N', "N tilde"},
      {0x18, '^', "arrow up"},
      {0x19, 'v', "arrow down"},
      {0x1A, '>', "arrow right"},
      {0x1B, '<', "arrow left"},
      {0x10, '>', "pointer right"},
      {0x7F, '^', "house"},
      {0xE1, 'B', "sharp s"},
      {0xF8, 'o', "degree"},
      {0xFF, ' ', "no-break space"},
  };
  for (const auto& c : cases) EXPECT_EQ(Cp437StandIn(c.code), c.standIn) << c.what;
}

// What each set sends for each of the 256 codes.
struct SetCase {
  const char* name;
  Charset set;
  bool singleBytes;  // every glyph one byte
  bool sevenBit;     // every byte below 0x80
  // False for UTF-8, whose continuation bytes run from 0x80 to 0xBF (U+2592 is E2 96 92), and for
  // CP437, which sends code 0x82 as that same byte.
  bool noC1;         // no byte 0x80-0x9F
};

std::vector<SetCase> AllSets() {
  std::vector<SetCase> sets = {
      {"UTF-8", Charset::Utf8(), false, false, false},
      {"CP437", Charset::Cp437(), true, false, false},
      {"ASCII", Charset::Ascii(), true, true, true},
  };
  // CP1252 is the telling one here: it has printable characters between 0x80 and 0x9F, such as the
  // florin sign at 0x83, and still must send no byte from that range.
  for (const char* codeset : {"ISO-8859-1", "ISO-8859-15", "KOI8-R", "CP1252"}) {
    auto set = Charset::EightBit(codeset);
    // EXPECT and not ASSERT, since a fatal assertion needs a function that returns void. A set
    // that can't be built fails the calling test and is left out, so the others are still checked.
    EXPECT_TRUE(set.has_value()) << codeset << " is in every glibc";
    if (set) sets.push_back({codeset, *set, true, false, true});
  }
  return sets;
}

TEST(CharsetTest, NoGlyphOfAnySetIsAControlByte) {
  // The loop keeps the returned vector alive to its end, so the reference to each case and the
  // views taken from its set stay valid.
  for (const SetCase& c : AllSets()) {
    for (int code = 0; code < 256; ++code) {
      const std::string_view glyph = c.set.Glyph(static_cast<std::uint8_t>(code));
      ASSERT_FALSE(glyph.empty()) << c.name << " code " << code;
      if (c.singleBytes) {
        EXPECT_EQ(glyph.size(), 1u) << c.name << " code " << code;
      }
      for (const char byte : glyph) {
        const auto b = static_cast<std::uint8_t>(byte);
        EXPECT_GE(b, 0x20) << c.name << " code " << code;
        EXPECT_NE(b, 0x7F) << c.name << " code " << code;
        // The flag and the range are joined so that the check fails only for a set that promises
        // seven bits; for the other sets it passes whatever the byte.
        EXPECT_FALSE(c.sevenBit && b >= 0x80) << c.name << " code " << code;
        // The range stops short of 0xA0, which is a legal byte: Latin-1 sends it for code 255.
        EXPECT_FALSE(c.noC1 && b >= 0x80 && b < 0xA0) << c.name << " code " << code;
      }
    }
  }
}

TEST(CharsetTest, EightBitSetsSendTheirOwnGlyphsAndStandInsForTheRest) {
  const auto latin1 = Charset::EightBit("ISO-8859-1");
  const auto koi8 = Charset::EightBit("KOI8-R");
  // Both must hold a set before the table below dereferences them.
  ASSERT_TRUE(latin1 && koi8);
  const struct {
    const Charset& set;
    std::uint8_t code;
    std::string bytes;
    const char* what;
  } cases[] = {
      {*latin1, 0x82, Bytes({0xE9}), "e acute is Latin-1's own"},
      {*latin1, 0x81, Bytes({0xFC}), "u diaeresis"},
      {*latin1, 0x15, Bytes({0xA7}), "the section sign of code 21"},
      {*latin1, 0x14, Bytes({0xB6}), "the pilcrow of code 20"},
      {*latin1, 0xAB, Bytes({0xBD}), "one half"},
      {*latin1, 0xFF, Bytes({0xA0}), "no-break space"},
      {*latin1, 'A', "A", "ASCII"},
      {*latin1, 0xB1, ":", "Latin-1 has no shade"},
      {*latin1, 0xC4, "-", "nor box lines"},
      {*latin1, 0xE0, "a", "nor alpha"},
      {*latin1, 0x01, "o", "nor faces"},
      {*koi8, 0xCD, Bytes({0xA0}), "KOI8-R's double line across"},
      {*koi8, 0xC4, "-", "KOI8-R has this line at 0x80, a C1 byte"},
      {*koi8, 0xDB, "#", "and the full block at 0x8D"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.set.Glyph(c.code), c.bytes) << c.what;
}

TEST(CharsetTest, Cp437SendsTheCodesButControlsAsStandIns) {
  const Charset cp437 = Charset::Cp437();
  EXPECT_EQ(cp437.Glyph(0xB1), Bytes({0xB1}));
  EXPECT_EQ(cp437.Glyph(0x82), Bytes({0x82}));
  // Sent raw, this code and the next three would be escape, bell, delete and null, which a
  // terminal obeys or drops instead of drawing.
  EXPECT_EQ(cp437.Glyph(0x1B), "<");
  EXPECT_EQ(cp437.Glyph(0x07), ".");
  EXPECT_EQ(cp437.Glyph(0x7F), "^");
  EXPECT_EQ(cp437.Glyph(0x00), " ");
  // A raw 0xFF starts a telnet command on some terminals: the no-break
  // space goes as the blank it looks like; 0x80, the first code above ASCII,
  // goes as itself.
  EXPECT_EQ(cp437.Glyph(0xFF), " ");
  EXPECT_EQ(cp437.Glyph(0x80), Bytes({0x80}));
}

// Stream output takes runs of printable ASCII a word of eight bytes at a
// time: every other byte, at any place in a word or in the bytes after the
// last whole word, still goes as its glyph; only 7, 8, 10 and 13 pass.
TEST(CharsetTest, StreamSendsEveryOtherByteAsItsGlyphAtAnyPlaceInARun) {
  const std::string run = "The quick brown fox jumps!";  // three words and two bytes
  for (const SetCase& c : AllSets()) {
    for (int code = 0; code < 256; ++code) {
      const auto byte = static_cast<std::uint8_t>(code);
      // Printable ASCII would only be replaced by itself; the other 161 codes are tried.
      if (byte >= 0x20 && byte < 0x7F) continue;
      const bool passes = byte == 7 || byte == 8 || byte == 10 || byte == 13;
      const std::string sent =
          passes ? std::string(1, static_cast<char>(byte)) : std::string(c.set.Glyph(byte));
      // Places 0 to 23 cover each position in the three whole words, and 24 and 25 the two bytes
      // left over.
      for (std::size_t at = 0; at < run.size(); ++at) {
        std::string text = run;
        text[at] = static_cast<char>(byte);
        std::string out;
        c.set.AppendStream(text, out);
        // The text around the changed byte must come through untouched. At the last place, 25, the
        // tail is substr(26), which is the empty string and not an error. ASSERT stops at the
        // first mismatch, as one fault could otherwise report thousands.
        ASSERT_EQ(out, run.substr(0, at) + sent + run.substr(at + 1))
            << c.name << " code " << code << " at " << at;
      }
    }
  }
}

TEST(CharsetTest, StreamKeepsBellBackspaceLineFeedAndReturnInEverySet) {
  // The length is given because the data holds a zero byte: without it the view would end after
  // the tab, at 8 bytes.
  const std::string_view data("a\x01\x07\x08\r\n\x1b\t\x00\xb1\x82", 11);
  // In ASCII the eleven bytes give: 'a' itself, 0x01 'o', then bell, backspace, return and line
  // feed unchanged, escape '<', tab 'o', zero a blank, 0xB1 ':' and 0x82 'e'. The tab does not
  // pass; it is drawn as the glyph of code 9.
  const struct {
    Charset set;
    std::string expected;
  } cases[] = {
      {Charset::Utf8(), "a\u263A\x07\x08\r\n\u2190\u25CB \u2592\u00E9"},
      {Charset::Ascii(), "ao\x07\x08\r\n<o :e"},
      {Charset::Cp437(), "ao\x07\x08\r\n<o " + Bytes({0xB1, 0x82})},
      {*Charset::EightBit("ISO-8859-1"), "ao\x07\x08\r\n<o :" + Bytes({0xE9})},
  };
  for (const auto& c : cases) {
    // Starts with text in it to show that the call appends and does not overwrite.
    std::string out = "kept:";
    c.set.AppendStream(data, out);
    EXPECT_EQ(out, "kept:" + c.expected) << c.set.Name();
  }
}

TEST(CharsetTest, TypedBytesComeBackThroughTheSet) {
  const auto latin1 = Charset::EightBit("ISO-8859-1");
  ASSERT_TRUE(latin1);
  // What comes out is UTF-8, whichever set the bytes were typed in: Latin-1 0xE9 leaves as C3 A9.
  // A byte with no usable code is dropped without a replacement, while in UTF-8 and ASCII the
  // bytes are handed on unconverted.
  const struct {
    Charset set;
    std::string typed;
    std::string decoderGets;
    const char* what;
  } cases[] = {
      {*latin1, "a" + Bytes({0xE9}) + "b", "a\u00E9b", "Latin-1 e acute types as code 130"},
      {*latin1, Bytes({0xC7, 0xFC}), "\u00C7\u00FC", "C cedilla, u diaeresis"},
      {*latin1, Bytes({0xA7}), "", "the section sign types nothing: code 21 is a control key"},
      {*latin1, Bytes({0x85}), "", "a C1 byte types nothing"},
      {*latin1, Bytes({0xBE}), "", "three quarters: not in code page 437"},
      {*latin1, "\x1b[A", "\x1b[A", "escape sequences pass"},
      {Charset::Cp437(), Bytes({0x82, 0xB1}), "\u00E9\u2592", "code page 437 bytes"},
      {Charset::Cp437(), Bytes({0x80, 0xFF}), "\u00C7\u00A0", "its first and last codes"},
      {Charset::Utf8(), "\xc3\xa9", "\xc3\xa9", "UTF-8 as it comes"},
      {Charset::Ascii(), "\xc3\xa9", "\xc3\xa9", "the C locale: as it comes"},
  };
  for (const auto& c : cases) {
    std::string out;
    c.set.AppendTyped(c.typed, out);
    EXPECT_EQ(out, c.decoderGets) << c.what;
  }
  EXPECT_EQ(latin1->TypedCode(0xE9), 130);
  // Not the reverse of output: Latin-1 sends 0xA7 for code 21, but typing 0xA7 gives no code.
  EXPECT_EQ(latin1->TypedCode(0xA7), std::nullopt);
  EXPECT_EQ(Charset::Cp437().TypedCode(0x80), 128);
  // Typed 0xFF is taken as code 255, although this set sends that code as a blank.
  EXPECT_EQ(Charset::Cp437().TypedCode(0xFF), 255);
}

TEST(CharsetSettingTest, ValuesAndWhatTheyName) {
  // An empty optional means the value is refused, which differs from kLocale, the result for an
  // unset or empty variable. Case does not matter and the hyphen in utf-8 may be left out, but a
  // leading space is not trimmed.
  const struct {
    const char* value;
    std::optional<CharsetSetting> setting;
  } cases[] = {
      {nullptr, CharsetSetting::kLocale},
      {"", CharsetSetting::kLocale},
      {"utf-8", CharsetSetting::kUtf8},
      {"UTF8", CharsetSetting::kUtf8},
      {"cp437", CharsetSetting::kCp437},
      {"CP437", CharsetSetting::kCp437},
      {"ascii", CharsetSetting::kAscii},
      {"latin1", std::nullopt},
      {"utf-16", std::nullopt},
      {" utf-8", std::nullopt},
      {"437", std::nullopt},
  };
  for (const auto& c : cases) {
    // A null pointer must not be streamed as text, so the unset case gets a label of its own.
    EXPECT_EQ(ParseCharsetSetting(c.value), c.setting)
        << (c.value != nullptr ? c.value : "(unset)");
  }
  // The value holds a real escape byte that would clear the screen if echoed. The message must
  // show it as the four characters \x1B.
  const std::string error = CharsetSettingError("lat\x1b[2Jin");
  EXPECT_EQ(error,
            "orvantis: ORVANTIS_CHARSET=lat\\x1B[2Jin is not a character set it knows: use utf-8, "
            "cp437 or ascii\n");
}

TEST(CharsetSettingTest, TheSettingGoesOverTheLocale) {
  // The rows fix the order of the choice: a setting other than kLocale decides alone, then a
  // stream takes UTF-8, and only a terminal looks at the codeset. A codeset that is empty or can't
  // be built falls back to ASCII.
  const struct {
    CharsetSetting setting;
    const char* codeset;
    Charset::Kind kind;
    // The default lets the terminal rows leave this field out.
    CharsetUse use = CharsetUse::kTerminal;
  } cases[] = {
      {CharsetSetting::kLocale, "UTF-8", Charset::Kind::kUtf8},
      {CharsetSetting::kLocale, "utf8", Charset::Kind::kUtf8},
      {CharsetSetting::kLocale, "ANSI_X3.4-1968", Charset::Kind::kAscii},  // C and POSIX
      {CharsetSetting::kLocale, "", Charset::Kind::kAscii},
      {CharsetSetting::kLocale, "ISO-8859-1", Charset::Kind::kEightBit},
      {CharsetSetting::kLocale, "KOI8-R", Charset::Kind::kEightBit},
      {CharsetSetting::kLocale, "NO-SUCH-SET", Charset::Kind::kAscii},
      {CharsetSetting::kAscii, "UTF-8", Charset::Kind::kAscii},
      {CharsetSetting::kCp437, "UTF-8", Charset::Kind::kCp437},
      {CharsetSetting::kUtf8, "ANSI_X3.4-1968", Charset::Kind::kUtf8},
      // A stream is UTF-8 whatever the locale; the setting still goes over it.
      {CharsetSetting::kLocale, "ANSI_X3.4-1968", Charset::Kind::kUtf8, CharsetUse::kStream},
      {CharsetSetting::kLocale, "ISO-8859-1", Charset::Kind::kUtf8, CharsetUse::kStream},
      {CharsetSetting::kLocale, "UTF-8", Charset::Kind::kUtf8, CharsetUse::kStream},
      {CharsetSetting::kAscii, "UTF-8", Charset::Kind::kAscii, CharsetUse::kStream},
      {CharsetSetting::kCp437, "ANSI_X3.4-1968", Charset::Kind::kCp437, CharsetUse::kStream},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseCharset(c.setting, c.codeset, c.use).SetKind(), c.kind)
        << c.codeset << (c.use == CharsetUse::kStream ? " stream" : "");
  }
}

TEST(CharsetSettingTest, TheLocaleCodesetComesFromTheEnvironment) {
  const char* saved = std::getenv("LC_ALL");
  // Copied before the first setenv, which may change or free the text that getenv pointed to.
  const std::string before = saved != nullptr ? saved : "";
  // LC_ALL overrides LANG and the other LC_ variables, so the result does not hang on the
  // machine's own locale. The codeset must be worked out afresh on each call, as the three calls
  // here expect different answers within one process.
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(LocaleCodeset(), "ANSI_X3.4-1968");
  setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_EQ(LocaleCodeset(), "UTF-8");
  setenv("LC_ALL", "xx_NO.SUCH-LOCALE", 1);
  EXPECT_EQ(LocaleCodeset(), "ANSI_X3.4-1968") << "a locale that is not there is C";
  // Unset and empty are different states, so a variable that was not there is removed again and
  // not set to "". The checks above are EXPECTs, so a failed one still reaches this and later
  // tests see the old environment.
  if (saved != nullptr) {
    setenv("LC_ALL", before.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

}  // namespace
