// The view of a 24-row window, the message of a smaller one, and the rows
// written out when the program ends in it.
#include "terminal/ScreenView.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

namespace {

TEST(ScreenViewTest, SizesThatFit) {
  const struct {
    int rows;
    int columns;
    bool fits;
    int shown;
  } cases[] = {
      {25, 80, true, 25}, {40, 120, true, 25}, {24, 80, true, 24}, {24, 200, true, 24},
      {23, 80, false, 0}, {24, 79, false, 0},  {0, 0, true, 25},  // unknown: taken to fit
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScreenView::Fits(c.rows, c.columns), c.fits) << c.rows << " x " << c.columns;
    EXPECT_TRUE(!c.fits || ScreenView::ShownRows(c.rows) == c.shown) << c.rows;
  }
}

// The row a window of 24 rows leaves out. A screen is 25 characters, row 1
// first: '.' a blank row, 'x' a row that shows something, 'C' the cursor's
// row (blank or not: never left out).
int LeftOut(int before, std::string_view screen, int terminalRows = 24) {
  const int cursor = static_cast<int>(screen.find('C'));
  return ScreenView::LeftOut(before, cursor, terminalRows,
                             [&](int row) { return screen[static_cast<std::size_t>(row)] == '.'; });
}

constexpr int kNone = ScreenView::kNoneLeftOut;

TEST(ScreenViewTest, ABlankRowIsLeftOutElseTheRowFarthestFromTheCursor) {
  const struct {
    int before;  // the row left out before (kNone: none yet)
    std::string_view screen;
    int leftOut;
    const char* what;
  } cases[] = {
      // The search: its hit, the blank line, 22 lines and the MORE prompt
      // (from the beginning: the option's echo in place of the hit).
      {kNone, "x.xxxxxxxxxxxxxxxxxxxxxxC", 1, "the blank line under the hit"},
      {0, "x.xxxxxxxxxxxxxxxxxxxxxxC", 1, "from rows 2-25 too"},
      // No blank row but the cursor's: the farthest row.
      {kNone, "xxxxxxxxxxxxxxxxxxxxxxxxC", 0, "on the last row: rows 2-25"},
      {kNone, "Cxxxxxxxxxxxxxxxxxxxxxxxx", 24, "on the first row: rows 1-24"},
      {kNone, "xxxxxxxxxxxxxxxxxxxxxxxCx", 0, "row 24: row 1 is farther than row 25"},
      {0, "xxxxxxxxxxxxCxxxxxxxxxxxx", 0, "the middle: as before"},
      {24, "xxxxxxxxxxxxCxxxxxxxxxxxx", 24, "the middle: as before"},
      {7, "xxxxxxxxxxxxCxxxxxxxxxxxx", 24, "the middle, before not an edge: row 25"},
      {kNone, "xxxxxxxxxxxCxxxxxxxxxxxxx", 24, "row 12: row 25 is farther"},
      {kNone, "xxxxxxxxxxxxxCxxxxxxxxxxx", 0, "row 14: row 1 is farther"},
      // A screen cleared and written from the top: the bottom row.
      {kNone, "C........................", 24, "cleared"},
      {0, "xxxxxxxxxxxxxxxxxx.C.....", 24, "a record and its prompt: the blank above it stays"},
      {7, "xxxxxxC..................", 7, "the row left out stays while blank"},
      {6, "xxxxxxC..................", 24, "never the cursor's row"},
      {kNone, "xxC...................xx", 21, "below the cursor: the lowest blank row"},
      // Blank rows only above the cursor: the nearest to the one before.
      {5, "xxxx.xxxxxxxxx.xxxxxxxxxC", 4, "a scroll carried it up: it follows"},
      {14, "xxxx.xxxxxxxxx.xxxxxxxxxC", 14, "still blank: it stays"},
      {15, "xxxx.xxxxxxxxx.xxxxxxxxxC", 14, "above it first"},
      {9, "xxxx.xxxxx.xxx.xxxxxxxxxC", 10, "the nearest"},
      {kNone, "xxxx.xxxxxxxxx.xxxxxxxxxC", 14, "none before: the nearest to the bottom"},
      // Ties: two blank rows as near, above and below the one before; the
      // cursor as far from the top as from the bottom.
      {10, "xxxxxxxx.xxx.xxxxxxxxxxxC", 8, "as near above as below: above"},
      {12, "xxxxxxxxxxx.x.xxxxxxxxxxC", 11, "one each side: above"},
      {kNone, "xxxxxxxxxxxxCxxxxxxxxxxxx", 24, "the middle, none before: the bottom row"},
      {23, "xxxxxxxxxxxxCxxxxxxxxxxxx", 24, "the middle, before next to the bottom: the bottom"},
      {1, "xxxxxxxxxxxxCxxxxxxxxxxxx", 24, "the middle, before next to the top: the bottom"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LeftOut(c.before, c.screen), c.leftOut) << c.what << ": " << c.screen;
  }
  // A window that shows all 25 rows leaves none out.
  EXPECT_EQ(LeftOut(3, "x.xxxxxxxxxxxxxxxxxxxxxxC", 25), kNone);
  EXPECT_EQ(LeftOut(3, "x.xxxxxxxxxxxxxxxxxxxxxxC", 40), kNone);
}

