#pragma once

#include <algorithm>
#include <string>

#include "console/ScreenModel.h"
#include "glyphs/Charset.h"

// Which rows of the 80 x 25 screen a terminal window shows. A window of 25
// rows or more shows them all at its top left. One of 24 rows shows 24 of
// them, and the view moves only when the cursor would leave it, or when a
// move shows a row that holds text in place of a blank one: a listing that
// scrolls on the last row shows rows 2-25 (its prompt and the line before
// it); a screen cleared and written from the top shows rows 1-24 while row
// 25 stays blank.
class ScreenView {
 public:
  static constexpr int kLeastRows = ScreenModel::kRows - 1;
  static constexpr int kLeastColumns = ScreenModel::kColumns;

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

  // Moves the view the least that keeps the cursor's row in it, then trades
  // a blank row at one edge for text beyond the other while the cursor
  // stays in view; the first screen row shown (0-based). blankRow(row)
  // tells whether a screen row shows nothing.
  template <typename BlankRow>
  int Follow(int cursorRow, int terminalRows, BlankRow blankRow) {
    const int shown = ShownRows(terminalRows);
    const int lowest = std::max(0, cursorRow - shown + 1);
    const int highest = std::min(cursorRow, ScreenModel::kRows - shown);
    top_ = std::clamp(top_, lowest, highest);
    while (top_ > lowest && blankRow(top_ + shown - 1) && !blankRow(top_ - 1)) --top_;
    while (top_ < highest && blankRow(top_) && !blankRow(top_ + shown)) ++top_;
    return top_;
  }
  int Top() const { return top_; }

 private:
  int top_ = 0;
};

// What a window too small for the view says, wrapped to its width.
std::string TooSmallMessage(int terminalRows, int terminalColumns);

// The screen's last rows, up to the cursor's, as stream text for a window
// of this size: as many as fit above a line left for the shell's prompt,
// each row's glyphs through the set, trailing blanks dropped.
void AppendLastRows(const ScreenModel& model, const Charset& charset, int terminalRows,
                    int terminalColumns, std::string& out);
