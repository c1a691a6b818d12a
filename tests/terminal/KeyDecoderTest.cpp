// Bytes from a terminal in, keys out, with time passed in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/KeyDecoder.h"
#include "terminal/TerminalCapabilities.h"

namespace {

// A keypad-mode table as terminfo gives one, with the other cursor-key form
// and the application keypad added as the console does.
std::vector<KeySequence> TestKeys() {
  std::vector<KeySequence> keys = {
      {"\x1bOA", 72}, {"\x1bOB", 80},   {"\x1bOD", 75},    {"\x1bOC", 77},  {"\x1bOH", 71},
      {"\x1bOF", 79}, {"\x1b[5~", 73},  {"\x1b[6~", 81},   {"\x1b[2~", 82}, {"\x1b[3~", 83},
      {"\x1bOP", 59}, {"\x1b[15~", 63}, {"\x1b[24~", 134}, {"\x1b[[A", 59},  // a console whose F1
                                                                             // is ESC [ [ A
  };
  AddOtherCursorKeyForms(keys);
  AddStandardKeypadKeys(keys);
  return keys;
}

// Keys in the form the program reads them: an extended key as 0, scan code.
std::string Read(const std::vector<DecodedKey>& keys) {
  std::string text;
  for (const DecodedKey& key : keys) {
    if (key.Extended) text.push_back('\0');
    text.push_back(static_cast<char>(key.Code));
  }
  return text;
}

struct Chunk {
  std::string Bytes;
  std::uint64_t AtMs;
};

struct Case {
  const char* What;
  std::vector<Chunk> Input;
  std::uint64_t TimeoutAtMs;  // Timeout() called then, after the input
  std::string Keys;
};

std::string X(std::uint8_t scanCode) {
  return std::string(1, '\0') + char(scanCode);
}

TEST(KeyDecoderTest, Table) {
  const Case cases[] = {
      // Characters and control keys
      {"printable ASCII as itself", {{"aZ~ 1", 0}}, 0, "aZ~ 1"},
      {"Enter, Tab, Backspace", {{"\r\t\b", 0}}, 0, "\r\t\b"},
      {"DEL is Backspace", {{"\x7f", 0}}, 0, "\b"},
      {"Ctrl-A and Ctrl-Z", {{"\x01\x1a", 0}}, 0, "\x01\x1a"},
      {"Ctrl-@ has no character", {{std::string("a\0b", 3), 0}}, 0, "ab"},
      {"Ctrl-J (LF) is Enter", {{"a\nb", 0}}, 0, "a\rb"},
      {"Ctrl-\\, Ctrl-S, Ctrl-Q, Ctrl-Z are keys",
       {{"\x1c\x13\x11\x1a", 0}},
       0,
       "\x1c\x13\x11\x1a"},

      // Escape alone
      {"Escape waits for its timeout", {{"\x1b", 0}}, 49, ""},
      {"Escape alone after the timeout", {{"\x1b", 0}}, 50, "\x1b"},
      {"a byte after the timeout starts afresh", {{"\x1b", 0}, {"[A", 80}}, 80, "\x1b[A"},
      {"Escape Escape is one Escape, then another waiting", {{"\x1b\x1b", 0}}, 100, "\x1b\x1b"},
      {"Escape then Enter at once", {{"\x1b\r", 0}}, 0, "\x1b\r"},
      // Escape and a string introducer typed ahead: Alt and that key, never
      // the start of a string that holds the keys after it.
      {"Escape ] then keys", {{"\x1b]ab\r", 0}}, 0, "ab\r"},
      {"Escape P then keys", {{"\x1bPab\r", 0}}, 0, "ab\r"},
      {"Escape _ then keys", {{"\x1b_ab\r", 0}}, 0, "ab\r"},
      {"Escape ^ then keys", {{"\x1b^ab\r", 0}}, 0, "ab\r"},
      {"Escape X then keys", {{"\x1bXab\r", 0}}, 0, "ab\r"},
      // A control key typed into what looked like a sequence ends it and counts.
      {"Enter ends a cut-short CSI", {{"\x1b[12\rk", 0}}, 0, "\rk"},
      {"Backspace ends a cut-short SS3", {{"\x1bO\x7fk", 0}}, 0, "\bk"},
      {"Escape in a CSI starts afresh", {{"\x1b[1\x1b[A", 0}}, 0, X(72)},
      {"Enter ends an overlong run", {{"\x1b[" + std::string(40, '1') + "\r", 0}}, 0, "\r"},

      // Function and cursor keys
      {"keypad-mode Up", {{"\x1bOA", 0}}, 0, X(72)},
      {"normal-mode Up, the other form", {{"\x1b[A", 0}}, 0, X(72)},
      {"Home, End, PgUp, PgDn",
       {{"\x1bOH\x1b[F\x1b[5~\x1b[6~", 0}},
       0,
       X(71) + X(79) + X(73) + X(81)},
      {"Insert and Delete", {{"\x1b[2~\x1b[3~", 0}}, 0, X(82) + X(83)},
      {"F1, F5, F12", {{"\x1bOP\x1b[15~\x1b[24~", 0}}, 0, X(59) + X(63) + X(134)},
      {"console-style F1", {{"\x1b[[A", 0}}, 0, X(59)},
      {"a sequence split across reads", {{"\x1b", 0}, {"[1", 10}, {"5~", 20}}, 20, X(63)},
      {"keys between characters", {{"a\x1b[Bb", 0}}, 0, "a" + X(80) + "b"},

      // Unknown sequences are dropped whole
      {"unknown CSI with parameters (Ctrl-Up)", {{"\x1b[1;5Ax", 0}}, 0, "x"},
      {"unknown CSI ending in ~", {{"\x1b[99~y", 0}}, 0, "y"},
      {"unknown SS3", {{"\x1bOzq", 0}}, 0, "q"},
      {"Alt and a letter", {{"\x1bxa", 0}}, 0, "a"},
      {"a cut-short sequence times out as nothing", {{"\x1b[1;", 0}}, 60, ""},
      {"an overlong run is not a key", {{"\x1b[" + std::string(40, '1') + "z", 0}}, 0, ""},

      // The numeric keypad in application mode gives its characters
      {"keypad digits", {{"\x1bOp\x1bOq\x1bOu\x1bOy", 0}}, 0, "0159"},
      {"keypad operators", {{"\x1bOj\x1bOk\x1bOl\x1bOm\x1bOn\x1bOo", 0}}, 0, "*+,-./"},
      {"keypad Enter is 13", {{"\x1bOM", 0}}, 0, "\r"},
      {"keypad keys between characters", {{"2\x1bOr\x1bOM", 0}}, 0, "22\r"},

      // UTF-8
      {"e acute is 130", {{"\xc3\xa9", 0}}, 0, "\x82"},
      {"a box drawing line is 196", {{"\xe2\x94\x80", 0}}, 0, "\xc4"},
      {"no-break space is 255", {{"\xc2\xa0", 0}}, 0, "\xff"},
      {"a character split across reads", {{"\xc3", 0}, {"\xbc", 5}}, 5, "\x81"},
      {"a character code page 437 lacks gives nothing",
       {{"\xe2\x82\xac"
         "a",
         0}},
       0,
       "a"},
      {"a smiley glyph is not typed as Ctrl-A",
       {{"\xe2\x98\xba"
         "a",
         0}},
       0,
       "a"},
      {"an emoji gives nothing",
       {{"\xf0\x9f\x98\x80"
         "a",
         0}},
       0,
       "a"},
      {"a broken character is dropped, the next byte kept",
       {{"\xc3"
         "a",
         0}},
       0,
       "a"},
      {"a stray continuation byte is dropped",
       {{"\x80"
         "a",
         0}},
       0,
       "a"},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder(TestKeys());
    for (const Chunk& chunk : c.Input) {
      for (const char byte : chunk.Bytes) decoder.Add(static_cast<std::uint8_t>(byte), chunk.AtMs);
    }
    decoder.Timeout(c.TimeoutAtMs);
    EXPECT_EQ(Read(decoder.TakeKeys()), c.Keys) << c.What;
  }
}

TEST(KeyDecoderTest, PendingAndDeadlineSayWhenToCallTimeout) {
  KeyDecoder decoder(TestKeys());
  EXPECT_FALSE(decoder.Pending());
  decoder.Add(0x1b, 1000);
  EXPECT_TRUE(decoder.Pending());
  EXPECT_EQ(decoder.DeadlineMs(), 1000 + KeyDecoder::kEscapeTimeoutMs);
  decoder.Add('[', 1010);
  EXPECT_EQ(decoder.DeadlineMs(), 1010 + KeyDecoder::kEscapeTimeoutMs) << "each byte moves it";
  decoder.Add('A', 1011);
  EXPECT_FALSE(decoder.Pending());
  EXPECT_EQ(Read(decoder.TakeKeys()), X(72));
  EXPECT_FALSE(decoder.HasKeys()) << "taking the keys empties the list";
}

TEST(KeyDecoderTest, SequencesThatDoNotStartWithEscapeAreNotKeys) {
  // Some descriptions list Delete as DEL; it stays Backspace.
  KeyDecoder decoder({{"\x7f", 83}, {"\x08", 75}});
  for (const char byte : std::string("\x7f\x08")) decoder.Add(static_cast<std::uint8_t>(byte), 0);
  EXPECT_EQ(Read(decoder.TakeKeys()), "\b\b");
}

TEST(KeyDecoderTest, TerminfoGivesEveryFunctionAndCursorKey) {
  const auto caps = LoadTerminalCapabilities("xterm-256color", -1);
  ASSERT_TRUE(caps.has_value());
  KeyDecoder decoder(caps->Keys);
  // What an xterm sends, in keypad mode and in normal mode.
  const struct {
    const char* bytes;
    std::uint8_t scanCode;
  } sent[] = {
      {"\x1bOA", 72},   {"\x1b[A", 72},    {"\x1bOB", 80},    {"\x1b[B", 80},   {"\x1bOD", 75},
      {"\x1b[D", 75},   {"\x1bOC", 77},    {"\x1b[C", 77},    {"\x1bOH", 71},   {"\x1b[H", 71},
      {"\x1bOF", 79},   {"\x1b[F", 79},    {"\x1b[5~", 73},   {"\x1b[6~", 81},  {"\x1b[2~", 82},
      {"\x1b[3~", 83},  {"\x1bOP", 59},    {"\x1bOQ", 60},    {"\x1bOR", 61},   {"\x1bOS", 62},
      {"\x1b[15~", 63}, {"\x1b[17~", 64},  {"\x1b[18~", 65},  {"\x1b[19~", 66}, {"\x1b[20~", 67},
      {"\x1b[21~", 68}, {"\x1b[23~", 133}, {"\x1b[24~", 134},
  };
  for (const auto& key : sent) {
    for (const char* b = key.bytes; *b != '\0'; ++b) decoder.Add(static_cast<std::uint8_t>(*b), 0);
    EXPECT_EQ(Read(decoder.TakeKeys()), X(key.scanCode)) << key.bytes + 1;
  }
}

// The keypad in application mode, as each terminal sends it: the standard
// forms, and what only terminfo names (the Linux console's middle key).
TEST(KeyDecoderTest, KeypadGivesItsCharactersOnEveryTerminalType) {
  const struct {
    const char* term;
    const char* bytes;
    std::string keys;
  } sent[] = {
      {"xterm-256color", "\x1bOp\x1bOq\x1bOw\x1bOy\x1bOn\x1bOo\x1bOj\x1bOm\x1bOk\x1bOM",
       "0179./*-+\r"},
      {"vt100", "\x1bOq\x1bOs\x1bOr\x1bOp\x1bOn\x1bOM", "1320.\r"},
      {"tmux-256color", "\x1bOx\x1bOt\x1bOM", "84\r"},
      {"linux", "\x1b[G\x1bOu", "55"},
      {"xterm-256color", "\x1bOP\x1bOA", X(59) + X(72)},  // F1 and Up stay keys
  };
  for (const auto& key : sent) {
    const auto caps = LoadTerminalCapabilities(key.term, -1);
    ASSERT_TRUE(caps.has_value()) << key.term;
    KeyDecoder decoder(caps->Keys);
    for (const char* b = key.bytes; *b != '\0'; ++b) decoder.Add(static_cast<std::uint8_t>(*b), 0);
    EXPECT_EQ(Read(decoder.TakeKeys()), key.keys) << key.term;
  }
}

TEST(KeyDecoderTest, UnknownTerminalTypeIsNoDescription) {
  EXPECT_FALSE(LoadTerminalCapabilities("no-such-terminal-type", -1).has_value());
}

}  // namespace