// Over many screens: the cursor's row always shows, and where the screen
// has a blank row, no row that shows something is left out.
TEST(ScreenViewTest, EveryRowWithTextShowsWhileTheScreenHasABlankRow) {
  std::mt19937 random(21);
  ScreenView view;
  for (int round = 0; round < 20000; ++round) {
    std::string screen(25, 'x');
    const int blanks = static_cast<int>(random() % 4);
    for (int i = 0; i < blanks; ++i) screen[random() % 25] = '.';
    const int cursor = static_cast<int>(random() % 25);
    const bool anyBlank = [&] {
      for (int row = 0; row < 25; ++row) {
        if (row != cursor && screen[static_cast<std::size_t>(row)] == '.') return true;
      }
      return false;
    }();
    const int leftOut = view.Follow(
        cursor, 24, [&](int row) { return screen[static_cast<std::size_t>(row)] == '.'; });
    ASSERT_GE(leftOut, 0);
    ASSERT_LT(leftOut, 25);
    ASSERT_NE(leftOut, cursor) << screen;
    if (anyBlank) {
      ASSERT_EQ(screen[static_cast<std::size_t>(leftOut)], '.') << screen;
    }
    // The window's rows map to the screen's in order, around the one left out.
    ASSERT_EQ(view.ScreenRow(view.WindowRow(cursor)), cursor);
    ASSERT_EQ(view.ScreenRow(23), leftOut == 24 ? 23 : 24);
  }
}

TEST(ScreenViewTest, TheMessageNamesBothSizesAndWrapsAtBlanks) {
  EXPECT_EQ(TooSmallMessage(20, 70), "ORVANTIS needs 80 x 24; this window is 70 x 20.");
  EXPECT_EQ(TooSmallMessage(5, 20), "ORVANTIS needs 80 x\r\n24; this window is\r\n20 x 5.");
  EXPECT_EQ(TooSmallMessage(3, 9),
            "ORVANTIS\r\nneeds 80\r\nx 24;\r\nthis\r\nwindow\r\nis 9 x\r\n3.")
      << "never on the last column";
  EXPECT_EQ(TooSmallMessage(3, 8).substr(0, 9), "ORVANTI\r\n") << "a word too long is cut";
}

TEST(ScreenViewTest, TheLastRowsFitAboveALineForThePrompt) {
  ScreenModel model;
  for (int line = 1; line <= 10; ++line) model.Write("line " + std::to_string(line) + "\r\n", 7);
  model.Write(std::string(30, 'x') + "\r\n", 7);  // wraps to two lines at 20 columns
  model.Write("Not Found!!\r\n", 7);
  const struct {
    int rows;
    int columns;
    std::string expected;
  } cases[] = {
      {6, 20, "line 9\r\nline 10\r\n" + std::string(30, 'x') + "\r\nNot Found!!\r\n"},
      {3, 20, "Not Found!!\r\n"},  // the long row does not fit: it and all above it are left out
      {2, 70, "Not Found!!\r\n"},
      {4, 70, "line 10\r\n" + std::string(30, 'x') + "\r\nNot Found!!\r\n"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendLastRows(model, Charset::Utf8(), c.rows, c.columns, out);
    EXPECT_EQ(out, c.expected) << c.rows << " x " << c.columns;
  }
  // Glyphs go through the set; a blank screen writes nothing.
  ScreenModel glyphs;
  glyphs.Write("\xdb\xb1\x1b", 7);
  std::string out;
  AppendLastRows(glyphs, Charset::Ascii(), 10, 40, out);
  EXPECT_EQ(out, "#:<\r\n");
  ScreenModel blank;
  out.clear();
  AppendLastRows(blank, Charset::Utf8(), 10, 40, out);
  EXPECT_EQ(out, "");
}

}  // namespace
