// The screen interpreter as a unit: bytes in, cells, attributes and cursor
// of the screen model out.
#include "screenfile/AnsiScreen.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Feeds byte strings to an AnsiScreen and compares the ScreenModel it draws into with the expected
// row text, cells and cursor; the last test checks the lookup that tells where a file's drawing
// ends. The table tests describe inputs as Case values, and Check plays each through a fresh
// Drawing, which marks a full screen as seen so that the input runs on. The pacing tests call Draw
// and Seen themselves and drop as many bytes as Draw returns, because it may stop early. With a
// RowSink attached, rows leave through the sink and one Draw takes the whole input. Expected
// screen positions count from 0, while cursor sequences and notes count from 1.
struct RowCheck {
  int Row;
  // Trailing blanks are not part of it: a row of 40 'x' and 40 blanks is expected as 40 'x', and a
  // blank row as "".
  std::string Text;  // as ScreenModel::RowText gives it
};
// Row text carries no colour, so a case that is about attributes names single cells instead.
struct CellCheck {
  int Row;
  int Column;
  std::uint8_t Glyph;
  // PC layout: bits 0-2 foreground, bit 3 bright, bits 4-6 background, bit 7 blink or bright
  // background. 0x96 is bit 7, background 1 and foreground 6.
  std::uint8_t Attribute;
};
struct Case {
  const char* What;
  std::string Input;
  // Only the rows listed are compared; an empty list leaves the text unchecked, not expected
  // blank.
  std::vector<RowCheck> Rows;
  int CursorRow;
  int CursorColumn;
  // This and Ice come last with defaults, so that a table entry can leave them out.
  std::vector<CellCheck> Cells = {};
  bool Ice = false;  // the display takes bit 7 for a bright background
};

// Draws everything, as if each full screen were seen whole at once.
struct Drawing {
  // Must stay declared before screen: members are built in this order, and screen is given a
  // reference to the model.
  ScreenModel model;
  AnsiScreen screen{model};
  int stops = 0;

  void DrawAll(std::string_view bytes) {
    // Draw takes nothing more once the file has ended, so without the Ended test any bytes after a
    // Ctrl-Z would keep this loop going for ever.
    while (!bytes.empty() && !screen.Ended()) {
      bytes.remove_prefix(screen.Draw(bytes));
      if (screen.Full()) {
        ++stops;
        // Releases the scroll or clear that Draw stopped at. Without it the next Draw would take 0
        // bytes and the loop would not advance.
        screen.Seen(ScreenModel::kRows);
      }
    }
  }
};

void Check(const Case& c) {
  SCOPED_TRACE(c.What);
  Drawing drawing;
  // Set before the first byte is drawn, because a concealed glyph gets its final colour when it is
  // written: ESC[5;44;33;8m gives 0x99 with bright backgrounds and 0x91 without.
  drawing.model.SetBrightBackgrounds(c.Ice);
  drawing.DrawAll(c.Input);
  // Comes before the comparisons, so that they see the screen as a finished file leaves it, with a
  // cut sequence dropped and an owed scroll not made.
  drawing.screen.EndOfFile();
  for (const RowCheck& row : c.Rows) {
    EXPECT_EQ(drawing.model.RowText(row.Row), row.Text) << "row " << row.Row;
  }
  EXPECT_EQ(drawing.model.CursorRow(), c.CursorRow);
  EXPECT_EQ(drawing.model.CursorColumn(), c.CursorColumn);
  for (const CellCheck& cell : c.Cells) {
    const Cell& got = drawing.model.At(cell.Row, cell.Column);
    EXPECT_EQ(got.Glyph, cell.Glyph) << "glyph at " << cell.Row << "," << cell.Column;
    EXPECT_EQ(got.Attribute, cell.Attribute) << "attribute at " << cell.Row << "," << cell.Column;
  }
}

std::string Repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// 24 full rows of 'x' and a 25th of 79: a full screen that owes no scroll.
std::string Filled() {
  // 1999 of the 2000 cells. The erase tests can so expect their rows where they were written, as
  // nothing has moved up.
  return std::string(80 * 24 + 79, 'x');
}
const std::string kRowOfX(80, 'x');

// A glyph in the last column moves the cursor to the next row at once. In the second TAB case the
// cursor starts in column 77, the next multiple of 8 would be 80, so it stops at 79; Z is drawn
// there and the cursor ends at row 1, column 0.
TEST(AnsiScreen, TextAndTheControlBytesActAsOnADosTerminal) {
  const Case cases[] = {
      {"text starts at the top left in white on black",
       "AB",
       {{0, "AB"}},
       0,
       2,
       {{0, 0, 'A', 0x07}, {0, 1, 'B', 0x07}}},
      {"CR goes to the left edge", "abc\rX", {{0, "Xbc"}}, 0, 1},
      {"LF goes down and keeps the column", "ab\ncd", {{0, "ab"}, {1, "  cd"}}, 1, 4},
      {"BS steps left over what is there, never past the edge", "\b\bab\bX", {{0, "aX"}}, 0, 2},
      {"TAB moves to the next multiple of 8 without writing", "ab\tc", {{0, "ab      c"}}, 0, 9},
      {"TAB stops at the last column", "\x1b[1;78H\tZ", {{0, std::string(79, ' ') + "Z"}}, 1, 0},
      {"writing the last column wraps at once",
       std::string(80, 'x') + "y",
       {{0, kRowOfX}, {1, "y"}},
       1,
       1},
      {"other controls and DEL are glyphs",
       "\x01\x1f\x7f\x18",
       {},
       0,
       4,
       {{0, 0, 0x01, 7}, {0, 1, 0x1F, 7}, {0, 2, 0x7F, 7}, {0, 3, 0x18, 7}}},
      {"eight-bit bytes are glyphs, 0x9B no CSI",
       "\x9b\x33\x31mA",
       {},
       0,
       5,
       {{0, 0, 0x9B, 7}, {0, 1, '3', 7}, {0, 4, 'A', 7}}},
      {"Ctrl-Z ends the file", "ab\x1a\x1b[5;5Hcd", {{0, "ab"}, {4, ""}}, 0, 2},
  };
  for (const Case& c : cases) Check(c);
}

