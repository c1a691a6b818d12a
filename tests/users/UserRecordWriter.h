#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bbsfiles/RecordLayout.h"

// Crafts SFUSERS.DAT records byte by byte, at the offsets of the layout, for
// tests and benchmarks.
class UserRecordWriter {
 public:
  explicit UserRecordWriter(char fill = '\0') : bytes_(UserLayout::kRecordSize, fill) {}

  // The length byte says text.size(); the characters go after it (a text
  // longer than the room runs into the next field, as a damaged record would).
  UserRecordWriter& String(StringField field, std::string_view text) {
    bytes_[field.Offset] = static_cast<char>(text.size());
    bytes_.replace(field.Offset + 1, text.size(), text);
    return *this;
  }
  UserRecordWriter& LengthByte(StringField field, std::uint8_t length) {
    bytes_[field.Offset] = static_cast<char>(length);
    return *this;
  }
  template <class T, class V>
  UserRecordWriter& Integer(IntegerField<T> field, V value) {
    auto bits = static_cast<std::uint64_t>(static_cast<T>(value));
    for (std::size_t i = 0; i < sizeof(T); ++i, bits >>= 8) {
      bytes_[field.Offset + i] = static_cast<char>(bits & 0xFF);
    }
    return *this;
  }
  UserRecordWriter& Flag(FlagField field, std::uint8_t byte) {
    bytes_[field.Offset] = static_cast<char>(byte);
    return *this;
  }
  UserRecordWriter& Fill(std::size_t offset, std::size_t size, char byte) {
    bytes_.replace(offset, size, size, byte);
    return *this;
  }

  const std::string& Bytes() const { return bytes_; }
  operator const std::string&() const { return bytes_; }  // NOLINT: implicit by design

 private:
  std::string bytes_;
};

// A record holding just a user name.
inline std::string UserNamed(std::string_view name) {
  return UserRecordWriter().String(UserLayout::UserName, name).Bytes();
}
