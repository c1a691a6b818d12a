#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/UniqueFd.h"
#include "dos/Dos.h"
#include "posix/HostNames.h"

// What the current directory shows, after "C:\\", when the host cannot name
// the working directory (removed, or its path longer than a path may be).
inline constexpr std::string_view kUnnameableDirectory = "(unnameable)";

// Files and directories on the host: data files opened read-only with no
// lock, and the working directory shown and changed as DOS's current drive
// and directory.
class HostFiles {
 public:
  explicit HostFiles(HostNames& names) : names_(names) {}

  DosResult<FileHandle> OpenRead(std::string_view dosName);
  DosResult<std::size_t> Read(FileHandle file, char* buffer, std::size_t size);
  DosError Seek(FileHandle file, std::uint64_t offset);
  DosResult<std::uint64_t> FileSize(FileHandle file);
  DosError Close(FileHandle file);
  std::string CurrentDirectory();
  DosError ChangeDirectory(std::string_view dosPath);
  // What CurrentDirectory last gave for a working directory without a name;
  // "" when it gave none.
  const std::string& UnnamedShown() const { return unnamedShown_; }

 private:
  // Opens the regular file at a resolved host path.
  DosResult<FileHandle> OpenHostFile(const DosResult<std::string>& path);

  HostNames& names_;
  // An unnamed working directory, held open when CurrentDirectory gave
  // `unnamedShown_` for it, so that changing to that text goes back to it.
  UniqueFd unnamedWorking_;
  std::string unnamedShown_;
  // Each open file: its descriptor (the handle), owned here so that a file
  // still open at the end is closed, and its position, kept here so that a
  // positioned read is one pread rather than an lseek and a read.
  struct OpenFile {
    UniqueFd Descriptor;
    std::uint64_t Position = 0;
  };
  std::unordered_map<FileHandle, OpenFile> files_;
};
