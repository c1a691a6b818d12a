#pragma once

#include <cstdint>
#include <span>

#include "bbsrecords/RecordCodec.h"
#include "bbsrecords/RecordLayout.h"
#include "tools/BoardRandom.h"

// Records are written with the program's own codec (bbsrecords/RecordCodec.h),
// so that the writer and the readers share one description of each field.
// What the board leaves in the bytes that are not read is noise.
inline void PutJunk(std::span<std::uint8_t> record, SkippedBytes stretch, BoardRandom& random) {
  for (std::size_t i = 0; i < stretch.Size; ++i) record[stretch.Offset + i] = random.Byte();
}
