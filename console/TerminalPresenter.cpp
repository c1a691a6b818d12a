/*
 * Brings a terminal up to date with the screen model by appending to `out` only what differs from
 * what it already shows. Present picks the rows, DrawRow narrows each to its changed span, and
 * MoveTo and SetAttribute leave out moves and colours already in force. This rests on remembered
 * terminal state (cells, attribute, cursor), so the bytes must reach the terminal complete and in
 * order. When something else has written there, Invalidate has to come before the next Present.
 */
#include "console/TerminalPresenter.h"

#include <cstdio>

#include "console/Cp437.h"

namespace {
constexpr int kRows = ScreenModel::kRows;
constexpr int kColumns = ScreenModel::kColumns;
}  // namespace

TerminalPresenter::TerminalPresenter(const TerminalCapabilities& caps, bool colour)
    : caps_(caps),
      colour_(colour && caps.Colours >= 8 && !caps.Foreground[7].empty() &&
              !caps.Background[7].empty()),
      sixteenColours_(caps.Colours >= 16 && !caps.Foreground[15].empty()) {}

// Without colour every attribute becomes 0, so a change of colour alone makes no cell differ and
// causes no redraw. With colour, 0x9F counts as 0x1F.
std::uint8_t TerminalPresenter::Visible(std::uint8_t attribute) const {
  return colour_ ? static_cast<std::uint8_t>(attribute & 0x7F) : 0;  // blink bit ignored
}

bool TerminalPresenter::SameLook(const Cell& a, const Cell& b) const {
  return Cp437Glyph(a.Glyph) == Cp437Glyph(b.Glyph) && Visible(a.Attribute) == Visible(b.Attribute);
}

// Forgets the terminal's state, so the next Present that fits clears and repaints everything.
// Bells rung up to now count as sounded and stay silent.
void TerminalPresenter::Invalidate(const ScreenModel& model) {
  shownValid_ = false;
  attribute_ = -1;
  cursorRow_ = cursorColumn_ = -1;
  bellsSounded_ = model.Bells();
}

// sgr0 leaves the terminal's own default colours, which need not match a PC attribute; -1 makes
// the next SetAttribute send its colours in full.
void TerminalPresenter::ResetAttributes(std::string& out) {
  out += caps_.Normal;
  attribute_ = -1;
}

void TerminalPresenter::MoveTo(int row, int column, std::string& out) {
  if (row == cursorRow_ && column == cursorColumn_) return;
  out += caps_.Cup(row, column);
  cursorRow_ = row;
  cursorColumn_ = column;
}

void TerminalPresenter::SetAttribute(std::uint8_t attribute, std::string& out) {
  const int visible = Visible(attribute);
  if (visible == attribute_) return;
  if (!colour_) {
    out += caps_.Normal;
    attribute_ = visible;
    return;
  }
  const int foreground = visible & 0x0F;
  const int background = (visible >> 4) & 0x07;
  bool known = attribute_ >= 0;
  if (sixteenColours_) {
    if (!known || (attribute_ & 0x0F) != foreground) out += caps_.Foreground[foreground];
    if (!known || ((attribute_ >> 4) & 0x07) != background) out += caps_.Background[background];
  } else {
    // Eight colours: bright is bold, and only sgr0 takes bold away.
    const bool bright = foreground >= 8;
    // sgr0 drops the colours along with bold, so both must be sent again. From 0x1E to 0x17 this
    // sends Normal, foreground 7 and background 1; from 0x17 to 0x1F Bold alone is enough.
    if (known && (attribute_ & 0x08) != 0 && !bright) {
      out += caps_.Normal;
      known = false;
    }
    if (bright && (!known || (attribute_ & 0x08) == 0)) out += caps_.Bold;
    if (!known || (attribute_ & 0x07) != (foreground & 0x07))
      out += caps_.Foreground[foreground & 7];
    if (!known || ((attribute_ >> 4) & 0x07) != background) out += caps_.Background[background];
  }
  attribute_ = visible;
}

void TerminalPresenter::DrawTooSmall(int terminalRows, int terminalColumns, std::string& out) {
  if (tooSmallShown_ && tooSmallRows_ == terminalRows && tooSmallColumns_ == terminalColumns)
    return;
  ResetAttributes(out);
  out += caps_.Clear;
  const std::size_t width = terminalColumns > 0 ? static_cast<std::size_t>(terminalColumns) : 0;
  // One column short of the width, so that the text cannot wrap or scroll a one-row window. A
  // width of 0 or 1 shows no text.
  out += kTooSmallMessage.substr(0, width > 0 ? width - 1 : 0);
  tooSmallShown_ = true;
  tooSmallRows_ = terminalRows;
  tooSmallColumns_ = terminalColumns;
  shownValid_ = false;
  cursorRow_ = cursorColumn_ = -1;
}

