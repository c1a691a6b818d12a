#pragma once

#include <cstdint>

// What a name or a path leads to, links followed: the entry and what it is,
// or why there is none to look at. The host's probe, the resolver's
// listings and --follow's looks all answer in these.
enum class EntryKind : std::uint8_t {
  // No entry to look at: why.
  kMissing,        // nothing of that name
  kNotADirectory,  // something on the way to it is no directory
  kNoPermission,   // the way to it may not be searched, or it may not be read
  kUnknown,        // the host could not say (a loop of links, a read error)
  // An entry: what it is.
  kRegularFile,
  kDirectory,
  kCharacterDevice,
  kBlockDevice,
  kFifo,
  kSocket,
  kOther,
};

// True when there is an entry to look at.
constexpr bool Seen(EntryKind kind) {
  return kind >= EntryKind::kRegularFile;
}

// An entry that is there and neither a regular file nor a directory: a
// device, a FIFO, a socket.
constexpr bool IsSpecial(EntryKind kind) {
  return Seen(kind) && kind != EntryKind::kRegularFile && kind != EntryKind::kDirectory;
}
