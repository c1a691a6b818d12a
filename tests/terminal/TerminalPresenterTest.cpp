// The presenter draws the screen model on a terminal: checked by feeding what
// it sends to an emulated terminal and reading that terminal's screen.
#include <gtest/gtest.h>

#include <string>

#include "console/ScreenModel.h"
#include "glyphs/Cp437.h"
#include "terminal/TerminalCapabilities.h"
#include "terminal/TerminalPresenter.h"
#include "tests/terminal/FakeTerminal.h"

namespace {

char32_t DecodeUtf8(std::string_view bytes) {
  const auto b = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<std::uint8_t>(bytes[i]));
  };
  if (bytes.size() == 1) return b(0);
  if (bytes.size() == 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
  return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
}

// The terminal's palette number of a PC colour (blue 1 and red 4 change
// places, as do cyan 3 and brown 6), written out apart from the code.
int AnsiColour(int pc) {
  constexpr int kPalette[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  return kPalette[pc];
}

class TerminalPresenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto loaded = LoadTerminalCapabilities("xterm-256color", -1);
    ASSERT_TRUE(loaded.has_value());
    caps = *loaded;
  }

  // Presents and feeds the bytes to the terminal; returns how many were sent.
  std::size_t Show(TerminalPresenter& presenter, int rows = 25, int columns = 80) {
    std::string out;
    presenter.Present(model, rows, columns, out);
    terminal.Feed(out);
    return out.size();
  }

  // Every cell of the model as the terminal shows it: glyph and colours.
  void ExpectTerminalShowsModel(bool colour = true) {
    for (int row = 0; row < ScreenModel::kRows; ++row) {
      for (int column = 0; column < ScreenModel::kColumns; ++column) {
        const Cell& cell = model.At(row, column);
        ASSERT_EQ(terminal.Char(row, column), DecodeUtf8(Cp437Glyph(cell.Glyph)))
            << "row " << row << " column " << column << " code " << int(cell.Glyph);
        const int foreground = colour ? AnsiColour(cell.Attribute & 0x0F) : -1;
        const int background = colour ? AnsiColour((cell.Attribute >> 4) & 0x07) : -1;
        ASSERT_EQ(terminal.Foreground(row, column), foreground) << row << "," << column;
        ASSERT_EQ(terminal.Background(row, column), background) << row << "," << column;
      }
    }
    EXPECT_EQ(terminal.Cursor().row, model.CursorRow());
    EXPECT_EQ(terminal.Cursor().col, model.CursorColumn());
  }

  TerminalCapabilities caps;
  ScreenModel model;
  FakeTerminal terminal{25, 80};
};

TEST(Cp437Test, GlyphsOfControlCodesAndTheUpperHalf) {
  const struct {
    std::uint8_t code;
    char32_t unicode;
  } glyphs[] = {
      {0, U' '},        {1, U'\u263A'},   {7, U'\u2022'},   {8, U'\u25D8'},   {9, U'\u25CB'},
      {10, U'\u25D9'},  {13, U'\u266A'},  {27, U'\u2190'},  {31, U'\u25BC'},  {'A', U'A'},
      {127, U'\u2302'}, {128, U'\u00C7'}, {130, U'\u00E9'}, {177, U'\u2592'}, {196, U'\u2500'},
      {219, U'\u2588'}, {224, U'\u03B1'}, {254, U'\u25A0'}, {255, U'\u00A0'},
  };
  for (const auto& g : glyphs) {
    EXPECT_EQ(DecodeUtf8(Cp437Glyph(g.code)), g.unicode) << int(g.code);
    if (g.code >= 128) {
      EXPECT_EQ(Cp437FromUnicode(g.unicode), g.code) << int(g.code);
    }
  }
  for (int code = 0; code < 256; ++code) {
    for (const char byte : Cp437Glyph(static_cast<std::uint8_t>(code))) {
      EXPECT_GE(static_cast<std::uint8_t>(byte), 0x20)
          << "code " << code << " sends a control byte";
      EXPECT_NE(static_cast<std::uint8_t>(byte), 0x7F) << "code " << code;
    }
  }
}

TEST(Cp437Test, StreamTextKeepsOnlyBellBackspaceLineFeedAndReturn) {
  std::string out;
  AppendStreamText(std::string_view("a\x01\x07\x08\r\n\x1b\t\x00\xb1", 10), out);
  EXPECT_EQ(out, "a\u263A\x07\x08\r\n\u2190\u25CB \u2592");
}