// The bell must reach the model as a count, yet leave neither a glyph nor a cursor step behind.
TEST(AnsiScreen, BellRingsWithoutTakingACell) {
  Drawing drawing;
  drawing.DrawAll("a\x07\x07");
  EXPECT_EQ(drawing.model.Bells(), 2u);
  EXPECT_EQ(drawing.model.Text(), "a\n");
  EXPECT_EQ(drawing.model.CursorColumn(), 1);
}

// Colour codes follow the ANSI order, in which red is 1 and blue 4; the attribute uses the PC
// order, in which red is 4 and blue 1. So 1;31 gives 8 + 4 = 0x0C, and 44;33 gives background 1
// and foreground 6. Reverse swaps the two colours but leaves the bright bit with the foreground:
// 1;7 on white on black gives 0x78.
TEST(AnsiScreen, SelectGraphicRenditionGivesThePcAttribute) {
  // Several cases put a valid code after an ignored one to show how far the dropping goes. After
  // 48;2;1;5;7 the 32 still counts and gives 0x02, while one colon in 38:5:1;31 also loses the 31
  // and leaves 0x07. For the limit, fifteen 1s and 33 fill the sixteen places, so 31 is lost and
  // the result is 0x0E.
  const Case cases[] = {
      {"1 is bright", "\x1b[1;31mA", {}, 0, 1, {{0, 0, 'A', 0x0C}}},
      {"5 is the blink bit, backgrounds 40-47", "\x1b[5;44;33mA", {}, 0, 1, {{0, 0, 'A', 0x96}}},
      {"7 reverses", "\x1b[7mA", {}, 0, 1, {{0, 0, 'A', 0x70}}},
      {"reverse swaps the colours set", "\x1b[31;42;7mA", {}, 0, 1, {{0, 0, 'A', 0x42}}},
      {"bright stays with the shown foreground", "\x1b[1;7mA", {}, 0, 1, {{0, 0, 'A', 0x78}}},
      {"22, 25 and 27 undo 1, 5 and 7",
       "\x1b[1;5;7;31;44m\x1b[22;25;27mA",
       {},
       0,
       1,
       {{0, 0, 'A', 0x14}}},
      {"0 resets all", "\x1b[1;5;31;44m\x1b[0mA", {}, 0, 1, {{0, 0, 'A', 0x07}}},
      {"no parameter is 0", "\x1b[1;31m\x1b[mA", {}, 0, 1, {{0, 0, 'A', 0x07}}},
      {"an empty parameter is 0", "\x1b[1;31m\x1b[;32mA", {}, 0, 1, {{0, 0, 'A', 0x02}}},
      {"codes a DOS terminal lacks change nothing",
       "\x1b[4;3;90;100;39;49;32mA",
       {},
       0,
       1,
       {{0, 0, 'A', 0x02}}},
      {"8 conceals: the foreground drawn as the background, not bright",
       "\x1b[1;33;44;8mA",
       {},
       0,
       1,
       {{0, 0, 'A', 0x11}}},
      {"concealed with reverse: the shown background",
       "\x1b[31;42;7;8mA",
       {},
       0,
       1,
       {{0, 0, 'A', 0x44}}},
      {"28 and 0 reveal",
       "\x1b[31;8mA\x1b[28mB\x1b[8m\x1b[0mC",
       {},
       0,
       3,
       {{0, 0, 'A', 0x00}, {0, 1, 'B', 0x04}, {0, 2, 'C', 0x07}}},
      {"iCE: 5 sets the same bit 7, a bright background on this display",
       "\x1b[5;44;33mA",
       {},
       0,
       1,
       {{0, 0, 'A', 0x96}},
       true},
      {"iCE: concealed on a bright background is drawn bright",
       "\x1b[5;44;33;8mA\x1b[25mB",
       {},
       0,
       2,
       {{0, 0, 'A', 0x99}, {0, 1, 'B', 0x11}},
       true},
      {"blink: concealed keeps the blink bit but not bright",
       "\x1b[5;44;33;8mA",
       {},
       0,
       1,
       {{0, 0, 'A', 0x91}}},
      {"38;5;n: neither 5 nor n is a code", "\x1b[38;5;1mA", {}, 0, 1, {{0, 0, 'A', 0x07}}},
      {"the sixteenth code is kept, the seventeenth dropped",
       "\x1b[" + Repeat("1;", 15) + "33;31mA",
       {},
       0,
       1,
       {{0, 0, 'A', 0x0E}}},
      {"leading zeros, and a number past the limit is no code",
       "\x1b[0031;99999;00044mA",
       {},
       0,
       1,
       {{0, 0, 'A', 0x14}}},
      {"a sequence that is no colour change is no colour change",
       "\x1b[5;5H\x1b[1;32nA",
       {},
       4,
       5,
       {{4, 4, 'A', 0x07}}},
      {"48;2;r;g;b: none of them is a code", "\x1b[48;2;1;5;7;32mA", {}, 0, 1, {{0, 0, 'A', 0x02}}},
      {"sub-parameters drop the whole sequence", "\x1b[38:5:1;31mA", {}, 0, 1, {{0, 0, 'A', 0x07}}},
      {"text keeps its colour after the sequence ends",
       "\x1b[36mab\r\nc",
       {},
       1,
       1,
       {{0, 1, 'b', 0x03}, {1, 0, 'c', 0x03}}},
      {"the eight ANSI colours in PC order",
       "\x1b[30mA\x1b[31mB\x1b[32mC\x1b[33mD\x1b[34mE\x1b[35mF\x1b[36mG\x1b[37mH",
       {},
       0,
       8,
       {{0, 0, 'A', 0},
        {0, 1, 'B', 4},
        {0, 2, 'C', 2},
        {0, 3, 'D', 6},
        {0, 4, 'E', 1},
        {0, 5, 'F', 5},
        {0, 6, 'G', 3},
        {0, 7, 'H', 7}}},
      {"the eight backgrounds",
       "\x1b[40mA\x1b[41mB\x1b[43mC\x1b[46mD\x1b[47mE",
       {},
       0,
       5,
       {{0, 0, 'A', 0x07},
        {0, 1, 'B', 0x47},
        {0, 2, 'C', 0x67},
        {0, 3, 'D', 0x37},
        {0, 4, 'E', 0x77}}},
  };
  for (const Case& c : cases) Check(c);
}

