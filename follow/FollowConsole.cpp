#include "follow/FollowConsole.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "terminal/ScreenView.h"

namespace {

// "14:05:33", the clock's time now: worked out again when the second
// changes, as a backlog's lines, or a burst's, come within one.
std::string ClockText() {
  static std::time_t shownSecond = -1;
  static char text[16];
  const std::time_t now = std::time(nullptr);
  if (now != shownSecond) {
    std::tm local{};
    localtime_r(&now, &local);
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    shownSecond = now;
  }
  return text;
}

std::uint64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
         static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

}  // namespace

FollowConsole::FollowConsole(HostConsole& console, const std::vector<std::string>& names,
                             const LineFilter& filter)
    : console_(console),
      caps_(console.Capabilities()),
      charset_(console.TerminalCharset()),
      view_(FollowTags(names), filter) {
  console_.BeginOwnDrawing();
  const auto [rows, columns] = console_.WindowSize();
  windowRows_ = rows;
  windowColumns_ = columns;
  view_.Resize(UsableRows() - 1, UsableColumns());
}

int FollowConsole::UsableRows() const {
  // Rows beyond what the capabilities were expanded for stay unused.
  return std::min(windowRows_, caps_.RowStarts.Rows());
}

int FollowConsole::UsableColumns() const {
  // A terminal that wraps at once on the last column would scroll at the
  // bottom row: that column stays empty there.
  return caps_.AutoMargins && !caps_.EatsNewline ? windowColumns_ - 1 : windowColumns_;
}

void FollowConsole::LineStart(const LineHead& head) {
  view_.Begin(static_cast<std::uint32_t>(head.File), head.Kind, head.Continues);
  view_.SetLastTime(ClockText());
  statusDirty_ = true;
}

void FollowConsole::Called() {
  // The pages of the opening backlog are old: they call no one.
  if (!opened_) return;
  ring_ = view_.Call(MonotonicMs()) || ring_;
  statusDirty_ = true;
}

void FollowConsole::Text(std::string_view text) {
  view_.Append(text);
}

void FollowConsole::EndLine() {
  view_.End();
}

void FollowConsole::Note(std::string_view line) {
  view_.AddNote(line);
  statusDirty_ = true;
}

std::size_t FollowConsole::OpeningLines() {
  return static_cast<std::size_t>(std::max(1, view_.Rows()));
}

void FollowConsole::Opened() {
  opened_ = true;
  view_.ShareBacklog();
  whole_ = true;
}

bool FollowConsole::Key(bool extended, std::uint8_t code) {
  switch (view_.Key(extended, code)) {
    case ViewAction::kQuit:
      return true;
    case ViewAction::kRedraw:
      whole_ = true;
      break;
    case ViewAction::kStatus:
      statusDirty_ = true;
      statusDrawnMs_ = 0;  // a key's answer shows at once
      statusEverDrawn_ = false;
      break;
    case ViewAction::kNone:
      break;
  }
  return false;
}

bool FollowConsole::Fits() {
  const auto [rows, columns] = console_.WindowSize();
  if (rows != windowRows_ || columns != windowColumns_) {
    windowRows_ = rows;
    windowColumns_ = columns;
    whole_ = true;
  }
  if (ScreenView::Fits(rows, columns)) {
    if (tooSmallShown_) whole_ = true;
    tooSmallShown_ = false;
    return true;
  }
  if (!tooSmallShown_) {
    console_.OwnPlainAttributes(out_);
    out_ += caps_.Clear;
    out_ += TooSmallMessage(rows, columns);
    tooSmallShown_ = true;
    cursorRow_ = -1;
  }
  return false;
}

