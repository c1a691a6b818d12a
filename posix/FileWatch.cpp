/*
 * Follows files in two ways: inotify watches on directories tell that something changed, and
 * separate looks, opens and reads deal with the files themselves. WatchedDirectoriesOf turns a
 * path into the directories that matter to it, WatchDirectories brings the watches in line with
 * such a list, and Take drains the queued events into two flags. The flags name no file, so what
 * changed is left to LookAtHostPath and IdentityOf to find. Take also drops the watch of a
 * directory that went away, and WatchDirectories must be called again to regain it.
 */
#include "posix/FileWatch.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "dos/DosResolver.h"
#include "posix/HostProbe.h"
#include "posix/RegularFile.h"

namespace {

// Every change of a directory's entries and of the files in it: a write
// shows as IN_MODIFY of the file through its directory.
constexpr std::uint32_t kDirectoryEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE |
                                           IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                           IN_DELETE_SELF | IN_MOVE_SELF;
// Events that leave names alone. Take counts other bits as a change of names, IN_ISDIR aside:
// IN_MODIFY sets Any alone, IN_CREATE | IN_ISDIR sets Names too.
constexpr std::uint32_t kContentEvents = IN_MODIFY | IN_CLOSE_WRITE;

}  // namespace

// Without IN_NONBLOCK the last read in Take would wait instead of failing with EAGAIN once the
// queue is empty.
FileWatch::FileWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FileWatch::Watched FileWatch::WatchDirectories(const std::vector<std::string>& directories) {
  Watched watched{fd_.Valid(), false};
  // Old watches go before new ones are added, so that they no longer count against the host's
  // limit.
  for (auto it = watches_.begin(); it != watches_.end();) {
    bool wanted = false;
    for (const std::string& directory : directories) wanted = wanted || directory == it->first;
    if (wanted) {
      ++it;
      continue;
    }
    inotify_rm_watch(fd_.Get(), it->second);
    it = watches_.erase(it);
  }
  if (!fd_.Valid()) return watched;
  for (const std::string& directory : directories) {
    // A directory already watched keeps its descriptor and does not set Added, so passing the same
    // list again asks for no fresh look.
    if (watches_.contains(directory)) continue;
    const int watch =
        inotify_add_watch(fd_.Get(), directory.c_str(), kDirectoryEvents | IN_ONLYDIR);
    if (watch < 0) {
      // A directory that failed is not stored, so the next call that lists it tries again.
      watched.All = false;
      continue;
    }
    watches_[directory] = watch;
    watched.Added = true;
  }
  return watched;
}

FileWatch::Changes FileWatch::Take() {
  Changes changes;
  if (!fd_.Valid()) return changes;
  // Events are read in place, hence the alignment; the buffer must hold at least one event with
  // the longest name, or read fails.
  alignas(inotify_event) std::array<char, 16384> buffer{};
  for (;;) {
    const ssize_t got = read(fd_.Get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return changes;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
      // Records vary in length: a 16-byte header with len 32 moves on by 48. The step comes before
      // the skip below, which would otherwise meet the same record forever.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      auto watched = watches_.begin();
      while (watched != watches_.end() && watched->second != event->wd) ++watched;
      // A watch let go meanwhile still reports its last events; only the
      // kernel's own (a lost count) come without one.
      if (event->wd >= 0 && watched == watches_.end()) continue;
      changes.Any = true;
      if ((event->mask & ~(kContentEvents | IN_ISDIR)) != 0) changes.Names = true;
      // The directory went away: watched afresh once it is back.
      if ((event->mask & IN_IGNORED) != 0 && watched != watches_.end()) watches_.erase(watched);
    }
  }
}

bool ChangesNotifiedHere(const std::string& directory) {
  struct statfs system {};
  if (statfs(directory.c_str(), &system) != 0) return false;
  return !ServedFromAfar(static_cast<unsigned long>(system.f_type));
}

std::string WatchedDirectoryOf(const std::string& path) {
  std::string directory = ParentDirectory(path);
  // With "/a/b/log" and no "/a/b", this climbs to "/a". The root and "." end the climb even if the
  // look at them fails.
  while (!IsHostDirectory(directory) && directory != "/" && directory != ".") {
    directory = ParentDirectory(directory);
  }
  return directory;
}

