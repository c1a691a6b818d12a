#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "bbsfiles/RecordLayout.h"
#include "tools/BoardRandom.h"

// Writes fields into a record by its layout, so that the writer and the
// readers share one description of where each field lies.

// The length byte and the characters; the rest of the field's room keeps
// whatever it held, as the board's own writer leaves it. Text beyond the
// room is cut.
inline void PutString(std::span<std::uint8_t> record, StringField field, std::string_view text) {
  const std::size_t length = text.size() < field.Room ? text.size() : field.Room;
  record[field.Offset] = static_cast<std::uint8_t>(length);
  for (std::size_t i = 0; i < length; ++i)
    record[field.Offset + 1 + i] = static_cast<std::uint8_t>(text[i]);
}

template <class T>
void PutInteger(std::span<std::uint8_t> record, IntegerField<T> field, T value) {
  auto bits = static_cast<std::make_unsigned_t<T>>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    record[field.Offset + i] = static_cast<std::uint8_t>(bits & 0xFF);
    bits = static_cast<std::make_unsigned_t<T>>(bits >> 8);
  }
}

// The board writes 1 for true, but older versions left 255: both appear.
inline void PutFlag(std::span<std::uint8_t> record, FlagField field, std::uint8_t value) {
  record[field.Offset] = value;
}

inline void PutJunk(std::span<std::uint8_t> record, SkippedBytes stretch, BoardRandom& random) {
  for (std::size_t i = 0; i < stretch.Size; ++i) record[stretch.Offset + i] = random.Byte();
}
