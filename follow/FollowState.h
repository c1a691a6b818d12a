#pragma once

#include <cstdint>

#include "base/FileIdentity.h"

// What --follow does with one file at each look, decided from what the look
// saw: the file it holds open (if any) and the entry its name now leads to.
// Pure: the host side looks, reads and opens as the plan says.

// The one-line notes a follower gives; each is given once until the file's
// state changes again.
enum class FollowNote : std::uint8_t {
  kNone,
  kWaiting,    // at the start: no such file yet
  kAppeared,   // it is there now, read from its start
  kCut,        // shorter than what was read: on from its new end
  kReplaced,   // another file under the name: the new one from its start
  kGone,       // renamed away or deleted, nothing in its place: waiting
  kNotAFile,   // the name leads to no regular file: waiting
  kRefused,    // may not be read: waiting
  kReadError,  // the held file failed a read: dropped, opened again by name
};

// The note for a name that leads to nothing that can be followed: gone,
// not a file, or refused (none for a file).
FollowNote UnfollowableNote(NamedEntry::Kind kind);

struct FollowPlan {
  // Read the held file from `ReadFrom` to `ReadTo` first (nothing when equal).
  std::uint64_t ReadFrom = 0;
  std::uint64_t ReadTo = 0;
  // Then let the held file go, and (Open) open the name afresh.
  bool Drop = false;
  bool Open = false;
  FollowNote Note = FollowNote::kNone;
};

class FollowState {
 public:
  // `held`: the held file as it is now, or nullptr when none is held.
  // `named`: where the name leads now, or nullptr when the name was not looked
  // at this time (only the held file's size may then have changed).
  FollowPlan Plan(const FileIdentity* held, const NamedEntry* named);

  // The host side carried out the plan's parts:
  void Read(std::uint64_t upTo) { offset_ = upTo; }
  // Opened the name: `startAt` is where reading begins (the end of the part
  // shown at the start, else 0).
  void Opened(std::uint64_t startAt);
  void Dropped() { offset_ = 0; }
  // An open the plan asked for failed, for `why` (kRefused, kNotAFile, kGone).
  FollowNote OpenFailed(FollowNote why);
  // The held file failed a read: it is dropped.
  FollowNote ReadFailed();

  std::uint64_t Offset() const { return offset_; }

 private:
  // Gives `note` unless it is the one given last.
  FollowNote Once(FollowNote note);
  std::uint64_t offset_ = 0;
  bool started_ = false;  // the first look is over
  FollowNote last_ = FollowNote::kNone;
};