TEST_F(TerminalPresenterTest, EveryByteShowsAsItsGlyphInItsPlace) {
  std::string all;
  for (int code = 0; code < 256; ++code) {
    if (code != 7 && code != 8 && code != 10 && code != 13) all.push_back(static_cast<char>(code));
  }
  model.Write(all, 7);
  TerminalPresenter presenter(caps, true);
  Show(presenter);
  ExpectTerminalShowsModel();
  EXPECT_EQ(terminal.RowText(0).substr(0, 7), " \u263A\u263B");
}

TEST_F(TerminalPresenterTest, ColoursComeFromTheAttributeWithoutTheBlinkBit) {
  model.Write("yellow on blue", 0x1E);
  model.Write("bright white", 0x8F);
  model.Write("black on grey", 0x70);
  TerminalPresenter presenter(caps, true);
  Show(presenter);
  ExpectTerminalShowsModel();
  EXPECT_EQ(terminal.Foreground(0, 0), 11) << "bright yellow";
  EXPECT_EQ(terminal.Background(0, 0), 4) << "blue";
  EXPECT_EQ(terminal.Foreground(0, 14), 15);
  EXPECT_EQ(terminal.Background(0, 14), 0);
  EXPECT_EQ(terminal.Cell(0, 14).attrs.blink, 0u);
}

