#include "follow/FollowState.h"

FollowNote UnfollowableNote(NamedEntry::Kind kind) {
  switch (kind) {
    case NamedEntry::Kind::kFile:
      return FollowNote::kNone;
    case NamedEntry::Kind::kNotAFile:
      return FollowNote::kNotAFile;
    case NamedEntry::Kind::kRefused:
      return FollowNote::kRefused;
    case NamedEntry::Kind::kMissing:
      break;
  }
  return FollowNote::kGone;
}

FollowNote FollowState::Once(FollowNote note) {
  if (note == last_) return FollowNote::kNone;
  last_ = note;
  return note;
}

void FollowState::Opened(std::uint64_t startAt) {
  offset_ = startAt;
  started_ = true;
  last_ = FollowNote::kNone;
}

FollowNote FollowState::OpenFailed(FollowNote why) {
  started_ = true;
  return Once(why);
}

FollowNote FollowState::ReadFailed() {
  offset_ = 0;
  return Once(FollowNote::kReadError);
}

FollowPlan FollowState::Plan(const FileIdentity* held, const NamedEntry* named) {
  FollowPlan plan;
  if (held != nullptr) {
    plan.ReadFrom = offset_;
    plan.ReadTo = held->Size;
    if (held->Size < offset_) {
      // Cut short: what it held is gone, and what the board writes next
      // comes after the new end.
      plan.ReadFrom = plan.ReadTo = held->Size;
      plan.Note = FollowNote::kCut;
      offset_ = held->Size;
    }
    if (named == nullptr) return plan;
    const bool stillThere =
        named->What == NamedEntry::Kind::kFile && named->Identity.SameFile(*held);
    if (stillThere) return plan;
    // Renamed away, deleted or replaced: what was written to it before that
    // is read first, then the name is followed again.
    plan.Drop = true;
    if (named->What == NamedEntry::Kind::kFile) {
      plan.Open = true;
      plan.Note = FollowNote::kReplaced;
      last_ = FollowNote::kNone;
    } else {
      plan.Note = Once(UnfollowableNote(named->What));
    }
    return plan;
  }

  if (named == nullptr) return plan;
  const bool firstLook = !started_;
  started_ = true;
  switch (named->What) {
    case NamedEntry::Kind::kFile:
      plan.Open = true;
      // At the start the file is simply shown; later it has appeared.
      if (!firstLook) plan.Note = FollowNote::kAppeared;
      last_ = FollowNote::kNone;
      break;
    case NamedEntry::Kind::kMissing:
      // Said once: at the start that it is waited for, later that it went.
      if (firstLook) {
        plan.Note = Once(FollowNote::kWaiting);
      } else if (last_ != FollowNote::kWaiting) {
        plan.Note = Once(FollowNote::kGone);
      }
      break;
    case NamedEntry::Kind::kNotAFile:
    case NamedEntry::Kind::kRefused:
      plan.Note = Once(UnfollowableNote(named->What));
      break;
  }
  return plan;
}