std::vector<std::string> WatchedDirectoriesOf(const std::string& path) {
  std::vector<std::string> directories;
  // As the kernel follows links: so many and no more.
  constexpr int kMostLinks = 40;
  std::string name = path;
  // Pass 0 is the path itself, then one pass for each link followed; the bound also ends a circle
  // of links.
  for (int link = 0; link <= kMostLinks; ++link) {
    std::string directory = WatchedDirectoryOf(name);
    // A target's folder as the kernel finds it, so that two ways to one
    // folder are one watch.
    std::array<char, PATH_MAX> real{};
    if (link > 0 && realpath(directory.c_str(), real.data()) != nullptr) directory = real.data();
    if (std::ranges::find(directories, directory) == directories.end()) {
      directories.push_back(std::move(directory));
    }
    std::array<char, PATH_MAX> target{};
    const ssize_t length = readlink(name.c_str(), target.data(), target.size());
    // A name that is no link, or is missing, fails here and ends the walk. A length that fills the
    // buffer may be a target cut short, so it is not followed.
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) break;
    const std::string written(target.data(), static_cast<std::size_t>(length));
    // A relative target starts at the link's own directory: "/a/log" leading to "../b/log" becomes
    // "/a/../b/log".
    name = written.front() == '/' ? written : ParentDirectory(name).append("/").append(written);
  }
  // The file itself, where the way to it holds linked directories.
  std::array<char, PATH_MAX> resolved{};
  if (realpath(path.c_str(), resolved.data()) != nullptr) {
    std::string real = WatchedDirectoryOf(resolved.data());
    if (std::ranges::find(directories, real) == directories.end()) {
      directories.push_back(std::move(real));
    }
  }
  return directories;
}

NamedEntry LookAtHostPath(const std::string& path) {
  NamedEntry entry;
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    // Failures other than EACCES, a circle of links among them, count as missing.
    entry.What = errno == EACCES ? EntryKind::kNoPermission : EntryKind::kMissing;
    return entry;
  }
  if (!S_ISREG(status.st_mode)) {
    entry.What = KindOfMode(status.st_mode);
    return entry;
  }
  entry.What = EntryKind::kRegularFile;
  entry.Identity = {static_cast<std::uint64_t>(status.st_dev),
                    static_cast<std::uint64_t>(status.st_ino),
                    static_cast<std::uint64_t>(status.st_size)};
  return entry;
}

UniqueFd OpenFollowedFile(const std::string& path, EntryKind& what, int& error) {
  RegularFile opened = OpenRegularFile(path.c_str());
  error = 0;
  if (opened.NotRegular) {
    // Named for the note only: if the entry has become a regular file since,
    // it is still not opened now.
    const EntryKind kind = LookAtHostEntry(path);
    what = kind != EntryKind::kRegularFile && Seen(kind) ? kind : EntryKind::kOther;
  } else if (!opened.File.Valid()) {
    error = opened.Error;
    // Errors other than these two are reported as kNoPermission, even one such as EMFILE; `error`
    // keeps the exact cause.
    what = opened.Error == ENOENT || opened.Error == ENOTDIR ? EntryKind::kMissing
                                                             : EntryKind::kNoPermission;
  } else {
    what = EntryKind::kRegularFile;
  }
  return std::move(opened.File);
}

// Asks the descriptor, not the name, so the answer still concerns the opened file after a rename
// or replacement. On failure `identity` is left untouched.
bool IdentityOf(int fd, FileIdentity& identity) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return false;
  identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
              static_cast<std::uint64_t>(status.st_size)};
  return true;
}

long ReadFollowedFile(int fd, std::uint64_t offset, char* buffer, std::size_t size) {
  for (;;) {
    // pread leaves the descriptor's own position alone, so the place to go on from is the caller's
    // to keep; a count below `size` is returned as it is.
    const ssize_t got = pread(fd, buffer, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    return got;
  }
}
