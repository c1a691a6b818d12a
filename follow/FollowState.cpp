#include "follow/FollowState.h"

#include <algorithm>

namespace {

constexpr char kEndOfFile = '\x1a';
// A DOS program's text-mode append looks for the closing Ctrl-Z in the last
// record of 128 bytes and writes from there.
constexpr std::uint64_t kEndOfFileReach = 128;

}  // namespace

FollowNote UnfollowableNote(EntryKind kind) {
  if (kind == EntryKind::kRegularFile) return FollowNote::kNone;
  if (kind == EntryKind::kNoPermission) return FollowNote::kRefused;
  return Seen(kind) ? FollowNote::kNotAFile : FollowNote::kGone;
}

FollowNote FollowState::Once(FollowNote note) {
  if (note == last_) return FollowNote::kNone;
  last_ = note;
  return note;
}

void FollowState::Read(std::uint64_t upTo, std::string_view bytes) {
  offset_ = upTo;
  std::size_t text = bytes.size();
  while (text > 0 && bytes[text - 1] == kEndOfFile) --text;
  if (text == 0) {
    endOfFileRun_ += bytes.size();
    return;
  }
  endOfFileRun_ = bytes.size() - text;
  const std::string_view read = bytes.substr(0, text);
  if (read.size() >= kMarkBytes) {
    mark_ = read.substr(read.size() - kMarkBytes);
    return;
  }
  const std::size_t kept = std::min(mark_.Length(), kMarkBytes - read.size());
  const FixedString<kMarkBytes> before = mark_.View().substr(mark_.Length() - kept);
  mark_ = before;
  mark_ += read;
}

FollowNote FollowState::Opened(std::uint64_t startAt, const ReadAt& readOpened) {
  offset_ = startAt;
  mark_.Truncate(0);
  endOfFileRun_ = 0;
  if (readOpened && startAt > 0) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(startAt, kMarkBytes));
    char before[kMarkBytes];
    if (readOpened(startAt - want, before, want) == want) Read(startAt, {before, want});
  }
  started_ = true;
  last_ = FollowNote::kNone;
  failed_ = {};
  const FollowNote note = onOpen_;
  onOpen_ = FollowNote::kNone;
  return note;
}

void FollowState::Dropped() {
  offset_ = 0;
  mark_.Truncate(0);
  endOfFileRun_ = 0;
}

FollowNote FollowState::OpenFailed(FollowNote why) {
  started_ = true;
  onOpen_ = FollowNote::kNone;
  // The same file refused again for the same cause is no news.
  if (why == last_ && opening_.SameFile(failed_)) return FollowNote::kNone;
  failed_ = opening_;
  last_ = why;
  return why;
}

FollowNote FollowState::ReadFailed() {
  Dropped();
  return Once(FollowNote::kReadError);
}

FollowState::Mark FollowState::LookAtMark(const ReadAt& readHeld) const {
  if (mark_.Empty() || !readHeld) return Mark::kStands;
  const std::size_t length = mark_.Length();
  char stands[kMarkBytes];
  const std::size_t got = readHeld(offset_ - length, stands, length);
  if (got < length) return Mark::kCut;  // cut between the look at its size and this
  return std::string_view(stands, length) == mark_.View() ? Mark::kStands : Mark::kDiffers;
}

FollowPlan FollowState::Plan(const FileIdentity* held, const NamedEntry* named,
                             const ReadAt& readHeld) {
  FollowPlan plan;
  if (held != nullptr) {
    // A trailing Ctrl-Z is read again: a DOS append writes over it.
    offset_ -= std::min(endOfFileRun_, kEndOfFileReach);
    endOfFileRun_ = 0;
    plan.ReadFrom = offset_;
    plan.ReadTo = held->Size;
    const Mark mark = held->Size < offset_ ? Mark::kCut : LookAtMark(readHeld);
    if (mark != Mark::kStands) {
      // What it held is gone, and all it holds now was written since: the
      // lines a board wrote right after clearing its log are among them.
      plan.Note = mark == Mark::kCut ? FollowNote::kCut : FollowNote::kRewritten;
      plan.ReadFrom = 0;
      Dropped();
    }
    if (named == nullptr) return plan;
    const bool stillThere =
        named->What == EntryKind::kRegularFile && named->Identity.SameFile(*held);
    if (stillThere) return plan;
    // Renamed away, deleted or replaced: all that was written to it before
    // it is let go is read first (its size as seen may be older than the
    // rename), then the name is followed again.
    plan.ReadTo = FollowPlan::kToItsEnd;
    plan.Drop = true;
    if (named->What == EntryKind::kRegularFile) {
      plan.Open = true;
      onOpen_ = FollowNote::kReplaced;
      opening_ = named->Identity;
    } else {
      plan.LeftNote = Once(UnfollowableNote(named->What));
    }
    return plan;
  }

  if (named == nullptr) return plan;
  const bool firstLook = !started_;
  started_ = true;
  const FollowNote unfollowable = UnfollowableNote(named->What);
  if (unfollowable == FollowNote::kNone) {
    plan.Open = true;
    // At the start the file is simply shown; later it has appeared.
    onOpen_ = firstLook ? FollowNote::kNone : FollowNote::kAppeared;
    opening_ = named->Identity;
  } else if (unfollowable == FollowNote::kGone) {
    // Said once: at the start that it is waited for, later that it went.
    if (firstLook) {
      plan.LeftNote = Once(FollowNote::kWaiting);
    } else if (last_ != FollowNote::kWaiting) {
      plan.LeftNote = Once(FollowNote::kGone);
    }
  } else {
    plan.LeftNote = Once(unfollowable);
  }
  return plan;
}
