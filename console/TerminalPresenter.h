#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/ScreenModel.h"
#include "console/TerminalCapabilities.h"

// Draws the screen model at the top left of a terminal and keeps it up to
// date by sending only the cells that changed. It produces bytes and never
// writes them: the caller owns the descriptor.
class TerminalPresenter {
 public:
  TerminalPresenter(const TerminalCapabilities& caps, bool colour);

  // Appends to `out` what brings a terminal of the given size up to date.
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
  // keypad off, cursor visible at the start of the line below what was shown.
  std::string LeaveBytes(const ScreenModel& model, int terminalRows) const;

  static constexpr std::string_view kTooSmallMessage =
      "The terminal is too small: ORVANTIS needs 80 x 25.";

 private:
  using Row = std::array<Cell, ScreenModel::kColumns>;

  void DrawTooSmall(int terminalRows, int terminalColumns, std::string& out);
  void DrawRow(const ScreenModel& model, int row, bool whole, int terminalRows, int terminalColumns,
               std::string& out);
  void MoveTo(int row, int column, std::string& out);
  void SetAttribute(std::uint8_t attribute, std::string& out);
  std::uint8_t Visible(std::uint8_t attribute) const;
  bool SameLook(const Cell& a, const Cell& b) const;

  const TerminalCapabilities& caps_;
  bool colour_;
  bool sixteenColours_;
  std::array<Row, ScreenModel::kRows> shown_{};
  bool shownValid_ = false;
  bool tooSmallShown_ = false;
  int tooSmallRows_ = 0;
  int tooSmallColumns_ = 0;
  int attribute_ = -1;  // as the terminal has it; -1 unknown
  int cursorRow_ = -1;  // -1 unknown
  int cursorColumn_ = -1;
  std::uint64_t bellsSounded_ = 0;
};
