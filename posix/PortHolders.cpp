#include "posix/PortHolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "base/UniqueFd.h"

namespace {

// A small file read whole; "" when it is no regular file. The lock
// directory may be anyone's to write: a device or a link to one put there
// is refused before the open (an open of a serial line raises DTR), a FIFO
// cannot hold the check, and the descriptor is checked again.
std::string ReadSmall(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
  const UniqueFd file(
      open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
  if (!file.Valid() || fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
  char buffer[256];
  const ssize_t got = read(file.Get(), buffer, sizeof buffer);
  return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
}

std::string CommandName(const std::string& proc, int pid) {
  std::string name = ReadSmall(proc + "/" + std::to_string(pid) + "/comm");
  while (!name.empty() && (name.back() == '\n' || name.back() == '\0')) name.pop_back();
  return name;
}

bool Alive(const std::string& proc, int pid) {
  struct stat status {};
  return stat((proc + "/" + std::to_string(pid)).c_str(), &status) == 0;
}

// The pid a lock file holds: ten ASCII digits (the usual form) or a binary
// int (an old one); 0 when it holds neither.
int LockPid(const std::string& text) {
  std::size_t at = text.find_first_not_of(' ');
  if (at != std::string::npos && text[at] >= '0' && text[at] <= '9') {
    long pid = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && pid < INT_MAX / 10; ++at) {
      pid = pid * 10 + (text[at] - '0');
    }
    return static_cast<int>(pid);
  }
  if (text.size() == sizeof(int)) {
    int pid = 0;
    text.copy(reinterpret_cast<char*>(&pid), sizeof pid);
    return pid > 0 ? pid : 0;
  }
  return 0;
}

bool IsPid(const char* name) {
  if (*name == '\0') return false;
  for (; *name != '\0'; ++name) {
    if (*name < '0' || *name > '9') return false;
  }
  return true;
}

}  // namespace

std::string LockFileName(const std::string& device) {
  char resolved[PATH_MAX];
  const std::string real = realpath(device.c_str(), resolved) != nullptr ? resolved : device;
  const std::size_t slash = real.rfind('/');
  return "LCK.." + (slash == std::string::npos ? real : real.substr(slash + 1));
}

PortLook LookForPortHolders(const std::string& device, const PortProbeRoots& roots) {
  PortLook look;
  for (const std::string& directory : roots.LockDirectories) {
    const std::string path = directory + "/" + LockFileName(device);
    const int pid = LockPid(ReadSmall(path));
    if (pid == 0) continue;
    bool listed = false;
    for (const PortHolder& holder : look.Holders) listed = listed || holder.Pid == pid;
    if (listed) continue;  // /var/lock is often a link to /run/lock
    const bool alive = Alive(roots.Proc, pid);
    look.Holders.push_back({pid, alive ? CommandName(roots.Proc, pid) : "", path, !alive});
  }

  struct stat target {};
  const bool byNumber = stat(device.c_str(), &target) == 0 && S_ISCHR(target.st_mode);
  const std::unique_ptr<DIR, int (*)(DIR*)> processes(opendir(roots.Proc.c_str()), closedir);
  if (!processes) return look;
  const int self = static_cast<int>(getpid());
  while (const dirent* entry = readdir(processes.get())) {
    if (!IsPid(entry->d_name)) continue;
    const int pid = std::atoi(entry->d_name);
    if (pid == self) continue;
    const std::string fds = roots.Proc + "/" + entry->d_name + "/fd";
    const std::unique_ptr<DIR, int (*)(DIR*)> descriptors(opendir(fds.c_str()), closedir);
    if (!descriptors) {
      if (errno == EACCES || errno == EPERM) ++look.Unseen;
      continue;
    }
    bool holds = false;
    while (const dirent* fd = readdir(descriptors.get())) {
      if (fd->d_name[0] == '.') continue;
      const std::string link = fds + "/" + fd->d_name;
      // stat follows the link to the device node: nothing is opened.
      struct stat status {};
      if (byNumber && stat(link.c_str(), &status) == 0 && S_ISCHR(status.st_mode) &&
          status.st_rdev == target.st_rdev) {
        holds = true;
        break;
      }
      char text[PATH_MAX];
      const ssize_t length = readlink(link.c_str(), text, sizeof text - 1);
      if (!byNumber && length > 0 &&
          std::string(text, static_cast<std::size_t>(length)) == device) {
        holds = true;
        break;
      }
    }
    if (!holds) continue;
    bool listed = false;
    for (const PortHolder& holder : look.Holders) listed = listed || holder.Pid == pid;
    if (!listed) look.Holders.push_back({pid, CommandName(roots.Proc, pid), "", false});
  }
  return look;
}
