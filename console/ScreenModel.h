#pragma once

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/Console.h"

struct Cell {
  std::uint8_t Glyph = ' ';    // code page 437
  std::uint8_t Attribute = 7;  // foreground + 16 x background
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The 80 x 25 text screen: cells, the text window, the cursor. All output
// semantics live here, so that every console back-end shows the same screen.
class ScreenModel {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  ScreenModel();

  // Text is put into the cells when they are next looked at or changed
  // otherwise, and then only as far as it can still show: the lines of a
  // long run that scroll out of the window before that cost their bells only,
  // and nothing where the writer says (`bells` false) that none is among
  // them.
  void Write(std::string_view bytes, std::uint8_t attribute, bool bells = true);
  // One cell's glyph, whatever its code: the echo of a typed control key.
  void WriteGlyph(std::uint8_t glyph, std::uint8_t attribute) {
    Settle();
    Put(glyph, attribute);
  }
  void ClearWindow(std::uint8_t attribute);
  void ClearLineEnd(std::uint8_t attribute);
  // Ignored (false) unless 1 <= left <= right <= 80 and 1 <= top <= bottom <= 25.
  bool SetWindow(int left, int top, int right, int bottom);
  WindowCorners Window() const { return window_; }

  // 0-based screen coordinates.
  int CursorRow() const {
    Settle();
    return cursorRow_;
  }
  int CursorColumn() const {
    Settle();
    return cursorColumn_;
  }
  const Cell& At(int row, int column) const {
    Settle();
    return rows_[order_[row]][column];
  }
  // For a screen drawn cell by cell (an ANSI screen file): one cell set, and
  // the cursor put anywhere on the screen, clamped to it.
  void SetCell(int row, int column, Cell cell);
  // Cells of a row from `column` on, one for each glyph (whatever its code),
  // as far as the row holds them; the cursor stays where it is.
  void SetCells(int row, int column, std::string_view glyphs, std::uint8_t attribute);
  void SetCursor(int row, int column) {
    Settle();
    cursorRow_ = std::clamp(row, 0, kRows - 1);
    cursorColumn_ = std::clamp(column, 0, kColumns - 1);
  }
  // The window's rows up one and its bottom row blank in `attribute`, the
  // cursor where it is: a line feed on the bottom row, without the text.
  void ScrollWindow(std::uint8_t attribute) {
    Settle();
    ScrollUp(attribute);
  }

  // A row's glyphs with trailing blanks dropped, and the whole screen as such
  // rows joined by '\n' with trailing empty rows dropped.
  std::string RowText(int row) const;
  std::string Text() const;

  // Bells rung so far; a presenter sounds the ones it has not yet sounded.
  std::uint64_t Bells() const {
    Settle();
    return bells_;
  }

  // What an attribute's bit 7 means on this display: blink, as DOS starts
  // it, or a bright background (the adapter's blink switched off, as art
  // drawn in "iCE colours" wants). A change makes every row new.
  bool BrightBackgrounds() const { return brightBackgrounds_; }
  void SetBrightBackgrounds(bool bright) {
    if (bright != brightBackgrounds_) dirty_.set();
    brightBackgrounds_ = bright;
  }

  // Rows changed since the presenter last took them.
  std::bitset<kRows> TakeDirtyRows();
  void MarkAllDirty() { dirty_.set(); }

 private:
  // Text written and not yet in the cells, all in one attribute; put in at
  // this size at the latest, so that memory stays small.
  static constexpr std::size_t kPendingLimit = 64 * 1024;
  // Puts the pending text in, for every reader. What the screen shows is
  // the same before and after: the cells are only brought up to the text
  // already written. So the readers stay const, and the cells, the cursor,
  // the counts and the pending text are mutable, changed by the const steps
  // below and by the mutators above.
  void Settle() const {
    if (!pending_.empty()) PutPending();
  }
  void PutPending() const;
  // How much of `text`, written next, from its start, cannot show at its end.
  std::size_t UnseenLength(std::string_view text) const;
  void Apply(std::string_view bytes, std::uint8_t attribute) const;
  void Put(std::uint8_t glyph, std::uint8_t attribute) const;
  void LineFeed(std::uint8_t attribute) const;
  void ScrollUp(std::uint8_t attribute) const;
  Cell* RowCells(int row) const { return rows_[order_[row]].data(); }

  // Rows are reached through order_, so that scrolling a full-width window
  // moves indices, not cells: a long listing scrolls once per line.
  mutable std::array<std::array<Cell, kColumns>, kRows> rows_{};
  mutable std::array<std::uint8_t, kRows> order_{};
  WindowCorners window_{};
  mutable int cursorRow_ = 0;
  mutable int cursorColumn_ = 0;
  mutable std::uint64_t bells_ = 0;
  mutable std::bitset<kRows> dirty_;
  bool brightBackgrounds_ = false;
  mutable std::string pending_;
  std::uint8_t pendingAttribute_ = 0;
};
