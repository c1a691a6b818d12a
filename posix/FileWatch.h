#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/FileIdentity.h"
#include "base/UniqueFd.h"

// The host side of following files: the kernel's notifications of changes in
// the directories that hold them (inotify), and looks at files that never
// wait, never lock and never write.

class FileWatch {
 public:
  FileWatch();

  // The descriptor to wait on (readable when something changed); -1 when
  // the host gives no notifications.
  int Fd() const { return fd_.Get(); }

  // Watches these directories and no others from now on. All is false when
  // one of them could not be watched (gone meanwhile, the host's limit of
  // watches reached, no notifications at all): its changes are then seen
  // only by looking again from time to time. Added: a watch began now, so
  // what changed before it is to be looked at once more.
  struct Watched {
    bool All = false;
    bool Added = false;
  };
  Watched WatchDirectories(const std::vector<std::string>& directories);

  struct Changes {
    bool Any = false;
    // Entries were made, renamed or removed, or the kernel lost count: names
    // are to be looked at again, not only the files held.
    bool Names = false;
  };
  // What the kernel reported since the last call; never waits.
  Changes Take();

 private:
  UniqueFd fd_;
  std::map<std::string, int> watches_;  // directory -> watch descriptor
};

// True when the file system holding `directory` reports every change here:
// false for network file systems, whose other clients' writes are never
// notified, and when it cannot be told.
bool ChangesNotifiedHere(const std::string& directory);

// The directory whose entries decide what `path` names: its parent, or the
// nearest ancestor that exists when the parent does not (yet).
std::string WatchedDirectoryOf(const std::string& path);
// The directories to watch for `path`: WatchedDirectoryOf it, and where it
// is a link, WatchedDirectoryOf each name on the way to the file it leads to
// as the links spell them, which is where a write through the file's own
// name is reported, and where a missing target will appear.
std::vector<std::string> WatchedDirectoriesOf(const std::string& path);

// What the host path leads to, links followed; looked at with stat only.
NamedEntry LookAtHostPath(const std::string& path);

// Opens a regular file read-only (OpenRegularFile: never a device or a
// FIFO), never waiting, no lock taken. An invalid descriptor, `what` and
// `error` (the system's errno, 0 for an entry that is no file) set when it
// cannot.
UniqueFd OpenFollowedFile(const std::string& path, EntryKind& what, int& error);

// The file a descriptor holds, as it is now; false when fstat fails.
bool IdentityOf(int fd, FileIdentity& identity);

// Reads up to `size` bytes at `offset`; the count read (0 at the end), -1
// on failure.
long ReadFollowedFile(int fd, std::uint64_t offset, char* buffer, std::size_t size);
