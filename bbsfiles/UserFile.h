#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "bbsfiles/UserRecord.h"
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
void CloseUserFile(Program& program, UserFile& file);
