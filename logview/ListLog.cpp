#include "logview/ListLog.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "logview/LogReader.h"

namespace {

constexpr std::uint16_t kPageLines = 22;
constexpr std::uint64_t kLinesPerDot = 50;

// The search's progress: a dot before lines 1, 51, 101 and so on. The reader
// reports a whole block of lines at a time, so the dots due for it go out in
// one write rather than one write for every fifty lines.
class SearchDots final : public LogReader::Progress {
 public:
  explicit SearchDots(Console& console) : console_(console) {}

  // Writes the dots due once `lines` lines have been read.
  void LinesRead(std::uint64_t lines) override {
    const std::uint64_t due = lines == 0 ? 0 : (lines - 1) / kLinesPerDot + 1;
    constexpr std::string_view kDots =
        "................................................................";
    while (written_ < due) {
      const std::uint64_t count = std::min<std::uint64_t>(due - written_, kDots.size());
      console_.WriteText(kDots.substr(0, count));
      written_ += count;
    }
  }

 private:
  Console& console_;
  std::uint64_t written_ = 0;
};

// Puts the cursor back at the start of the prompt's line and blanks it, so
// that the next output takes the prompt's place.
void ErasePrompt(Console& console) {
  console.WriteText("\r");
  console.ClearLineEnd();
}

void WriteLine(Console& console, std::string_view text) {
  console.WriteText(text);
  console.WriteLine();
}

}  // namespace

void ListLog(Program& program) {
  Console& console = program.console;
  program.LineCount = 0;
  ListingState listing;
  LogReader reader(program.dos, program.LogFile, LogReader::kBlockSize, FastestScan(),
                   program.windows);
  LogLine line;

  if (program.SearchFirst) {
    console.WriteText("Searching! Please stand by...");
    SearchDots dots(console);
    dots.LinesRead(1);  // the first dot comes before the first line is read
    const LogReader::SearchResult search =
        Guard(program, reader.ReadUntil(program.SearchText, line, dots));
    dots.LinesRead(search.Lines);
    console.WriteLine();
    if (search.Found) {
      WriteLine(console, line);
    } else {
      console.WriteText(program.SearchText);
      WriteLine(console, " Not Found!");
    }
  }

  console.WriteLine();
  do {
    // Lines shown as they stand go to the console many at a time, up to the
    // page's end; it looks for a key before each, as the single line does.
    const LogReader::PlainLines plain = reader.PeekPlainLines(
        listing.NonStop ? SIZE_MAX : std::size_t{kPageLines} - program.LineCount);
    if (plain.Lines > 0) {
      const Console::LinesWritten written = console.WriteLinesUntilKey(plain.Bytes, plain.Bells);
      reader.SkipPlainLines(written.Bytes);
      if (listing.NonStop) {
        program.LineCount = 0;
      } else {
        const std::size_t lines =
            written.Bytes == plain.Bytes.size()
                ? plain.Lines
                : static_cast<std::size_t>(
                      std::count(plain.Bytes.begin(), plain.Bytes.begin() + written.Bytes, '\r'));
        program.LineCount = static_cast<std::uint16_t>(program.LineCount + lines);
      }
      if (written.KeyWaiting) listing.StopListing = true;
    } else {
      if (listing.NonStop) {
        program.LineCount = 0;
      } else {
        ++program.LineCount;
      }
      Guard(program, reader.ReadLine(line));
      // The key is only looked at: it answers the next prompt that reads one.
      if (console.KeyWaiting()) listing.StopListing = true;
      WriteLine(console, line);
    }
    if (program.LineCount == kPageLines) MorePrompt(program, listing);
    if (Guard(program, reader.AtEnd())) {
      listing.StopListing = true;
      console.WriteText("END: <Any KEY To Continue>");
      listing.PromptKey = console.GetKey();
      ErasePrompt(console);
    }
  } while (!listing.StopListing);
}

void MorePrompt(Program& program, ListingState& listing) {
  Console& console = program.console;
  console.WriteText("MORE: <S>top, <N>onstop, < ENTER > to continue?");
  listing.PromptKey = console.GetKey();
  switch (UpperCaseChar(listing.PromptKey)) {
    case 'S':
      listing.StopListing = true;
      break;
    case 'N':
      listing.NonStop = true;
      break;
    default:
      program.LineCount = 0;
      break;
  }
  ErasePrompt(console);
}
