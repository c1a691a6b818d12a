#pragma once

#include <cstddef>
#include <cstdint>

#include "bbsrecords/RecordLayout.h"
#include "dos/Dos.h"

// Reads exactly `size` bytes at the file position, over as many reads as the
// host needs; the end of the file first is a record read cut short (100).
inline DosError ReadRecord(Dos& dos, FileHandle file, char* record, std::size_t size) {
  std::size_t have = 0;
  while (have < size) {
    const DosResult<std::size_t> got = dos.Read(file, record + have, size - have);
    if (!got.Ok()) return got.Error;
    if (got.Value == 0) return DosErrors::kShortRead;
    have += got.Value;
  }
  return DosErrors::kNone;
}
