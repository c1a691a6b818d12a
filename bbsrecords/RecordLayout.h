#pragma once

#include <cstddef>
#include <cstdint>

// Where a field lies in a Spitfire record. Each layout below names every
// offset once; readers and the demo-board writer both use them.
struct StringField {
  std::size_t Offset;  // of the length byte
  std::size_t Room;    // characters the field can hold
  constexpr std::size_t End() const { return Offset + 1 + Room; }
};
template <class T>
struct IntegerField {
  std::size_t Offset;
  using Type = T;  // little-endian, of this width and sign
  constexpr std::size_t End() const { return Offset + sizeof(T); }
};
struct FlagField {
  std::size_t Offset;  // 0 false, anything else true
  constexpr std::size_t End() const { return Offset + 1; }
};
struct SkippedBytes {
  std::size_t Offset;
  std::size_t Size;
  constexpr std::size_t End() const { return Offset + Size; }
};

// SFNODE.DAT: records of 231 bytes; only two fields of the first one are read.
namespace NodeLayout {
inline constexpr std::size_t kRecordSize = 231;
// The system directory: its length byte is honoured up to the record's end.
inline constexpr StringField SystemPath{18, kRecordSize - 19};
inline constexpr StringField ModemInit{134, 56};
}  // namespace NodeLayout

// SFUSERS.DAT: one record of 315 bytes per user.
namespace UserLayout {
inline constexpr StringField UserName{0, 30};
inline constexpr StringField Address{31, 30};
inline constexpr StringField Password{62, 29};
inline constexpr StringField Phone{92, 12};
inline constexpr StringField Birthdate{105, 8};
inline constexpr IntegerField<std::int16_t> Security{114};
inline constexpr IntegerField<std::int32_t> Uploads{116};
inline constexpr IntegerField<std::int32_t> Downloads{120};
inline constexpr SkippedBytes Unread1{124, 8};
inline constexpr IntegerField<std::int16_t> TimesOn{132};
inline constexpr IntegerField<std::int16_t> TimeLeft{134};
inline constexpr IntegerField<std::int16_t> LastConf{136};
inline constexpr IntegerField<std::int16_t> LastFileArea{138};
inline constexpr IntegerField<std::int16_t> XferProtocol{140};
inline constexpr SkippedBytes Unread2{142, 1};
inline constexpr StringField FirstLoggedOn{143, 119};
inline constexpr FlagField AllowPurge{263};
inline constexpr FlagField BadLogOff{264};
inline constexpr FlagField ScrollBack{265};
inline constexpr FlagField ExpertMode{266};
inline constexpr FlagField LockedOut{267};
inline constexpr FlagField Deleted{268};
inline constexpr SkippedBytes Unread3{269, 2};
inline constexpr IntegerField<std::uint8_t> TimesOnToday{271};
inline constexpr IntegerField<std::uint8_t> IllegalLogOns{272};
inline constexpr IntegerField<std::uint8_t> DownloadsToday{273};
inline constexpr SkippedBytes Unread4{274, 7};
inline constexpr StringField NewFileCheck{281, 8};
inline constexpr IntegerField<std::int16_t> OrigSecurity{290};
inline constexpr IntegerField<std::int16_t> ChatsToday{292};
inline constexpr SkippedBytes Unread5{294, 21};
inline constexpr std::size_t kRecordSize = Unread5.End();
}  // namespace UserLayout

// Each field ends where the next begins: the layout has no gap and no overlap.
static_assert(UserLayout::UserName.End() == UserLayout::Address.Offset);
static_assert(UserLayout::Address.End() == UserLayout::Password.Offset);
static_assert(UserLayout::Password.End() == UserLayout::Phone.Offset);
static_assert(UserLayout::Phone.End() == UserLayout::Birthdate.Offset);
static_assert(UserLayout::Birthdate.End() == UserLayout::Security.Offset);
static_assert(UserLayout::Security.End() == UserLayout::Uploads.Offset);
static_assert(UserLayout::Uploads.End() == UserLayout::Downloads.Offset);
static_assert(UserLayout::Downloads.End() == UserLayout::Unread1.Offset);
static_assert(UserLayout::Unread1.End() == UserLayout::TimesOn.Offset);
static_assert(UserLayout::XferProtocol.End() == UserLayout::Unread2.Offset);
static_assert(UserLayout::Unread2.End() == UserLayout::FirstLoggedOn.Offset);
static_assert(UserLayout::FirstLoggedOn.End() == UserLayout::AllowPurge.Offset);
static_assert(UserLayout::Deleted.End() == UserLayout::Unread3.Offset);
static_assert(UserLayout::Unread3.End() == UserLayout::TimesOnToday.Offset);
static_assert(UserLayout::DownloadsToday.End() == UserLayout::Unread4.Offset);
static_assert(UserLayout::Unread4.End() == UserLayout::NewFileCheck.Offset);
static_assert(UserLayout::NewFileCheck.End() == UserLayout::OrigSecurity.Offset);
static_assert(UserLayout::ChatsToday.End() == UserLayout::Unread5.Offset);
static_assert(UserLayout::kRecordSize == 315);
static_assert(NodeLayout::SystemPath.End() == NodeLayout::kRecordSize);
static_assert(NodeLayout::ModemInit.End() <= NodeLayout::kRecordSize);