// Each case writes a glyph after the move, so the cursor is expected one column past the target.
// For ESC[99;200H the target is row 24, column 79: X fills the last cell and the cursor wraps to
// column 0, but the row stays 24 and X stays on it, because the scroll is only owed.
TEST(AnsiScreen, CursorMovesStayWithinTheScreen) {
  const Case cases[] = {
      {"CUP row;column from 1", "\x1b[5;10HX", {{4, "         X"}}, 4, 10},
      {"CUP alone is home", "abc\x1b[HX", {{0, "Xbc"}}, 0, 1},
      {"HVP as CUP", "\x1b[3;4fX", {{2, "   X"}}, 2, 4},
      {"0 is 1", "\x1b[0;0HX", {{0, "X"}}, 0, 1},
      {"a missing row is 1", "\x1b[;5HX", {{0, "    X"}}, 0, 5},
      {"beyond the screen: the last row and column",
       "\x1b[99;200HX",
       {{24, std::string(79, ' ') + "X"}},
       24,
       0},
      {"an over-long number saturates",
       "\x1b[99999999999999999999999999;3HX",
       {{24, "  X"}},
       24,
       3},
      {"CUU", "\x1b[10;10H\x1b[3AX", {{6, "         X"}}, 6, 10},
      {"CUD", "\x1b[10;10H\x1b[2BX", {{11, "         X"}}, 11, 10},
      {"CUF", "\x1b[10;10H\x1b[5CX", {{9, "              X"}}, 9, 15},
      {"CUB", "\x1b[10;10H\x1b[4DX", {{9, "     X"}}, 9, 6},
      {"a move without count is one", "\x1b[10;10H\x1b[AX", {{8, "         X"}}, 8, 10},
      {"a count of 0 is one", "\x1b[10;10H\x1b[0DX", {{9, "        X"}}, 9, 9},
      {"CUU stops at the top", "\x1b[2;2H\x1b[5AX", {{0, " X"}}, 0, 2},
      {"CUD stops at the bottom, no scroll", "top\x1b[99BX", {{0, "top"}, {24, "   X"}}, 24, 4},
      {"CUF stops at the right edge", "\x1b[99999CX", {{0, std::string(79, ' ') + "X"}}, 1, 0},
      {"CUB stops at the left edge", "abc\x1b[99DX", {{0, "Xbc"}}, 0, 1},
      {"ESC[s and ESC[u save and restore the position",
       "\x1b[3;7H\x1b[s\x1b[20;1Habc\x1b[uX",
       {{2, "      X"}, {19, "abc"}},
       2,
       7},
      {"ESC[u with nothing saved is home", "abc\x1b[uX", {{0, "Xbc"}}, 0, 1},
      {"ESC[s keeps no colour", "\x1b[s\x1b[31m\x1b[uA", {}, 0, 1, {{0, 0, 'A', 0x04}}},
  };
  for (const Case& c : cases) Check(c);
}

