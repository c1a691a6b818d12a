#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "logview/Search.h"

// The step of the log search that both of its ways share, reading blocks
// (LogReader) and scanning mapped windows (WindowedSearch): the scan's
// candidates checked against the lines they fall in.

// The characters of a log line that are kept; the rest of a longer line is
// skipped.
inline constexpr std::size_t kKeptCharacters = 80;
// How far before a needle its line may begin and still keep it among its
// first 80 characters: those, a carriage return and its line feed.
inline constexpr std::size_t kLookBehind = kKeptCharacters + 2;
// Bytes kept in front of the next scan position: the needle may begin up to
// 79 bytes before the byte the scan tests first, and its line up to
// kLookBehind before that.
inline constexpr std::size_t kKeepBehind = kLookBehind + kKeptCharacters;

// Hears of the lines a search has read so far, as it goes.
class SearchProgress {
 public:
  virtual void LinesRead(std::uint64_t lines) = 0;

 protected:
  ~SearchProgress() = default;
};

// What a search looks for, and how.
struct Sought {
  std::string_view Needle;
  Prefilter Filter;
  std::size_t BytesAfter = 0;  // after a candidate's byte, for the rest of the needle
  std::ptrdiff_t FirstOffset = 0;
  ScanFunction Scan = nullptr;
};

// Where a scan is: positions are indices into the bytes it looks at.
struct Scanned {
  std::ptrdiff_t Floor = 0;  // where the search's first line begins
  std::size_t From = 0;      // the next byte to scan
  std::uint64_t LineEnds = 0;
};

enum class StopKind { Limit, Match, EndOfFile };
struct ScanStop {
  StopKind Kind = StopKind::Limit;
  std::size_t At = 0;  // a match: its line's start; the end: the Ctrl-Z
};

// Bytes a scan looks at: Data[Begin, ...) are the file's.
struct ScanBytes {
  const char* Data;
  std::size_t Begin;
};

// Scans from `scanned.From` up to `limit` for the first line that holds the
// needle among its kept characters, or a Ctrl-Z; touches only bytes of
// `bytes` from its Begin on, and nothing else but `scanned`: scans of other
// windows may run at the same time.
ScanStop ScanLinesTo(ScanBytes bytes, Scanned& scanned, const Sought& sought, std::size_t limit);

// Where the line holding a needle at `at` begins, or -1 when it begins too
// far back for the needle to lie among its kept characters.
std::ptrdiff_t LineStartOf(ScanBytes bytes, std::size_t at, std::ptrdiff_t floor);
