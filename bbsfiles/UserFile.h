#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "bbsrecords/UserRecord.h"
#include "dos/Dos.h"
#include "program/Program.h"

// Record numbers are wide enough for any file, whatever its size.
using UserIndex = std::uint64_t;

// The open user file. Its count of whole records is taken once, when it is
// opened: records the board appends meanwhile lie beyond it.
struct UserFile {
  FileHandle Handle = kNoHandle;
  UserIndex Count = 0;
};

// The whole records of a file of `size` bytes: a partial record at its end
// is no record.
inline UserIndex WholeUserRecords(std::uint64_t size) {
  return size / UserLayout::kRecordSize;
}

// SpitfirePath + "\SFUSERS.DAT", the name the user file is opened by.
LongString UserFileName(std::string_view spitfirePath);
// Opens SpitfirePath + "\SFUSERS.DAT" read-only, deny-none, and counts its
// whole records. False, with nothing printed, when the file cannot be opened.
bool OpenUserFile(Program& program, UserFile& file);
inline UserIndex UserCount(const UserFile& file) {
  return file.Count;
}
// Reads record `index` (0 to UserCount - 1) as it is on disk now.
UserRecord ReadUserRecord(Program& program, const UserFile& file, UserIndex index);

// A search reads this many records at a time (as many whole ones as fit in
// 128 KiB), so that a file of a million records takes a few thousand reads.
inline constexpr std::size_t kUserBlockRecords = 128 * 1024 / UserLayout::kRecordSize;
// Reads the records from `first` on, as many whole ones as `bytes` holds and
// never past UserCount, from the file as it is now. Gives how many arrived
// whole: fewer when the file ends early or a read fails, and then the rest is
// read with ReadUserRecord, which reports why.
UserIndex ReadUserRecords(Program& program, const UserFile& file, UserIndex first,
                          std::span<char> bytes);
// The same through the DOS services alone, for a reader with no console.
UserIndex ReadUserRecords(Dos& dos, const UserFile& file, UserIndex first, std::span<char> bytes);
// The user name of one record's bytes, without decoding the rest.
std::string_view UserNameOf(UserRecordBytes bytes);
void CloseUserFile(Program& program, UserFile& file);
