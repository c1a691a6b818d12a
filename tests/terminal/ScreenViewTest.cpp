// The view of a 24-row window, the message of a smaller one, and the rows
// written out when the program ends in it.
#include "terminal/ScreenView.h"

#include <gtest/gtest.h>

#include <bitset>
#include <string>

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

// Each step: where the cursor is, which rows are blank, and where the view
// of 24 rows then starts.
TEST(ScreenViewTest, TheViewFollowsTheCursorAndTradesBlankRowsForText) {
  constexpr std::bitset<25> kNoneBlank;
  const std::bitset<25> lastBlank = std::bitset<25>().set(24);
  const std::bitset<25> firstBlank = std::bitset<25>().set(0);
  const struct {
    int cursorRow;
    std::bitset<25> blank;
    int top;
    const char* what;
  } steps[] = {
      {10, kNoneBlank, 0, "the start: rows 1-24"},
      {24, kNoneBlank, 1, "the cursor on row 25"},
      {10, kNoneBlank, 1, "stays: row 11 is in view"},
      {10, lastBlank, 0, "row 25 went blank: row 1 instead"},
      {10, firstBlank, 1, "row 1 went blank: row 25 instead"},
      {0, firstBlank, 0, "the cursor on row 1, blank or not"},
      {23, kNoneBlank, 0, "row 24 is in view"},
  };
  ScreenView view;
  for (const auto& step : steps) {
    EXPECT_EQ(view.Follow(step.cursorRow, 24, [&](int row) { return step.blank.test(row); }),
              step.top)
        << step.what;
  }
  ScreenView whole;
  EXPECT_EQ(whole.Follow(24, 25, [](int) { return true; }), 0) << "25 rows: all of them";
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
