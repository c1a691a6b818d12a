#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// A length-prefixed byte string of at most Capacity characters (1..255), as
// the program's strings are: every assignment, append and read keeps the first
// characters that fit and drops the rest without a word.
template <std::size_t Capacity>
class FixedString {
  static_assert(Capacity >= 1 && Capacity <= 255, "capacity is 1 to 255 characters");

 public:
  static constexpr std::size_t kCapacity = Capacity;

  constexpr FixedString() = default;
  constexpr FixedString(std::string_view text) { Assign(text); }  // NOLINT: implicit by design
  constexpr FixedString(const char* text) { Assign(text); }       // NOLINT: implicit by design
  template <std::size_t Other>
  constexpr FixedString(const FixedString<Other>& other) {  // NOLINT: implicit by design
    Assign(other.View());
  }

  constexpr FixedString& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  constexpr FixedString& operator=(const char* text) {
    Assign(text);
    return *this;
  }
  template <std::size_t Other>
  constexpr FixedString& operator=(const FixedString<Other>& other) {
    Assign(other.View());
    return *this;
  }

  constexpr FixedString& operator+=(std::string_view text) {
    const std::size_t room = Capacity - length_;
    const std::size_t count = std::min(room, text.size());
    std::copy_n(text.data(), count, bytes_.data() + length_);
    length_ = static_cast<std::uint8_t>(length_ + count);
    return *this;
  }
  constexpr FixedString& operator+=(char c) { return *this += std::string_view(&c, 1); }

  constexpr std::string_view View() const { return {bytes_.data(), length_}; }
  constexpr operator std::string_view() const { return View(); }  // NOLINT: implicit by design

  constexpr std::size_t Length() const { return length_; }
  constexpr bool Empty() const { return length_ == 0; }
  constexpr char operator[](std::size_t index) const { return bytes_[index]; }
  constexpr char& operator[](std::size_t index) { return bytes_[index]; }

  // Shortens the string to at most `length` characters.
  constexpr void Truncate(std::size_t length) {
    if (length < length_) length_ = static_cast<std::uint8_t>(length);
  }
  // Deletes `count` characters from `position` (0-based), as far as they exist.
  constexpr void Erase(std::size_t position, std::size_t count) {
    if (position >= length_) return;
    count = std::min(count, length_ - position);
    std::copy(bytes_.data() + position + count, bytes_.data() + length_, bytes_.data() + position);
    length_ = static_cast<std::uint8_t>(length_ - count);
  }

  friend constexpr bool operator==(const FixedString& a, std::string_view b) {
    return a.View() == b;
  }
  template <std::size_t Other>
  friend constexpr bool operator==(const FixedString& a, const FixedString<Other>& b) {
    return a.View() == b.View();
  }

 private:
  constexpr void Assign(std::string_view text) {
    length_ = static_cast<std::uint8_t>(std::min(Capacity, text.size()));
    std::copy_n(text.data(), length_, bytes_.data());
  }

  std::array<char, Capacity> bytes_{};
  std::uint8_t length_ = 0;
};

// The widest string the program has; joined expressions are built in it and
// truncate again when they are stored.
using LongString = FixedString<255>;

template <class... Parts>
constexpr LongString Join(const Parts&... parts) {
  LongString joined;
  ((joined += std::string_view(parts)), ...);
  return joined;
}
