#pragma once

#include <string>

// What the host says of a path without opening it: what the entry is (one
// stat, links followed), who owns it, and the access this user has. The
// resolver's listing and --check both classify entries through this.
enum class HostEntryKind {
  // stat failed: why.
  kMissing,        // no such entry
  kNotADirectory,  // an entry on the way is no directory
  kNoPermission,   // a directory on the way may not be searched
  kUnknown,        // anything else (a loop of links, a read error)
  // stat answered: what it is.
  kRegularFile,
  kDirectory,
  kCharacterDevice,
  kBlockDevice,
  kFifo,
  kSocket,
  kOther,
};

// True when stat answered (the entry is there to be looked at).
constexpr bool Seen(HostEntryKind kind) {
  return kind >= HostEntryKind::kRegularFile;
}

HostEntryKind LookAtHostEntry(const std::string& path);

// The name of the group that owns the entry at `path`; "" when it cannot be
// looked at or its group has no name here.
std::string HostGroupName(const std::string& path);

enum class HostAccess { kRead, kWrite, kRun };

// Whether this user, with the program's effective ids, may read, write or
// run the entry at `path`.
bool HostUserMay(const std::string& path, HostAccess access);
