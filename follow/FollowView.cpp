/*
 * Keeps a bounded history of lines and notes and turns it into coloured rows for a live console.
 * Lines enter at the back under running numbers, and the oldest leave at the front when the
 * history is full. While live, the window ends at the newest shown line; while paused, it hangs on
 * a remembered line number, which stays valid as old lines go. Filters and hidden files are
 * applied when rows are made, so clearing them brings kept lines back. Keys change this state and
 * return how much the caller has to draw again.
 */
#include "follow/FollowView.h"

#include <algorithm>

namespace {

// Doubles as the place before index 0: adding 1 wraps to 0, which MoveHome uses.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);
constexpr std::string_view kNotePrefix = "*** ";
constexpr char kBar = '\xB3';  // a thin upright line between the status fields

const std::vector<std::string_view> kHelp = {
    "The live console's keys",
    "",
    "Space, Up, PgUp   pause: the lines still come and are kept",
    "Up, Down          one line back or on; PgUp, PgDn a page; Home the first kept",
    "End, F, Space     back to LIVE at the newest line",
    "/ TEXT Enter      show only lines holding TEXT (either case)",
    "\\ TEXT Enter      hide lines holding TEXT; several filters hold together",
    "c                 clear the filters and show every file",
    "1-9               hide or show a file, in the order of the status line",
    "n, N              the next or the previous page or alert",
    "b                 the bell for pages and alerts off or on",
    "Q, Esc            end",
    "",
    "Any key goes back to the lines.",
};

std::string ShortTag(const std::string& tag) {
  std::string text = tag;
  while (!text.empty() && (text.back() == ' ' || text.back() == ':')) text.pop_back();
  // A single followed file has an empty tag, and the status line still needs a word before its
  // count.
  return text.empty() ? std::string("lines") : text;
}

void AddRun(ViewRow& row, std::uint8_t attribute, std::string_view glyphs) {
  if (glyphs.empty()) return;
  // Neighbouring text of one colour is joined into one run, so a row holds no more runs than it
  // has colour changes.
  if (!row.empty() && row.back().Attribute == attribute) {
    row.back().Glyphs += glyphs;
  } else {
    row.push_back({attribute, std::string(glyphs)});
  }
}

}  // namespace

std::uint8_t KindAttribute(LineKind kind) {
  switch (kind) {
    case LineKind::kPlain:
      return 7;
    case LineKind::kFilesSent:
      return 10;  // light green
    case LineKind::kAccount:
      return 13;  // light magenta
    case LineKind::kBrief:
      return 15;  // white
    case LineKind::kFileRequest:
      return 11;  // light cyan
    case LineKind::kPage:
      return 0x70 | 1;  // blue on light grey: a caller is calling
    case LineKind::kAlert:
      return 0x70 | 4;  // red on light grey
  }
  // Reached only by a value outside the named kinds.
  return 7;
}

// Deals the rows out in rounds, so that what a short file does not need goes to the longer ones.
// With 2, 10 and 10 lines for 12 rows, the first round offers 4 each and gives 2, 4 and 4; the
// second shares the 2 left over, making 2, 5 and 5. No share exceeds what its file has.
std::vector<std::size_t> ShareRows(const std::vector<std::size_t>& available, std::size_t rows) {
  std::vector<std::size_t> shares(available.size(), 0);
  for (;;) {
    std::vector<std::size_t> wanting;
    for (std::size_t i = 0; i < available.size(); ++i) {
      if (shares[i] < available[i]) wanting.push_back(i);
    }
    if (wanting.empty() || rows == 0) return shares;
    const std::size_t each = rows / wanting.size();
    if (each == 0) {
      // Fewer rows than files that want them: one each to the last ones,
      // whose lines are the newest seen at the start.
      for (std::size_t i = wanting.size() - rows; i < wanting.size(); ++i) ++shares[wanting[i]];
      return shares;
    }
    for (const std::size_t i : wanting) {
      const std::size_t given = std::min(each, available[i] - shares[i]);
      shares[i] += given;
      rows -= given;
    }
  }
}

// The filter is a copy without the alert texts: the view only asks it what shows, and a line's
// kind comes in through Begin. A capacity of at least 1 means that a full history has a line to
// drop.
FollowView::FollowView(std::vector<std::string> tags, const LineFilter& filter,
                       std::size_t capacity)
    : tags_(std::move(tags)),
      filter_{filter.Only, filter.Hide, {}},
      fileHidden_(tags_.size(), false),
      capacity_(std::max<std::size_t>(1, capacity)),
      seen_(tags_.size(), 0) {
  for (const std::string& tag : tags_) shortTags_.push_back(ShortTag(tag));
}

