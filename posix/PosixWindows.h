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
  void ScanAndUnmapWindows(MappedWindow* windows, std::size_t count,
                           void (*scan)(void*, std::size_t), void* context) override;
  std::size_t ScanLanes() const override;

 protected:
  void Unmap(const FileWindow& window) override;
};
