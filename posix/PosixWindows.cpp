#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "posix/FaultGuard.h"
#include "posix/PosixDos.h"

FileWindow PosixDos::MapWindow(FileHandle file, std::uint64_t offset, std::size_t size) {
  struct stat status;
  if (!files_.contains(file) || fstat(file, &status) != 0) return {};
  const auto fileSize = static_cast<std::uint64_t>(status.st_size);
  if (offset >= fileSize || size == 0) return {};
  const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  const std::uint64_t start = offset / page * page;
  const std::size_t bytes =
      static_cast<std::size_t>(std::min<std::uint64_t>(size, fileSize - offset));
  const std::size_t mapped = bytes + static_cast<std::size_t>(offset - start);
  void* const mapping =
      mmap(nullptr, mapped, PROT_READ, MAP_PRIVATE, file, static_cast<off_t>(start));
  if (mapping == MAP_FAILED) return {};
  // Read once, front to back: read ahead and drop the pages behind.
  madvise(mapping, mapped, MADV_SEQUENTIAL);
  return {static_cast<const char*>(mapping) + (offset - start), bytes, offset, mapping, mapped};
}

void PosixDos::UnmapWindow(const FileWindow& window) {
  if (window.Mapping != nullptr) munmap(window.Mapping, window.MappedSize);
}

bool PosixDos::ScanWindow(const FileWindow& window, void (*scan)(void*), void* context) {
  return RunGuarded(window.Mapping, window.MappedSize, scan, context);
}
