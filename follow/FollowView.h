#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "follow/FollowFilter.h"

// What --follow's console shows, decided without a terminal: the lines kept
// since the start, which of them the filters and the file toggles let show,
// where the sysop has scrolled to, how each line falls into rows of the
// window, and the status line. The host draws what this says and hands it
// the keys; time and the clock's text are passed in.

// One line as it came (code page 437 bytes, without its tag), or a note.
struct ViewLine {
  std::uint64_t Number = 0;  // from 0 at the start, one a line
  std::uint32_t File = 0;
  LineKind Kind = LineKind::kPlain;
  bool Note = false;       // the follower's own: shown whatever the filters
  bool Continues = false;  // the rest of a line given out before its end
  std::string Text;
};

// A run of glyphs in one attribute, a part of a row.
struct RowRun {
  std::uint8_t Attribute = 7;
  std::string Glyphs;  // code page 437 codes, every one a glyph
  friend bool operator==(const RowRun&, const RowRun&) = default;
};
using ViewRow = std::vector<RowRun>;

// What a key asks of the host.
enum class ViewAction : std::uint8_t {
  kNone,
  kStatus,  // only the status line changed
  kRedraw,  // the rows changed: draw the window again
  kQuit,
};

// The DOS attributes the console draws in. A light background is what a
// monochrome display shows reversed: the calls only.
std::uint8_t KindAttribute(LineKind kind);
inline constexpr std::uint8_t kTagAttribute = 3;        // cyan
inline constexpr std::uint8_t kNoteAttribute = 14;      // yellow
inline constexpr std::uint8_t kStatusAttribute = 0x1F;  // white on blue
// The first column of a row that continues a line too wide for the window.
inline constexpr char kContinuationGlyph = '\xAF';  // >>

// Rows of the opening backlog shared among files that have `available`
// lines each: an even share, and what a file cannot use goes to the others.
std::vector<std::size_t> ShareRows(const std::vector<std::size_t>& available, std::size_t rows);

class FollowView {
 public:
  // The history holds this many lines at most; the oldest go first.
  static constexpr std::size_t kHistoryLines = 10000;

  // `tags`: each file's tag as the stream gives it ("FD:      "), empty for
  // a single file. The filter's Only and Hide texts are the first filters;
  // its alerts are not the view's to judge.
  FollowView(std::vector<std::string> tags, const LineFilter& filter,
             std::size_t capacity = kHistoryLines);

  // The window: the rows above the status line and its width.
  void Resize(int rows, int columns);
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }

  // A line begins (continues: the rest of one given out before its end),
  // text is added to the newest line, the newest line ends.
  void Begin(std::uint32_t file, LineKind kind, bool continues);
  void Append(std::string_view text);
  void End() { open_ = false; }
  void AddNote(std::string_view text);
  // A page or an alert came: true when the bell is to ring now.
  bool Call(std::uint64_t nowMs);
  // The clock's time of the newest line, for the status line.
  void SetLastTime(std::string time) { lastTime_ = std::move(time); }

  // After the opening backlog: each file keeps only its share of the rows,
  // so that no row stays empty while a file has lines to show.
  void ShareBacklog();

  ViewAction Key(bool extended, std::uint8_t code);

  bool Live() const { return live_; }
  bool HelpShown() const { return help_; }
  // The window's rows, top to bottom, as many as there is to show.
  std::vector<ViewRow> WindowRows() const;
  // The status line, as wide as the window.
  ViewRow StatusRow() const;
  // The lines added since the window was last drawn, for a view that is
  // live: the rows to add at its bottom. When the newest line drawn then
  // has more text now, its rows come again first, in place of the
  // `Replaced` rows at the bottom.
  struct NewRows {
    std::size_t Replaced = 0;
    std::vector<ViewRow> Rows;
  };
  NewRows TakeNewRows();
  // The window is drawn whole now: TakeNewRows starts from here.
  void Drawn();

  // For the tests and the status line.
  std::uint64_t Seen(std::uint32_t file) const { return seen_[file]; }
  // Paused: the lines shown since that came after the pause.
  std::uint64_t Waiting() const;
  std::uint64_t Calls() const { return calls_; }
  std::size_t Kept() const { return lines_.size(); }
  const ViewLine* Line(std::uint64_t number) const;
  bool Shows(const ViewLine& line) const;

 private:
  enum class Entry : std::uint8_t { kNone, kOnly, kHide };
  std::size_t TagWidth(const ViewLine& line) const;
  std::vector<ViewRow> RowsOf(const ViewLine& line) const;
  std::size_t RowCount(const ViewLine& line) const;
  // The index in lines_ of the shown line before/after `index`, or npos.
  std::size_t PreviousShown(std::size_t index) const;
  std::size_t NextShown(std::size_t index) const;
  std::size_t NewestShown() const;
  std::size_t IndexOf(std::uint64_t number) const;
  // The bottom line of the window: the newest shown, or where scrolled to.
  std::size_t BottomIndex() const;
  // The bottom line as the window shows it: that one, or a later one where
  // the lines above it do not fill the window.
  std::size_t ShownBottom() const;
  void Pause();
  void GoLive();
  void MoveBy(int lines);
  void MovePage(bool up);
  void MoveHome();
  // False when there is none that way.
  bool NextHighlight(bool forward);
  ViewAction EntryKey(std::uint8_t code);

  std::vector<std::string> tags_;
  std::vector<std::string> shortTags_;
  LineFilter filter_;
  std::vector<bool> fileHidden_;
  std::size_t capacity_;
  std::deque<ViewLine> lines_;
  std::uint64_t nextNumber_ = 0;
  bool open_ = false;
  std::vector<std::uint64_t> seen_;
  std::string lastTime_;
  int rows_ = 24;
  int columns_ = 80;

  bool live_ = true;
  std::uint64_t bottom_ = 0;       // paused: the number of the bottom line
  std::uint64_t pausedAfter_ = 0;  // paused: lines numbered from here came since
  bool help_ = false;
  Entry entry_ = Entry::kNone;
  std::string entryText_;

  BellGate bell_;
  bool bellOn_ = true;
  std::uint64_t calls_ = 0;

  // What TakeNewRows gave last: the newest line drawn and its length.
  bool drawnAny_ = false;
  std::uint64_t drawnNumber_ = 0;
  std::size_t drawnLength_ = 0;
};
