#include "posix/HostProbe.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

EntryKind KindOfError(int error) {
  switch (error) {
    case ENOENT:
      return EntryKind::kMissing;
    case ENOTDIR:
      return EntryKind::kNotADirectory;
    case EACCES:
    case EPERM:
      return EntryKind::kNoPermission;
    default:
      return EntryKind::kUnknown;
  }
}

}  // namespace

EntryKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kRegularFile;
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  if (S_ISCHR(mode)) return EntryKind::kCharacterDevice;
  if (S_ISBLK(mode)) return EntryKind::kBlockDevice;
  if (S_ISFIFO(mode)) return EntryKind::kFifo;
  if (S_ISSOCK(mode)) return EntryKind::kSocket;
  return EntryKind::kOther;
}

std::string HostRealPath(const std::string& path) {
  char* const resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string real = resolved;
  std::free(resolved);
  return real;
}

EntryKind LookAtHostEntry(const std::string& path) {
  struct stat status {};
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

bool ServedFromAfar(unsigned long fileSystemType) {
  constexpr std::array<unsigned long, 9> kFromAfar = {
      0x6969,      // NFS
      0x517B,      // SMB
      0xFF534D42,  // CIFS
      0xFE534D42,  // SMB2
      0x01021997,  // 9P (shared folders of virtual machines)
      0x65735546,  // FUSE (sshfs and others)
      0x5346414F,  // AFS
      0x73757245,  // Coda
      0x00C36400,  // Ceph
  };
  return std::ranges::find(kFromAfar, fileSystemType) != kFromAfar.end();
}