void TerminalPresenter::Present(ScreenModel& model, int terminalRows, int terminalColumns,
                                std::string& out) {
  if (model.Bells() > bellsSounded_) {
    // Bells come in bursts from listed data; one sounds for all of them.
    out += caps_.Bell;
    bellsSounded_ = model.Bells();
  }
  if (terminalRows < kRows || terminalColumns < kColumns) {
    DrawTooSmall(terminalRows, terminalColumns, out);
    return;
  }
  tooSmallShown_ = false;
  const auto dirty = model.TakeDirtyRows();
  const bool whole = !shownValid_;
  if (whole) {
    // Reset before clearing: a terminal with background erase would otherwise fill the screen with
    // the last colour used.
    ResetAttributes(out);
    out += caps_.Clear;
    cursorRow_ = cursorColumn_ = -1;
  }
  for (int row = 0; row < kRows; ++row) {
    if (whole || dirty.test(row)) DrawRow(model, row, whole, terminalRows, terminalColumns, out);
  }
  shownValid_ = true;
  MoveTo(model.CursorRow(), model.CursorColumn(), out);
}

void TerminalPresenter::DrawRow(const ScreenModel& model, int row, bool whole, int terminalRows,
                                int terminalColumns, std::string& out) {
  Row& shown = shown_[row];
  int first = 0;
  int last = kColumns - 1;
  if (!whole) {
    while (first < kColumns && SameLook(model.At(row, first), shown[first])) ++first;
    // Past this point some cell differs, which is what stops the backward scan below without a
    // bounds check.
    if (first == kColumns) return;
    while (SameLook(model.At(row, last), shown[last])) --last;
  }
  // A terminal that wraps at once would scroll on its last cell.
  const bool lastCellScrolls = caps_.AutoMargins && !caps_.EatsNewline && row == terminalRows - 1 &&
                               terminalColumns == kColumns;
  // The corner cell is left undrawn and unrecorded. If it is the only change, last drops below
  // first and the row is skipped.
  if (lastCellScrolls && last == kColumns - 1) --last;
  if (last < first) return;

  // Blanks of one colour at the row's end: clear to the end of the line,
  // where the terminal clears in the current colour.
  int tail = kColumns;
  const bool eraseWorks = !colour_ || caps_.BackgroundErase;
  if (eraseWorks && !caps_.ClearLineEnd.empty() && !lastCellScrolls) {
    const Cell& end = model.At(row, kColumns - 1);
    if (Cp437Glyph(end.Glyph) == " ") {
      tail = kColumns - 1;
      while (tail > 0 && Cp437Glyph(model.At(row, tail - 1).Glyph) == " " &&
             Visible(model.At(row, tail - 1).Attribute) == Visible(end.Attribute)) {
        --tail;
      }
      if (tail < first) tail = first;
      // Blanks from column 10 on are 70 cells, well worth a three-byte clear; three blanks are
      // not, since spaces cost the same. A change that ends before column 79 leaves the rest of
      // the row already right.
      if (last < kColumns - 1 || kColumns - tail <= static_cast<int>(caps_.ClearLineEnd.size())) {
        tail = kColumns;  // not worth it, or the change stops short of the end
      }
    }
  }

  MoveTo(row, first, out);
  const int drawnTo = tail < kColumns ? tail - 1 : last;
  for (int column = first; column <= drawnTo; ++column) {
    const Cell& cell = model.At(row, column);
    SetAttribute(cell.Attribute, out);
    out += Cp437Glyph(cell.Glyph);
    shown[column] = cell;
  }
  // Also right when the tail starts at `first` and the loop drew nothing: the cursor is then still
  // at `first`, and clearing to the line's end does not move it.
  cursorColumn_ = drawnTo + 1;
  if (tail < kColumns) {
    // The clear fills with the current background, so the tail's attribute has to be set first;
    // one is enough, as its cells all look alike.
    SetAttribute(model.At(row, tail).Attribute, out);
    out += caps_.ClearLineEnd;
    for (int column = tail; column < kColumns; ++column) shown[column] = model.At(row, column);
  }
  // After the last column the cursor may wait to wrap: its place is unknown.
  if (cursorColumn_ >= terminalColumns) cursorRow_ = cursorColumn_ = -1;
}

std::string TerminalPresenter::LeaveBytes(const ScreenModel& model, int terminalRows) const {
  std::string bytes = caps_.Normal;
  if (tooSmallShown_) {
    bytes += "\r\n";
  } else {
    // Below what was shown: the cursor's own row if it is blank (the
    // program ended its last line), else the next.
    bool blankRow = true;
    for (int column = 0; column < kColumns && blankRow; ++column) {
      blankRow = Cp437Glyph(model.At(model.CursorRow(), column).Glyph) == " ";
    }
    // With text on cursor row 24, a 30-row terminal gets a move to row 25, the last row CursorTo
    // holds. A 25-row one has no such row, so it moves to row 24 and scrolls.
    const int below = model.CursorRow() + (blankRow ? 0 : 1);
    if (below < terminalRows) {
      bytes += caps_.Cup(below, 0);
    } else {
      bytes += caps_.Cup(model.CursorRow(), 0);
      bytes += "\r\n";  // the cursor row is the terminal's last: scroll
    }
  }
  bytes += caps_.KeypadOff;
  bytes += caps_.CursorNormal;
  return bytes;
}
