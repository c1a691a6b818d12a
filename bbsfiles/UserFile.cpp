#include "bbsfiles/UserFile.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <type_traits>

#include "bbsfiles/RecordFile.h"
#include "bbsrecords/RecordCodec.h"

namespace {
constexpr std::size_t kRecordSize = UserLayout::kRecordSize;
}  // namespace

LongString UserFileName(std::string_view spitfirePath) {
  return Join(spitfirePath, "\\SFUSERS.DAT");
}

bool OpenUserFile(Program& program, UserFile& file) {
  const LongString name = UserFileName(program.SpitfirePath);
  const DosResult<FileHandle> opened = program.dos.OpenRead(name);
  if (!opened.Ok()) return false;
  file.Handle = opened.Value;
  file.Count = WholeUserRecords(Guard(program, program.dos.FileSize(file.Handle)));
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

UserIndex ReadUserRecords(Program& program, const UserFile& file, UserIndex first,
                          std::span<char> bytes) {
  return ReadUserRecords(program.dos, file, first, bytes);
}

UserIndex ReadUserRecords(Dos& dos, const UserFile& file, UserIndex first, std::span<char> bytes) {
  if (first >= file.Count) return 0;
  const UserIndex wanted = std::min<UserIndex>(bytes.size() / kRecordSize, file.Count - first);
  if (dos.Seek(file.Handle, first * kRecordSize) != DosErrors::kNone) return 0;
  const std::size_t size = wanted * kRecordSize;
  std::size_t have = 0;
  while (have < size) {
    const DosResult<std::size_t> got = dos.Read(file.Handle, bytes.data() + have, size - have);
    if (!got.Ok() || got.Value == 0) break;
    have += std::min(got.Value, size - have);
  }
  return have / kRecordSize;
}

std::string_view UserNameOf(UserRecordBytes bytes) {
  return GetString(std::span<const char>(bytes), UserLayout::UserName);
}

void CloseUserFile(Program& program, UserFile& file) {
  Guard(program, program.dos.Close(file.Handle));
  file.Handle = kNoHandle;
}
