#pragma once

#include <cstddef>
#include <cstdint>

#include "dos/WindowSource.h"

// Windows over a file that PosixDos opened (its handle is the descriptor),
// mapped with mmap and scanned under a SIGBUS guard (posix/FaultGuard), on
// threads of their own, as many as ScanLanes gives: the processors this
// process may run on, four at most.
class PosixWindows final : public WindowSource {
 public:
  MappedWindow MapWindow(FileHandle file, std::uint64_t offset, std::size_t size) override;
  // With more than one lane, the caller's thread only watches.
  void ScanAndUnmapWindows(MappedWindow* windows, std::size_t count, std::size_t lanes,
                           void (*scan)(void*, std::size_t), void (*watch)(void*),
                           void* context) override;
  std::size_t ScanLanes() const override;
  // By the file system's type (statfs) and mincore over a few pages; a file
  // read as one stream is advised to be read sequentially (a larger
  // read-ahead).
  bool ReadAsOneStream(FileHandle file, std::uint64_t offset) override;

 protected:
  void Unmap(const FileWindow& window) override;
};
