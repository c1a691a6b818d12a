#include "bbsfiles/UserFile.h"

#include <array>
#include <string_view>
#include <type_traits>

#include "bbsfiles/RecordFile.h"

namespace {

constexpr std::size_t kRecordSize = UserLayout::kRecordSize;

// Each reader takes its field as a template argument, so that a field lying
// even partly outside the record fails to compile.
template <StringField Field>
FixedString<Field.Room> DecodeString(UserRecordBytes bytes) {
  static_assert(Field.End() <= kRecordSize);
  return FieldText(bytes.data(), Field);
}

template <auto Field>
typename decltype(Field)::Type DecodeInteger(UserRecordBytes bytes) {
  using Value = typename decltype(Field)::Type;
  using Bits = std::make_unsigned_t<Value>;
  static_assert(Field.End() <= kRecordSize);
  Bits bits = 0;
  for (std::size_t i = 0; i < sizeof(Value); ++i) {
    bits |= static_cast<Bits>(static_cast<Bits>(static_cast<std::uint8_t>(bytes[Field.Offset + i]))
                              << (8 * i));
  }
  return static_cast<Value>(bits);
}

template <FlagField Field>
bool DecodeFlag(UserRecordBytes bytes) {
  static_assert(Field.End() <= kRecordSize);
  return bytes[Field.Offset] != 0;
}

}  // namespace

UserRecord DecodeUserRecord(UserRecordBytes bytes) {
  namespace L = UserLayout;
  UserRecord record;
  record.UserName = DecodeString<L::UserName>(bytes);
  record.Address = DecodeString<L::Address>(bytes);
  record.Password = DecodeString<L::Password>(bytes);
  record.Phone = DecodeString<L::Phone>(bytes);
  record.Birthdate = DecodeString<L::Birthdate>(bytes);
  record.Security = DecodeInteger<L::Security>(bytes);
  record.Uploads = DecodeInteger<L::Uploads>(bytes);
  record.Downloads = DecodeInteger<L::Downloads>(bytes);
  record.TimesOn = DecodeInteger<L::TimesOn>(bytes);
  record.TimeLeft = DecodeInteger<L::TimeLeft>(bytes);
  record.LastConf = DecodeInteger<L::LastConf>(bytes);
  record.LastFileArea = DecodeInteger<L::LastFileArea>(bytes);
  record.XferProtocol = DecodeInteger<L::XferProtocol>(bytes);
  record.FirstLoggedOn = DecodeString<L::FirstLoggedOn>(bytes);
  record.AllowPurge = DecodeFlag<L::AllowPurge>(bytes);
  record.BadLogOff = DecodeFlag<L::BadLogOff>(bytes);
  record.ScrollBack = DecodeFlag<L::ScrollBack>(bytes);
  record.ExpertMode = DecodeFlag<L::ExpertMode>(bytes);
  record.LockedOut = DecodeFlag<L::LockedOut>(bytes);
  record.Deleted = DecodeFlag<L::Deleted>(bytes);
  record.TimesOnToday = DecodeInteger<L::TimesOnToday>(bytes);
  record.IllegalLogOns = DecodeInteger<L::IllegalLogOns>(bytes);
  record.DownloadsToday = DecodeInteger<L::DownloadsToday>(bytes);
  record.NewFileCheck = DecodeString<L::NewFileCheck>(bytes);
  record.OrigSecurity = DecodeInteger<L::OrigSecurity>(bytes);
  record.ChatsToday = DecodeInteger<L::ChatsToday>(bytes);
  return record;
}

bool OpenUserFile(Program& program, UserFile& file) {
  const LongString name = Join(program.SpitfirePath, "\\SFUSERS.DAT");
  const DosResult<FileHandle> opened = program.dos.OpenRead(name);
  if (!opened.Ok()) return false;
  file.Handle = opened.Value;
  file.Count = Guard(program, program.dos.FileSize(file.Handle)) / kRecordSize;
  return true;
}

UserRecord ReadUserRecord(Program& program, const UserFile& file, UserIndex index) {
  // Positioned and read afresh every time: the board may rewrite the record
  // while it is on screen, and what is shown must be what is on disk.
  Guard(program, program.dos.Seek(file.Handle, index * kRecordSize));
  std::array<char, kRecordSize> bytes;
  Guard(program, ReadRecord(program.dos, file.Handle, bytes.data(), bytes.size()));
  return DecodeUserRecord(bytes);
}

void CloseUserFile(Program& program, UserFile& file) {
  Guard(program, program.dos.Close(file.Handle));
  file.Handle = kNoHandle;
}
