#pragma once

#include <cstdint>
#include <string_view>

#include "base/FileIdentity.h"
#include "base/FixedString.h"
#include "follow/FollowLines.h"

// What --follow does with one file at each look, decided from what the look
// saw: the file it holds open (if any) and the entry its name now leads to.
// Pure: the host side looks, reads and opens as the plan says.

// The one-line notes a follower gives; each is given once until the file's
// state changes again.
enum class FollowNote : std::uint8_t {
  kNone,
  kWaiting,        // at the start: no such file yet
  kAppeared,       // it is there now, read from its start
  kCut,            // shorter than what was read: read again from its start
  kRewritten,      // the bytes last read no longer stand there: from its start
  kReplaced,       // another file under the name: the new one from its start
  kGone,           // renamed away or deleted, nothing in its place: waiting
  kNotAFile,       // the name leads to no regular file: waiting
  kRefused,        // may not be read: waiting
  kNoDescriptors,  // no descriptor free to open it: opened at each look
  kCannotOpen,     // the open failed for another cause, which the note names
  kReadError,      // the held file failed a read: dropped, opened again by name
};

// The note for a name that leads to nothing that can be followed: gone,
// not a file, or refused (none for a file).
FollowNote UnfollowableNote(EntryKind kind);

struct FollowPlan {
  // The held file is read to wherever a read first gives nothing.
  static constexpr std::uint64_t kToItsEnd = UINT64_MAX;
  // Read the held file from `ReadFrom` to `ReadTo` first (nothing when equal).
  std::uint64_t ReadFrom = 0;
  std::uint64_t ReadTo = 0;
  // Then let the held file go, and (Open) open the name afresh.
  bool Drop = false;
  bool Open = false;
  // Given before the reading (cut, rewritten).
  FollowNote Note = FollowNote::kNone;
  // Given once the held file is let go and nothing can take its place (gone,
  // not a file, refused). An open's own note comes from Opened or
  // OpenFailed, once the open is done.
  FollowNote LeftNote = FollowNote::kNone;
};

class FollowState {
 public:
  // The last bytes read are remembered to tell a file rewritten in place
  // from one that grew: this many.
  static constexpr std::size_t kMarkBytes = 32;

  // `held`: the held file as it is now, or nullptr when none is held.
  // `named`: where the name leads now, or nullptr when the name was not looked
  // at this time (only the held file's size may then have changed).
  // `readHeld` reads the held file where the last bytes read should stand.
  FollowPlan Plan(const FileIdentity* held, const NamedEntry* named, const ReadAt& readHeld = {});

  // The host side carried out the plan's parts: read `bytes`, which end at
  // `upTo`.
  void Read(std::uint64_t upTo, std::string_view bytes);
  // Opened the name: `startAt` is where reading begins (the end of the part
  // shown at the start, else 0); `readOpened` gives the bytes before it.
  // The note to give now.
  FollowNote Opened(std::uint64_t startAt, const ReadAt& readOpened = {});
  void Dropped();
  // An open the plan asked for failed, for `why`; the note to give, once for
  // the same file and cause.
  FollowNote OpenFailed(FollowNote why);
  // The held file failed a read: it is dropped.
  FollowNote ReadFailed();

  std::uint64_t Offset() const { return offset_; }

 private:
  // Gives `note` unless it is the one given last.
  FollowNote Once(FollowNote note);
  // Whether the remembered bytes still stand before the offset.
  enum class Mark : std::uint8_t { kStands, kCut, kDiffers };
  Mark LookAtMark(const ReadAt& readHeld) const;
  std::uint64_t offset_ = 0;
  FixedString<kMarkBytes> mark_;    // the last bytes read before the Ctrl-Z run
  std::uint64_t endOfFileRun_ = 0;  // Ctrl-Z bytes at the end of what was read
  bool started_ = false;            // the first look is over
  FollowNote last_ = FollowNote::kNone;
  FollowNote onOpen_ = FollowNote::kNone;  // the note once the planned open is done
  FileIdentity opening_;                   // the file the planned open is for
  FileIdentity failed_;                    // the file whose open failed last
};