// The cursor's own cell is erased in both directions. ESC[13;41H puts it at row 12, column 40:
// mode 0 blanks columns 40 to 79 and leaves 40 'x', mode 1 blanks columns 0 to 40 and leaves 39.
// Only ED 2 moves the cursor. A blank takes the whole attribute in force, foreground included:
// 1;33;44 gives 0x1E, and a later 41 makes it 0x4E.
TEST(AnsiScreen, ErasesBlankInTheCurrentColour) {
  const std::string x40(40, 'x');
  const std::string x39(39, 'x');
  const std::string blank41(41, ' ');
  const Case cases[] = {
      {"EL 0: cursor to the end of the line",
       Filled() + "\x1b[13;41H\x1b[K",
       {{11, kRowOfX}, {12, x40}, {13, kRowOfX}},
       12,
       40},
      {"EL 1: start of the line to the cursor",
       Filled() + "\x1b[13;41H\x1b[1K",
       {{12, blank41 + x39}},
       12,
       40},
      {"EL 2: the whole line", Filled() + "\x1b[13;41H\x1b[2K", {{11, kRowOfX}, {12, ""}}, 12, 40},
      {"ED 0: cursor to the end of the screen",
       Filled() + "\x1b[13;41H\x1b[J",
       {{11, kRowOfX}, {12, x40}, {13, ""}, {24, ""}},
       12,
       40},
      {"ED 1: start of the screen to the cursor",
       Filled() + "\x1b[13;41H\x1b[1J",
       {{0, ""}, {11, ""}, {12, blank41 + x39}, {13, kRowOfX}},
       12,
       40},
      {"ED 2: the whole screen, cursor home",
       Filled() + "\x1b[13;41H\x1b[2J",
       {{0, ""}, {12, ""}, {24, ""}},
       0,
       0},
      {"other erase modes do nothing",
       Filled() + "\x1b[13;41H\x1b[3J\x1b[5K",
       {{0, kRowOfX}, {12, kRowOfX}},
       12,
       40},
      {"blanks in the colour in force",
       "\x1b[1;33;44m\x1b[2J\x1b[5;1H\x1b[41m\x1b[K",
       {},
       4,
       0,
       {{0, 0, ' ', 0x1E}, {24, 78, ' ', 0x1E}, {4, 0, ' ', 0x4E}, {4, 79, ' ', 0x4E}}},
  };
  for (const Case& c : cases) Check(c);
}

// The visible A after each sequence shows where text resumes: if one byte too few were consumed, a
// stray glyph would stand before it. Some literals are split because a hex escape in C++ takes in
// every hex digit that follows, so "\x07A" would be a single character.
TEST(AnsiScreen, EveryOtherSequenceIsConsumedAndDropped) {
  const Case cases[] = {
      {"private CSI", "\x1b[?25l\x1b[=7h\x1b[>1cA", {{0, "A"}}, 0, 1},
      {"a CSI final of no use here (a status query is never answered)",
       "\x1b[6n\x1b[2SA",
       {{0, "A"}},
       0,
       1},
      {"CSI with an intermediate", "\x1b[1 q\x1b[0\"pA", {{0, "A"}}, 0, 1},
      {"a marker after parameters", "\x1b[1?5;31mA", {}, 0, 1, {{0, 0, 'A', 7}}},
      {"two-byte escapes",
       "\x1b"
       "7\x1b"
       "8\x1b"
       "c\x1b=\x1bMA",
       {{0, "A"}},
       0,
       1},
      {"escapes with intermediates", "\x1b(B\x1b#8\x1b)0A", {{0, "A"}}, 0, 1},
      {"OSC to BEL",
       "\x1b]0;evil title\x07"
       "A",
       {{0, "A"}},
       0,
       1},
      {"OSC to ST", "\x1b]2;title\x1b\\A", {{0, "A"}}, 0, 1},
      {"OSC 52 clipboard",
       "\x1b]52;c;ZXZpbA==\x07"
       "A",
       {{0, "A"}},
       0,
       1},
      {"DCS to ST, BEL inside it", "\x1bP1$qm\x07more\x1b\\A", {{0, "A"}}, 0, 1},
      {"SOS, PM and APC", "\x1bXsos\x1b\\\x1b^pm\x1b\\\x1b_apc\x1b\\A", {{0, "A"}}, 0, 1},
      {"a string ended by the next sequence", "\x1b]0;t\x1b[31mA", {}, 0, 1, {{0, 0, 'A', 0x04}}},
      {"ESC ESC: the first is dropped", "\x1b\x1b[32mA", {}, 0, 1, {{0, 0, 'A', 0x02}}},
      {"ESC inside CSI starts a new one", "\x1b[31\x1b[32mA", {}, 0, 1, {{0, 0, 'A', 0x02}}},
      {"CR LF cut a CSI short and act", "\x1b[1;3\r\nA", {{0, ""}, {1, "A"}}, 1, 1},
      {"an eight-bit byte cuts a CSI short and is a glyph",
       "\x1b[3\xdb"
       "A",
       {},
       0,
       2,
       {{0, 0, 0xDB, 7}, {0, 1, 'A', 7}}},
      {"ESC before an eight-bit byte: the byte is a glyph",
       "\x1b\xb0",
       {},
       0,
       1,
       {{0, 0, 0xB0, 7}}},
      {"ESC before a control: the control acts", "ab\x1b\rX", {{0, "Xb"}}, 0, 1},
      {"parameters beyond 16 are ignored",
       "\x1b[" + Repeat("1;", 16) + "31mA",
       {},
       0,
       1,
       {{0, 0, 'A', 0x0F}}},
      {"Ctrl-Z in a CSI ends the file",
       "a\x1b[31\x1a"
       "b",
       {{0, "a"}},
       0,
       1},
      {"Ctrl-Z in a string ends the file",
       "a\x1b]0;x\x1a"
       "b",
       {{0, "a"}},
       0,
       1},
      {"a string longer than the limit ends there; text follows",
       "\x1b]" + std::string(AnsiScreen::kStringLimit, 'a') + "bc",
       {{0, "bc"}},
       0,
       2},
  };
  for (const Case& c : cases) Check(c);
}

