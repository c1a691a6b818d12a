#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "follow/FollowFilter.h"
#include "follow/FollowPrinter.h"
#include "follow/FollowView.h"
#include "terminal/HostConsole.h"

// --follow on a terminal: the whole window, the lines above a status line.
// While live, a new line scrolls the rows above the status line up (the
// terminal's scroll region and index) and only its own rows are written, so
// that lines scrolled away reach the terminal's scrollback; the status line
// is drawn at most every kStatusIntervalMs. Everything else (a pause, a
// scroll, a filter, a resize) draws the window whole.
class FollowConsole final : public FollowSink {
 public:
  static constexpr std::uint64_t kStatusIntervalMs = 250;

  FollowConsole(HostConsole& console, const std::vector<std::string>& names,
                const LineFilter& filter);

  void LineStart(const LineHead& head) override;
  void Called() override;
  void Text(std::string_view text) override;
  void EndLine() override;
  void Note(std::string_view line) override;
  bool NotesAmongLines() const override { return true; }

  // How many of its last lines each file gives at the start: a window's
  // worth, shared out once they are read (Opened).
  std::size_t OpeningLines();
  void Opened();
  // A key as the console decodes it (extended: a scan code); true for the
  // end.
  bool Key(bool extended, std::uint8_t code);
  // Brings the terminal up to date.
  void Update(std::uint64_t nowMs);
  // How long the loop may wait before Update is due again; -1: no limit.
  int TimeoutMs(std::uint64_t nowMs) const;
  // Leaves the window for the shell: the status line cleared, the cursor
  // at its start, the whole window scrolling again.
  void Finish();

 private:
  bool Fits();
  void DrawWhole();
  void AddRows(const FollowView::NewRows& rows);
  void PutRow(int row, const ViewRow& glyphs);
  void DrawStatus();
  std::string LeaveBytes() const;
  // The rows and columns the view may use of the window.
  int UsableRows() const;
  int UsableColumns() const;

  HostConsole& console_;
  const TerminalCapabilities& caps_;
  const Charset& charset_;
  FollowView view_;
  std::string out_;
  int windowRows_ = 0;
  int windowColumns_ = 0;
  int shownRows_ = 0;   // rows of lines on the window now, from the top
  int cursorRow_ = -1;  // -1: unknown
  bool whole_ = true;   // the window is to be drawn whole
  bool tooSmallShown_ = false;
  bool statusDirty_ = true;
  bool ring_ = false;
  bool opened_ = false;  // the opening backlog is read
  std::uint64_t statusDrawnMs_ = 0;
  bool statusEverDrawn_ = false;
};