void FollowView::Resize(int rows, int columns) {
  rows_ = std::max(1, rows);
  // The longest tag FollowTags makes takes 10 columns and a continuation mark one more, so 16
  // columns still leave 5 for text. RowsOf needs that room: with none it would never get through a
  // line.
  columns_ = std::max(16, columns);
}

void FollowView::Begin(std::uint32_t file, LineKind kind, bool continues) {
  if (lines_.size() == capacity_) lines_.pop_front();
  ViewLine line;
  // Each entry takes the next number, notes too. IndexOf relies on there being no gap.
  line.Number = nextNumber_++;
  line.File = file;
  line.Kind = kind;
  line.Continues = continues;
  lines_.push_back(std::move(line));
  open_ = true;
  if (!continues) ++seen_[file];
}

void FollowView::Append(std::string_view text) {
  // A note closes the line before it. Text that comes without a new Begin is dropped, as it would
  // otherwise be joined to the note.
  if (!open_ || lines_.empty()) return;
  lines_.back().Text += text;
}

void FollowView::AddNote(std::string_view text) {
  if (lines_.size() == capacity_) lines_.pop_front();
  ViewLine line;
  line.Number = nextNumber_++;
  line.Note = true;
  line.Text = std::string(kNotePrefix) + std::string(text);
  lines_.push_back(std::move(line));
  open_ = false;
}

bool FollowView::Call(std::uint64_t nowMs) {
  // Counted even when no bell sounds. With the bell off the gate is not asked, so such a call does
  // not start its spacing.
  ++calls_;
  return bellOn_ && bell_.Ring(nowMs);
}

// Trims what was read at the start so that each file gets a fair part of the window. It counts
// lines, not the rows they wrap to. bottom_ and pausedAfter_ keep their old numbers, so call it
// while the view is live.
void FollowView::ShareBacklog() {
  std::vector<std::size_t> available(tags_.size(), 0);
  std::size_t notes = 0;
  for (const ViewLine& line : lines_) {
    if (line.Note) {
      ++notes;
    } else if (!line.Continues) {
      ++available[line.File];
    }
  }
  const auto rows = static_cast<std::size_t>(rows_);
  // Notes take their rows first: 24 rows with 3 notes leave 21 for the files, and with more notes
  // than rows the files get none.
  const std::vector<std::size_t> shares = ShareRows(available, rows > notes ? rows - notes : 0);
  // Each file's oldest lines beyond its share go, and the rest of a line
  // goes with it; notes stay.
  std::vector<std::size_t> toDrop(tags_.size(), 0);
  for (std::size_t i = 0; i < tags_.size(); ++i) toDrop[i] = available[i] - shares[i];
  std::deque<ViewLine> kept;
  std::vector<bool> dropping(tags_.size(), false);
  for (ViewLine& line : lines_) {
    if (line.Note) {
      kept.push_back(std::move(line));
      continue;
    }
    if (!line.Continues) {
      // Decided at the start of a line and kept for its continuations, even when lines of other
      // files stand between them.
      dropping[line.File] = toDrop[line.File] > 0;
      if (dropping[line.File]) --toDrop[line.File];
    }
    if (!dropping[line.File]) kept.push_back(std::move(line));
  }
  lines_ = std::move(kept);
  // Numbered afresh from 0, so that a number still finds its line at once.
  nextNumber_ = 0;
  for (ViewLine& line : lines_) line.Number = nextNumber_++;
  // The number of the last drawn line belonged to the old numbering, so the next TakeNewRows gives
  // out all that is kept and shown.
  drawnAny_ = false;
  seen_ = std::vector<std::uint64_t>(shares.begin(), shares.end());
}

// The pointer leads into lines_ itself and is good only until that line is dropped or ShareBacklog
// rebuilds the history.
const ViewLine* FollowView::Line(std::uint64_t number) const {
  const std::size_t index = IndexOf(number);
  return index == kNone ? nullptr : &lines_[index];
}

std::size_t FollowView::IndexOf(std::uint64_t number) const {
  // A number below the first was dropped from the history, and one above the last is not there
  // yet. The test for empty comes first because front() needs a line.
  if (lines_.empty() || number < lines_.front().Number || number > lines_.back().Number) {
    return kNone;
  }
  // Numbers run on without a gap: the index follows from the first.
  return static_cast<std::size_t>(number - lines_.front().Number);
}

