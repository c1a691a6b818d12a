#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/ScreenModel.h"
#include "glyphs/Charset.h"
#include "terminal/ScreenView.h"
#include "terminal/TerminalCapabilities.h"

// Draws the screen model at the top left of a terminal, through a view that
// leaves one row out where the window has only 24 rows, and keeps it up to
// date by sending only the cells that changed, each glyph in the terminal's
// character set. It produces bytes and never writes them: the caller owns
// the descriptor.
class TerminalPresenter {
 public:
  TerminalPresenter(const TerminalCapabilities& caps, bool colour,
                    const Charset& charset = Charset::Utf8());

  // Appends to `out` what brings a terminal of the given size up to date.
  // A window smaller than the view gets the message instead.
  void Present(ScreenModel& model, int terminalRows, int terminalColumns, std::string& out);
  // The terminal's contents are unknown (a child wrote to it): the next
  // Present clears it and draws everything. Bells rung meanwhile are not
  // sounded again.
  void Invalidate(const ScreenModel& model);
  // Plain attributes, for text that follows as a stream.
  void ResetAttributes(std::string& out);
  // The attribute's colours for text that follows as a stream.
  void StreamAttribute(std::uint8_t attribute, std::string& out) { SetAttribute(attribute, out); }
  // What leaves the terminal as a shell expects it: normal attributes,
  // keypad off, cursor visible at the start of the line below what was
  // shown. A window that showed the message instead gets the screen's last
  // rows as a stream, so that the closing or error line is not lost.
  std::string LeaveBytes(const ScreenModel& model, int terminalRows, int terminalColumns) const;

  bool TooSmallShown() const { return tooSmallShown_; }
  // The screen row a window of 24 rows leaves out (ScreenView::kNoneLeftOut
  // where it shows them all).
  int LeftOutRow() const { return view_.LeftOutRow(); }

 private:
  using Row = std::array<Cell, ScreenModel::kColumns>;

  void DrawTooSmall(int terminalRows, int terminalColumns, std::string& out);
  void DrawRow(const ScreenModel& model, int row, int shownRow, bool whole, int terminalRows,
               int terminalColumns, std::string& out);
  void MoveTo(int row, int column, std::string& out);
  void SetAttribute(std::uint8_t attribute, std::string& out);
  std::uint8_t Visible(std::uint8_t attribute) const;
  bool SameLook(const Cell& a, const Cell& b) const;
  bool Blank(const Cell& cell) const { return charset_.Glyph(cell.Glyph) == " "; }
  // Nothing to see on the row: blanks on the plain background.
  bool BlankRow(const ScreenModel& model, int row) const;

  const TerminalCapabilities& caps_;
  bool colour_;
  bool sixteenColours_;
  bool brightBackgrounds_ = false;  // as the model's display takes bit 7
  const Charset& charset_;
  ScreenView view_;
  std::array<Row, ScreenModel::kRows> shown_{};  // by the window's row
  bool shownValid_ = false;
  int shownRows_ = -1;  // the window's size when last drawn
  int shownColumns_ = -1;
  bool tooSmallShown_ = false;
  int attribute_ = -1;  // as the terminal has it; -1 unknown
  int cursorRow_ = -1;  // the window's; -1 unknown
  int cursorColumn_ = -1;
  std::uint64_t bellsSounded_ = 0;
};
