#pragma once

#include <cstdint>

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

// The entry a name leads to.
struct NamedEntry {
  enum class Kind : std::uint8_t {
    kFile,      // a regular file: Identity says which
    kMissing,   // nothing by that name (yet)
    kNotAFile,  // a directory, a device, a FIFO: never opened
    kRefused,   // this user may not reach or read it
  };
  Kind What = Kind::kMissing;
  FileIdentity Identity;
};
