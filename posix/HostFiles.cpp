// Files and directories on the host: data files opened read-only with no
// lock, and the working directory shown and changed as DOS's current drive
// and directory.
#include "posix/HostFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <limits>
#include <string>

#include "base/AsciiCase.h"
#include "base/UniqueFd.h"
#include "posix/DosPath.h"
#include "posix/HostProbe.h"
#include "posix/RegularFile.h"

namespace {

DosError LastError() {
  return DosErrorFromErrno(errno);
}

}  // namespace

DosResult<FileHandle> HostFiles::OpenRead(std::string_view dosName) {
  if (names_.IsExactHostFileName(dosName)) {
    return OpenHostFile({HostFileName(dosName), DosErrors::kNone});
  }
  DosResult<FileHandle> file = OpenHostFile(names_.HostPath(dosName));
  // A host path as tab completion gives it, for a file the drive map does
  // not show: the DOS name is tried first, so that it keeps its meaning.
  if ((file.Error == DosErrors::kFileNotFound || file.Error == DosErrors::kPathNotFound) &&
      IsHostFileName(dosName)) {
    return OpenHostFile({HostFileName(dosName), DosErrors::kNone});
  }
  return file;
}

DosResult<FileHandle> HostFiles::OpenHostFile(const DosResult<std::string>& path) {
  if (!path.Ok()) return {kNoHandle, path.Error};

  // Only a regular file is a data file (opening a device acts on it); a
  // directory is refused as DOS refuses one: access denied. No lock is
  // taken: the board may hold and write it.
  RegularFile opened = OpenRegularFile(path.Value.c_str());
  if (opened.NotRegular) return {kNoHandle, DosErrors::kAccessDenied};
  if (!opened.File) return {kNoHandle, DosErrorFromErrno(opened.Error)};
  UniqueFd file = std::move(opened.File);
  const FileHandle handle = file.Get();
  files_[handle] = OpenFile{std::move(file), 0};
  return {handle, DosErrors::kNone};
}

DosResult<std::size_t> HostFiles::Read(FileHandle file, char* buffer, std::size_t size) {
  const auto open = files_.find(file);
  if (open == files_.end()) return {0, DosErrorFromErrno(EBADF)};
  std::uint64_t& position = open->second.Position;
  size = std::min<std::size_t>(size, std::numeric_limits<ssize_t>::max());
  ssize_t count;
  do {
    count = pread(file, buffer, size, static_cast<off_t>(position));
  } while (count < 0 && errno == EINTR);
  if (count < 0) return {0, LastError()};
  position += static_cast<std::uint64_t>(count);
  return {static_cast<std::size_t>(count), DosErrors::kNone};
}

DosError HostFiles::Seek(FileHandle file, std::uint64_t offset) {
  const auto open = files_.find(file);
  if (open == files_.end()) return DosErrorFromErrno(EBADF);
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return DosErrorFromErrno(EINVAL);
  }
  open->second.Position = offset;
  return DosErrors::kNone;
}

DosResult<std::uint64_t> HostFiles::FileSize(FileHandle file) {
  // Only a handle of ours: another descriptor's size is no file's.
  if (!files_.contains(file)) return {0, DosErrorFromErrno(EBADF)};
  struct stat status;
  if (fstat(file, &status) != 0) return {0, LastError()};
  return {static_cast<std::uint64_t>(status.st_size), DosErrors::kNone};
}

DosError HostFiles::Close(FileHandle file) {
  const auto open = files_.find(file);
  if (open == files_.end()) return DosErrorFromErrno(EBADF);
  const int closed = open->second.Descriptor.Reset();
  const int error = errno;
  files_.erase(open);
  // After EINTR the descriptor is gone all the same on this host: closed.
  if (closed != 0 && error != EINTR) return DosErrorFromErrno(error);
  return DosErrors::kNone;
}

std::string HostFiles::CurrentDirectory() {
  char buffer[PATH_MAX];
  const std::string_view working = HostWorkingDirectory(buffer);
  const char drive = names_.CurrentDrive(working);
  if (working != kUnnamedDirectory) return DosDirectory(names_.Drives(), drive, working);
  // No name to give, and none that leads back: the directory is held open,
  // so that a change to this text (the shell's return) finds it again.
  unnamedWorking_.Reset(open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  unnamedShown_ = std::string{drive, ':', '\\'} + std::string(kUnnameableDirectory);
  return unnamedShown_;
}

DosError HostFiles::ChangeDirectory(std::string_view dosPath) {
  if (!unnamedShown_.empty() && dosPath == unnamedShown_) {
    if (!unnamedWorking_ || fchdir(unnamedWorking_.Get()) != 0) return DosErrors::kPathNotFound;
    names_.ChooseDrive(unnamedShown_[0]);
    return DosErrors::kNone;
  }
  const DosName name = ParseDosName(dosPath);
  if (name.BadDrive) return DosErrors::kInvalidDrive;
  char buffer[PATH_MAX];
  const std::string_view working = HostWorkingDirectory(buffer);
  const char current = names_.CurrentDrive(working);
  const char drive = name.Drive != '\0' ? name.Drive : current;
  const std::string& root = names_.Drives().Root(drive);
  if (name.Drive != '\0' && !IsHostDirectory(root)) return DosErrors::kInvalidDrive;

  if (name.DriveOnly()) {
    // The host keeps one working directory: a drive that does not hold it is
    // entered at its root (an unnamed one is held by the current drive).
    const bool holds = RootContains(root, working) ||
                       (working == kUnnamedDirectory && UpperCaseChar(drive) == current);
    if (!holds && chdir(root.empty() ? "/" : root.c_str()) != 0) {
      return DosErrors::kInvalidDrive;
    }
    names_.ChooseDrive(drive);
    return DosErrors::kNone;
  }
  if (name.Length == 0) return DosErrors::kPathNotFound;

  const DosResult<std::string> path = ResolveDosName(names_.Drives(), working, drive, name);
  if (!path.Ok()) return path.Error;
  if (chdir(path.Value.c_str()) != 0) {
    const DosError error = LastError();
    return error == DosErrors::kFileNotFound ? DosErrors::kPathNotFound : error;
  }
  names_.ChooseDrive(drive);
  return DosErrors::kNone;
}
