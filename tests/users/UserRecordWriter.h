#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "bbsrecords/RecordCodec.h"
#include "bbsrecords/RecordLayout.h"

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
    PutInteger(std::span<char>(bytes_), field, value);
    return *this;
  }
  UserRecordWriter& Flag(FlagField field, std::uint8_t byte) {
    PutFlag(std::span<char>(bytes_), field, byte);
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

// A record with every shown field set, odd values among them (negative
// counts, flag bytes 2 and 255, an unsigned byte of 255), over `fill` in the
// stretches not read; and the rows it shows after "Record #".
inline std::string EveryFieldRecord(char fill, std::string_view password) {
  namespace L = UserLayout;
  return UserRecordWriter(fill)
      .String(L::UserName, "John Smith")
      .String(L::Address, "12 High St, Ely")
      .String(L::Password, password)
      .String(L::Phone, "555-0123")
      .String(L::Birthdate, "03/14/61")
      .Integer(L::Security, 100)
      .Integer(L::OrigSecurity, -1)
      .Integer(L::Uploads, 123456)
      .Integer(L::Downloads, -7)
      .Integer(L::TimesOn, 42)
      .Integer(L::TimeLeft, -60)
      .Integer(L::LastConf, 3)
      .Integer(L::LastFileArea, 12)
      .String(L::FirstLoggedOn, "01/11/92 14:05")
      .Integer(L::XferProtocol, 2)
      .String(L::NewFileCheck, "01/10/92")
      .Flag(L::AllowPurge, 1)
      .Flag(L::BadLogOff, 0)
      .Flag(L::ScrollBack, 255)
      .Flag(L::ExpertMode, 0)
      .Flag(L::LockedOut, 2)
      .Flag(L::Deleted, 0)
      .Integer(L::TimesOnToday, 3)
      .Integer(L::DownloadsToday, 255)
      .Integer(L::ChatsToday, 258)
      .Integer(L::IllegalLogOns, 9)
      .Bytes();
}
inline const std::string kEveryFieldRows =
    "User Name......: John Smith\n"
    "Address........: 12 High St, Ely\n"
    "Password.......: ******\n"
    "Phone #........: 555-0123\n"
    "Birthdate......: 03/14/61\n"
    "Security.......: 100 : Origional Security: -1\n"
    "Uploads........: 123456\n"
    "Downloads......: -7\n"
    "Times On.......: 42\n"
    "Time Left......: -60\n"
    "Last Conf......: 3 : Last File Area: 12\n"
    "First Logged On: 01/11/92 14:05\n"
    "X-Fer Protocol.: 2\n"
    "New File Check.: 01/10/92\n"
    "Allow Purge: TRUE : Bad Log Off: FALSE : Scroll Back: TRUE\n"
    "Expert Mode: FALSE : Locked Out: TRUE : Deleted: FALSE\n"
    "Times On Today: 3 : Downloads Today: 255 : Chats Today:258 : Illegal Log Ons: 9\n"
    "\n"
    "[+] Next [-] Previous [F]ind User [Q]uit - Your Choice:\n";
