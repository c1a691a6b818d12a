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

// Two bytes of the needle and where they lie in it. A position q is a
// candidate when data[q] == First and data[q + Distance] == Second; the
// needle then begins at q - FirstOffset. A pair of bytes, picked for being
// seldom seen together in the text at hand, keeps candidates rare even for
// needles of common letters, where any single byte would not.
struct Prefilter {
  std::size_t FirstOffset = 0;
  std::ptrdiff_t Distance = 0;  // from the first byte to the second, either way
  char First = kEndOfFile;
  char Second = kEndOfFile;
};

// The prefilter for a needle of 1 to 80 characters: of its rarest bytes in
// `sample` (the text about to be searched), the two seen together least often
// there; rarity ties go to the byte rarer in log text at large.
Prefilter ChoosePrefilter(std::string_view needle, std::string_view sample);
// A prefilter with no candidates at all: the scan then stops only at the end.
constexpr Prefilter EndOnlyPrefilter() {
  return {};
}

// Scans data[from, limit) for the first position q that holds a Ctrl-Z or is
// a candidate of `filter`, and adds the carriage returns before it to
// `carriageReturns`. Returns q, or `limit` when there is none. Every byte
// from data[from + min(0, Distance)] to data[limit - 1 + max(0, Distance)]
// must be readable.
using ScanFunction = std::size_t (*)(const char* data, std::size_t from, std::size_t limit,
                                     const Prefilter& filter, std::uint64_t& carriageReturns);

enum class ScanKind { Scalar, Sse2, Avx2 };

// The widest kind of `ofKind` this processor runs, the portable one else.
template <typename Function>
Function FastestOfKinds(Function (*ofKind)(ScanKind)) {
  for (const ScanKind kind : {ScanKind::Avx2, ScanKind::Sse2}) {
    if (const Function found = ofKind(kind)) return found;
  }
  return ofKind(ScanKind::Scalar);
}

// The scan of that kind, or nullptr when this processor cannot run it.
ScanFunction ScanOfKind(ScanKind kind);
// The fastest scan this processor runs, chosen once.
ScanFunction FastestScan();