bool FollowView::Shows(const ViewLine& line) const {
  // Tested before the hidden files, because a note belongs to no file.
  if (line.Note) return true;
  if (fileHidden_[line.File]) return false;
  const ViewLine* head = &line;
  if (line.Continues) {
    // The rest of a line shows where its start shows.
    for (std::size_t index = IndexOf(line.Number); index != kNone && index > 0;) {
      --index;
      const ViewLine& before = lines_[index];
      if (before.Note || before.File != line.File) continue;
      head = &before;
      // When the start has already left the history, the earliest piece still kept is judged in
      // its place.
      if (!before.Continues) break;
    }
  }
  return filter_.Shows(head->Text);
}

// Looks strictly before `index`, so the size of lines_ may be passed to begin at the newest line.
std::size_t FollowView::PreviousShown(std::size_t index) const {
  while (index > 0) {
    --index;
    if (Shows(lines_[index])) return index;
  }
  return kNone;
}

std::size_t FollowView::NextShown(std::size_t index) const {
  for (++index; index < lines_.size(); ++index) {
    if (Shows(lines_[index])) return index;
  }
  return kNone;
}

std::size_t FollowView::NewestShown() const {
  return PreviousShown(lines_.size());
}

// The remembered line may be gone or hidden by now. If it was dropped, the oldest kept line stands
// in; if its number is past the end, the newest does. From a hidden line the search goes back
// first, then on.
std::size_t FollowView::BottomIndex() const {
  if (live_ || lines_.empty()) return NewestShown();
  std::size_t index = bottom_ < lines_.front().Number ? 0 : IndexOf(bottom_);
  if (index == kNone) index = lines_.size() - 1;
  if (Shows(lines_[index])) return index;
  const std::size_t before = PreviousShown(index);
  return before != kNone ? before : NextShown(index);
}

std::size_t FollowView::ShownBottom() const {
  std::size_t index = BottomIndex();
  if (index == kNone) return kNone;
  const auto wanted = static_cast<std::size_t>(rows_);
  std::size_t count = 0;
  // Counts the rows from the bottom line upwards, and stops once the window is full.
  for (std::size_t line = index; line != kNone && count < wanted; line = PreviousShown(line)) {
    count += RowCount(lines_[line]);
  }
  // Scrolled back near the first line: the lines after the bottom one fill
  // the window, so that no row stays empty while there are lines to show.
  for (std::size_t next = NextShown(index); next != kNone && count < wanted;
       next = NextShown(next)) {
    const std::size_t rows = RowCount(lines_[next]);
    // A line that does not fit whole is left out, since WindowRows would make room for it by
    // cutting rows at the top.
    if (count + rows > wanted) break;
    count += rows;
    index = next;
  }
  return index;
}

std::size_t FollowView::TagWidth(const ViewLine& line) const {
  return line.Note ? 0 : tags_[line.File].size();
}

// Lays out one line as tag, continuation mark if it has one, and text. With 80 columns and a tag
// of 10, a text of 200 bytes takes rows of 70, 70 and 60. An empty text still makes one row.
std::vector<ViewRow> FollowView::RowsOf(const ViewLine& line) const {
  const auto width = static_cast<std::size_t>(columns_);
  const std::size_t tag = TagWidth(line);
  const std::uint8_t attribute = line.Note ? kNoteAttribute : KindAttribute(line.Kind);
  std::vector<ViewRow> rows(1);
  std::size_t used = 0;
  if (tag > 0) {
    AddRun(rows[0], kTagAttribute, tags_[line.File]);
    used = tag;
  }
  if (line.Continues) {
    AddRun(rows[0], kTagAttribute, std::string_view(&kContinuationGlyph, 1));
    ++used;
  }
  std::string_view text = line.Text;
  for (;;) {
    const std::size_t room = width - used;
    std::size_t take = std::min(room, text.size());
    // A note is ours, words to be read: it breaks at a blank. A log's line
    // breaks where the row ends, so that each byte keeps its column.
    if (line.Note && text.size() > room) {
      // Not at the blank of the note's own mark.
      const std::size_t words = rows.size() == 1 ? kNotePrefix.size() : 0;
      // Looks one column past the row, so that a word ending exactly at the edge stays whole. A
      // word longer than the row has no blank to break at and is cut at the edge.
      const std::size_t blank = text.substr(0, room + 1).rfind(' ');
      if (blank != std::string_view::npos && blank > words) take = blank;
    }
    AddRun(rows.back(), attribute, text.substr(0, take));
    text.remove_prefix(take);
    // Blanks at the break are dropped in notes only, so that the next row begins with a word.
    if (line.Note) {
      while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    }
    if (text.empty()) break;
    // Continued on the next row: the mark, and the text below the first
    // row's text.
    ViewRow next;
    std::string mark(std::max<std::size_t>(tag, 1), ' ');
    mark[0] = kContinuationGlyph;
    AddRun(next, kTagAttribute, mark);
    used = mark.size();
    rows.push_back(std::move(next));
  }
  return rows;
}

