#pragma once

#include <cstddef>
#include <cstdint>

#include "dos/Dos.h"
#include "dos/WindowSource.h"
#include "logview/LineScan.h"

// The search over a large log's mapped windows, where a window source offers
// them: the pages are looked at where the system holds them, not copied,
// which is faster once the file is larger than a few blocks. Windows back to
// back in the file are scanned a round at a time, on the source's lanes; a
// fault on a page the board has cut away ends the window's scan, and the
// search goes on by read() from where the last whole step ended.
class WindowedSearch {
 public:
  // A log is searched over windows of kWindowSize once at least this much
  // is left past what was read.
  static constexpr std::size_t kWindowSize = 64 * 1024 * 1024;
  static constexpr std::size_t kMapFrom = 8 * 1024 * 1024;
  // The least window that still leaves room to scan past the bytes kept.
  static constexpr std::size_t kLeastWindow = 256;
  // The most windows scanned at the same time (WindowSource::ScanLanes), and
  // how many windows a lane has in a round: a lane that is done takes the
  // next, so that one slow window holds up the others less.
  static constexpr std::size_t kMostLanes = 8;
  static constexpr std::size_t kWindowsPerLane = 4;

  // `windowSize` (at least kLeastWindow) is the most mapped at a time; a
  // smaller one maps files from that size on, and tests use small ones to
  // put window boundaries anywhere.
  WindowedSearch(Dos& dos, WindowSource& windows, FileHandle file, std::size_t windowSize);

  // Whether a file of `size` bytes, read up to `read`, is worth going on
  // with over windows.
  bool Worth(std::uint64_t size, std::uint64_t read) const;

  // Where a search stands in the file: the next byte to scan, where its
  // first line begins, and the line ends passed.
  struct Place {
    std::int64_t ScanAt = 0;
    std::int64_t FloorAt = 0;
    std::uint64_t LineEnds = 0;
  };
  // Goes on with the search from `from` while the file lasts whole and
  // nothing is found, and answers where reading takes over: a line or the
  // end found on the way is found again there. Less than a window's worth
  // is scanned on one lane, the search's own thread: threads cost more than
  // they gain there, most of all on a busy host, where each waits its turn
  // for a processor (30 MB: 2.3 ms on one lane, 2.5 on four; with every
  // processor busy, 2.1-6.1 against 12). So is a file whose bytes must come
  // from a device or by request (`oneStream`): one stream read ahead is
  // faster there than several windows at once.
  Place Run(Place from, const Sought& sought, SearchProgress& progress, bool oneStream);

 private:
  struct WindowScan;
  struct Round;
  static void ScanWindowSteps(void* context, std::size_t index);
  // Reports the lines read so far, on the search's own thread.
  static void WatchRound(void* context);
  // Whether the file holds the whole window its scan went over: decided
  // once for each window, at the first look after its scan ended.
  static bool Held(WindowScan& scan, const DosResult<std::uint64_t>& size);

  Dos& dos_;
  WindowSource& windows_;
  FileHandle file_;
  std::size_t windowSize_;
};