// The inputs stop in different states of the interpreter: after ESC, in the parameters, after an
// intermediate, inside a string, and between ESC and the backslash that would end one. None of the
// pending bytes may show up as glyphs when the file ends.
TEST(AnsiScreen, ASequenceCutByTheEndOfTheFileIsDropped) {
  const char* const inputs[] = {
      "ab\x1b",          "ab\x1b[",        "ab\x1b[1;3",         "ab\x1b[?",
      "ab\x1b(",         "ab\x1b]0;title", "ab\x1b]0;title\x1b", "ab\x1bP1$q",
      "ab\x1b[99999999", "ab\x1b[38;5",
  };
  for (const char* input : inputs) {
    // Printed through gtest, which writes control bytes as escapes; a raw ESC in a failure message
    // could act on the terminal.
    SCOPED_TRACE(::testing::PrintToString(std::string(input)));
    Drawing drawing;
    drawing.DrawAll(input);
    drawing.screen.EndOfFile();
    EXPECT_TRUE(drawing.screen.Ended());
    EXPECT_EQ(drawing.model.Text(), "ab\n");
    EXPECT_EQ(drawing.model.CursorColumn(), 2);
    // The end is final: later bytes are refused with a count of 0 and do not start a new drawing.
    EXPECT_EQ(drawing.screen.Draw("cd"), 0u) << "nothing after the end";
  }
}

// Each byte after a cursor move, then "Z": a glyph in its cell, or the
// control's effect on where "Z" lands.
TEST(AnsiScreen, EveryByteAsData) {
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    Drawing drawing;
    std::string input = "\x1b[5;5H";
    // Appended as a char, so that code 0 becomes a byte of the input; in a C string it would end
    // the text.
    input += static_cast<char>(code);
    input += 'Z';
    drawing.DrawAll(input);
    const ScreenModel& model = drawing.model;
    // The place of Z after a plain glyph: ESC[5;5H leads to row 4, column 4, the tested byte takes
    // that cell and Z the next. The cases below change this only for bytes that act.
    int zRow = 4;
    int zColumn = 5;
    switch (code) {
      case 7:
        EXPECT_EQ(model.Bells(), 1u);
        // The bell takes no cell, so Z lands where the tested byte would have stood.
        zColumn = 4;
        break;
      case 8:
        zColumn = 3;
        break;
      case 9:
        // From column 4 the next multiple of 8 is 8.
        zColumn = 8;
        break;
      case 10:
        zRow = 5;
        // A line feed alone keeps the column, so Z goes straight below the starting cell.
        zColumn = 4;
        break;
      case 13:
        zColumn = 0;
        break;
      case 26:
        EXPECT_TRUE(drawing.screen.Ended());
        EXPECT_EQ(model.Text(), "");
        // Skips the checks after the switch, as no Z is drawn once the file has ended.
        continue;
      case 27:
        EXPECT_EQ(model.Text(), "") << "ESC Z is a sequence of its own";
        continue;
      default:
        // Takes in the other control bytes, 0 and 127 included: they are stored as glyphs under
        // their own code in white on black.
        EXPECT_EQ(model.At(4, 4), (Cell{static_cast<std::uint8_t>(code), 7}));
        break;
    }
    EXPECT_EQ(model.At(zRow, zColumn), (Cell{'Z', 7}));
    EXPECT_EQ(model.CursorRow(), zRow);
    EXPECT_EQ(model.CursorColumn(), zColumn + 1);
    if (code != 7) {
      EXPECT_EQ(model.Bells(), 0u);
    }
  }
}

// --- Pacing: nothing unseen scrolls away or is cleared ---

std::string Lines(int from, int to) {
  std::string out;
  // Both ends are included and the last line ends in CR LF too. On an empty screen, Lines(1, 25)
  // therefore leaves every row filled and one scroll owed.
  for (int line = from; line <= to; ++line) out += "line " + std::to_string(line) + "\r\n";
  return out;
}

TEST(AnsiScreen, StopsBeforeAScrollWouldLoseARowNotSeen) {
  ScreenModel model;
  AnsiScreen screen(model);
  const std::string input = Lines(1, 60);
  std::string_view rest = input;

  rest.remove_prefix(screen.Draw(rest));
  ASSERT_TRUE(screen.Full());
  EXPECT_FALSE(screen.Clearing());
  EXPECT_TRUE(rest.starts_with("line 26\r\n")) << "the last line end is taken; its scroll waits";
  EXPECT_EQ(model.RowText(0), "line 1");
  EXPECT_EQ(model.RowText(24), "line 25");
  EXPECT_EQ(screen.Draw(rest), 0u) << "still full until seen";
  EXPECT_TRUE(screen.Full());

  // A prompt hid the bottom row: it must come round again.
  screen.Seen(24);
  EXPECT_EQ(screen.FirstUnseenRow(), 24);
  rest.remove_prefix(screen.Draw(rest));
  ASSERT_TRUE(screen.Full());
  EXPECT_EQ(model.RowText(0), "line 25");
  EXPECT_EQ(model.RowText(24), "line 49");

  // Seen whole: the next screen holds 25 new rows.
  screen.Seen(25);
  EXPECT_EQ(screen.FirstUnseenRow(), 25);
  rest.remove_prefix(screen.Draw(rest));
  EXPECT_FALSE(screen.Full());
  EXPECT_TRUE(rest.empty());
  screen.EndOfFile();
  EXPECT_EQ(model.RowText(0), "line 36");
  EXPECT_EQ(model.RowText(24), "line 60");
  EXPECT_EQ(screen.FirstUnseenRow(), 14) << "the rows that came in from below are new";
}