// Counts by laying the line out, so scrolling and drawing agree. The count changes with the
// columns, so it is not kept.
std::size_t FollowView::RowCount(const ViewLine& line) const {
  return RowsOf(line).size();
}

std::vector<ViewRow> FollowView::WindowRows() const {
  std::vector<ViewRow> rows;
  const auto wanted = static_cast<std::size_t>(rows_);
  if (help_) {
    for (const std::string_view text : kHelp) {
      if (rows.size() == wanted) break;
      ViewRow row;
      AddRun(row, 7, text.substr(0, static_cast<std::size_t>(columns_)));
      rows.push_back(std::move(row));
    }
    return rows;
  }
  std::vector<std::vector<ViewRow>> lines;  // newest first
  std::size_t count = 0;
  for (std::size_t index = ShownBottom(); index != kNone && count < wanted;
       index = PreviousShown(index)) {
    lines.push_back(RowsOf(lines_[index]));
    count += lines.back().size();
  }
  // The lines were gathered newest first and are turned round here, while the rows within a line
  // are already in order.
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    for (ViewRow& row : *line) rows.push_back(std::move(row));
  }
  // The topmost line may reach above the window. Its first rows go, so that the bottom line stays
  // whole: of 26 rows for a window of 24, the first 2 are cut.
  if (rows.size() > wanted) rows.erase(rows.begin(), rows.end() - static_cast<long>(wanted));
  return rows;
}

std::uint64_t FollowView::Waiting() const {
  if (live_) return 0;
  std::uint64_t waiting = 0;
  // Walks back from the newest line and stops at the first one that was there before the pause.
  // Only lines that show now are counted, so changing a filter changes the number.
  for (auto line = lines_.rbegin(); line != lines_.rend() && line->Number >= pausedAfter_; ++line) {
    if (!line->Note && !line->Continues && Shows(*line)) ++waiting;
  }
  return waiting;
}

ViewRow FollowView::StatusRow() const {
  std::string text;
  if (entry_ != Entry::kNone) {
    text = entry_ == Entry::kOnly ? " Only lines holding: " : " Hide lines holding: ";
    text += entryText_;
    text += "_   (Enter: apply, Esc: cancel)";
  } else {
    for (std::size_t i = 0; i < shortTags_.size(); ++i) {
      text += ' ';
      // Numbered only as far as the keys 1-9 reach, and not at all for a single file.
      if (shortTags_.size() > 1 && i < 9) text += std::to_string(i + 1) + ' ';
      text += shortTags_[i] + ' ' + std::to_string(seen_[i]);
      if (fileHidden_[i]) text += " off";
      text += ' ';
    }
    text += kBar;
    if (!lastTime_.empty()) {
      text += ' ' + lastTime_ + ' ';
      text += kBar;
    }
    text += live_ ? std::string(" LIVE ") : " PAUSED, " + std::to_string(Waiting()) + " new ";
    for (const auto& [what, texts] :
         {std::pair<const char*, const std::vector<std::string>*>{"only", &filter_.Only},
          {"hide", &filter_.Hide}}) {
      if (texts->empty()) continue;
      text += kBar;
      text += ' ';
      text += what;
      for (const std::string& filterText : *texts) text += " \"" + filterText + "\"";
      text += ' ';
    }
    text += kBar;
    text += bellOn_ ? " bell " : " bell off ";
    text += std::to_string(calls_) + ' ';
    text += kBar;
    text += " ? keys";
  }
  // Pads or cuts to the exact width, so that the row covers whatever stood there before.
  text.resize(static_cast<std::size_t>(columns_), ' ');
  ViewRow row;
  AddRun(row, kStatusAttribute, text);
  return row;
}

