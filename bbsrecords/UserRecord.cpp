#include "bbsrecords/UserRecord.h"

#include "bbsrecords/RecordCodec.h"

namespace {

constexpr std::size_t kRecordSize = UserLayout::kRecordSize;

// Each reader takes its field as a template argument, so that a field lying
// even partly outside the record fails to compile.
template <StringField Field>
FixedString<Field.Room> DecodeString(UserRecordBytes bytes) {
  static_assert(Field.End() <= kRecordSize);
  return GetString(std::span<const char>(bytes), Field);
}

template <auto Field>
typename decltype(Field)::Type DecodeInteger(UserRecordBytes bytes) {
  static_assert(Field.End() <= kRecordSize);
  return GetInteger(std::span<const char>(bytes), Field);
}

template <FlagField Field>
bool DecodeFlag(UserRecordBytes bytes) {
  static_assert(Field.End() <= kRecordSize);
  return GetFlag(std::span<const char>(bytes), Field);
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

void EncodeUserRecord(const UserRecord& r, std::span<char, UserLayout::kRecordSize> bytes) {
  namespace L = UserLayout;
  const std::span<char> b = bytes;
  PutString(b, L::UserName, r.UserName.View());
  PutString(b, L::Address, r.Address.View());
  PutString(b, L::Password, r.Password.View());
  PutString(b, L::Phone, r.Phone.View());
  PutString(b, L::Birthdate, r.Birthdate.View());
  PutInteger(b, L::Security, r.Security);
  PutInteger(b, L::Uploads, r.Uploads);
  PutInteger(b, L::Downloads, r.Downloads);
  PutInteger(b, L::TimesOn, r.TimesOn);
  PutInteger(b, L::TimeLeft, r.TimeLeft);
  PutInteger(b, L::LastConf, r.LastConf);
  PutInteger(b, L::LastFileArea, r.LastFileArea);
  PutInteger(b, L::XferProtocol, r.XferProtocol);
  PutString(b, L::FirstLoggedOn, r.FirstLoggedOn.View());
  PutFlag(b, L::AllowPurge, r.AllowPurge ? 1 : 0);
  PutFlag(b, L::BadLogOff, r.BadLogOff ? 1 : 0);
  PutFlag(b, L::ScrollBack, r.ScrollBack ? 1 : 0);
  PutFlag(b, L::ExpertMode, r.ExpertMode ? 1 : 0);
  PutFlag(b, L::LockedOut, r.LockedOut ? 1 : 0);
  PutFlag(b, L::Deleted, r.Deleted ? 1 : 0);
  PutInteger(b, L::TimesOnToday, r.TimesOnToday);
  PutInteger(b, L::IllegalLogOns, r.IllegalLogOns);
  PutInteger(b, L::DownloadsToday, r.DownloadsToday);
  PutString(b, L::NewFileCheck, r.NewFileCheck.View());
  PutInteger(b, L::OrigSecurity, r.OrigSecurity);
  PutInteger(b, L::ChatsToday, r.ChatsToday);
}
