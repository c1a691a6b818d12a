// Any bytes as a user record (cut or padded with zeros to its 315 bytes):
// decoding reads nothing outside the record, and each string holds exactly
// the characters its length byte names, cut to its room.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "bbsrecords/UserRecord.h"

namespace {

constexpr std::size_t kSize = UserLayout::kRecordSize;

void Check(const char* record, StringField field, std::string_view decoded) {
  const std::size_t stored = static_cast<std::uint8_t>(record[field.Offset]);
  const std::size_t length = stored < field.Room ? stored : field.Room;
  if (decoded != std::string_view(record + field.Offset + 1, length)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Exactly the record's size on the heap, so that a read past it is caught.
  const auto record = std::make_unique<char[]>(kSize);
  if (size > 0) std::memcpy(record.get(), data, size < kSize ? size : kSize);
  const UserRecord decoded = DecodeUserRecord(UserRecordBytes(record.get(), kSize));

  namespace L = UserLayout;
  Check(record.get(), L::UserName, decoded.UserName);
  Check(record.get(), L::Address, decoded.Address);
  Check(record.get(), L::Password, decoded.Password);
  Check(record.get(), L::Phone, decoded.Phone);
  Check(record.get(), L::Birthdate, decoded.Birthdate);
  Check(record.get(), L::FirstLoggedOn, decoded.FirstLoggedOn);
  Check(record.get(), L::NewFileCheck, decoded.NewFileCheck);
  if (decoded.Deleted != (record[L::Deleted.Offset] != 0)) std::abort();
  return 0;
}
