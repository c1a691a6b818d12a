#include "logview/WindowedSearch.h"

#include <algorithm>
#include <array>
#include <atomic>

// One window's scan, in steps: each step's end is committed before the next
// begins, so that a fault leaves the last one whole. The last step of a
// window is committed only once the file is seen to hold the whole window
// still, since a page cut through by the file's new end shows zeros rather
// than faulting. Line ends count from the window's own start.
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
  // The first window of a round is scanned on the search's own thread, and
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
  while (scanned.From < window.Limit) {
    if (round.FirstStopped.load(std::memory_order_relaxed) < index) return;
    const std::size_t stepLimit = std::min(scanned.From + window.Step, window.Limit);
    if (ScanLinesTo(window.Bytes, scanned, *window.Search, stepLimit).Kind != StopKind::Limit) {
      std::size_t first = round.FirstStopped.load(std::memory_order_relaxed);
      while (index < first && !round.FirstStopped.compare_exchange_weak(first, index)) {
      }
      return;
    }
    if (stepLimit == window.Limit) break;
    window.Committed = scanned;
    // The handler may leave the scan anywhere after this: the step's end
    // is in memory first.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (window.Lines != nullptr) window.Lines->LinesRead(window.LinesBefore + scanned.LineEnds);
  }
  window.Last = scanned;
  window.Whole = true;
}

WindowedSearch::Place WindowedSearch::Run(Place from, const Sought& sought,
                                          SearchProgress& progress) {
  std::int64_t scanAt = from.ScanAt;
  const std::int64_t floorAt = from.FloorAt;
  std::uint64_t lineEnds = from.LineEnds;
  const std::size_t lanes = std::clamp<std::size_t>(windows_.ScanLanes(), 1, kMostLanes);
  // One lane scans one window after another, as it always did.
  const std::size_t perRound = lanes == 1 ? 1 : lanes * kWindowsPerLane;
  Round round;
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
      scan = {&sought,
              {window.Data(), 0},
              window.Offset(),
              window.Size(),
              static_cast<std::size_t>(at - origin),
              window.Size() > sought.BytesAfter ? window.Size() - sought.BytesAfter : 0,
              std::max<std::size_t>(request / 64, 1),
              {floorAt - origin, static_cast<std::size_t>(at - origin), 0},
              {},
              false};
      if (count == 0) {
        scan.Lines = &progress;
        scan.LinesBefore = lineEnds;
      }
      windows[count] = std::move(window);
      at = origin + static_cast<std::int64_t>(std::max(scan.Limit, scan.Committed.From));
    }
    if (count == 0) break;
    round.FirstStopped.store(Round::kMostWindows);
    windows_.ScanAndUnmapWindows(windows.data(), count, &ScanWindowSteps, &round);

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
      held = scan.Whole && size.Ok() && size.Value >= scan.Offset + scan.Size;
      if (held) {
        scan.Committed = scan.Last;
      } else if (scan.Lines == nullptr &&
                 (!size.Ok() || scan.Offset + scan.Committed.From > size.Value)) {
        scan.Committed = {scan.Committed.Floor, scan.Start, 0};
      }
      scanAt = static_cast<std::int64_t>(scan.Offset + scan.Committed.From);
      lineEnds += scan.Committed.LineEnds;
      progress.LinesRead(lineEnds);
    }
    if (!held) break;
  }
  return {scanAt, floorAt, lineEnds};
}
