#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/FixedString.h"
#include "dos/Dos.h"
#include "dos/WindowSource.h"
#include "logview/LineScan.h"
#include "logview/Search.h"
#include "logview/WindowedSearch.h"

using LogLine = FixedString<kKeptCharacters>;

// Reads an open text file as lines, front to back, in one pass through one
// fixed buffer, so that memory stays the same whatever the file's size.
//
// A line ends at a carriage return, and a line feed right after it goes with
// it; a line feed anywhere else is a character. A Ctrl-Z or the physical end
// ends the file. The end is looked for afresh at every call: a log that the
// board appends to while it is read gives its new lines as they come, and one
// cut short ends at its new end.
class LogReader {
 public:
  // Large enough that the system calls cost little, small enough that a
  // block is still in the processor's cache when the search looks at it.
  static constexpr std::size_t kBlockSize = 128 * 1024;

  // The file is read from its start. `blockSize` (1 to kBlockSize) is the
  // most read at a time: tests use small ones to put line ends and needles
  // across block boundaries. `scan` is the search's inner loop. Where
  // `windows` are given, a search goes on over them once the file is large
  // enough (WindowedSearch), mapping at most `windowSize` at a time (0:
  // never).
  LogReader(Dos& dos, FileHandle file, std::size_t blockSize = kBlockSize,
            ScanFunction scan = FastestScan(), WindowSource* windows = nullptr,
            std::size_t windowSize = WindowedSearch::kWindowSize);
  LogReader(const LogReader&) = delete;
  LogReader& operator=(const LogReader&) = delete;

  // The next line's first 80 characters; the rest of it and its line end are
  // skipped. At the end of the file: an empty line.
  DosError ReadLine(LogLine& line);
  // True when no character remains or the next one is a Ctrl-Z.
  DosResult<bool> AtEnd();

  // The next lines of the block at hand that are shown as they stand, at
  // most `maxLines` of them: each of at most 80 characters, none a Ctrl-Z,
  // ending in a carriage return and a line feed, and followed in the block
  // by a byte that is not a Ctrl-Z (the file goes on after it). None when the
  // next line is not such a line: ReadLine takes it. Nothing is read.
  struct PlainLines {
    std::string_view Bytes;  // the lines with their line ends, as in the file
    std::size_t Lines = 0;
    bool Bells = false;  // false only where no bell is among the bytes
  };
  PlainLines PeekPlainLines(std::size_t maxLines) const;
  // Goes past the first `bytes` of what PeekPlainLines gave: whole lines.
  void SkipPlainLines(std::size_t bytes) { position_ += bytes; }

  // Hears of the lines a search has read so far, once for each block.
  using Progress = SearchProgress;
  struct SearchResult {
    bool Found = false;
    std::uint64_t Lines = 0;  // lines read, the matching one included
  };
  // Reads lines as ReadLine and AtEnd would, until one whose kept characters
  // hold `needle` (an empty needle: until one that holds any character) or
  // until the end of the file. `line` receives the matching line, and reading
  // goes on after it. Each block is looked at in one pass, the lines only
  // where the needle may be.
  DosResult<SearchResult> ReadUntil(std::string_view needle, LogLine& line, Progress& progress);

 private:
  // Room in front of each block for the bytes of the previous one that a
  // search still needs; blocks themselves land on an aligned address.
  static constexpr std::size_t kReserve = 512;
  // Reading goes on from where the windows left the search, with the bytes
  // kept in front of it read again.
  DosError ResumeReading(Scanned& scanned, const WindowedSearch::Place& place);
  struct Refilled {
    std::ptrdiff_t Shift = 0;  // how far the kept bytes moved towards the front
    std::size_t Bytes = 0;     // bytes read
  };
  // Keeps the bytes from `keepFrom` on, in front of the reserve's end, and
  // reads the next block after them.
  DosResult<Refilled> Refill(std::size_t keepFrom);
  // Makes sure a byte is at position_ unless the file has none left.
  DosResult<bool> Fill();
  // The search's end at `at` (a Ctrl-Z or the end of what could be read),
  // with `lineEnds` carriage returns passed since `floor`.
  SearchResult EndOfSearch(std::size_t at, std::ptrdiff_t floor, std::uint64_t lineEnds);
  DosResult<SearchResult> ReadUntilNotEmpty(LogLine& line, Progress& progress);

  Dos& dos_;
  FileHandle file_;
  std::size_t blockSize_;
  ScanFunction scan_;
  WindowSource* windows_;
  std::size_t windowSize_;
  // The bytes at hand: buffer_, or a mapped window during a search, whose
  // index 0 is the file's byte at origin_.
  const char* data_ = nullptr;
  std::int64_t origin_ = -static_cast<std::int64_t>(kReserve);
  std::size_t begin_ = kReserve;  // data_[begin_, end_) holds file bytes
  std::size_t end_ = kReserve;
  std::size_t position_ = kReserve;  // the next byte to read
  // The last byte taken was a carriage return: a line feed next goes with it.
  bool afterCarriageReturn_ = false;
  // Zeroed once, so that the bytes a scan may touch in front of the first
  // block have a value.
  alignas(64) std::array<char, kReserve + kBlockSize> buffer_{};
};
