#include "terminal/TerminalPresenter.h"

#include <algorithm>

namespace {
constexpr int kColumns = ScreenModel::kColumns;
constexpr std::uint8_t kMonochromeNormal = 0x07;
constexpr std::uint8_t kMonochromeReverse = 0x70;
}  // namespace

TerminalPresenter::TerminalPresenter(const TerminalCapabilities& caps, bool colour,
                                     const Charset& charset)
    : caps_(caps),
      colour_(colour && caps.Colours >= 8 && !caps.Foreground(7).empty() &&
              !caps.Background(7).empty()),
      sixteenColours_(caps.Colours >= 16 && !caps.Foreground(15).empty() &&
                      !caps.Background(15).empty()),
      charset_(charset) {}

std::uint8_t TerminalPresenter::Visible(std::uint8_t attribute) const {
  // Bit 7 blinks (ignored here), or is a bright background: where the
  // terminal has no bright backgrounds, the nearest it has, the same colour.
  const bool brightBackground = brightBackgrounds_ && (attribute & 0x80) != 0;
  if (colour_) {
    return static_cast<std::uint8_t>((attribute & 0x7F) |
                                     (brightBackground && sixteenColours_ ? 0x80 : 0));
  }
  // Without colour, as a monochrome display: reverse video where the
  // background is brighter than the foreground (0x70), else normal.
  const int background = ((attribute >> 4) & 0x07) + (brightBackground ? 8 : 0);
  const bool reverse = background > (attribute & 0x0F);
  return reverse ? kMonochromeReverse : kMonochromeNormal;
}

bool TerminalPresenter::SameLook(const Cell& a, const Cell& b) const {
  return charset_.Glyph(a.Glyph) == charset_.Glyph(b.Glyph) &&
         Visible(a.Attribute) == Visible(b.Attribute);
}
bool TerminalPresenter::BlankRow(const ScreenModel& model, int row) const {
  for (int column = 0; column < kColumns; ++column) {
    const Cell& cell = model.At(row, column);
    if (!Blank(cell) || ((Visible(cell.Attribute) >> 4) & 0x0F) != 0) return false;
  }
  return true;
}

void TerminalPresenter::Invalidate(const ScreenModel& model) {
  shownValid_ = false;
  attribute_ = -1;
  cursorRow_ = cursorColumn_ = -1;
  bellsSounded_ = model.Bells();
}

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
    if (visible == kMonochromeReverse) out += caps_.Reverse;
    attribute_ = visible;
    return;
  }
  const int foreground = visible & 0x0F;
  const int background = (visible >> 4) & 0x0F;
  bool known = attribute_ >= 0;
  if (sixteenColours_) {
    if (!known || (attribute_ & 0x0F) != foreground) out += caps_.Foreground(foreground);
    if (!known || ((attribute_ >> 4) & 0x0F) != background) out += caps_.Background(background);
  } else {
    // Eight colours: bright is bold, and only sgr0 takes bold away.
    const bool bright = foreground >= 8;
    if (known && (attribute_ & 0x08) != 0 && !bright) {
      out += caps_.Normal;
      known = false;
    }
    if (bright && (!known || (attribute_ & 0x08) == 0)) out += caps_.Bold;
    if (!known || (attribute_ & 0x07) != (foreground & 0x07)) {
      out += caps_.Foreground(foreground & 7);
    }
    if (!known || ((attribute_ >> 4) & 0x07) != background) out += caps_.Background(background);
  }
  attribute_ = visible;
}

void TerminalPresenter::DrawTooSmall(int terminalRows, int terminalColumns, std::string& out) {
  if (tooSmallShown_) return;  // drawn once a size
  ResetAttributes(out);
  out += caps_.Clear;
  out += TooSmallMessage(terminalRows, terminalColumns);
  tooSmallShown_ = true;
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
  if (model.BrightBackgrounds() != brightBackgrounds_) {
    // Every cell with bit 7 now looks otherwise.
    brightBackgrounds_ = model.BrightBackgrounds();
    shownValid_ = false;
  }
  if (terminalRows != shownRows_ || terminalColumns != shownColumns_) {
    // A terminal may move or cut what it shows when its size changes.
    shownValid_ = false;
    tooSmallShown_ = false;
    shownRows_ = terminalRows;
    shownColumns_ = terminalColumns;
  }
  if (!ScreenView::Fits(terminalRows, terminalColumns)) {
    DrawTooSmall(terminalRows, terminalColumns, out);
    return;
  }
  tooSmallShown_ = false;
  const int shownRows = ScreenView::ShownRows(terminalRows);
  const int oldLeftOut = view_.LeftOutRow();
  const int leftOut =
      view_.Follow(model.CursorRow(), terminalRows, [&](int row) { return BlankRow(model, row); });
  // The window's rows between the row left out before and the one left out
  // now show a neighbour of the screen row they showed: compare them all.
  const int movedFrom = std::min(oldLeftOut, leftOut);
  const int movedTo = std::max(oldLeftOut, leftOut);
  const auto dirty = model.TakeDirtyRows();
  const bool whole = !shownValid_;
  if (whole) {
    ResetAttributes(out);
    out += caps_.Clear;
    cursorRow_ = cursorColumn_ = -1;
  }
  for (int shownRow = 0; shownRow < shownRows; ++shownRow) {
    const int row = view_.ScreenRow(shownRow);
    const bool moved = shownRow >= movedFrom && shownRow < movedTo;
    if (whole || moved || dirty.test(row)) {
      DrawRow(model, row, shownRow, whole, terminalRows, terminalColumns, out);
    }
  }
  shownValid_ = true;
  MoveTo(view_.WindowRow(model.CursorRow()), model.CursorColumn(), out);
}

