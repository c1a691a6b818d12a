// The search over mapped windows: each window scanned in steps under the
// DOS layer's fault guard, and reading resumed by read() where the last
// whole step ended.
#include "logview/LogReader.h"

#include <algorithm>
#include <array>
#include <atomic>

// One window's scan, in steps: each step's end is committed before the next
// begins, so that a fault leaves the last one whole. The last step of a
// window is committed only once the file is seen to hold the whole window
// still, since a page cut through by the file's new end shows zeros rather
// than faulting. Line ends count from the window's own start.
struct LogReader::WindowScan {
  const LogReader* Reader = nullptr;
  const Sought* Search = nullptr;
  Span Bytes{};
  std::size_t Start = 0;  // where the scan begins
  std::size_t Limit = 0;
  std::size_t Step = 0;
  Scanned Committed;
  Scanned Last;
  bool Whole = false;  // every step up to Limit ran without a stop
  // The first window of a round is scanned on the search's own thread, and
  // reports its lines as it goes (after those of the windows before it).
  Progress* Lines = nullptr;
  std::uint64_t LinesBefore = 0;
};

// Windows back to back in the file, scanned at the same time, each from
// where the one before it stops. Once one of them stops at a line or at the
// end, the scans of the windows after it are of no use, and stop too.
struct LogReader::Round {
  static constexpr std::size_t kMostWindows = kMostLanes * kWindowsPerLane;
  std::array<WindowScan, kMostWindows> Scans;
  std::atomic<std::size_t> FirstStopped{kMostWindows};
};

void LogReader::ScanWindowSteps(void* context, std::size_t index) {
  auto& round = *static_cast<Round*>(context);
  WindowScan& window = round.Scans[index];
  Scanned scanned = window.Committed;
  while (scanned.From < window.Limit) {
    if (round.FirstStopped.load(std::memory_order_relaxed) < index) return;
    const std::size_t stepLimit = std::min(scanned.From + window.Step, window.Limit);
    if (window.Reader->ScanTo(window.Bytes, scanned, *window.Search, stepLimit).Kind !=
        StopKind::Limit) {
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

DosError LogReader::SearchMapped(Scanned& scanned, const Sought& sought, Progress& progress) {
  std::int64_t scanAt = origin_ + static_cast<std::int64_t>(scanned.From);
  const std::int64_t floorAt = origin_ + scanned.Floor;
  std::uint64_t lineEnds = scanned.LineEnds;
  const std::size_t lanes = std::clamp<std::size_t>(dos_.ScanLanes(), 1, kMostLanes);
  // One lane scans one window after another, as it always did.
  const std::size_t perRound = lanes == 1 ? 1 : lanes * kWindowsPerLane;
  Round round;
  std::array<FileWindow, Round::kMostWindows> windows{};
  std::array<bool, Round::kMostWindows> whole{};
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
      const FileWindow window = dos_.MapWindow(file_, static_cast<std::uint64_t>(keepAt), request);
      if (window.Data == nullptr) {
        more = false;
        break;
      }
      more = window.Size == request;  // else the file ends in it
      const auto origin = static_cast<std::int64_t>(window.Offset);
      WindowScan& scan = round.Scans[count];
      scan = {this,
              &sought,
              {window.Data, 0},
              static_cast<std::size_t>(at - origin),
              window.Size > sought.BytesAfter ? window.Size - sought.BytesAfter : 0,
              std::max<std::size_t>(request / 64, 1),
              {floorAt - origin, static_cast<std::size_t>(at - origin), 0},
              {},
              false};
      if (count == 0) {
        scan.Lines = &progress;
        scan.LinesBefore = lineEnds;
      }
      windows[count] = window;
      at = origin + static_cast<std::int64_t>(std::max(scan.Limit, scan.Committed.From));
    }
    if (count == 0) break;
    round.FirstStopped.store(Round::kMostWindows);
    dos_.ScanAndUnmapWindows(windows.data(), count, &ScanWindowSteps, &round, whole.data());

    // In file order: each window that the file still holds whole goes on to
    // the next, and at the first that does not (a line or the end found, a
    // fault, a cut) reading takes over from its last step committed. A
    // window scanned on another thread ahead of a cut may have counted lines
    // that are gone: unless that step lies within the file's new size, it
    // goes on from the window's start (its lines were not reported yet).
    bool held = true;
    for (std::size_t i = 0; i < count && held; ++i) {
      WindowScan& scan = round.Scans[i];
      const std::uint64_t offset = windows[i].Offset;
      const DosResult<std::uint64_t> size = dos_.FileSize(file_);
      held = whole[i] && scan.Whole && size.Ok() && size.Value >= offset + windows[i].Size;
      if (held) {
        scan.Committed = scan.Last;
      } else if (scan.Lines == nullptr &&
                 (!size.Ok() || offset + scan.Committed.From > size.Value)) {
        scan.Committed = {scan.Committed.Floor, scan.Start, 0};
      }
      scanAt = static_cast<std::int64_t>(offset + scan.Committed.From);
      lineEnds += scan.Committed.LineEnds;
      progress.LinesRead(lineEnds);
    }
    if (!held) break;
  }
  return ResumeReading(scanned, scanAt, floorAt, lineEnds);
}

DosError LogReader::ResumeReading(Scanned& scanned, std::int64_t scanAt, std::int64_t floorAt,
                                  std::uint64_t lineEnds) {
  // A file cut short before the position reached (the pages past its new
  // end may have shown zeros first) goes on from its new end.
  if (const DosResult<std::uint64_t> size = dos_.FileSize(file_); size.Ok()) {
    scanAt = std::min(scanAt, static_cast<std::int64_t>(size.Value));
  }
  floorAt = std::min(floorAt, scanAt);
  const std::int64_t from =
      std::max<std::int64_t>(scanAt - static_cast<std::int64_t>(kKeepBehind), 0);
  data_ = buffer_.data();
  origin_ = from - static_cast<std::int64_t>(kReserve);
  begin_ = end_ = position_ = kReserve;
  if (const DosError error = dos_.Seek(file_, static_cast<std::uint64_t>(from));
      error != DosErrors::kNone) {
    return error;
  }
  // At least up to the scan's position, unless the file now ends before it:
  // the search then goes on from its new end.
  const auto scanIndex = static_cast<std::size_t>(scanAt - origin_);
  do {
    const std::size_t room = std::min(blockSize_, buffer_.size() - end_);
    const DosResult<std::size_t> got = dos_.Read(file_, buffer_.data() + end_, room);
    if (!got.Ok()) return got.Error;
    if (got.Value == 0) break;
    end_ += std::min(got.Value, room);
  } while (end_ < scanIndex);
  scanned = {floorAt - origin_, std::min(scanIndex, end_), lineEnds};
  return DosErrors::kNone;
}
