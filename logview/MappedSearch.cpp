// The search over mapped windows: each window scanned in steps under the
// DOS layer's fault guard, and reading resumed by read() where the last
// whole step ended.
#include "logview/LogReader.h"

#include <algorithm>
#include <atomic>

// One window's scan, in steps: each step's end is committed (and its lines
// reported) before the next begins, so that a fault leaves the last one
// whole. The last step of a window is committed only once the file is seen
// to hold the whole window still, since a page cut through by the file's new
// end shows zeros rather than faulting.
struct LogReader::WindowScan {
  const LogReader* Reader;
  const Sought* Search;
  Progress* Lines;
  std::size_t Limit;
  std::size_t Step;
  Scanned Committed;
  Scanned Last;
  bool Whole = false;  // every step up to Limit ran without a stop
};

void LogReader::ScanWindowSteps(void* context) {
  auto& window = *static_cast<WindowScan*>(context);
  Scanned scanned = window.Committed;
  while (scanned.From < window.Limit) {
    const std::size_t stepLimit = std::min(scanned.From + window.Step, window.Limit);
    if (window.Reader->ScanTo(scanned, *window.Search, stepLimit).Kind != StopKind::Limit) return;
    if (stepLimit == window.Limit) break;
    window.Committed = scanned;
    // The handler may leave the scan anywhere after this: the step's end
    // is in memory first.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    window.Lines->LinesRead(scanned.LineEnds);
  }
  window.Last = scanned;
  window.Whole = true;
}

DosError LogReader::SearchMapped(Scanned& scanned, const Sought& sought, Progress& progress) {
  std::int64_t scanAt = origin_ + static_cast<std::int64_t>(scanned.From);
  const std::int64_t floorAt = origin_ + scanned.Floor;
  std::uint64_t lineEnds = scanned.LineEnds;
  for (bool more = true; more;) {
    // The bytes a candidate may look back on are mapped with the rest.
    const std::int64_t keepAt = scanAt - static_cast<std::int64_t>(kKeepBehind);
    const FileWindow window =
        dos_.MapWindow(file_, static_cast<std::uint64_t>(keepAt), windowSize_);
    if (window.Data == nullptr) break;
    more = window.Size == windowSize_;  // else the file ends in it
    data_ = window.Data;
    origin_ = static_cast<std::int64_t>(window.Offset);
    begin_ = 0;
    end_ = window.Size;
    WindowScan scan{this,
                    &sought,
                    &progress,
                    0,
                    std::max<std::size_t>(windowSize_ / 64, 1),
                    {floorAt - origin_, static_cast<std::size_t>(scanAt - origin_), lineEnds},
                    {}};
    scan.Limit = end_ > sought.BytesAfter ? end_ - sought.BytesAfter : 0;
    bool whole = false;
    if (scan.Limit > scan.Committed.From && dos_.ScanWindow(window, &ScanWindowSteps, &scan) &&
        scan.Whole) {
      const DosResult<std::uint64_t> size = dos_.FileSize(file_);
      whole = size.Ok() && size.Value >= window.Offset + window.Size;
    }
    if (whole) {
      scan.Committed = scan.Last;
      progress.LinesRead(scan.Committed.LineEnds);
    }
    scanAt = origin_ + static_cast<std::int64_t>(scan.Committed.From);
    lineEnds = scan.Committed.LineEnds;
    dos_.UnmapWindow(window);
    if (!whole) break;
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