void TerminalPresenter::DrawRow(const ScreenModel& model, int row, int shownRow, bool whole,
                                int terminalRows, int terminalColumns, std::string& out) {
  Row& shown = shown_[shownRow];
  int first = 0;
  int last = kColumns - 1;
  if (!whole) {
    while (first < kColumns && SameLook(model.At(row, first), shown[first])) ++first;
    if (first == kColumns) return;
    while (SameLook(model.At(row, last), shown[last])) --last;
  }
  // A terminal that wraps at once would scroll on its last cell.
  const bool lastCellScrolls = caps_.AutoMargins && !caps_.EatsNewline &&
                               shownRow == terminalRows - 1 && terminalColumns == kColumns;
  if (lastCellScrolls && last == kColumns - 1) --last;
  if (last < first) return;

  // Blanks of one colour at the row's end: clear to the end of the line,
  // where the terminal clears in the current colour.
  int tail = kColumns;
  const bool eraseWorks = !colour_ || caps_.BackgroundErase;
  if (eraseWorks && !caps_.ClearLineEnd.empty() && !lastCellScrolls) {
    const Cell& end = model.At(row, kColumns - 1);
    if (Blank(end)) {
      tail = kColumns - 1;
      while (tail > 0 && Blank(model.At(row, tail - 1)) &&
             Visible(model.At(row, tail - 1).Attribute) == Visible(end.Attribute)) {
        --tail;
      }
      if (tail < first) tail = first;
      if (last < kColumns - 1 || kColumns - tail <= static_cast<int>(caps_.ClearLineEnd.size())) {
        tail = kColumns;  // not worth it, or the change stops short of the end
      }
    }
  }

  MoveTo(shownRow, first, out);
  const int drawnTo = tail < kColumns ? tail - 1 : last;
  for (int column = first; column <= drawnTo; ++column) {
    const Cell& cell = model.At(row, column);
    SetAttribute(cell.Attribute, out);
    out += charset_.Glyph(cell.Glyph);
    shown[column] = cell;
  }
  cursorColumn_ = drawnTo + 1;
  if (tail < kColumns) {
    SetAttribute(model.At(row, tail).Attribute, out);
    out += caps_.ClearLineEnd;
    for (int column = tail; column < kColumns; ++column) shown[column] = model.At(row, column);
  }
  // After the last column the cursor may wait to wrap: its place is unknown.
  if (cursorColumn_ >= terminalColumns) cursorRow_ = cursorColumn_ = -1;
}

std::string TerminalPresenter::LeaveBytes(const ScreenModel& model, int terminalRows,
                                          int terminalColumns) const {
  std::string bytes = caps_.Normal;
  bytes += caps_.KeypadOff;
  bytes += caps_.CursorNormal;
  if (tooSmallShown_) {
    // In place of the message: what the program last showed, as a stream.
    bytes += caps_.Clear;
    AppendLastRows(model, charset_, terminalRows, terminalColumns, bytes);
    return bytes;
  }
  // Below what was shown: the cursor's own row if it is blank (the
  // program ended its last line), else the next.
  bool blankRow = true;
  for (int column = 0; column < kColumns && blankRow; ++column) {
    blankRow = Blank(model.At(model.CursorRow(), column));
  }
  const int shownRows = ScreenView::ShownRows(terminalRows);
  const int cursorRow = std::clamp(view_.WindowRow(model.CursorRow()), 0, shownRows - 1);
  const int below = cursorRow + (blankRow ? 0 : 1);
  if (below < terminalRows) {
    bytes += caps_.Cup(below, 0);
  } else {
    bytes += caps_.Cup(cursorRow, 0);
    bytes += "\r\n";  // the cursor row is the terminal's last: scroll
  }
  return bytes;
}