TEST(AnsiScreen, StopsBeforeAClearWouldLoseWhatWasNotSeen) {
  ScreenModel model;
  AnsiScreen screen(model);
  std::string_view rest = "\x1b[2Jhello\x1b[2Jworld";
  rest.remove_prefix(screen.Draw(rest));
  // The first clear finds nothing to lose and is carried out at once. The second would wipe
  // "hello", so Draw takes ESC[2 and stops before the J; the interpreter keeps the half-read
  // sequence until the next call.
  ASSERT_TRUE(screen.Clearing()) << "a clear of a blank screen does not wait; this one does";
  EXPECT_EQ(rest, "Jworld") << "the clear itself waits";
  EXPECT_EQ(model.Text(), "hello\n");
  screen.Seen(25);
  rest.remove_prefix(screen.Draw(rest));
  EXPECT_TRUE(rest.empty());
  EXPECT_EQ(model.Text(), "world\n");
  EXPECT_EQ(model.CursorColumn(), 5);
}

// The first 24 line ends move the cursor down and the other 16 scroll. Nothing was marked as seen,
// yet Draw does not stop, because the rows going out are blank. The x makes the last owed scroll
// and lands on the bottom row.
TEST(AnsiScreen, BlankRowsAndSeenRowsScrollFreely) {
  ScreenModel model;
  AnsiScreen screen(model);
  const std::string blankLines = Repeat("\r\n", 40) + "x";
  EXPECT_EQ(screen.Draw(blankLines), blankLines.size());
  EXPECT_FALSE(screen.Full());
  EXPECT_EQ(model.At(24, 0).Glyph, 'x');
}

// A scroll is owed, not made, when the cursor leaves the bottom row, and only a further byte
// carries it out. Making it at once would cost a drawing of exactly 25 rows its top row.
TEST(AnsiScreen, AScreenEndingOnItsBottomRowKeepsItsTopRow) {
  const char* const inputs[] = {
      "top\x1b[25;1Hbottom\r\n",  // a last line end
      "top\x1b[25;80HX",          // the last cell written: the wrap owes a scroll
  };
  for (const char* input : inputs) {
    SCOPED_TRACE(input);
    ScreenModel model;
    AnsiScreen screen(model);
    screen.Seen(25);
    EXPECT_EQ(screen.Draw(input), std::string_view(input).size());
    screen.EndOfFile();
    EXPECT_EQ(model.RowText(0), "top");
    EXPECT_EQ(model.CursorRow(), 24);
  }
  // One byte more and the scroll is made, once the top row was seen.
  ScreenModel model;
  AnsiScreen screen(model);
  screen.Draw("top");
  // The cursor sequence is 8 bytes and X the ninth. Y would carry out the owed scroll while "top"
  // is still unseen, so it is left for the next Draw.
  EXPECT_EQ(screen.Draw("\x1b[25;80HXY"), 9u);
  EXPECT_TRUE(screen.Full());
  screen.Seen(25);
  EXPECT_EQ(screen.Draw("Y"), 1u);
  EXPECT_EQ(model.RowText(23), std::string(79, ' ') + "X");
  EXPECT_EQ(model.RowText(24), "Y");
}

// Building the screen must not reset the model: the text already there keeps its attribute 0x1F
// and drawing goes on at its column 4. The interpreter starts with its own colour 0x07 and does
// not take over the one last used in the model.
TEST(AnsiScreen, DrawsFromTheCursorAndCellsOfTheModelAsTheyAre) {
  ScreenModel model;
  model.Write("keep", 0x1F);
  AnsiScreen screen(model);
  screen.Draw("!");
  EXPECT_EQ(model.Text(), "keep!\n");
  EXPECT_EQ(model.At(0, 0), (Cell{'k', 0x1F}));
  EXPECT_EQ(model.At(0, 4), (Cell{'!', 0x07}));
}

// --- A sink: the drawing as tall as it draws, nothing waits ---

struct Collected : RowSink {
  std::vector<std::string> Out;
  int Clears = 0;
  // Reads row 0, so it has to be called while the departing row still stands at the top, before
  // the model scrolls.
  void RowOut(const ScreenModel& model) override { Out.push_back(model.RowText(0)); }
  // Has to be called before the cells are blanked. It copies down to the last shown row only, so
  // blank rows at the bottom do not become empty lines in Out.
  void Cleared(const ScreenModel& model) override {
    ++Clears;
    for (int row = 0; row <= LastShownRow(model); ++row) Out.push_back(model.RowText(row));
  }
};

TEST(AnsiScreen, WithASinkRowsGoOutAsTheyScrollAndNothingWaits) {
  ScreenModel model;
  Collected sink;
  AnsiScreen screen(model, &sink);
  const std::string input = Lines(1, 30) + "\x1b[2Jnext";
  EXPECT_EQ(screen.Draw(input), input.size());
  EXPECT_FALSE(screen.Full());
  ASSERT_EQ(sink.Out.size(), 30u) << "6 rows scrolled out, 24 at the clear (the blank one dropped)";
  EXPECT_EQ(sink.Out[0], "line 1");
  EXPECT_EQ(sink.Out[29], "line 30");
  EXPECT_EQ(sink.Clears, 1);
  EXPECT_EQ(screen.RowsOut(), 30u);
  EXPECT_EQ(model.Text(), "next\n");
}

TEST(AnsiScreen, CtrlZMakesNoScrollThatALastLineEndOwes) {
  ScreenModel model;
  AnsiScreen screen(model);
  const std::string input = Lines(1, 25) + "\x1a";
  EXPECT_EQ(screen.Draw(input), input.size());
  EXPECT_TRUE(screen.Ended());
  EXPECT_EQ(model.RowText(0), "line 1");
  EXPECT_EQ(model.RowText(24), "line 25");
}

