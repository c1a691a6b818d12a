#pragma once

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <vector>

// The share of an open file's pages that the page cache holds now, by
// mincore over a mapping that is never touched; -1 where it cannot be told.
// The tests of what the search makes of a file's residency check with it
// that the file is in the state they mean.
inline double HeldShare(int file) {
  struct stat status {};
  if (fstat(file, &status) != 0 || status.st_size <= 0) return -1;
  const auto size = static_cast<std::size_t>(status.st_size);
  void* const mapping = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file, 0);
  if (mapping == MAP_FAILED) return -1;
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> pages((size + page - 1) / page);
  const bool told = mincore(mapping, size, pages.data()) == 0;
  munmap(mapping, size);
  if (!told) return -1;
  std::size_t held = 0;
  for (const unsigned char p : pages) held += p & 1u;
  return static_cast<double>(held) / static_cast<double>(pages.size());
}