// Gives the rows added since the last drawing. Text is only ever added to the newest line, so of
// the lines already drawn just the last can have grown. It is then given again whole, and Replaced
// says how many rows its old form took.
FollowView::NewRows FollowView::TakeNewRows() {
  NewRows result;
  std::size_t from = 0;
  if (drawnAny_) {
    const std::size_t drawn = IndexOf(drawnNumber_);
    if (drawn == kNone) {
      from = 0;  // gone from the history meanwhile: all that is kept is new
    } else {
      const ViewLine& line = lines_[drawn];
      if (line.Text.size() != drawnLength_ && Shows(line)) {
        ViewLine before = line;
        // Cut back to the length drawn. With 80 columns and no tag, a line drawn at 70 bytes and
        // now 100 long gives 1 row replaced and 2 new ones.
        before.Text.resize(drawnLength_);
        result.Replaced = RowCount(before);
        from = drawn;
      } else {
        from = drawn + 1;
      }
    }
  }
  for (std::size_t index = from; index < lines_.size(); ++index) {
    if (!Shows(lines_[index])) continue;
    for (ViewRow& row : RowsOf(lines_[index])) result.Rows.push_back(std::move(row));
  }
  Drawn();
  return result;
}

void FollowView::Drawn() {
  // The newest line is remembered even if it is hidden, so that it is not looked at again as new.
  // With an empty history the next call starts from the beginning.
  drawnAny_ = !lines_.empty();
  if (drawnAny_) {
    drawnNumber_ = lines_.back().Number;
    drawnLength_ = lines_.back().Text.size();
  }
}

void FollowView::Pause() {
  // A second pause must not move the marks, or the count of new lines would start over.
  if (!live_) return;
  live_ = false;
  const std::size_t newest = NewestShown();
  // With nothing shown there is no line to hold on to. The next number is past the end, and
  // BottomIndex then starts its search from the newest line.
  bottom_ = newest == kNone ? nextNumber_ : lines_[newest].Number;
  // The number the next line will get: with 0 to 99 given out it is 100, and Waiting counts from
  // there.
  pausedAfter_ = nextNumber_;
}

void FollowView::GoLive() {
  live_ = true;
}

// Moves by whole lines and stops at either end. It starts from the line really seen at the bottom,
// which near the top of the history can be later than bottom_. The result counts only while
// paused, so Key pauses first.
void FollowView::MoveBy(int lines) {
  std::size_t index = ShownBottom();
  if (index == kNone) return;
  for (; lines < 0; ++lines) {
    const std::size_t before = PreviousShown(index);
    if (before == kNone) break;
    index = before;
  }
  for (; lines > 0; --lines) {
    const std::size_t after = NextShown(index);
    if (after == kNone) break;
    index = after;
  }
  bottom_ = lines_[index].Number;
}

void FollowView::MovePage(bool up) {
  std::size_t index = ShownBottom();
  if (index == kNone) return;
  // A page less one row: the line at the edge stays in sight.
  const auto page = static_cast<std::size_t>(std::max(1, rows_ - 1));
  std::size_t moved = 0;
  while (moved < page) {
    const std::size_t next = up ? PreviousShown(index) : NextShown(index);
    if (next == kNone) break;
    // Going up, the rows of the line that leaves the bottom are counted; going down, those of the
    // line that comes in. Lines are not split, so a long one can carry the move past a page.
    moved += RowCount(lines_[up ? index : next]);
    index = next;
  }
  bottom_ = lines_[index].Number;
}

void FollowView::MoveHome() {
  std::size_t index = NextShown(kNone);  // the first shown: kNone + 1 wraps to 0
  if (index == kNone) return;
  std::size_t used = RowCount(lines_[index]);
  for (std::size_t next = NextShown(index); next != kNone; next = NextShown(next)) {
    const std::size_t rows = RowCount(lines_[next]);
    // Stops before a line that does not fit whole, so that the first kept line stays at the top.
    if (used + rows > static_cast<std::size_t>(rows_)) break;
    used += rows;
    index = next;
  }
  bottom_ = lines_[index].Number;
}

// Searches from the bottom line, not counting it, and passes over hidden lines. The line found
// becomes the new bottom.
bool FollowView::NextHighlight(bool forward) {
  std::size_t index = ShownBottom();
  if (index == kNone) return false;
  for (;;) {
    index = forward ? NextShown(index) : PreviousShown(index);
    if (index == kNone) return false;  // none further: the view stays
    if (!lines_[index].Note && CallsTheSysop(lines_[index].Kind)) break;
  }
  bottom_ = lines_[index].Number;
  return true;
}

