#pragma once

#include <cstdint>

// What the host says of a path without opening it: why stat failed, or what
// the entry is (links followed).
enum class HostEntryKind : std::uint8_t {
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
