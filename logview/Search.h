#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The inner loop of the log search: one pass over a block of the file that
// counts the line ends it passes and stops at the first byte worth a closer
// look, so that the search runs at the speed of reading the file rather than
// at the speed of visiting its lines one by one.

inline constexpr char kCarriageReturn = 13;
inline constexpr char kLineFeed = 10;
inline constexpr char kEndOfFile = 26;  // Ctrl-Z

// Two bytes of the needle and where they lie in it. A position p is a
// candidate when data[p + FirstOffset] == First and data[p + SecondOffset] ==
// Second. Two bytes, picked as the rarest in log text, keep candidates rare
// even for needles of common letters, where any single byte would not.
struct Prefilter {
  std::size_t FirstOffset = 0;
  std::size_t SecondOffset = 0;
  char First = kEndOfFile;
  char Second = kEndOfFile;
};

// The prefilter for a needle of at least one character.
Prefilter ChoosePrefilter(std::string_view needle);
// A prefilter with no candidates at all: the scan then stops only at the end.
constexpr Prefilter EndOnlyPrefilter() {
  return {};
}

// Scans data[from, limit) for the first position that holds a Ctrl-Z or is a
// candidate of `filter`, and adds the carriage returns before it to
// `carriageReturns`. Returns that position, or `limit` when there is none.
// data[p + SecondOffset] and data[p + FirstOffset] must be readable for every
// p below `limit`.
using ScanFunction = std::size_t (*)(const char* data, std::size_t from, std::size_t limit,
                                     const Prefilter& filter, std::uint64_t& carriageReturns);

enum class ScanKind { Scalar, Sse2, Avx2 };

// The scan of that kind, or nullptr when this processor cannot run it.
ScanFunction ScanOfKind(ScanKind kind);
// The fastest scan this processor runs, chosen once.
ScanFunction FastestScan();
