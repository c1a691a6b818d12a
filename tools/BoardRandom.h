#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

// A small seeded generator (splitmix64). The standard engines are fixed but
// their distributions are not, so ranges are taken here, the same on every
// library and machine: a board made for a given day is the same everywhere.
class BoardRandom {
 public:
  explicit BoardRandom(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

  // A whole number from low to high, both included.
  int Between(int low, int high) {
    const auto span = static_cast<std::uint64_t>(high - low) + 1;
    return low + static_cast<int>(Next() % span);
  }

  // True about percent times in a hundred.
  bool Chance(int percent) { return Between(1, 100) <= percent; }

  std::uint8_t Byte() { return static_cast<std::uint8_t>(Next() & 0xFF); }

  template <class T>
  const T& Pick(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(Between(0, static_cast<int>(items.size()) - 1))];
  }
  std::string_view Pick(std::initializer_list<std::string_view> items) {
    return items.begin()[Between(0, static_cast<int>(items.size()) - 1)];
  }

 private:
  std::uint64_t state_;
};

// The seed of one part of the board made for a given day (a count of days):
// each file has its own stream, so that a change to one leaves the others be.
constexpr std::uint64_t BoardSeed(std::int64_t dayNumber, std::uint64_t part) {
  return 0x4F5256414E544953ULL ^ (static_cast<std::uint64_t>(dayNumber) * 0x100000001B3ULL) ^
         (part << 48);
}
