#include "posix/PosixWindows.h"

#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "posix/FaultGuard.h"

MappedWindow PosixWindows::MapWindow(FileHandle file, std::uint64_t offset, std::size_t size) {
  // Only a regular file: a handle is a descriptor here, and the search maps
  // only what OpenRead opened.
  struct stat status;
  if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) return {};
  const std::size_t bytes = WindowBytes(static_cast<std::uint64_t>(status.st_size), offset, size);
  if (bytes == 0) return {};
  const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  const std::uint64_t start = offset / page * page;
  const std::size_t mapped = bytes + static_cast<std::size_t>(offset - start);
  void* const mapping =
      mmap(nullptr, mapped, PROT_READ, MAP_PRIVATE, file, static_cast<off_t>(start));
  if (mapping == MAP_FAILED) return {};
  // Read once, front to back: read ahead and drop the pages behind.
  madvise(mapping, mapped, MADV_SEQUENTIAL);
  return {*this,
          {static_cast<const char*>(mapping) + (offset - start), bytes, offset, mapping, mapped}};
}

void PosixWindows::Unmap(const FileWindow& window) {
  if (window.Mapping != nullptr) munmap(window.Mapping, window.MappedSize);
}

void PosixWindows::ScanAndUnmapWindows(MappedWindow* windows, std::size_t count,
                                       void (*scan)(void*, std::size_t), void* context) {
  constexpr std::size_t kMostWindows = 64;
  std::array<GuardedRegion, kMostWindows> regions{};
  // Past the most at a time: the rest in further calls, in order.
  for (std::size_t first = 0; first < count; first += kMostWindows) {
    const std::size_t now = std::min(count - first, kMostWindows);
    for (std::size_t i = 0; i < now; ++i) {
      regions[i] = {windows[first + i].View().Mapping, windows[first + i].View().MappedSize};
    }
    struct Lanes {
      MappedWindow* Windows;
      void (*Scan)(void*, std::size_t);
      void* Context;
      std::size_t First;
      static void Run(void* self, std::size_t index) {
        const auto& lanes = *static_cast<Lanes*>(self);
        lanes.Scan(lanes.Context, lanes.First + index);
      }
      // Unmapping a large window takes a while: each thread does its own.
      static void After(void* self, std::size_t index) {
        const auto& lanes = *static_cast<Lanes*>(self);
        lanes.Windows[lanes.First + index].Unmap();
      }
    } lanes{windows, scan, context, first};
    // Whether a scan ran whole the scan itself notes, as it gets to its end.
    RunGuardedTogether(regions.data(), now, ScanLanes(), &Lanes::Run, &lanes, &Lanes::After);
  }
}

std::size_t PosixWindows::ScanLanes() const {
  // More lanes than this gain little: the scans then wait on memory.
  static constexpr int kMostLanes = 4;
  static const std::size_t lanes = [] {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int usable = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    return static_cast<std::size_t>(std::clamp(usable, 1, kMostLanes));
  }();
  return lanes;
}