// iCE colours: bit 7 a bright background where the terminal has sixteen
// background colours, else the same colour without its brightness.
TEST_F(TerminalPresenterTest, BitSevenIsABrightBackgroundWhereTheDisplaySaysSo) {
  auto eight = LoadTerminalCapabilities("xterm", -1);
  ASSERT_TRUE(eight.has_value());
  struct {
    const char* What;
    const TerminalCapabilities* Caps;
    bool Bright;
    int Background;
  } const cases[] = {
      {"blink: the bit is ignored", &caps, false, 4},
      {"iCE on 256 colours: bright blue", &caps, true, 12},
      {"iCE on 8 colours: the nearest, blue", &*eight, true, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    ScreenModel screen;
    screen.SetBrightBackgrounds(c.Bright);
    screen.Write("x", 0x9E);
    TerminalPresenter presenter(*c.Caps, true);
    FakeTerminal shown{25, 80};
    std::string out;
    presenter.Present(screen, 25, 80, out);
    shown.Feed(out);
    EXPECT_EQ(shown.Background(0, 0), c.Background);
    EXPECT_EQ(shown.Cell(0, 0).attrs.blink, 0u);
  }
  // The display switched: the cells are drawn again in the other meaning.
  model.Write("x", 0x9E);
  TerminalPresenter presenter(caps, true);
  Show(presenter);
  EXPECT_EQ(terminal.Background(0, 0), 4);
  model.SetBrightBackgrounds(true);
  Show(presenter);
  EXPECT_EQ(terminal.Background(0, 0), 12);
  model.SetBrightBackgrounds(false);
  Show(presenter);
  EXPECT_EQ(terminal.Background(0, 0), 4);
}

TEST_F(TerminalPresenterTest, WithoutColourABrightBackgroundIsReverseVideo) {
  model.SetBrightBackgrounds(true);
  model.Write("x", 0x87);  // grey on dark grey: lighter than its foreground only in iCE
  TerminalPresenter presenter(caps, false);
  Show(presenter);
  EXPECT_EQ(terminal.Cell(0, 0).attrs.reverse, 1u);
}

TEST_F(TerminalPresenterTest, WithoutColourNothingIsColoured) {
  model.Write("yellow on blue", 0x1E);
  TerminalPresenter presenter(caps, false);
  Show(presenter);
  ExpectTerminalShowsModel(false);
}

TEST_F(TerminalPresenterTest, EightColourTerminalShowsBrightAsBold) {
  auto eight = LoadTerminalCapabilities("xterm", -1);
  ASSERT_TRUE(eight.has_value());
  ASSERT_EQ(eight->Colours, 8);
  model.Write("bright", 0x0F);
  model.Write("dim", 0x07);
  model.Write("red", 0x0C);
  TerminalPresenter presenter(*eight, true);
  std::string out;
  presenter.Present(model, 25, 80, out);
  terminal.Feed(out);
  EXPECT_TRUE(terminal.Bold(0, 0));
  EXPECT_EQ(terminal.Foreground(0, 0), 7);
  EXPECT_FALSE(terminal.Bold(0, 6)) << "bold is taken away again";
  EXPECT_EQ(terminal.Foreground(0, 6), 7);
  EXPECT_TRUE(terminal.Bold(0, 9));
  EXPECT_EQ(terminal.Foreground(0, 9), 1) << "bright red is bold red";
}

TEST_F(TerminalPresenterTest, LaterPresentsSendOnlyWhatChanged) {
  TerminalPresenter presenter(caps, true);
  for (int line = 0; line < 30; ++line) model.Write("some listed line\r\n", 7);
  const std::size_t whole = Show(presenter);
  ExpectTerminalShowsModel();

  model.Write("x", 7);
  const std::size_t oneCell = Show(presenter);
  ExpectTerminalShowsModel();
  EXPECT_LT(oneCell, 30u) << "one cell changed";
  EXPECT_EQ(Show(presenter), 0u) << "nothing changed, nothing sent";

  // Scrolling a narrow window, colours and clearing, then one present.
  model.SetWindow(10, 5, 30, 12);
  model.ClearWindow(0x70);
  for (int line = 0; line < 12; ++line) model.Write("window text that wraps around\r\n", 0x1F);
  model.SetWindow(1, 1, 80, 25);
  model.Write("\r\n\r\ntail", 15);
  model.ClearLineEnd(0x40);
  Show(presenter);
  ExpectTerminalShowsModel();
  EXPECT_GT(whole, oneCell);
}

TEST_F(TerminalPresenterTest, InvalidatedTerminalIsDrawnAgainWhole) {
  TerminalPresenter presenter(caps, true);
  model.Write("before the child", 7);
  Show(presenter);
  terminal.Feed("\x1b[2J\x1b[Hchild output\r\n$ ");
  model.Write("\a", 7);
  presenter.Invalidate(model);
  Show(presenter);
  ExpectTerminalShowsModel();
  EXPECT_EQ(terminal.Bells(), 0) << "a bell rung before the invalidation is not sounded";
}

TEST_F(TerminalPresenterTest, NewBellsSoundOnceAPresent) {
  TerminalPresenter presenter(caps, true);
  model.Write("\a\a\a", 7);
  Show(presenter);
  EXPECT_EQ(terminal.Bells(), 1);
  Show(presenter);
  EXPECT_EQ(terminal.Bells(), 1);
  model.Write("\a", 7);
  Show(presenter);
  EXPECT_EQ(terminal.Bells(), 2);
}

TEST_F(TerminalPresenterTest, SmallTerminalGetsTheMessageUntilItGrows) {
  TerminalPresenter presenter(caps, true);
  model.Write("the picture", 7);
  terminal.Resize(20, 70);
  Show(presenter, 20, 70);
  EXPECT_EQ(terminal.RowText(0), "ORVANTIS needs 80 x 24; this window is 70 x 20.");
  EXPECT_EQ(terminal.RowText(1), "");
  EXPECT_TRUE(presenter.TooSmallShown());
  EXPECT_EQ(Show(presenter, 20, 70), 0u) << "the message is drawn once a size";
  // Wide enough but one row short, and tall enough but narrow: both too small.
  terminal.Resize(23, 120);
  Show(presenter, 23, 120);
  EXPECT_EQ(terminal.RowText(0), "ORVANTIS needs 80 x 24; this window is 120 x 23.");
  terminal.Resize(40, 79);
  Show(presenter, 40, 79);
  EXPECT_EQ(terminal.RowText(0), "ORVANTIS needs 80 x 24; this window is 79 x 40.");
  terminal.Resize(25, 80);
  Show(presenter);
  EXPECT_FALSE(presenter.TooSmallShown());
  ExpectTerminalShowsModel();
}

TEST_F(TerminalPresenterTest, ANarrowWindowGetsTheMessageWrappedAtBlanks) {
  TerminalPresenter presenter(caps, true);
  FakeTerminal narrow(10, 30);
  std::string out;
  presenter.Present(model, 10, 30, out);
  narrow.Feed(out);
  EXPECT_EQ(narrow.RowText(0), "ORVANTIS needs 80 x 24; this");
  EXPECT_EQ(narrow.RowText(1), "window is 30 x 10.");
}

// At 80 x 24 the window shows 24 of the 25 rows, one left out: each row of
// the window shows its screen row, and the cursor is where the program's is.
class ViewTest : public TerminalPresenterTest {
 protected:
  void SetUp() override {
    TerminalPresenterTest::SetUp();
    terminal.Resize(24, 80);
  }
  void ExpectViewLeavingOut(const TerminalPresenter& presenter, int leftOut) {
    ASSERT_EQ(presenter.LeftOutRow(), leftOut);
    ExpectWindowShowsModel(presenter);
  }
  // Every row but the one left out, in order, glyphs and colours.
  void ExpectWindowShowsModel(const TerminalPresenter& presenter) {
    const int leftOut = presenter.LeftOutRow();
    for (int row = 0; row < 24; ++row) {
      const int screenRow = row < leftOut ? row : row + 1;
      ASSERT_EQ(terminal.RowText(row), model.RowText(screenRow))
          << "window row " << row << ", row " << leftOut << " left out";
      for (int column = 0; column < ScreenModel::kColumns; ++column) {
        ASSERT_EQ(terminal.Background(row, column),
                  AnsiColour((model.At(screenRow, column).Attribute >> 4) & 0x07))
            << row << "," << column;
      }
    }
    const int cursorRow = model.CursorRow();
    ASSERT_NE(cursorRow, leftOut) << "the cursor's row is always shown";
    EXPECT_EQ(terminal.Cursor().row, cursorRow < leftOut ? cursorRow : cursorRow - 1);
    EXPECT_EQ(terminal.Cursor().col, model.CursorColumn());
  }
};

TEST_F(ViewTest, AListingOnTheLastRowShowsRowsTwoToTwentyFive) {
  TerminalPresenter presenter(caps, true);
  for (int line = 1; line <= 40; ++line) {
    model.Write("listed line " + std::to_string(line) + "\r\n", 7);
  }
  model.Write("-- MORE --", 15);
  Show(presenter, 24, 80);
  ExpectViewLeavingOut(presenter, 0);
  EXPECT_EQ(terminal.RowText(23), "-- MORE --");
  EXPECT_EQ(terminal.RowText(22), "listed line 40") << "the line before the prompt";
}

// The search's screen: the line found, a blank line, a page of 22 lines and
// the prompt. The blank line is the one left out, so the line found shows.
TEST_F(ViewTest, TheLineASearchFoundShowsAboveItsPageAndThePrompt) {
  TerminalPresenter presenter(caps, true);
  for (int line = 1; line <= 12; ++line) {
    model.Write("menu line " + std::to_string(line) + "\r\n\r\n", 7);
  }
  model.Write("Searching! Please stand by...", 7);
  Show(presenter, 24, 80);
  for (int dot = 0; dot < 5; ++dot) {
    model.Write(".", 7);
    Show(presenter, 24, 80);
  }
  model.Write("\r\nthe line found\r\n\r\n", 7);
  for (int line = 1; line <= 22; ++line) {
    model.Write("page line " + std::to_string(line) + "\r\n", 7);
    if (line % 5 == 0) Show(presenter, 24, 80);  // the presents come as output runs
  }
  model.Write("MORE: <S>top, <N>onstop, < ENTER > to continue?", 7);
  Show(presenter, 24, 80);
  ExpectViewLeavingOut(presenter, 1);
  EXPECT_EQ(terminal.RowText(0), "the line found");
  EXPECT_EQ(terminal.RowText(1), "page line 1");
  EXPECT_EQ(terminal.RowText(23), "MORE: <S>top, <N>onstop, < ENTER > to continue?");
  // A page with blank lines of its own: still every line with text shows.
  model.Write("\r", 7);
  model.ClearLineEnd(7);
  for (int line = 1; line <= 22; ++line) {
    model.Write(line % 7 == 0 ? std::string("\r\n") : "next " + std::to_string(line) + "\r\n", 7);
  }
  model.Write("MORE", 7);
  Show(presenter, 24, 80);
  ExpectWindowShowsModel(presenter);
  EXPECT_EQ(model.RowText(presenter.LeftOutRow()), "") << "a blank row is the one left out";
  EXPECT_EQ(terminal.RowText(23), "MORE");
  EXPECT_EQ(terminal.RowText(0), "page line 21");
}

TEST_F(ViewTest, AScreenWrittenFromTheTopShowsRowsOneToTwentyFour) {
  TerminalPresenter presenter(caps, true);
  for (int line = 0; line < 30; ++line) model.Write("scrolled away\r\n", 7);
  Show(presenter, 24, 80);
  ASSERT_EQ(presenter.LeftOutRow(), 0);
  // A record screen: cleared, written from the top, its prompt on row 20.
  model.ClearWindow(7);
  model.Write("Record #1 Of 3\r\n", 7);
  for (int row = 2; row <= 18; ++row) model.Write("field row " + std::to_string(row) + "\r\n", 7);
  model.Write("\r\n[+] Next [-] Previous [F]ind User [Q]uit - Your Choice: ", 7);
  Show(presenter, 24, 80);
  ExpectViewLeavingOut(presenter, 24);
  EXPECT_EQ(terminal.RowText(0), "Record #1 Of 3");
  EXPECT_EQ(terminal.RowText(18), "") << "the blank line above the prompt stays";
}

// With no blank row but the cursor's: the row farthest from the cursor.
TEST_F(ViewTest, WithoutABlankRowTheRowFarthestFromTheCursorIsLeftOut) {
  TerminalPresenter presenter(caps, true);
  const struct {
    int cursorRow;  // 0-based, where the program puts the cursor
    int leftOut;    // the row the window then leaves out
  } steps[] = {
      {0, 24},   // the start: rows 1-24
      {23, 0},   // row 24: row 1 is farther than row 25
      {24, 0},   // row 25: rows 2-25
      {12, 0},   // the middle: as before
      {11, 24},  // row 12: row 25 is the farther
      {12, 24},  // the middle again: as before
      {13, 0},
  };
  for (int row = 0; row < 25; ++row) {
    model.SetWindow(1, row + 1, 80, row + 1);
    model.Write("row " + std::to_string(row + 1), 7);
  }
  for (const auto& step : steps) {
    model.SetWindow(1, step.cursorRow + 1, 80, 25);  // the cursor to that row's start
    Show(presenter, 24, 80);
    ExpectViewLeavingOut(presenter, step.leftOut);
  }
}

// Whatever the row left out does from one present to the next, the window
// shows the screen: rows that move are drawn again, and only they.
TEST_F(ViewTest, TheWindowStaysTrueAsTheRowLeftOutMoves) {
  TerminalPresenter presenter(caps, true);
  for (int row = 0; row < 25; ++row) {
    model.SetWindow(1, row + 1, 80, row + 1);
    model.Write("row " + std::to_string(row + 1), row % 2 == 0 ? 0x07 : 0x1E);
  }
  model.SetWindow(1, 1, 80, 25);
  Show(presenter, 24, 80);
  ExpectWindowShowsModel(presenter);
  // Rows blanked and filled in an order that moves the row left out up,
  // down and across the cursor, with a coloured blank row (not blank).
  const struct {
    int row;      // 0-based
    int cursor;   // where the cursor goes after the change
    bool blank;   // blank it, or write text on it
    int leftOut;  // what the window then leaves out
  } steps[] = {
      {10, 24, true, 10}, {10, 24, false, 0},  // across the cursor's distance
      {20, 24, true, 20}, {5, 24, true, 20},   // stays while blank
      {20, 24, false, 5},                      // to the blank row nearest it
      {3, 2, true, 5},    {5, 2, false, 3},    // below the cursor: the lowest blank
      {22, 2, true, 3},   {3, 2, false, 22},  {22, 2, false, 24},
      {15, 24, true, 15}, {16, 24, true, 15}, {15, 24, false, 16},
  };
  for (const auto& step : steps) {
    model.SetWindow(1, step.row + 1, 80, step.row + 1);
    if (step.blank) {
      model.ClearWindow(7);
    } else {
      model.Write("new text " + std::to_string(step.row), 0x1E);
    }
    model.SetWindow(1, 1, 80, 25);
    model.SetCursor(step.cursor, 3);
    Show(presenter, 24, 80);
    SCOPED_TRACE(step.row);
    ExpectViewLeavingOut(presenter, step.leftOut);
  }
  // A blank row on a colour is not blank: with no other, the top row goes.
  model.SetWindow(1, 17, 80, 17);
  model.Write("text again", 7);
  model.SetWindow(1, 8, 80, 8);
  model.ClearWindow(0x40);
  model.SetWindow(1, 1, 80, 25);
  model.SetCursor(24, 0);
  Show(presenter, 24, 80);
  ExpectViewLeavingOut(presenter, 0);
}

TEST_F(ViewTest, GrowingToTwentyFiveShowsTheWholeScreenAgain) {
  TerminalPresenter presenter(caps, true);
  for (int line = 0; line < 30; ++line) model.Write("line " + std::to_string(line) + "\r\n", 7);
  Show(presenter, 24, 80);
  ASSERT_EQ(presenter.LeftOutRow(), 0);
  terminal.Resize(25, 80);
  Show(presenter, 25, 80);
  ExpectTerminalShowsModel();
  terminal.Resize(24, 80);
  Show(presenter, 24, 80);
  ExpectViewLeavingOut(presenter, 0);
}

TEST_F(ViewTest, LeavingAt24RowsPutsTheCursorBelowWhatWasShown) {
  TerminalPresenter presenter(caps, true);
  for (int line = 0; line < 30; ++line) model.Write("line\r\n", 7);
  model.Write("Not Found!!\r\n", 7);
  Show(presenter, 24, 80);
  terminal.Feed(presenter.LeaveBytes(model, 24, 80));
  EXPECT_EQ(terminal.Cursor().row, 23);
  EXPECT_EQ(terminal.Cursor().col, 0);
  EXPECT_EQ(terminal.RowText(22), "Not Found!!");
}

// A window too small at the end gets the last rows as a stream in place of
// the message: the closing line is never lost.
TEST_F(TerminalPresenterTest, LeavingATooSmallWindowWritesTheLastRows) {
  TerminalPresenter presenter(caps, true);
  for (int line = 1; line <= 30; ++line) model.Write("line " + std::to_string(line) + "\r\n", 7);
  model.Write("SFNODE.DAT.Dat Not Found!!\r\n", 7);
  FakeTerminal small(6, 40);
  std::string out;
  presenter.Present(model, 6, 40, out);
  small.Feed(out);
  ASSERT_TRUE(presenter.TooSmallShown());
  small.Feed(presenter.LeaveBytes(model, 6, 40));
  EXPECT_EQ(small.RowText(0), "line 27");
  EXPECT_EQ(small.RowText(3), "line 30");
  EXPECT_EQ(small.RowText(4), "SFNODE.DAT.Dat Not Found!!");
  EXPECT_EQ(small.Cursor().row, 5);
  EXPECT_EQ(small.Cursor().col, 0);
  small.Feed("$");
  EXPECT_EQ(small.Foreground(5, 0), -1) << "attributes are back to normal";
}

TEST_F(TerminalPresenterTest, LeavingPutsTheCursorAtTheStartOfTheLineBelow) {
  TerminalPresenter presenter(caps, true);
  model.Write("line\r\nprompt: ", 0x1F);
  Show(presenter);
  terminal.Feed(presenter.LeaveBytes(model, 25, 80));
  EXPECT_EQ(terminal.Cursor().row, 2);
  EXPECT_EQ(terminal.Cursor().col, 0);
  terminal.Feed("$");
  EXPECT_EQ(terminal.Foreground(2, 0), -1) << "attributes are back to normal";
  EXPECT_EQ(terminal.RowText(1), "prompt:");
}

TEST_F(TerminalPresenterTest, LeavingFromTheLastRowScrollsOneLine) {
  TerminalPresenter presenter(caps, true);
  for (int line = 0; line < 24; ++line) model.Write("line\r\n", 7);
  model.Write("last", 7);
  Show(presenter);
  terminal.Feed(presenter.LeaveBytes(model, 25, 80));
  EXPECT_EQ(terminal.Cursor().row, 24);
  EXPECT_EQ(terminal.Cursor().col, 0);
  EXPECT_EQ(terminal.RowText(23), "last");
  EXPECT_EQ(terminal.RowText(24), "");
}

TEST_F(TerminalPresenterTest, TallerTerminalLeavesWithoutScrolling) {
  TerminalPresenter presenter(caps, true);
  FakeTerminal tall(40, 100);
  for (int line = 0; line < 24; ++line) model.Write("line\r\n", 7);
  model.Write("last", 7);
  std::string out;
  presenter.Present(model, 40, 100, out);
  tall.Feed(out);
  tall.Feed(presenter.LeaveBytes(model, 40, 100));
  EXPECT_EQ(tall.Cursor().row, 25);
  EXPECT_EQ(tall.RowText(0), "line");
}

TEST_F(TerminalPresenterTest, AfterAnEndedLineTheShellTakesTheEmptyRow) {
  TerminalPresenter presenter(caps, true);
  for (int line = 0; line < 30; ++line) model.Write("line\r\n", 7);
  Show(presenter);
  terminal.Feed(presenter.LeaveBytes(model, 25, 80));
  EXPECT_EQ(terminal.Cursor().row, 24);
  EXPECT_EQ(terminal.Cursor().col, 0);
  EXPECT_EQ(terminal.RowText(23), "line") << "no scroll, no empty line";
}

}  // namespace
