#pragma once

#include <cstdint>

#include "base/EntryKind.h"

// Which file a name or a descriptor stands for, and how long it is: what a
// follower compares from one look to the next.
struct FileIdentity {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  std::uint64_t Size = 0;
  bool SameFile(const FileIdentity& other) const {
    return Device == other.Device && Inode == other.Inode;
  }
};

// The entry a name leads to: a regular file (Identity says which), nothing
// by that name (yet), an entry that is no regular file (never opened), or
// one this user may not reach or read.
struct NamedEntry {
  EntryKind What = EntryKind::kMissing;
  FileIdentity Identity;
};
