#include "posix/DosPath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <memory>

#include "base/AsciiCase.h"
#include "base/UniqueFd.h"
#include "posix/DosboxConfig.h"
#include "posix/HostProbe.h"

DosError DosErrorFromErrno(int error) {
  switch (error) {
    case 0:
      return DosErrors::kNone;
    case ENOENT:
      return DosErrors::kFileNotFound;
    // DOS says "path not found" for any name it cannot follow to its end.
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return DosErrors::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return DosErrors::kNoFreeHandle;
    // Everything that exists but may not be opened as asked: DOS has the one
    // code for a refused permission, a directory, a device and a busy file.
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    case ENXIO:
    case ENODEV:
      return DosErrors::kAccessDenied;
    case EBADF:
      return DosErrors::kInvalidHandle;
    // A disk that cannot be read reaches a DOS program through the
    // critical-error handler: read fault, 150 + its critical-error code 11.
    case EIO:
      return DosErrors::kReadFault;
    default:
      return DosErrors::kGeneralFailure;
  }
}

DriveMap DriveMap::FromEnvironment() {
  DriveMap drives;
  for (const DosboxMount& mount : DosboxDrivesFromEnvironment().Mounts) {
    drives.Set(mount.Drive, mount.Directory, DriveOrigin::kDosbox);
  }
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    if (const char* value = DriveSetting(drive)) drives.Set(drive, value);
  }
  return drives;
}

void DriveMap::Set(char drive, std::string_view hostDirectory, DriveOrigin origin) {
  drive = UpperCaseChar(drive);
  if (drive < 'A' || drive > 'Z') return;
  origins_[static_cast<std::size_t>(drive - 'A')] = origin;
  std::string& root = roots_[static_cast<std::size_t>(drive - 'A')];
  root.clear();
  if (hostDirectory.empty()) return;
  if (hostDirectory[0] != '/') {
    // Relative to the working directory; where that has no name, left
    // relative, so that it still starts there and not at the host root.
    char working[PATH_MAX];
    if (getcwd(working, sizeof working) != nullptr) {
      root = working;
      root += '/';
    }
  }
  root += hostDirectory;
  // getcwd reports the directory free of links; the drive's directory must be
  // spelt the same way for the working directory to be found on it.
  root = HostRealPath(root);
  while (!root.empty() && root.back() == '/') root.pop_back();
}

EntryKind HostListing::Kind(const std::string& path) {
  return LookAtHostEntry(path);
}

bool HostListing::List(const std::string& path, const std::function<void(std::string_view)>& each) {
  UniqueFd descriptor(
      open(path.empty() ? "/" : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
  if (!descriptor) return false;
  // The directory stream takes the descriptor over and closes it.
  const std::unique_ptr<DIR, int (*)(DIR*)> directory(fdopendir(descriptor.Get()), closedir);
  if (directory == nullptr) return false;
  descriptor.Release();
  while (const dirent* entry = readdir(directory.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") each(name);
  }
  return true;
}

bool HostListing::Stamp(const std::string& path, DirectoryStamp& stamp, std::uint64_t& seenNs) {
  // Forced to the file system: a network client's copy of the attributes
  // may be older than the listing an open of the directory would read.
  struct statx status {};
  if (statx(AT_FDCWD, path.empty() ? "/" : path.c_str(), AT_STATX_FORCE_SYNC,
            STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME, &status) != 0) {
    return false;
  }
  constexpr unsigned kNeeded = STATX_TYPE | STATX_INO | STATX_MTIME | STATX_CTIME;
  if ((status.stx_mask & kNeeded) != kNeeded || !S_ISDIR(status.stx_mode)) return false;
  const auto ns = [](const statx_timestamp& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
  };
  stamp.Device = (std::uint64_t{status.stx_dev_major} << 32) | status.stx_dev_minor;
  stamp.Inode = status.stx_ino;
  stamp.Size = (status.stx_mask & STATX_SIZE) != 0 ? status.stx_size : 0;
  stamp.ModifiedNs = ns(status.stx_mtime);
  stamp.ChangedNs = ns(status.stx_ctime);
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  seenNs = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000 +
           static_cast<std::uint64_t>(now.tv_nsec);
  return true;
}

DosResult<std::string> ResolveDosName(const DriveMap& drives, std::string_view workingDirectory,
                                      char currentDrive, const DosName& name) {
  HostListing host;
  return ResolveDosName(host, drives, workingDirectory, currentDrive, name);
}

NameTrace ExplainDosName(DirectoryListing& tree, const DriveMap& drives,
                         std::string_view workingDirectory, char currentDrive,
                         std::string_view dosName) {
  const DosName name = ParseDosName(dosName);
  NameTrace trace = TraceDosName(tree, drives, workingDirectory, currentDrive, name);
  if (trace.Problem != NameProblem::kNone) return trace;
  const auto parts = name.Components();
  const auto blame = [&](NameProblem problem) {
    trace.Problem = problem;
    if (!parts.empty()) {
      trace.FailedIndex = parts.size() - 1;
      trace.FailedComponent = parts.back();
    }
  };
  if (trace.Kind != EntryKind::kRegularFile) {
    blame(NameProblem::kNotAFile);
  } else if (faccessat(AT_FDCWD, trace.HostPath.c_str(), R_OK, AT_EACCESS) != 0) {
    blame(errno == EACCES || errno == EPERM ? NameProblem::kNoPermission : NameProblem::kHostError);
  }
  return trace;
}
