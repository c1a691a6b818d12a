#include "logview/WindowedSearch.h"

#include <algorithm>
#include <array>
#include <atomic>

// One window's scan, in steps: each step's end is committed before the next
// begins, so that a fault leaves the last one whole. The last step of a
// window is committed only once the file is seen to hold the whole window
// still, since a page cut through by the file's new end shows zeros rather
// than faulting. Line ends count from the window's own start.
namespace {
// A window's published word: its committed steps above this bit, their line
// ends below (a window of 64 MiB holds fewer than 2^27).
constexpr int kStepShift = 56;
}  // namespace

struct WindowedSearch::WindowScan {
  const Sought* Search = nullptr;
  ScanBytes Bytes{};
  std::uint64_t Offset = 0;  // the window's place in the file
  std::size_t Size = 0;
  std::size_t Start = 0;  // where the scan begins
  std::size_t Limit = 0;
  std::size_t Step = 0;
  Scanned Committed;
  Scanned Last;
  // Every step up to Limit ran without a stop, and without a fault: the
  // scan notes it itself, at its end, which a fault never lets it reach.
  bool Whole = false;
  // For the caller's watch while the scan runs on a lane of its own: the
  // steps committed and their line ends, in one word (kStepShift), and the
  // scan's end (whole or not).
  std::atomic<std::uint64_t> Published{0};
  std::atomic<bool> Ended{false};
  // Decided once, on the caller's thread: whether the file still holds the
  // whole window that was scanned whole.
  enum class Verdict { Open, Held, Lost } Kept = Verdict::Open;
  // The committed steps whose lines were reported while the file held
  // them: lines read, which count whatever the board does after.
  bool Reported = false;
  std::uint64_t ReportedSteps = 0;
  std::uint64_t ReportedLines = 0;
  // Where the scan is after `steps` committed steps: each ends at its
  // limit.
  std::size_t FromAfter(std::uint64_t steps) const {
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(Start + steps * Step, static_cast<std::uint64_t>(Limit)));
  }
  // With one lane, the window is scanned on the search's own thread, and
  // reports its lines as it goes (after those of the windows before it).
  SearchProgress* Lines = nullptr;
  std::uint64_t LinesBefore = 0;
};

// Windows back to back in the file, scanned at the same time, each from
// where the one before it stops. Once one of them stops at a line or at the
// end, the scans of the windows after it are of no use, and stop too.
struct WindowedSearch::Round {
  static constexpr std::size_t kMostWindows = kMostLanes * kWindowsPerLane;
  std::array<WindowScan, kMostWindows> Scans;
  std::atomic<std::size_t> FirstStopped{kMostWindows};
  // For the watch: the search, its windows, and the lines before them.
  WindowedSearch* Search = nullptr;
  std::size_t Count = 0;
  SearchProgress* Progress = nullptr;
  std::uint64_t LinesBefore = 0;
};

WindowedSearch::WindowedSearch(Dos& dos, WindowSource& windows, FileHandle file,
                               std::size_t windowSize)
    : dos_(dos), windows_(windows), file_(file), windowSize_(std::max(windowSize, kLeastWindow)) {}

bool WindowedSearch::Worth(std::uint64_t size, std::uint64_t read) const {
  return size >= read && size - read >= std::min(kMapFrom, windowSize_);
}

void WindowedSearch::ScanWindowSteps(void* context, std::size_t index) {
  auto& round = *static_cast<Round*>(context);
  WindowScan& window = round.Scans[index];
  Scanned scanned = window.Committed;
  std::uint64_t steps = 0;
  while (scanned.From < window.Limit) {
    if (round.FirstStopped.load(std::memory_order_relaxed) < index) {
      window.Ended.store(true, std::memory_order_release);
      return;
    }
    const std::size_t stepLimit = std::min(scanned.From + window.Step, window.Limit);
    if (ScanLinesTo(window.Bytes, scanned, *window.Search, stepLimit).Kind != StopKind::Limit) {
      std::size_t first = round.FirstStopped.load(std::memory_order_relaxed);
      while (index < first && !round.FirstStopped.compare_exchange_weak(first, index)) {
      }
      window.Ended.store(true, std::memory_order_release);
      return;
    }
    if (stepLimit == window.Limit) break;
    window.Committed = scanned;
    window.Published.store((++steps << kStepShift) | scanned.LineEnds, std::memory_order_release);
    // The handler may leave the scan anywhere after this: the step's end
    // is in memory first.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (window.Lines != nullptr) {
      window.Reported = true;
      window.ReportedSteps = steps;
      window.ReportedLines = scanned.LineEnds;
      window.Lines->LinesRead(window.LinesBefore + scanned.LineEnds);
    }
  }
  window.Last = scanned;
  window.Whole = true;
  window.Ended.store(true, std::memory_order_release);
}

bool WindowedSearch::Held(WindowScan& scan, const DosResult<std::uint64_t>& size) {
  if (scan.Kept == WindowScan::Verdict::Open) {
    const bool held = scan.Whole && size.Ok() && size.Value >= scan.Offset + scan.Size;
    scan.Kept = held ? WindowScan::Verdict::Held : WindowScan::Verdict::Lost;
  }
  return scan.Kept == WindowScan::Verdict::Held;
}