ViewAction FollowView::EntryKey(std::uint8_t code) {
  switch (code) {
    case '\r':
      // An empty text is in every line: as a hide filter it would leave only notes, so Enter on
      // nothing just closes the entry.
      if (!entryText_.empty()) {
        (entry_ == Entry::kOnly ? filter_.Only : filter_.Hide).push_back(entryText_);
      }
      entry_ = Entry::kNone;
      entryText_.clear();
      return ViewAction::kRedraw;
    case 0x1B:
      entry_ = Entry::kNone;
      entryText_.clear();
      return ViewAction::kStatus;
    case 8:
    case 0x7F:
      if (!entryText_.empty()) entryText_.pop_back();
      return ViewAction::kStatus;
    default:
      if (code < ' ') return ViewAction::kNone;
      // Text beyond half the columns is ignored, 40 characters of 80.
      if (entryText_.size() < static_cast<std::size_t>(columns_) / 2) {
        entryText_ += static_cast<char>(code);
      }
      return ViewAction::kStatus;
  }
}

ViewAction FollowView::Key(bool extended, std::uint8_t code) {
  // An entry being typed comes before all else, so that "q" or a digit goes into the text. The
  // help page comes next: the key that closes it does nothing more, even Q.
  if (entry_ != Entry::kNone) return extended ? ViewAction::kNone : EntryKey(code);
  if (help_) {
    help_ = false;
    return ViewAction::kRedraw;
  }
  if (extended) {
    switch (code) {
      case 72:  // Up
        // Pausing comes before moving, because bottom_ is ignored while live and Pause would
        // overwrite it.
        Pause();
        MoveBy(-1);
        return ViewAction::kRedraw;
      case 80:  // Down
        if (live_) return ViewAction::kNone;
        MoveBy(1);
        return ViewAction::kRedraw;
      case 73:  // PgUp
        Pause();
        MovePage(true);
        return ViewAction::kRedraw;
      case 81:  // PgDn
        if (live_) return ViewAction::kNone;
        MovePage(false);
        return ViewAction::kRedraw;
      case 71:  // Home
        Pause();
        MoveHome();
        return ViewAction::kRedraw;
      case 79:  // End
        GoLive();
        return ViewAction::kRedraw;
      default:
        return ViewAction::kNone;
    }
  }
  switch (code) {
    case 'q':
    case 'Q':
    case 0x1B:
      return ViewAction::kQuit;
    case ' ':
      if (live_) {
        Pause();
        // The lines in the window stay as they are on a pause, so the status row is enough. Going
        // live can bring in other lines and needs a full redraw.
        return ViewAction::kStatus;
      }
      GoLive();
      return ViewAction::kRedraw;
    case 'f':
    case 'F':
      GoLive();
      return ViewAction::kRedraw;
    case '/':
      entry_ = Entry::kOnly;
      return ViewAction::kStatus;
    case '\\':
      entry_ = Entry::kHide;
      return ViewAction::kStatus;
    case 'c':
    case 'C':
      // This also drops the Only and Hide texts the view was created with, since they were copied
      // into the same lists.
      filter_.Only.clear();
      filter_.Hide.clear();
      fileHidden_.assign(fileHidden_.size(), false);
      return ViewAction::kRedraw;
    case 'n':
    case 'N': {
      const bool wasLive = live_;
      Pause();
      // Nothing is newer than the live bottom line, so "n" from there finds nothing and the view
      // goes live again. A view that was already paused stays paused.
      if (!NextHighlight(code == 'n') && wasLive) GoLive();
      return ViewAction::kRedraw;
    }
    case 'b':
    case 'B':
      bellOn_ = !bellOn_;
      return ViewAction::kStatus;
    case '?':
      help_ = true;
      return ViewAction::kRedraw;
    default:
      // "3" is the file at index 2. A digit beyond the number of files does nothing.
      if (code >= '1' && code <= '9' && static_cast<std::size_t>(code - '1') < fileHidden_.size()) {
        const auto file = static_cast<std::size_t>(code - '1');
        fileHidden_[file] = !fileHidden_[file];
        return ViewAction::kRedraw;
      }
      return ViewAction::kNone;
  }
}
