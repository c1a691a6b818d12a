#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "bbsrecords/RecordLayout.h"

// Bytes <-> field values, by the layouts of RecordLayout.h: the one codec that
// the readers, the demo-board writer and the tests' record writers share.
// Records are spans of char or of std::uint8_t; nothing here touches a file.

// A length-prefixed string of a record, cut to the field's room: a damaged
// length byte never reaches past the field.
template <class Byte>
std::string_view GetString(std::span<const Byte> record, const StringField& field) {
  const std::size_t length =
      std::min<std::size_t>(static_cast<std::uint8_t>(record[field.Offset]), field.Room);
  return {reinterpret_cast<const char*>(record.data()) + field.Offset + 1, length};
}
inline std::string_view FieldText(const char* record, const StringField& field) {
  return GetString(std::span<const char>(record, field.End()), field);
}

// Little-endian, of the field's width and sign.
template <class T, class Byte>
T GetInteger(std::span<const Byte> record, IntegerField<T> field) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    bits |= std::uint64_t{static_cast<std::uint8_t>(record[field.Offset + i])} << (8 * i);
  }
  return static_cast<T>(static_cast<std::make_unsigned_t<T>>(bits));
}

template <class Byte>
bool GetFlag(std::span<const Byte> record, FlagField field) {
  return record[field.Offset] != 0;
}

// The length byte and the characters, cut to the field's room; the rest of
// the room keeps whatever it held, as the board's own writer leaves it.
template <class Byte>
void PutString(std::span<Byte> record, StringField field, std::string_view text) {
  const std::size_t length = std::min(text.size(), field.Room);
  record[field.Offset] = static_cast<Byte>(length);
  for (std::size_t i = 0; i < length; ++i) {
    record[field.Offset + 1 + i] = static_cast<Byte>(text[i]);
  }
}

template <class T, class Byte, class V>
void PutInteger(std::span<Byte> record, IntegerField<T> field, V value) {
  auto bits = static_cast<std::make_unsigned_t<T>>(static_cast<T>(value));
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    record[field.Offset + i] = static_cast<Byte>(bits & 0xFF);
    bits = static_cast<std::make_unsigned_t<T>>(bits >> 8);
  }
}

// The board writes 1 for true, but older versions left 255: both appear, so
// the byte is written as given.
template <class Byte>
void PutFlag(std::span<Byte> record, FlagField field, std::uint8_t value) {
  record[field.Offset] = static_cast<Byte>(value);
}
