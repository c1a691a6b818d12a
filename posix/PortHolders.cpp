#include "posix/PortHolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "base/UniqueFd.h"
#include "posix/RegularFile.h"

namespace {

// A small file read whole; "" when it is no regular file. The lock
// directory may be anyone's to write: a link put there is not followed, and
// a device is never opened (an open of a serial line raises DTR).
std::string ReadSmall(const std::string& path) {
  const RegularFile opened = OpenRegularFile(path.c_str(), LinkRule::kRefuse);
  if (!opened.File.Valid()) return {};
  const UniqueFd& file = opened.File;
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

  struct stat node {};
  const bool byNumber = stat(device.c_str(), &node) == 0 && S_ISCHR(node.st_mode);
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
      // The link's text first: reading it asks no file system. Only a target
      // under /dev is looked at, as a device node, so that a process's file
      // on a stalled network or FUSE mount cannot hold the check.
      char text[PATH_MAX];
      const ssize_t length = readlink(link.c_str(), text, sizeof text - 1);
      if (length <= 0) continue;
      const std::string_view target(text, static_cast<std::size_t>(length));
      if (!byNumber) {
        holds = target == device;
      } else if (target.starts_with("/dev/")) {
        // stat follows the link to the device node: nothing is opened.
        struct stat status {};
        holds = stat(link.c_str(), &status) == 0 && S_ISCHR(status.st_mode) &&
                status.st_rdev == node.st_rdev;
      }
      if (holds) break;
    }
    if (!holds) continue;
    bool listed = false;
    for (const PortHolder& holder : look.Holders) listed = listed || holder.Pid == pid;
    if (!listed) look.Holders.push_back({pid, CommandName(roots.Proc, pid), "", false});
  }
  return look;
}
