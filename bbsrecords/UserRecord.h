#pragma once

#include <cstdint>
#include <span>

#include "base/FixedString.h"
#include "bbsrecords/RecordLayout.h"

// One SFUSERS.DAT record, decoded. Each string holds at most its room.
struct UserRecord {
  FixedString<UserLayout::UserName.Room> UserName;
  FixedString<UserLayout::Address.Room> Address;
  FixedString<UserLayout::Password.Room> Password;
  FixedString<UserLayout::Phone.Room> Phone;
  FixedString<UserLayout::Birthdate.Room> Birthdate;
  std::int16_t Security = 0;
  std::int32_t Uploads = 0;
  std::int32_t Downloads = 0;
  std::int16_t TimesOn = 0;
  std::int16_t TimeLeft = 0;
  std::int16_t LastConf = 0;
  std::int16_t LastFileArea = 0;
  std::int16_t XferProtocol = 0;
  FixedString<UserLayout::FirstLoggedOn.Room> FirstLoggedOn;
  bool AllowPurge = false;
  bool BadLogOff = false;
  bool ScrollBack = false;
  bool ExpertMode = false;
  bool LockedOut = false;
  bool Deleted = false;
  std::uint8_t TimesOnToday = 0;
  std::uint8_t IllegalLogOns = 0;
  std::uint8_t DownloadsToday = 0;
  FixedString<UserLayout::NewFileCheck.Room> NewFileCheck;
  std::int16_t OrigSecurity = 0;
  std::int16_t ChatsToday = 0;

  friend bool operator==(const UserRecord&, const UserRecord&) = default;
};

using UserRecordBytes = std::span<const char, UserLayout::kRecordSize>;

// Decodes exactly one record's bytes. A length byte beyond its field's room
// is cut to the room, so nothing outside the record is ever looked at.
UserRecord DecodeUserRecord(UserRecordBytes bytes);

// The record's bytes for `record`: each field by the layout, the bytes that
// are not read as `fill`. The inverse of DecodeUserRecord for every field.
void EncodeUserRecord(const UserRecord& record, std::span<char, UserLayout::kRecordSize> bytes);