void WindowedSearch::WatchRound(void* context) {
  auto& round = *static_cast<Round*>(context);
  // The lines of the windows in file order, up to the first that is not
  // done and held, and that one's committed steps: never a line that a
  // window before it could still take back.
  std::uint64_t lines = round.LinesBefore;
  const DosResult<std::uint64_t> size = round.Search->dos_.FileSize(round.Search->file_);
  for (std::size_t i = 0; i < round.Count; ++i) {
    WindowScan& scan = round.Scans[i];
    const bool ended = scan.Ended.load(std::memory_order_acquire);
    if (ended && Held(scan, size)) {
      scan.Reported = true;
      lines += scan.Last.LineEnds;
      continue;
    }
    // Its committed steps, unless they were scanned before the file was
    // cut short of them: then those reported before.
    const std::uint64_t published = scan.Published.load(std::memory_order_acquire);
    const std::uint64_t steps = published >> kStepShift;
    if (size.Ok() && scan.Offset + scan.FromAfter(steps) <= size.Value &&
        steps >= scan.ReportedSteps) {
      scan.Reported = true;
      scan.ReportedSteps = steps;
      scan.ReportedLines = published & ((std::uint64_t{1} << kStepShift) - 1);
    }
    lines += scan.ReportedLines;
    break;
  }
  round.Progress->LinesRead(lines);
}

WindowedSearch::Place WindowedSearch::Run(Place from, const Sought& sought,
                                          SearchProgress& progress, bool oneStream) {
  std::int64_t scanAt = from.ScanAt;
  const std::int64_t floorAt = from.FloorAt;
  std::uint64_t lineEnds = from.LineEnds;
  const DosResult<std::uint64_t> sizeAtStart = dos_.FileSize(file_);
  const bool small =
      sizeAtStart.Ok() && sizeAtStart.Value < static_cast<std::uint64_t>(scanAt) + windowSize_;
  const std::size_t lanes =
      small || oneStream ? 1 : std::clamp<std::size_t>(windows_.ScanLanes(), 1, kMostLanes);
  // One lane scans one window after another, as it always did.
  const std::size_t perRound = lanes == 1 ? 1 : lanes * kWindowsPerLane;
  Round round;
  round.Search = this;
  round.Progress = &progress;
  std::array<MappedWindow, Round::kMostWindows> windows;
  for (bool more = true; more;) {
    // What is left shared among the round's windows, so that a file of a
    // few windows is still scanned on all the lanes.
    std::size_t request = windowSize_;
    if (const DosResult<std::uint64_t> size = dos_.FileSize(file_);
        perRound > 1 && size.Ok() && size.Value > static_cast<std::uint64_t>(scanAt)) {
      const std::uint64_t left = size.Value - static_cast<std::uint64_t>(scanAt) + kKeepBehind;
      request = static_cast<std::size_t>(std::clamp<std::uint64_t>(
          left / perRound + 1, std::min(kLeastWindow, windowSize_), windowSize_));
    }
    std::size_t count = 0;
    for (std::int64_t at = scanAt; count < perRound && more; ++count) {
      // The bytes a candidate may look back on are mapped with the rest.
      const std::int64_t keepAt = at - static_cast<std::int64_t>(kKeepBehind);
      MappedWindow window = windows_.MapWindow(file_, static_cast<std::uint64_t>(keepAt), request);
      if (!window.Mapped()) {
        more = false;
        break;
      }
      more = window.Size() == request;  // else the file ends in it
      const auto origin = static_cast<std::int64_t>(window.Offset());
      WindowScan& scan = round.Scans[count];
      scan.Search = &sought;
      scan.Bytes = {window.Data(), 0};
      scan.Offset = window.Offset();
      scan.Size = window.Size();
      scan.Start = static_cast<std::size_t>(at - origin);
      scan.Limit = window.Size() > sought.BytesAfter ? window.Size() - sought.BytesAfter : 0;
      scan.Step = std::max<std::size_t>(request / 64, 1);
      scan.Committed = {floorAt - origin, scan.Start, 0};
      scan.Last = {};
      scan.Whole = false;
      scan.Published.store(0, std::memory_order_relaxed);
      scan.Ended.store(false, std::memory_order_relaxed);
      scan.Kept = WindowScan::Verdict::Open;
      scan.Reported = false;
      scan.ReportedSteps = 0;
      scan.ReportedLines = 0;
      scan.Lines = lanes == 1 ? &progress : nullptr;
      scan.LinesBefore = lineEnds;
      windows[count] = std::move(window);
      at = origin + static_cast<std::int64_t>(std::max(scan.Limit, scan.Committed.From));
    }
    if (count == 0) break;
    round.FirstStopped.store(Round::kMostWindows);
    round.Count = count;
    round.LinesBefore = lineEnds;
    windows_.ScanAndUnmapWindows(windows.data(), count, lanes, &ScanWindowSteps, &WatchRound,
                                 &round);

    // In file order: each window that the file still holds whole goes on to
    // the next, and at the first that does not (a line or the end found, a
    // fault, a cut) reading takes over from its last step committed. A
    // window scanned on another thread ahead of a cut may have counted lines
    // that are gone: unless that step lies within the file's new size, it
    // goes on from the window's start (its lines were not reported yet).
    bool held = true;
    for (std::size_t i = 0; i < count && held; ++i) {
      WindowScan& scan = round.Scans[i];
      const DosResult<std::uint64_t> size = dos_.FileSize(file_);
      held = Held(scan, size);
      if (held) {
        scan.Committed = scan.Last;
      } else if (!size.Ok() || scan.Offset + scan.Committed.From > size.Value) {
        // Steps scanned ahead of a cut may have counted lines that are gone:
        // back to what was reported, or to the window's start.
        scan.Committed = {scan.Committed.Floor, scan.FromAfter(scan.ReportedSteps),
                          scan.ReportedLines};
      }
      scanAt = static_cast<std::int64_t>(scan.Offset + scan.Committed.From);
      lineEnds += scan.Committed.LineEnds;
    }
    // Never fewer than the watch reported: the same verdicts, the same steps
    // or later ones.
    progress.LinesRead(lineEnds);
    if (!held) break;
  }
  return {scanAt, floorAt, lineEnds};
}