void FollowConsole::Update(std::uint64_t nowMs) {
  if (console_.TakeRedrawNeeded()) whole_ = true;
  if (ring_) {
    out_ += caps_.Bell;
    ring_ = false;
  }
  if (Fits()) {
    view_.Resize(UsableRows() - 1, UsableColumns());
    if (!whole_ && view_.Live() && !view_.HelpShown()) {
      const FollowView::NewRows rows = view_.TakeNewRows();
      // More new rows than the window holds, or no region to scroll: the
      // window whole costs less than the rows.
      if (rows.Rows.size() >= static_cast<std::size_t>(view_.Rows()) ||
          caps_.ScrollRegions.Empty() || caps_.Index.empty()) {
        whole_ = !rows.Rows.empty() || rows.Replaced > 0;
      } else {
        AddRows(rows);
      }
    }
    if (whole_) DrawWhole();
    if (statusDirty_ && (!statusEverDrawn_ || nowMs - statusDrawnMs_ >= kStatusIntervalMs)) {
      DrawStatus();
      statusDrawnMs_ = nowMs;
      statusEverDrawn_ = true;
    }
  }
  console_.WriteOwn(out_);
  out_.clear();
  console_.FlushOwn();
}

int FollowConsole::TimeoutMs(std::uint64_t nowMs) const {
  if (!statusDirty_ || tooSmallShown_) return -1;
  const std::uint64_t due = statusDrawnMs_ + kStatusIntervalMs;
  return due > nowMs ? static_cast<int>(due - nowMs) : 0;
}

void FollowConsole::PutRow(int row, const ViewRow& glyphs) {
  if (cursorRow_ != row) out_ += caps_.RowStart(row);
  std::size_t width = 0;
  for (const RowRun& run : glyphs) {
    console_.OwnAttribute(run.Attribute, out_);
    for (const char glyph : run.Glyphs) {
      // Every code as its glyph, a control code too.
      out_ += charset_.Glyph(static_cast<std::uint8_t>(glyph));
    }
    width += run.Glyphs.size();
  }
  console_.OwnPlainAttributes(out_);
  if (width < static_cast<std::size_t>(UsableColumns())) out_ += caps_.ClearLineEnd;
  out_ += '\r';  // a row written to the last column leaves no wrap pending
  cursorRow_ = row;
}

void FollowConsole::DrawWhole() {
  const int lines = view_.Rows();
  console_.OwnPlainAttributes(out_);
  out_ += caps_.Clear;
  if (!caps_.ScrollRegions.Empty()) out_ += caps_.ScrollRegion(lines - 1);
  cursorRow_ = -1;
  const std::vector<ViewRow> rows = view_.WindowRows();
  for (std::size_t row = 0; row < rows.size(); ++row) PutRow(static_cast<int>(row), rows[row]);
  shownRows_ = static_cast<int>(rows.size());
  view_.Drawn();
  whole_ = false;
  statusDirty_ = true;
  statusEverDrawn_ = false;
  console_.SetOwnLeave(LeaveBytes());
}

void FollowConsole::AddRows(const FollowView::NewRows& rows) {
  const int lines = view_.Rows();
  std::size_t next = 0;
  // A line drawn before that grew: its rows again, in their places.
  const int replaced = std::min(static_cast<int>(rows.Replaced), shownRows_);
  for (int i = 0; i < replaced && next < rows.Rows.size(); ++i) {
    PutRow(shownRows_ - replaced + i, rows.Rows[next++]);
  }
  for (; next < rows.Rows.size(); ++next) {
    if (shownRows_ < lines) {
      PutRow(shownRows_++, rows.Rows[next]);
      continue;
    }
    // The region scrolls up one row: its top row leaves for the scrollback.
    if (cursorRow_ != lines - 1) out_ += caps_.RowStart(lines - 1);
    console_.OwnPlainAttributes(out_);
    out_ += caps_.Index;
    out_ += '\r';
    cursorRow_ = lines - 1;
    PutRow(lines - 1, rows.Rows[next]);
  }
  console_.SetOwnLeave(LeaveBytes());
}

void FollowConsole::DrawStatus() {
  PutRow(view_.Rows(), view_.StatusRow());
  statusDirty_ = false;
}

std::string FollowConsole::LeaveBytes() const {
  // The lines stay; the shell goes on below the last of them.
  std::string leave;
  const int last = UsableRows() - 1;
  if (!caps_.ScrollRegions.Empty()) leave += caps_.ScrollRegion(last);
  leave += caps_.Normal;
  leave += caps_.RowStart(last);
  leave += caps_.ClearLineEnd;
  if (shownRows_ < last) leave += caps_.RowStart(shownRows_);
  return leave;
}

void FollowConsole::Finish() {
  console_.WriteOwn(out_);
  out_.clear();
  console_.FlushOwn();
}
