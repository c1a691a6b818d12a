#pragma once

#include <string>

#include "console/Charset.h"
#include "console/ScreenModel.h"

// Which rows of the 80 x 25 screen a terminal window shows. A window of 25
// rows or more shows them all at its top left. One of 24 rows shows 24 of
// them, and the view moves only when the cursor would leave it: a listing
// that scrolls on the last row shows rows 2-25 (its prompt and the line
// before it), a screen written from the top shows rows 1-24 until something
// is written on row 25.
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

  // Moves the view the least that keeps the cursor's row in it; the first
  // screen row shown (0-based).
  int Follow(int cursorRow, int terminalRows);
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
