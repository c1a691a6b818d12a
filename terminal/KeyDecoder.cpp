#include "terminal/KeyDecoder.h"

#include <algorithm>
#include <utility>

#include "glyphs/Cp437.h"

namespace {
constexpr std::uint8_t kEscapeByte = 0x1B;
}  // namespace

KeyDecoder::KeyDecoder(std::vector<KeySequence> sequences) {
  for (auto& sequence : sequences) {
    if (sequence.Bytes.size() >= 2 && sequence.Bytes.size() <= kLongestSequence &&
        static_cast<std::uint8_t>(sequence.Bytes[0]) == kEscapeByte) {
      sequences_.push_back(std::move(sequence));
    }
  }
}

std::vector<DecodedKey> KeyDecoder::TakeKeys() {
  return std::exchange(keys_, {});
}

void KeyDecoder::Reset() {
  state_ = State::kGround;
  pending_.clear();
  utf8Value_ = 0;
  utf8Remaining_ = 0;
}

void KeyDecoder::Add(std::uint8_t byte, std::uint64_t nowMs) {
  // A byte that comes after the timeout must not complete what was pending:
  // the user pressed Escape, then typed on.
  Timeout(nowMs);
  lastByteMs_ = nowMs;
  switch (state_) {
    case State::kGround:
      Ground(byte);
      break;
    case State::kEscape:
      Escape(byte);
      break;
    case State::kDropping:
      Dropping(byte);
      break;
    case State::kUtf8:
      Utf8(byte);
      break;
  }
}

void KeyDecoder::Timeout(std::uint64_t nowMs) {
  if (state_ == State::kGround || nowMs < DeadlineMs()) return;
  // Only Escape alone is a key; a sequence cut short means nothing.
  if (state_ == State::kEscape && pending_.size() == 1) Emit(false, kEscapeByte);
  Reset();
}

void KeyDecoder::Ground(std::uint8_t byte) {
  if (byte == kEscapeByte) {
    state_ = State::kEscape;
    pending_.assign(1, static_cast<char>(byte));
  } else if (byte == 0x7F) {
    Emit(false, 8);  // what most terminals send for Backspace
  } else if (byte == 0) {
    // Ctrl-@ has no character; a 0 would read as the extended-key prefix.
  } else if (byte == '\n') {
    // Ctrl-J, and Enter as the terminal's cooked modes make it (typed ahead
    // while a child program had the terminal): Enter either way.
    Emit(false, 13);
  } else if (byte < 0x80) {
    Emit(false, byte);
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    state_ = State::kUtf8;
    utf8Value_ = byte & 0x1F;
    utf8Remaining_ = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    state_ = State::kUtf8;
    utf8Value_ = byte & 0x0F;
    utf8Remaining_ = 2;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    state_ = State::kUtf8;
    utf8Value_ = byte & 0x07;
    utf8Remaining_ = 3;
  }
  // Anything else cannot start a UTF-8 character and is dropped.
}

void KeyDecoder::Utf8(std::uint8_t byte) {
  if ((byte & 0xC0) != 0x80) {
    Reset();  // the broken character is dropped; this byte starts afresh
    Ground(byte);
    return;
  }
  utf8Value_ = (utf8Value_ << 6) | (byte & 0x3F);
  if (--utf8Remaining_ > 0) return;
  const char32_t character = utf8Value_;
  Reset();
  if (const auto code = Cp437FromUnicode(character)) Emit(false, *code);
}

bool KeyDecoder::IsPrefixOfSequence() const {
  return std::ranges::any_of(sequences_, [this](const auto& sequence) {
    return sequence.Bytes.size() > pending_.size() && sequence.Bytes.starts_with(pending_);
  });
}

// No key a terminal sends holds a control byte (or DEL) after its Escape: one
// that comes is a key typed after the Escape (Enter, say), and ends what was
// pending. Escape alone before it is the Escape key.
bool KeyDecoder::EndedByControl(std::uint8_t byte) {
  if ((byte >= 0x20 && byte != 0x7F) || byte == 0) return false;
  if (pending_.size() == 1) Emit(false, kEscapeByte);
  Reset();
  Ground(byte);
  return true;
}

void KeyDecoder::Escape(std::uint8_t byte) {
  if (EndedByControl(byte)) return;
  pending_.push_back(static_cast<char>(byte));
  for (const auto& sequence : sequences_) {
    if (sequence.Bytes == pending_) {
      if (sequence.Character != 0) {
        Emit(false, sequence.Character);
      } else {
        Emit(true, sequence.ScanCode);
      }
      Reset();
      return;
    }
  }
  if (IsPrefixOfSequence()) return;
  state_ = State::kDropping;
  if (ShapeOfPending() == Shape::kComplete) Reset();
}

void KeyDecoder::Dropping(std::uint8_t byte) {
  if (EndedByControl(byte)) return;
  pending_.push_back(static_cast<char>(byte));
  if (ShapeOfPending() == Shape::kComplete) {
    Reset();
  } else if (pending_.size() >= kLongestSequence) {
    // Still no end: only the introducer and the latest byte tell where it
    // ends, so the middle need not be kept.
    pending_.erase(2, pending_.size() - 3);
  }
}

// Where an escape sequence the table does not know ends, so that it can be
// dropped whole: CSI and SS3 at their final byte, and Escape plus a
// character (Alt and a key) at that character. Escape and ], P, _, ^ or X is
// Alt and that key too: taken as the start of a string, it would hold every
// key typed after it until a BEL or ST that a keyboard never sends.
KeyDecoder::Shape KeyDecoder::ShapeOfPending() const {
  const auto at = [this](std::size_t index) { return static_cast<std::uint8_t>(pending_[index]); };
  const std::size_t size = pending_.size();
  if (size < 2) return Shape::kIncomplete;
  const std::uint8_t introducer = at(1);
  const std::uint8_t last = at(size - 1);
  if (introducer == '[' || introducer == 'O') {
    if (size == 2) return Shape::kIncomplete;
    // The console's function keys: Escape [ [ and one letter.
    if (introducer == '[' && at(2) == '[') return size >= 4 ? Shape::kComplete : Shape::kIncomplete;
    return (last >= 0x20 && last <= 0x3F) ? Shape::kIncomplete : Shape::kComplete;
  }
  // Escape, intermediates (0x20-0x2F), then a final character.
  return (last >= 0x20 && last <= 0x2F) ? Shape::kIncomplete : Shape::kComplete;
}
