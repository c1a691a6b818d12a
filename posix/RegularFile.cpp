#include "posix/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

RegularFile Failed(int error) {
  RegularFile refused;
  refused.Error = error;
  return refused;
}

RegularFile NotRegular() {
  RegularFile refused;
  refused.NotRegular = true;
  return refused;
}

}  // namespace

RegularFile OpenRegularFile(const char* path, LinkRule links) {
  const int pathFlags = O_PATH | O_CLOEXEC | (links == LinkRule::kRefuse ? O_NOFOLLOW : 0);
  const UniqueFd entry(open(path, pathFlags));
  if (!entry.Valid()) return Failed(errno);
  struct stat looked {};
  if (fstat(entry.Get(), &looked) != 0) return Failed(errno);
  if (!S_ISREG(looked.st_mode)) return NotRegular();

  // The descriptor's own link names the inode looked at, whatever has been
  // put at the name since.
  const std::string self = "/proc/self/fd/" + std::to_string(entry.Get());
  RegularFile opened;
  opened.File.Reset(open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!opened.File.Valid() && errno == ENOENT && access("/proc/self/fd", F_OK) != 0) {
    // No /proc: the name again, non-blocking and as no controlling
    // terminal, and only the inode looked at is kept.
    opened.File.Reset(open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK |
                                     (links == LinkRule::kRefuse ? O_NOFOLLOW : 0)));
    struct stat now {};
    if (opened.File.Valid() && (fstat(opened.File.Get(), &now) != 0 ||
                                now.st_dev != looked.st_dev || now.st_ino != looked.st_ino)) {
      return NotRegular();
    }
    const int flags = opened.File.Valid() ? fcntl(opened.File.Get(), F_GETFL) : -1;
    if (flags >= 0 && fcntl(opened.File.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
      return Failed(errno);
    }
  }
  if (!opened.File.Valid()) return Failed(errno);
  return opened;
}
