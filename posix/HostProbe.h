#pragma once

#include <sys/types.h>

#include <string>

#include "base/EntryKind.h"

// What the host says of a path without opening it: what the entry is (one
// stat, links followed), who owns it, and the access this user has. The
// resolver's listing and --check both classify entries through this.
EntryKind LookAtHostEntry(const std::string& path);

// What a stat's st_mode says the entry is.
EntryKind KindOfMode(mode_t mode);

// The path is a directory, a regular file (links followed; "" is the top).
inline bool IsHostDirectory(const std::string& path) {
  return LookAtHostEntry(path) == EntryKind::kDirectory;
}
inline bool IsHostRegularFile(const std::string& path) {
  return LookAtHostEntry(path) == EntryKind::kRegularFile;
}

// `path` as the host finds it, free of links and of "." and ".."; `path`
// itself when it cannot be followed to an entry.
std::string HostRealPath(const std::string& path);

// The name of the group that owns the entry at `path`; "" when it cannot be
// looked at or its group has no name here.
std::string HostGroupName(const std::string& path);

enum class HostAccess { kRead, kWrite, kRun };

// Whether this user, with the program's effective ids, may read, write or
// run the entry at `path`.
bool HostUserMay(const std::string& path, HostAccess access);

// Whether a file system of this statfs type serves its files over a network
// or from a process of its own (NFS, SMB, 9P, FUSE, ...): each read is a
// request, and what another client writes reaches this kernel only when it
// looks.
bool ServedFromAfar(unsigned long fileSystemType);