// Glyphs go in a run at a time and whole colour changes in one step; the
// same bytes handed over one at a time go through the states byte by byte.
// Both must draw the same cells, cursor, rows out and notes.
TEST(AnsiScreen, RunsAndOneByteAtATimeDrawTheSame) {
  std::string mixed;
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::uint32_t seed = 1994;
  const auto next = [&] {
    // Unsigned arithmetic, so the overflow wraps as the generator needs. The low bits of such a
    // generator repeat after short periods, hence the result is taken from bit 16 up, as a value
    // from 0 to 32767.
    seed = seed * 1103515245 + 12345;
    return (seed >> 16) & 0x7FFF;
  };
  // Colour changes, moves and erases are mixed with strings and with a sequence left open,
  // "\x1b[1;", which whatever piece comes next has to continue or cut short.
  const char* const pieces[] = {"\x1b[1;31m", "\x1b[0;5;44m", "\x1b[m", "\x1b[38;5;9m", "\x1b[8m",
                                "\x1b[A", "\x1b[12C", "\x1b[2J", "\x1b[;7H", "\r\n", "\n", "\t",
                                "\x1b]0;t\x07", "\x1b[?25l", "\x1b[1;2;3t", "\x1b[s", "\x1b[u",
                                "\x1b[K", "\x08", "\x1b[1;",
                                // Runs with glyphs below 32 in them, a line
                                // end cut in two, more codes than are kept.
                                "\x01\x02\x1f", "abcdefghijklmnopq\x1erstuvwxyz0123456789", "\r",
                                "\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;32m", "\x1b[000031m"};
  for (int i = 0; i < 3000; ++i) {
    if (next() % 3 == 0) {
      mixed += pieces[next() % std::size(pieces)];
    } else {
      // 1 to 90 glyphs, so that a run can cross the right edge and the wrap falls in the middle of
      // it.
      const int length = 1 + static_cast<int>(next() % 90);
      // Gives 0xB0 to 0xD7, which are all glyphs, so a run is broken only by the pieces.
      for (int k = 0; k < length; ++k) mixed += static_cast<char>(0xB0 + next() % 40);
    }
  }
  std::ifstream example(std::string(ORVANTIS_SOURCE_DIR) + "/examples/demo-screen.ans",
                        std::ios::binary);
  // The extra parentheses around the first argument keep this from being read as the declaration
  // of a function.
  const std::string demo((std::istreambuf_iterator<char>(example)),
                         std::istreambuf_iterator<char>());
  // A file that cannot be opened reads as an empty string, and two empty drawings would compare as
  // equal.
  ASSERT_FALSE(demo.empty());
  for (const std::string& input : {mixed, demo}) {
    ScreenModel whole;
    Collected wholeRows;
    ScreenNotes wholeNotes{};
    AnsiScreen wholeScreen(whole, &wholeRows, &wholeNotes);
    // With a sink nothing waits, so one call takes the whole input and its return value is not
    // needed here.
    wholeScreen.Draw(input);
    ScreenModel bytewise;
    Collected bytewiseRows;
    ScreenNotes bytewiseNotes{};
    AnsiScreen bytewiseScreen(bytewise, &bytewiseRows, &bytewiseNotes);
    // Each piece is a temporary string that is gone after the call, so whatever the interpreter
    // needs of an unfinished sequence must be in its own state.
    for (std::size_t i = 0; i < input.size(); ++i) bytewiseScreen.Draw(input.substr(i, 1));
    EXPECT_EQ(whole.Text(), bytewise.Text());
    for (int row = 0; row < ScreenModel::kRows; ++row) {
      for (int column = 0; column < ScreenModel::kColumns; ++column) {
        // Compares the attributes too, which Text leaves out, and stops at the first difference,
        // since one shifted glyph would otherwise report most of the screen.
        ASSERT_EQ(whole.At(row, column), bytewise.At(row, column)) << row << "," << column;
      }
    }
    EXPECT_EQ(whole.CursorRow(), bytewise.CursorRow());
    EXPECT_EQ(whole.CursorColumn(), bytewise.CursorColumn());
    EXPECT_EQ(wholeRows.Out, bytewiseRows.Out);
    // A colour change near the end may colour no cell, so only the attribute in force would show a
    // difference.
    EXPECT_EQ(wholeScreen.Attribute(), bytewiseScreen.Attribute());
    for (std::size_t kind = 0; kind < wholeNotes.size(); ++kind) {
      EXPECT_EQ(wholeNotes[kind].Count, bytewiseNotes[kind].Count) << kind;
      EXPECT_EQ(wholeNotes[kind].Row, bytewiseNotes[kind].Row) << kind;
      EXPECT_EQ(wholeNotes[kind].Column, bytewiseNotes[kind].Column) << kind;
    }
  }
}

// --- Notes: what a DOS caller's terminal would not understand ---

