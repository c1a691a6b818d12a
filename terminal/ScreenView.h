#pragma once

#include <algorithm>
#include <string>

#include "console/ScreenModel.h"
#include "glyphs/Charset.h"

// Which rows of the 80 x 25 screen a terminal window shows. A window of 25
// rows or more shows them all at its top left. One of 24 rows shows 24 of
// them in order, and leaves out one row that is not the cursor's:
//
//   1. the row it left out before, while that row is still blank: nothing on
//      the window moves;
//   2. else a blank row below the cursor, the lowest: on a screen cleared and
//      written from the top that is the bottom row, the last to be filled;
//   3. else a blank row above the cursor, the nearest to the one left out
//      before, above it first: a scroll carries that blank row up, and the
//      window scrolls evenly with it;
//   4. else, no row but the cursor's being blank, the row farthest from the
//      cursor (on a tie the top row if it was the one left out, else the
//      bottom row): a listing on the last row shows rows 2-25.
//
// So every row that holds text shows whenever the screen has a blank row:
// the search's hit above its blank line and its page, the start line of a
// listing from the beginning. Several blank rows look alike, so the choice
// among them is made for stability: the rows near the cursor, where output
// goes on, keep their place on the window.
class ScreenView {
 public:
  static constexpr int kLeastRows = ScreenModel::kRows - 1;
  static constexpr int kLeastColumns = ScreenModel::kColumns;
  // The row "left out" of a window that shows them all.
  static constexpr int kNoneLeftOut = ScreenModel::kRows;

  // A size of 0 (unknown) is taken to fit.
  static bool Fits(int terminalRows, int terminalColumns) {
    return (terminalRows == 0 || terminalRows >= kLeastRows) &&
           (terminalColumns == 0 || terminalColumns >= kLeastColumns);
  }
  // How many screen rows a window of this many rows shows.
  static int ShownRows(int terminalRows) {
    return terminalRows == 0 || terminalRows >= ScreenModel::kRows ? ScreenModel::kRows
                                                                   : terminalRows;
  }

  // The rule above: the row a window of terminalRows leaves out (0-based),
  // or kNoneLeftOut. `before` is the row it left out before (kNoneLeftOut:
  // none, taken as the bottom row); blankRow(row) tells whether a screen row
  // shows nothing.
  template <typename BlankRow>
  static int LeftOut(int before, int cursorRow, int terminalRows, BlankRow blankRow) {
    constexpr int kLast = ScreenModel::kRows - 1;
    if (ShownRows(terminalRows) >= ScreenModel::kRows) return kNoneLeftOut;
    const auto candidate = [&](int row) {
      return row >= 0 && row <= kLast && row != cursorRow && blankRow(row);
    };
    if (before < 0 || before > kLast) before = kLast;
    if (candidate(before)) return before;
    for (int row = kLast; row > cursorRow; --row) {
      if (candidate(row)) return row;
    }
    for (int distance = 1; distance <= kLast; ++distance) {
      if (candidate(before - distance)) return before - distance;
      if (candidate(before + distance)) return before + distance;
    }
    const int up = cursorRow;
    const int down = kLast - cursorRow;
    return up > down || (up == down && before == 0) ? 0 : kLast;
  }

  // Applies the rule to this window and keeps its answer.
  template <typename BlankRow>
  int Follow(int cursorRow, int terminalRows, BlankRow blankRow) {
    leftOut_ = LeftOut(leftOut_, cursorRow, terminalRows, blankRow);
    return leftOut_;
  }
  int LeftOutRow() const { return leftOut_; }
  // The screen row that a row of the window shows, and the window row that
  // shows a screen row (for the row left out: where the row after it shows).
  int ScreenRow(int windowRow) const { return windowRow < leftOut_ ? windowRow : windowRow + 1; }
  int WindowRow(int screenRow) const { return screenRow <= leftOut_ ? screenRow : screenRow - 1; }

 private:
  int leftOut_ = kNoneLeftOut;
};

// What a window too small for the view says, wrapped to its width.
std::string TooSmallMessage(int terminalRows, int terminalColumns);

// The screen's last rows, up to the cursor's, as stream text for a window
// of this size: as many as fit above a line left for the shell's prompt,
// each row's glyphs through the set, trailing blanks dropped.
void AppendLastRows(const ScreenModel& model, const Charset& charset, int terminalRows,
                    int terminalColumns, std::string& out);
