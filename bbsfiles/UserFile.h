#pragma once

#include <cstdint>
#include <span>

#include "program/Program.h"
#include "bbsfiles/RecordLayout.h"
#include "base/FixedString.h"
#include "dos/Dos.h"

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

// Record numbers are wide enough for any file, whatever its size.
using UserIndex = std::uint64_t;

// The open user file. Its count of whole records is taken once, when it is
// opened: records the board appends meanwhile lie beyond it.
struct UserFile {
  FileHandle Handle = kNoHandle;
  UserIndex Count = 0;
};

// Opens SpitfirePath + "\SFUSERS.DAT" read-only, deny-none, and counts its
// whole records. False, with nothing printed, when the file cannot be opened.
bool OpenUserFile(Program& program, UserFile& file);
inline UserIndex UserCount(const UserFile& file) {
  return file.Count;
}
// Reads record `index` (0 to UserCount - 1) as it is on disk now.
UserRecord ReadUserRecord(Program& program, const UserFile& file, UserIndex index);
void CloseUserFile(Program& program, UserFile& file);
