/*
 * Answers each question with a single look at the host, folding failures into the returned value.
 * The public functions share no state and take an empty path as "/".
 */
#include "posix/HostProbe.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

HostEntryKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return HostEntryKind::kRegularFile;
  if (S_ISDIR(mode)) return HostEntryKind::kDirectory;
  if (S_ISCHR(mode)) return HostEntryKind::kCharacterDevice;
  if (S_ISBLK(mode)) return HostEntryKind::kBlockDevice;
  if (S_ISFIFO(mode)) return HostEntryKind::kFifo;
  if (S_ISSOCK(mode)) return HostEntryKind::kSocket;
  return HostEntryKind::kOther;
}

// With "a/b", a missing "a" gives ENOENT, but an "a" that is a regular file gives ENOTDIR.
HostEntryKind KindOfError(int error) {
  switch (error) {
    case ENOENT:
      return HostEntryKind::kMissing;
    case ENOTDIR:
      return HostEntryKind::kNotADirectory;
    case EACCES:
    case EPERM:
      return HostEntryKind::kNoPermission;
    default:
      return HostEntryKind::kUnknown;
  }
}

}  // namespace

HostEntryKind LookAtHostEntry(const std::string& path) {
  struct stat status {};
  // A link whose target is gone counts as missing, since stat follows it.
  if (stat(path.empty() ? "/" : path.c_str(), &status) != 0) return KindOfError(errno);
  return KindOfMode(status.st_mode);
}

std::string HostGroupName(const std::string& path) {
  struct stat status {};
  if (stat(path.empty() ? "/" : path.c_str(), &status) != 0) return {};
  // The record is the C library's and a later lookup may overwrite it, so the name is returned as
  // a copy.
  const group* owner = getgrgid(status.st_gid);
  return owner != nullptr ? owner->gr_name : "";
}

bool HostUserMay(const std::string& path, HostAccess access) {
  const int mode = access == HostAccess::kRead ? R_OK : access == HostAccess::kWrite ? W_OK : X_OK;
  // Without AT_EACCESS the real ids would be checked, which differ in a set-id program. Any
  // failure, a missing entry included, answers false.
  return faccessat(AT_FDCWD, path.empty() ? "/" : path.c_str(), mode, AT_EACCESS) == 0;
}
