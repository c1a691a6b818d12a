#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A key as the program reads it: a character code, or a function or cursor
// key given by its scan code.
struct DecodedKey {
  bool Extended = false;
  std::uint8_t Code = 0;
  friend bool operator==(const DecodedKey&, const DecodedKey&) = default;
};

// A byte sequence the terminal sends for a function or cursor key, or for a
// key of the numeric keypad in its application mode, which gives a character.
struct KeySequence {
  std::string Bytes;
  std::uint8_t ScanCode = 0;
  std::uint8_t Character = 0;  // not 0: the key gives this character, not ScanCode
};

// Turns the bytes a terminal sends into keys. Time is passed in, never read:
// a lone Escape becomes the Escape key once no byte has followed it for
// kEscapeTimeoutMs, and any byte arriving after that starts afresh. A
// control byte always ends what was pending and counts as its own key, so
// that keys typed ahead after an Escape are never swallowed.
class KeyDecoder {
 public:
  static constexpr std::uint64_t kEscapeTimeoutMs = 50;
  // Longer than any key a terminal sends.
  static constexpr std::size_t kLongestSequence = 32;

  // Sequences that do not start with Escape are ignored: the control
  // characters keep their own meaning.
  explicit KeyDecoder(std::vector<KeySequence> sequences = {});

  void Add(std::uint8_t byte, std::uint64_t nowMs);
  // Settles a sequence left hanging since before nowMs - kEscapeTimeoutMs.
  void Timeout(std::uint64_t nowMs);
  // When Timeout has something to settle, if anything is pending.
  bool Pending() const { return state_ != State::kGround; }
  std::uint64_t DeadlineMs() const { return lastByteMs_ + kEscapeTimeoutMs; }

  // Keys decoded so far, oldest first; taking them empties the list.
  std::vector<DecodedKey> TakeKeys();
  bool HasKeys() const { return !keys_.empty(); }

 private:
  enum class State { kGround, kEscape, kDropping, kUtf8 };
  // How a generic escape sequence stands after its latest byte.
  enum class Shape { kIncomplete, kComplete };

  void Ground(std::uint8_t byte);
  void Escape(std::uint8_t byte);
  void Dropping(std::uint8_t byte);
  void Utf8(std::uint8_t byte);
  bool EndedByControl(std::uint8_t byte);
  bool IsPrefixOfSequence() const;
  Shape ShapeOfPending() const;
  void Emit(bool extended, std::uint8_t code) { keys_.push_back({extended, code}); }
  void Reset();

  std::vector<KeySequence> sequences_;
  std::vector<DecodedKey> keys_;
  State state_ = State::kGround;
  std::string pending_;
  std::uint64_t lastByteMs_ = 0;
  char32_t utf8Value_ = 0;
  int utf8Remaining_ = 0;
};