TEST(AnsiScreen, NotesCountEachKindWithItsFirstPlace) {
  // Each case looks at one kind of note. Row and Column give the first occurrence, counted from 1,
  // at the place where the sequence began: after "ab" that is row 1, column 3. Where nothing is
  // noted, all three numbers are 0.
  struct {
    const char* What;
    std::string Input;
    ScreenNote Note;
    std::uint64_t Count;
    // Counts rows of the whole drawing, not of the screen: after 40 lines the next note is in row
    // 41. A clear adds the rows it sends out, so three lines, a clear and one line end lead to row
    // 5.
    std::uint64_t Row;
    int Column;
    bool Ice = false;
  } const cases[] = {
      {"xterm colours", "ab\x1b[38;5;1m\x1b[48;2;1;2;3m\x1b[38:5:1m", ScreenNote::XtermColour, 3, 1,
       3},
      {"24-bit colours", "\r\n\x1b[1;255;0;0t", ScreenNote::TrueColour, 1, 2, 1},
      {"OSC and DCS", "\x1b[3;5H\x1b]0;t\x07\x1bPq\x1b\\", ScreenNote::StringSequence, 2, 3, 5},
      {"private modes", "\x1b[?7l\x1b[?25h", ScreenNote::PrivateMode, 2, 1, 1},
      {"SGR codes a DOS terminal lacks", "\x1b[1;91;4m", ScreenNote::OtherRendition, 2, 1, 1},
      {"other sequences",
       "x\x1b[6n\x1b"
       "7\x1b[2S",
       ScreenNote::OtherSequence, 3, 1, 2},
      {"cursor moves stopped at the edge", "\x1b[30;1H\x1b[2;90H\x1b[5A\x1b[80C\x1b[25;80H",
       ScreenNote::ClippedMove, 4, 1, 1},
      {"no move is clipped within the screen", "\x1b[25;80H\x1b[24A\x1b[79D\x1b[79C",
       ScreenNote::ClippedMove, 0, 0, 0},
      {"a row that goes on by the wrap", Lines(1, 2) + std::string(81, 'x'),
       ScreenNote::WrapDependent, 1, 3, 80},
      {"a line end after the 80th column",
       std::string(80, 'x') + "\r\n" + std::string(80, 'y') + "\r\n", ScreenNote::WrapDependent, 2,
       1, 80},
      {"a cursor move from the wrap's row", std::string(80, 'x') + "\x1b[A",
       ScreenNote::WrapDependent, 1, 1, 80},
      {"no dependence: a move to a place, or the end",
       std::string(80, 'x') + "\x1b[5;5Hy" + std::string(75, 'z'), ScreenNote::WrapDependent, 0, 0,
       0},
      {"blink without iCE", "\x1b[5mA\x1b[5m", ScreenNote::BlinkNotIce, 2, 1, 1},
      {"bright backgrounds in iCE", "ab\x1b[5;44mA", ScreenNote::IceBackground, 1, 1, 3, true},
      {"line ends without a carriage return", "one\ntwo\n\rthree\n\nfour\n",
       ScreenNote::BareLineFeed, 3, 1, 4},
      {"the drawing's rows count past the screen", Lines(1, 40) + "\x1b[1mok\x1b[2m",
       ScreenNote::OtherRendition, 1, 41, 3},
      {"and past a clear", Lines(1, 3) + "\x1b[2J\r\n\x1b[2m", ScreenNote::OtherRendition, 1, 5, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    ScreenModel model;
    model.SetBrightBackgrounds(c.Ice);
    // The base class serves as a sink that collects nothing. It is needed so that inputs longer
    // than a screen are drawn in one call, which the size check below expects.
    RowSink nowhere;
    ScreenNotes notes{};
    AnsiScreen screen(model, &nowhere, &notes);
    EXPECT_EQ(screen.Draw(c.Input), c.Input.size());
    const NoteCount& got = notes[static_cast<std::size_t>(c.Note)];
    EXPECT_EQ(got.Count, c.Count);
    EXPECT_EQ(got.Row, c.Row);
    EXPECT_EQ(got.Column, c.Column);
  }
}

// --- SAUCE: the record at the end is not drawn ---

std::string Sauce(int commentLines) {
  std::string record = "SAUCE00";
  // Pads the record to its full fixed length, because it is found by its distance from the end of
  // the file.
  record.resize(kSauceRecordBytes, ' ');
  // Byte 104 holds the number of comment lines. The caller puts the comment block itself in front
  // of the record, so a test can also give a count without a block.
  record[104] = static_cast<char>(commentLines);
  return record;
}

// The art is 10 bytes long. A Ctrl-Z after it still belongs to the data, so the end is 11 there,
// with or without the 133 bytes of comments. If the count names a block that does not stand before
// the record, only the record is cut off and the end stays 10. Without a record in its place the
// whole file is data.
TEST(ScreenDataEnd, StopsBeforeTheSauceRecordAndItsComments) {
  const std::string art = "\x1b[31mart\r\n";
  std::string comments = "COMNT" + std::string(std::size_t{64} * 2, 'c');
  struct {
    const char* What;
    std::string File;
    std::uint64_t End;
  } const cases[] = {
      {"no record", art, art.size()},
      {"a record after Ctrl-Z", art + "\x1a" + Sauce(0), art.size() + 1},
      {"a record without Ctrl-Z", art + Sauce(0), art.size()},
      {"a record with two comment lines", art + "\x1a" + comments + Sauce(2), art.size() + 1},
      {"a comment count without its block: the record only", art + Sauce(2), art.size()},
      {"SAUCE00 not where the record starts", art + "SAUCE00" + std::string(200, ' '),
       art.size() + 207},
      {"shorter than a record", "SAUCE00", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // Passes only the last bytes of the file, while DataEnd counts from its start, which is why
    // the full size goes along. The min keeps the unsigned subtraction from wrapping when the file
    // is shorter than the tail.
    const std::string_view tail =
        std::string_view(c.File).substr(c.File.size() - std::min(c.File.size(), kSauceTailBytes));
    EXPECT_EQ(FindSauce(c.File.size(), tail).DataEnd, c.End);
  }
}

}  // namespace
