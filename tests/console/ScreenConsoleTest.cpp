// The console's behaviour over the screen model, through the test console.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "base/FixedString.h"
#include "console/RuntimeError.h"
#include "console/ScreenModel.h"
#include "console/TestConsole.h"
#include "glyphs/Charset.h"

namespace {

class ScreenConsoleTest : public ::testing::Test {
 protected:
  FakeClock clock;
  TestConsole console{clock};

  std::string Row(int row) const { return console.Screen().RowText(row); }
  int CursorRow() const { return console.Screen().CursorRow(); }
  int CursorColumn() const { return console.Screen().CursorColumn(); }
};

// --- Output: wrapping, scrolling and the control bytes ---

TEST_F(ScreenConsoleTest, FullWidthTextWrapsAtTheEdgeAndScrollsAtTheBottom) {
  console.WriteText(std::string(80, 'a'));
  EXPECT_EQ(CursorRow(), 1) << "writing the last column wraps at once";
  EXPECT_EQ(CursorColumn(), 0);
  for (int line = 1; line <= 25; ++line) {
    console.WriteText("line ");
    console.WriteText(line);
    console.WriteLine();
  }
  // 26 lines (the a's and 25 more) on 25 rows, cursor on a fresh last row:
  // the a's and "line 1" scrolled off.
  EXPECT_EQ(Row(0), "line 2");
  EXPECT_EQ(Row(23), "line 25");
  EXPECT_EQ(Row(24), "");
  EXPECT_EQ(CursorRow(), 24);
}

TEST_F(ScreenConsoleTest, NarrowWindowWrapsAndScrollsInsideAndLeavesTheRestAlone) {
  console.WriteText("outside");
  console.SetTextWindow(11, 3, 20, 5);  // 10 columns, 3 rows
  EXPECT_EQ(CursorRow(), 2);
  EXPECT_EQ(CursorColumn(), 10);
  console.WriteText("0123456789ABCDEFGHIJklmnopqrstUVW");
  // Four window lines were written on three rows: the first scrolled off.
  EXPECT_EQ(Row(0), "outside");
  EXPECT_EQ(Row(2), "          ABCDEFGHIJ");
  EXPECT_EQ(Row(3), "          klmnopqrst");
  EXPECT_EQ(Row(4), "          UVW");
  EXPECT_EQ(Row(5), "");
  EXPECT_EQ(CursorColumn(), 13);
  console.ClearScreen();
  EXPECT_EQ(console.ScreenText(), "outside\n");
  EXPECT_EQ(CursorRow(), 2);
  EXPECT_EQ(CursorColumn(), 10);
}

TEST_F(ScreenConsoleTest, ControlBytesActAndEveryOtherByteIsAGlyph) {
  console.SetTextWindow(5, 1, 80, 25);
  console.WriteText("ab\b\b\bX");  // 8 stops at the window's left edge
  EXPECT_EQ(Row(0), "    Xb");
  console.WriteText("\rZ");  // 13: to the window's left edge
  EXPECT_EQ(Row(0), "    Zb");
  console.WriteText("\ndown");  // 10: down a line, column kept
  EXPECT_EQ(Row(1), "     down");
  console.WriteText("\a");
  EXPECT_EQ(console.Screen().Bells(), 1u);
  EXPECT_EQ(CursorColumn(), 9) << "the bell takes no cell";
  console.WriteText(std::string_view("\t\x1b\x00\x7f", 4));
  const auto glyph = [&](int column) { return console.Screen().At(1, column).Glyph; };
  EXPECT_EQ(glyph(9), 9);
  EXPECT_EQ(glyph(10), 27);
  EXPECT_EQ(glyph(11), 0);
  EXPECT_EQ(glyph(12), 127);
}

TEST_F(ScreenConsoleTest, ClearLineEndBlanksToTheWindowEdgeInTextColourAndKeepsTheCursor) {
  console.WriteText(std::string(79, 'x'));
  console.SetTextWindow(1, 1, 40, 25);
  console.WriteText("abc");
  console.SetTextColour(0x70);
  console.ClearLineEnd();
  EXPECT_EQ(Row(0), "abc" + std::string(37, ' ') + std::string(39, 'x'));
  EXPECT_EQ(CursorColumn(), 3);
  EXPECT_EQ(console.Screen().At(0, 39).Attribute, 0x70);
  EXPECT_EQ(console.Screen().At(0, 40).Attribute, 7);
}

TEST_F(ScreenConsoleTest, RefusedTextWindowKeepsCornersAndCursor) {
  console.SetTextWindow(2, 3, 40, 20);
  console.WriteText("ab");
  const struct {
    int left, top, right, bottom;
  } refused[] = {
      {0, 1, 80, 25},   // left before the first column
      {1, 0, 80, 25},   // top above the first row
      {1, 1, 81, 25},   // right past the last column
      {1, 1, 80, 26},   // bottom past the last row
      {41, 1, 40, 25},  // left after right
      {1, 21, 80, 20},  // top below bottom
  };
  for (const auto& w : refused) {
    console.SetTextWindow(w.left, w.top, w.right, w.bottom);
    EXPECT_EQ(console.TextWindow(), (WindowCorners{2, 3, 40, 20}))
        << w.left << "," << w.top << "," << w.right << "," << w.bottom;
    EXPECT_EQ(CursorColumn(), 3);
  }
  console.SetTextWindow(80, 25, 80, 25);  // a single cell is a window
  EXPECT_EQ(console.TextWindow(), (WindowCorners{80, 25, 80, 25}));
}

TEST_F(ScreenConsoleTest, TextColourStartsAsSevenAndColoursWhatIsWritten) {
  EXPECT_EQ(console.TextColour(), 7);
  console.SetTextColour(15);
  console.WriteText("A");
  EXPECT_EQ(console.Screen().At(0, 0).Attribute, 15);
}

// --- ReadLine ---

TEST_F(ScreenConsoleTest, ReadLineEditsEchoesAndEndsTheLine) {
  const struct {
    const char* what;
    std::string keys;
    std::string line;
    std::string row;  // the prompt's row as it ends up
  } cases[] = {
      {"plain", "abc\r", "abc", "> abc"},
      {"backspace erases one", "abx\bc\r", "abc", "> abc"},
      {"backspace on empty does nothing", "\b\ba\r", "a", "> a"},
      {"escape erases the line",
       "abc\x1b"
       "de\r",
       "de", "> de"},
      {"extended key ignored with its scan code", std::string("a\0Kb\0Hc\r", 8), "abc", "> abc"},
      {"Tab and Ctrl-letters kept, shown as glyphs", "a\x01\tb\x1a\r", "a\x01\tb\x1a",
       "> a\x01\tb\x1a"},
      {"Ctrl-G and Ctrl-J are glyphs, not a bell and a line feed", "\x07x\n\r", "\x07x\n",
       "> \x07x\n"},
      {"a Ctrl-letter erased like any character", "a\x02\bb\r", "ab", "> ab"},
      {"empty line", "\r", "", ">"},
  };
  for (const auto& c : cases) {
    FakeClock clock;
    TestConsole console(clock);
    console.WriteText("> ");
    console.Type(c.keys);
    FixedString<255> line;
    console.ReadLine(line);
    EXPECT_EQ(line.View(), c.line) << c.what;
    EXPECT_EQ(console.Screen().RowText(0), c.row) << c.what;
    EXPECT_EQ(console.Screen().CursorRow(), 1) << c.what << ": Enter echoes a line end";
    EXPECT_EQ(console.Screen().CursorColumn(), 0) << c.what;
    EXPECT_EQ(console.KeysLeft(), 0u) << c.what;
  }
}

TEST_F(ScreenConsoleTest, ReadLineTakesAtMost126Characters) {
  console.Type(std::string(130, 'k') + "\r");
  FixedString<255> line;
  console.ReadLine(line);
  EXPECT_EQ(line.Length(), 126u);
  EXPECT_EQ(console.Transcript(), std::string(126, 'k') + "\r\n")
      << "keys past the limit are not echoed";
}

TEST_F(ScreenConsoleTest, ReadLineKeepsWhatFitsTheVariable) {
  console.Type("abcdefgh\r");
  FixedString<5> line;
  console.ReadLine(line);
  EXPECT_EQ(line, "abcde");
  EXPECT_EQ(Row(0), "abcdefgh") << "the echo shows all that was typed";
}

// --- Keys ---

TEST_F(ScreenConsoleTest, ExtendedKeyIsReadAsZeroThenItsScanCode) {
  console.TypeExtended(72);
  console.Type("x");
  EXPECT_TRUE(console.KeyWaiting());
  EXPECT_EQ(console.GetKey(), kExtendedKey);
  EXPECT_TRUE(console.KeyWaiting()) << "the scan code waits";
  EXPECT_EQ(console.GetKey(), char(72));
  EXPECT_EQ(console.GetKey(), 'x');
  EXPECT_EQ(console.Transcript(), "") << "GetKey does not echo";
}

TEST_F(ScreenConsoleTest, KeyWaitingReadsNothingAndTypedAheadKeysAnswerLaterReads) {
  EXPECT_FALSE(console.KeyWaiting());
  console.Type("ab");
  for (int look = 0; look < 5; ++look) EXPECT_TRUE(console.KeyWaiting());
  EXPECT_EQ(console.GetKey(), 'a');
  console.Type("c\r");
  EXPECT_EQ(console.GetKey(), 'b');
  FixedString<10> line;
  console.ReadLine(line);
  EXPECT_EQ(line, "c");
  EXPECT_FALSE(console.KeyWaiting());
  EXPECT_THROW(console.GetKey(), KeysExhausted);
}

TEST_F(ScreenConsoleTest, KeyTypedLaterIsSeenByALaterLook) {
  console.TypeAfterLooks(3, "z");
  EXPECT_FALSE(console.KeyWaiting());
  EXPECT_FALSE(console.KeyWaiting());
  EXPECT_TRUE(console.KeyWaiting());
  EXPECT_EQ(console.GetKey(), 'z');
}

// --- Ctrl-Break ---

TEST_F(ScreenConsoleTest, CtrlBreakAtAReadShowsCaretCEmptiesTheKeysAndEnds255) {
  console.WriteText("menu");
  console.Type("abc");
  ASSERT_TRUE(console.KeyWaiting());
  console.RequestBreak();
  try {
    console.GetKey();
    FAIL() << "the program should have ended";
  } catch (const ProgramEnded& ended) {
    EXPECT_EQ(ended.ExitCode, 255);
  }
  EXPECT_EQ(console.ScreenText(), "menu^C\n");
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(console.KeysLeft(), 0u) << "the keyboard buffer is emptied";
}

TEST_F(ScreenConsoleTest, CtrlCReadByReadLineIsCtrlBreak) {
  console.WriteText("> ");
  console.Type(
      "ab\x03"
      "cd\r");
  FixedString<20> line;
  try {
    console.ReadLine(line);
    FAIL() << "the program should have ended";
  } catch (const ProgramEnded& ended) {
    EXPECT_EQ(ended.ExitCode, 255);
  }
  EXPECT_EQ(console.ScreenText(), "> ab^C\n");
  EXPECT_EQ(console.KeysLeft(), 0u) << "the keyboard buffer is emptied";
}

// Ctrl-C read as a key (off a terminal it is a byte, not a signal) is
// Ctrl-Break at every read that comes to it; the keys before it are read.
TEST_F(ScreenConsoleTest, CtrlCAsAKeyIsCtrlBreakAtEveryRead) {
  const auto show = [](TestConsole& c, char key) { c.WriteText(std::string(1, key)); };
  const struct {
    const char* read;
    std::string_view keys;
    std::function<void(TestConsole&)> run;
    std::string screen;  // up to the break
  } cases[] = {
      {"GetKey",
       "ab\x03"
       "cd",
       [&](TestConsole& c) {
         show(c, c.GetKey());
         show(c, c.GetKey());
         show(c, c.GetKey());
       },
       "ab^C\n"},
      {"KeyWaiting",
       "ab\x03"
       "cd",
       [&](TestConsole& c) {
         show(c, c.GetKey());
         show(c, c.GetKey());
         c.WriteText(c.KeyWaiting() ? "waiting" : "none");
       },
       "ab^C\n"},
      {"an extended key's scan code of 3 is a key", std::string_view("\0\x03\x03", 3),
       [&](TestConsole& c) {
         c.GetKey();
         c.WriteText(c.KeyWaiting() && c.GetKey() == 3 ? "scan" : "lost");
         c.GetKey();
       },
       "scan^C\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.read);
    FakeClock caseClock;
    TestConsole run(caseClock);
    run.Type(c.keys);
    try {
      c.run(run);
      ADD_FAILURE() << "the program should have ended";
    } catch (const ProgramEnded& ended) {
      EXPECT_EQ(ended.ExitCode, 255);
    }
    EXPECT_EQ(run.ScreenText(), c.screen);
    EXPECT_EQ(run.KeysLeft(), 0u) << "the keyboard buffer is emptied";
  }
}

TEST_F(ScreenConsoleTest, CtrlBreakAtAWriteEndsBeforeTheWrite) {
  console.RequestBreak();
  EXPECT_THROW(console.WriteText("never"), ProgramEnded);
  EXPECT_EQ(console.Transcript(), "^C\r\n");
}

// --- Runtime error ---

TEST_F(ScreenConsoleTest, RuntimeErrorLineNamesCodeAndCallSite) {
  std::string first;
  std::string second;
  for (std::string* text : {&first, &second}) {
    FakeClock clock;
    TestConsole console(clock);
    try {
      // Two call sites on purpose: their addresses must differ.
      if (text == &first) {  // NOLINT(bugprone-branch-clone)
        RuntimeError(console, 2);
      } else {
        RuntimeError(console, 2);
      }
    } catch (const ProgramEnded& ended) {
      EXPECT_EQ(ended.ExitCode, 2);
    }
    *text = console.Transcript();
  }
  const std::regex line("Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n");
  EXPECT_TRUE(std::regex_match(first, line)) << first;
  EXPECT_TRUE(std::regex_match(second, line)) << second;
  EXPECT_NE(first, second) << "two call sites, two addresses";
}

TEST_F(ScreenConsoleTest, RuntimeErrorCodeHasThreeDigits) {
  EXPECT_THROW(RuntimeError(console, 162), ProgramEnded);
  EXPECT_EQ(console.Transcript().substr(0, 18), "Runtime error 162 ");
}

// --- Numbers and truth values ---

TEST_F(ScreenConsoleTest, NumbersAndTruthValuesAreWrittenInTheirShortestForm) {
  console.WriteText(0);
  console.WriteText(' ');
  console.WriteText(-42);
  console.WriteText(' ');
  console.WriteText(std::uint16_t{65535});
  console.WriteText(' ');
  console.WriteText(true);
  console.WriteText(false);
  EXPECT_EQ(console.Transcript(), "0 -42 65535 TRUEFALSE");
}

// --- Fixed strings ---

TEST(FixedStringTest, AssignmentAppendAndJoinKeepTheFirstCharactersThatFit) {
  FixedString<5> s = "abcdefg";
  EXPECT_EQ(s, "abcde");
  s = "xy";
  s += "12345";
  EXPECT_EQ(s, "xy123");
  s += 'z';
  EXPECT_EQ(s, "xy123");
  FixedString<3> narrow = s;
  EXPECT_EQ(narrow, "xy1");

  const std::string longText(200, 'a');
  const LongString joined =
      Join(longText, std::string_view("b"), FixedString<80>(std::string(80, 'c')));
  EXPECT_EQ(joined.Length(), 255u);
  EXPECT_EQ(joined.View(), longText + "b" + std::string(54, 'c'));
  const FixedString<40> stored = Join(std::string_view("head "), joined);
  EXPECT_EQ(stored.View(), "head " + std::string(35, 'a'));
}

TEST(FixedStringTest, EraseAndTruncateStayInsideTheString) {
  FixedString<10> s = "abcdef";
  s.Erase(1, 2);
  EXPECT_EQ(s, "adef");
  s.Erase(3, 100);
  EXPECT_EQ(s, "ade");
  s.Erase(7, 1);
  EXPECT_EQ(s, "ade");
  s.Truncate(5);
  EXPECT_EQ(s, "ade");
  s.Truncate(1);
  EXPECT_EQ(s, "a");
}

// The bytes put in one at a time, each looked at before the next comes: the
// model as it stands after every byte.
void PutByteByByte(ScreenModel& model, std::string_view bytes, std::uint8_t attribute) {
  for (const char byte : bytes) {
    model.Write(std::string_view(&byte, 1), attribute);
    model.CursorRow();  // a look: the byte is put in now
  }
}

void ExpectSameScreens(const ScreenModel& seen, const ScreenModel& expected) {
  EXPECT_EQ(seen.CursorRow(), expected.CursorRow());
  EXPECT_EQ(seen.CursorColumn(), expected.CursorColumn());
  EXPECT_EQ(seen.Bells(), expected.Bells());
  for (int row = 0; row < ScreenModel::kRows; ++row) {
    for (int column = 0; column < ScreenModel::kColumns; ++column) {
      ASSERT_EQ(seen.At(row, column), expected.At(row, column)) << row << ", " << column;
    }
  }
}

// Text goes into the model a run of plain characters at a time, and a long
// run only as far as it can still show; the screen must be the one that
// putting the bytes in one at a time gives, wherever the control bytes fall
// among the eight-byte words and the window's edges.
TEST(ScreenModelRuns, AWriteInOnePieceLeavesTheScreenOfOneByteAtATime) {
  std::string mixed;
  for (int i = 0; i < 700; ++i) {
    const int k = i * 7919 % 97;
    mixed += k < 3    ? '\r'
             : k < 6  ? '\n'
             : k < 8  ? '\b'
             : k < 9  ? '\a'
             : k < 12 ? static_cast<char>(k % 3 == 0   ? 0
                                          : k % 3 == 1 ? 9
                                                       : 15)  // below 16, plain
                      : static_cast<char>(32 + k);
  }
  // A listing's lines, some long enough to wrap, some with a bell, so that
  // most of them scroll out before the screen is looked at.
  std::string lines;
  for (int i = 0; i < 400; ++i) {
    lines += "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i * 37 % 90), '.');
    if (i % 29 == 0) lines += '\a';
    lines += i % 53 == 0 ? "\n" : "\r\n";
  }
  const struct {
    const char* What;
    std::string Bytes;
    int Left, Top, Right, Bottom;
  } kCases[] = {
      {"a listing's lines, full width", lines, 1, 1, 80, 25},
      {"a listing's lines in a narrow window", lines, 30, 10, 41, 14},
      {"a listing's lines in a one-row window", lines, 1, 25, 80, 25},
      {"plain text past many rows, full width", std::string(2000, 'x') + "yz", 1, 1, 80, 25},
      {"plain text in a narrow window", std::string(301, 'q'), 5, 3, 17, 9},
      {"mixed bytes, full width", mixed, 1, 1, 80, 25},
      {"mixed bytes in a narrow window", mixed, 30, 10, 41, 14},
      {"mixed bytes in a one-column window", mixed, 80, 1, 80, 25},
      {"a line end on each word edge", "1234567\r\n12345678\r\n123456789\n\r", 1, 1, 80, 25},
  };
  for (const auto& c : kCases) {
    for (const std::size_t start : {0, 3, 79}) {  // the cursor's column before the text
      ScreenModel whole;
      ScreenModel bytes;
      for (ScreenModel* model : {&whole, &bytes}) {
        model->SetWindow(c.Left, c.Top, c.Right, c.Bottom);
        model->Write(std::string(start % static_cast<std::size_t>(c.Right - c.Left + 1), '-'),
                     0x1e);
      }
      whole.Write(c.Bytes, 0x4f);
      PutByteByByte(bytes, c.Bytes, 0x4f);
      SCOPED_TRACE(std::string(c.What) + ", from column " + std::to_string(start));
      ExpectSameScreens(whole, bytes);
    }
  }
}

// A listing hands the model many lines at a time, in writes long enough
// that each scrolls what came before it out of the window: the screen and
// the bells must be those of the bytes put in one at a time, whatever was
// pending before each write, wherever the writes are cut, and in a window.
TEST(ScreenModelRuns, LongWritesOneAfterAnotherLeaveTheScreenOfOneByteAtATime) {
  std::string lines;
  for (int i = 0; i < 3000; ++i) {
    lines += "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i * 37 % 90), '.');
    if (i % 29 == 0) lines += '\a';
    lines += i % 53 == 0 ? "\n" : "\r\n";
  }
  const std::size_t kPieces[] = {4096, 3, 5000, 81, 9000, 70000, 4095, 12};
  for (const auto& [left, top, right, bottom] :
       {std::array{1, 1, 80, 25}, std::array{30, 10, 41, 14}, std::array{1, 25, 80, 25}}) {
    ScreenModel pieces;
    ScreenModel bytes;
    pieces.SetWindow(left, top, right, bottom);
    bytes.SetWindow(left, top, right, bottom);
    std::size_t at = 0;
    for (std::size_t i = 0; at < lines.size(); ++i) {
      const std::string_view piece = std::string_view(lines).substr(at, kPieces[i % 8]);
      pieces.Write(piece, 0x4f);
      at += piece.size();
      if (i % 5 == 4) pieces.CursorRow();  // now and then a look between writes
    }
    PutByteByByte(bytes, lines, 0x4f);
    SCOPED_TRACE("window " + std::to_string(left) + "," + std::to_string(top) + " to " +
                 std::to_string(right) + "," + std::to_string(bottom));
    ExpectSameScreens(pieces, bytes);
  }
}

// A long write is put in only from where its last rows begin, found 64
// bytes at a time back from its end, and only once the rows before them
// are enough to scroll out what the window showed, counted 64 bytes at a
// time from its start: wherever the line feeds fall among those stretches,
// with a carriage return before them or alone, the screen and the bells are
// those of the bytes put in one at a time.
TEST(ScreenModelRuns, ALongWriteShowsItsLastRowsWhereverTheirLineFeedsFall) {
  for (const auto& [left, top, right, bottom] :
       {std::array{1, 1, 80, 25}, std::array{30, 10, 41, 14}, std::array{1, 25, 80, 25}}) {
    // Many rows, or short ones too few for the rows before the last ones to
    // fill the window.
    const int height = bottom - top + 1;
    for (std::size_t shift = 0; shift < 128; ++shift) {
      const bool fewRows = shift >= 64;
      std::string text(shift * 7 % 64, 'p');
      for (int i = 0;
           fewRows ? i < 2 * height - 3 + static_cast<int>(shift % 3) : text.size() < 5000; ++i) {
        text += "row " + std::to_string(i) +
                std::string(fewRows ? 0 : static_cast<std::size_t>(i * 13 % 40), '.');
        if (i % 17 == 0) text += '\a';
        text += i % 7 == 3 ? "\n" : "\r\n";  // now and then a line feed alone
      }
      text += std::string(shift, 't');
      // The screen full of older text, which rows that are not scrolled out
      // still show, and the cursor at the window's top.
      ScreenModel whole;
      ScreenModel bytes;
      for (ScreenModel* model : {&whole, &bytes}) {
        model->Write(std::string(ScreenModel::kColumns * ScreenModel::kRows - 1, 'o'), 0x1e);
        model->SetWindow(left, top, right, bottom);
      }
      whole.Write(text, 0x4f);
      PutByteByByte(bytes, text, 0x4f);
      SCOPED_TRACE("window " + std::to_string(left) + "," + std::to_string(top) + " to " +
                   std::to_string(right) + "," + std::to_string(bottom) + ", shift " +
                   std::to_string(shift));
      ExpectSameScreens(whole, bytes);
    }
  }
}

// Text waits to be put in until the screen is looked at or changed
// otherwise: whatever comes between (a colour change, a cleared line, a
// window, an echoed glyph, a cursor put elsewhere) finds it put in, and the
// screen is the one that putting each byte in at once gives.
TEST(ScreenModelRuns, WhatComesBetweenWritesFindsThemPutIn) {
  std::string line;
  for (int i = 0; i < 30; ++i) line += "row " + std::to_string(i) + "\r\n";
  using Step = void (*)(ScreenModel&);
  const std::vector<std::pair<const char*, Step>> kBetween = {
      {"a colour change", [](ScreenModel& m) { m.Write("\a!", 0x1e); }},
      {"a cleared line end", [](ScreenModel& m) { m.ClearLineEnd(0x20); }},
      {"a cleared window", [](ScreenModel& m) { m.ClearWindow(0x30); }},
      {"a new window", [](ScreenModel& m) { m.SetWindow(10, 5, 60, 20); }},
      {"an echoed glyph", [](ScreenModel& m) { m.WriteGlyph(3, 0x07); }},
      {"the cursor outside the window",
       [](ScreenModel& m) {
         m.SetWindow(10, 5, 60, 20);
         m.SetCursor(24, 70);
       }},
      {"a cell set",
       [](ScreenModel& m) {
         m.SetCell(24, 79, Cell{'#', 0x70});
       }},
      {"a scrolled window", [](ScreenModel& m) { m.ScrollWindow(0x2a); }},
  };
  for (const auto& [what, between] : kBetween) {
    ScreenModel deferred;
    ScreenModel atOnce;
    for (int round = 0; round < 3; ++round) {
      deferred.Write(line + line, 0x4f);
      between(deferred);
      PutByteByByte(atOnce, line + line, 0x4f);
      between(atOnce);
    }
    SCOPED_TRACE(what);
    EXPECT_EQ(deferred.Text(), atOnce.Text());
    ExpectSameScreens(deferred, atOnce);
  }
}

// Scrolling blanks the freed row in the colour of the text that scrolled it,
// full width and in a window, and leaves the rest of the screen alone.
TEST(ScreenModelRuns, AScrollBlanksTheFreedRowInTheTextColour) {
  for (const auto& [left, right] : {std::pair{1, 80}, std::pair{3, 9}, std::pair{2, 80}}) {
    ScreenModel model;
    model.Write(std::string(ScreenModel::kColumns * ScreenModel::kRows - 1, '#'), 0x07);
    model.SetWindow(left, 1, right, 25);
    model.Write(std::string(static_cast<std::size_t>(25 * (right - left + 1)), 'a'), 0x35);
    SCOPED_TRACE(std::to_string(left) + ".." + std::to_string(right));
    for (int column = 0; column < ScreenModel::kColumns; ++column) {
      const bool inside = column >= left - 1 && column <= right - 1;
      // The last cell was left unwritten, so that nothing scrolled before.
      const Cell before = column == ScreenModel::kColumns - 1 ? Cell{} : Cell{'#', 0x07};
      EXPECT_EQ(model.At(24, column), inside ? (Cell{' ', 0x35}) : before) << column;
      EXPECT_EQ(model.At(23, column), inside ? (Cell{'a', 0x35}) : (Cell{'#', 0x07})) << column;
    }
  }
}

// Many scrolls of the whole screen, past any number a row index could be
// kept for, then scrolls of a window of fewer rows, then of the whole
// screen again: each row shows the line it should, and the rows outside
// the window are left alone. Each line is put on the bottom row and
// scrolled up, as a screen file's drawing does.
TEST(ScreenModelRuns, RowsStayInOrderThroughManyScrollsAndThenInAWindow) {
  constexpr int kBottom = ScreenModel::kRows - 1;
  const auto line = [](std::string_view form, int number) {
    return std::string(form) + " " + std::to_string(number);
  };
  const auto scrollIn = [&](ScreenModel& model, std::string_view form, int lines) {
    for (int number = 0; number < lines; ++number) {
      model.SetCells(kBottom, 0, line(form, number), 0x07);
      model.ScrollWindow(0x07);
    }
  };
  for (const int lines : {24, 25, 26, 74, 75, 76, 99, 100, 101, 1000, 1003}) {
    SCOPED_TRACE(lines);
    ScreenModel model;
    scrollIn(model, "line", lines);
    for (int row = 0; row < kBottom; ++row) {
      const int number = lines - kBottom + row;
      EXPECT_EQ(model.RowText(row), number >= 0 ? line("line", number) : "") << row;
    }
    EXPECT_EQ(model.RowText(kBottom), "");

    // Rows 5 to 25, full width: rows 1 to 4 keep their lines.
    const std::string kept[] = {model.RowText(0), model.RowText(1), model.RowText(2),
                                model.RowText(3)};
    ASSERT_TRUE(model.SetWindow(1, 5, 80, 25));
    scrollIn(model, "window", 30);
    for (int row = 0; row < 4; ++row) EXPECT_EQ(model.RowText(row), kept[row]) << row;
    for (int row = 4; row < kBottom; ++row) {
      EXPECT_EQ(model.RowText(row), line("window", 30 - kBottom + row)) << row;
    }

    // The whole screen again, scrolled on from there.
    ASSERT_TRUE(model.SetWindow(1, 1, 80, 25));
    scrollIn(model, "again", 77);
    for (int row = 0; row < kBottom; ++row) {
      EXPECT_EQ(model.RowText(row), line("again", 77 - kBottom + row)) << row;
    }
  }
}

// Cells set a run at a time: each glyph whatever its code (controls too),
// cut at the row's end, written text put in first, the cursor left alone.
TEST(ScreenModelRuns, SetCellsPutsARunIntoOneRow) {
  // Glyphs that differ one from the next, so that one put in the wrong cell
  // shows.
  const auto distinct = [](int count) {
    std::string glyphs;
    for (int i = 0; i < count; ++i) glyphs += static_cast<char>(0x21 + i);
    return glyphs;
  };
  struct {
    const char* What;
    int Column;
    std::string Glyphs;
    int Last;  // the last column set
  } const cases[] = {
      {"a short run", 3, "abc", 5},
      {"controls are glyphs", 0, std::string("\a\b\n\r\x1b", 5), 4},
      {"thirty-three, past the sixteen done at once", 10, std::string(33, 'z'), 42},
      {"cut at the row's end", 75, "0123456789", 79},
      {"sixteen exactly", 0, distinct(16), 15},
      {"seventeen: the last sixteen over the first", 20, distinct(17), 36},
      {"forty-seven", 30, distinct(47), 76},
      {"a whole row", 0, distinct(80), 79},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    ScreenModel model;
    model.TakeDirtyRows();
    model.Write("ww", 0x07);  // pending until looked at: put in before the run
    model.SetCells(0, 1, "R", 0x70);
    EXPECT_EQ(model.At(0, 0), (Cell{'w', 0x07}));
    EXPECT_EQ(model.At(0, 1), (Cell{'R', 0x70}));
    model.SetCells(7, c.Column, c.Glyphs, 0x1E);
    for (int column = 0; column < ScreenModel::kColumns; ++column) {
      const bool set = column >= c.Column && column <= c.Last;
      const Cell expected = set ? Cell{static_cast<std::uint8_t>(
                                           c.Glyphs[static_cast<std::size_t>(column - c.Column)]),
                                       0x1E}
                                : Cell{};
      EXPECT_EQ(model.At(7, column), expected) << column;
    }
    EXPECT_EQ(model.CursorRow(), 0);
    EXPECT_EQ(model.CursorColumn(), 2);
    const auto dirty = model.TakeDirtyRows();
    EXPECT_TRUE(dirty.test(7));
    EXPECT_EQ(dirty.count(), 2u) << "row 7 and row 0";
  }
}

// A stream takes runs of printable ASCII whole where the character set shows
// them as they are; every set must give each byte's glyph all the same.
TEST(ScreenModelRuns, AStreamInOnePieceGivesEachBytesGlyph) {
  std::string bytes;
  for (int i = 0; i < 3000; ++i) {
    const int k = i * 7919 % 1013;
    bytes += static_cast<char>(k < 700 ? 0x20 + k % 95 : k % 256);  // mostly text
  }
  bytes += "plain text to the end";
  std::vector<std::pair<const char*, Charset>> sets = {
      {"UTF-8", Charset::Utf8()}, {"CP437", Charset::Cp437()}, {"ASCII", Charset::Ascii()}};
  if (auto latin1 = Charset::EightBit("ISO-8859-1")) sets.emplace_back("ISO-8859-1", *latin1);
  for (const auto& [name, set] : sets) {
    for (const std::size_t from : {0, 1, 5, 8}) {  // the text's place among eight-byte words
      const std::string_view text = std::string_view(bytes).substr(from);
      std::string whole = "x";
      set.AppendStream(text, whole);
      // Bell, backspace, line feed and carriage return as they are; every
      // other byte as its glyph.
      std::string each = "x";
      for (const char byte : text) {
        const auto code = static_cast<std::uint8_t>(byte);
        if (code == 7 || code == 8 || code == 10 || code == 13) {
          each += byte;
        } else {
          each += set.Glyph(code);
        }
      }
      EXPECT_EQ(whole, each) << name << ", from " << from;
    }
  }
}

}  // namespace
