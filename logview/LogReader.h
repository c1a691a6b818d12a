#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/FixedString.h"
#include "dos/Dos.h"
#include "logview/Search.h"

// The characters of a log line that are kept; the rest of a longer line is
// skipped.
inline constexpr std::size_t kKeptCharacters = 80;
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

  // A search maps a log of at least this much past its first block in
  // windows of kWindowSize, where the Dos offers windows: the pages are then
  // looked at where the system holds them, not copied, which is faster once
  // the file is larger than a few blocks. A fault on a page the board has cut
  // away ends the window's scan, and the search goes on by read().
  static constexpr std::size_t kWindowSize = 64 * 1024 * 1024;
  static constexpr std::size_t kMapFrom = 8 * 1024 * 1024;
  // The least window that still leaves room to scan past the bytes kept.
  static constexpr std::size_t kLeastWindow = 256;
  // The most windows scanned at the same time (Dos::ScanLanes), and how
  // many windows a lane has in a round: a lane that is done takes the next,
  // so that one slow window holds up the others less.
  static constexpr std::size_t kMostLanes = 8;
  static constexpr std::size_t kWindowsPerLane = 4;

  // The file is read from its start. `blockSize` (1 to kBlockSize) is the
  // most read at a time: tests use small ones to put line ends and needles
  // across block boundaries. `scan` is the search's inner loop.
  // `windowSize` (0: never; else at least kLeastWindow) is the most mapped
  // at a time; a smaller one maps files from that size on, and tests use
  // small ones to put window boundaries anywhere.
  LogReader(Dos& dos, FileHandle file, std::size_t blockSize = kBlockSize,
            ScanFunction scan = FastestScan(), std::size_t windowSize = kWindowSize);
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
  };
  PlainLines PeekPlainLines(std::size_t maxLines) const;
  // Goes past the first `bytes` of what PeekPlainLines gave: whole lines.
  void SkipPlainLines(std::size_t bytes) { position_ += bytes; }

  // Hears of the lines a search has read so far, once for each block.
  class Progress {
   public:
    virtual void LinesRead(std::uint64_t lines) = 0;

   protected:
    ~Progress() = default;
  };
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
  // How far before a needle its line may begin and still keep it among its
  // first 80 characters: those, a carriage return and its line feed.
  static constexpr std::size_t kLookBehind = kKeptCharacters + 2;
  // Bytes kept in front of the next scan position when a block is read: the
  // needle may begin up to 79 bytes before the byte the scan tests first, and
  // its line up to kLookBehind before that.
  static constexpr std::size_t kKeepBehind = kLookBehind + kKeptCharacters;

  // What a search looks for, and how.
  struct Sought {
    std::string_view Needle;
    Prefilter Filter;
    std::size_t BytesAfter = 0;  // after a candidate's byte, for the rest of the needle
    std::ptrdiff_t FirstOffset = 0;
  };
  // Where a search is: positions are indices into data_.
  struct Scanned {
    std::ptrdiff_t Floor = 0;  // where the search's first line begins
    std::size_t From = 0;      // the next byte to scan
    std::uint64_t LineEnds = 0;
  };
  enum class StopKind { Limit, Match, EndOfFile };
  struct Stop {
    StopKind Kind = StopKind::Limit;
    std::size_t At = 0;  // a match: its line's start; the end: the Ctrl-Z
  };
  // Bytes a scan looks at: data[begin, ...) are the file's.
  struct Span {
    const char* Data;
    std::size_t Begin;
  };
  // Scans from `scanned.From` up to `limit` for the first line that holds
  // the needle among its kept characters, or a Ctrl-Z; touches only bytes
  // of `bytes` from its Begin on. Touches nothing of the reader's but
  // scan_: scans of other windows may run at the same time.
  Stop ScanTo(Span bytes, Scanned& scanned, const Sought& sought, std::size_t limit) const;
  // Goes on with the search over mapped windows while the file lasts and
  // nothing is found, then back to reading at the position reached; the
  // line or the end found on the way is found again there.
  DosError SearchMapped(Scanned& scanned, const Sought& sought, Progress& progress);
  // Reading goes on from file offset `scanAt` (the search's start at
  // `floorAt`), with the bytes kept in front of it read again.
  DosError ResumeReading(Scanned& scanned, std::int64_t scanAt, std::int64_t floorAt,
                         std::uint64_t lineEnds);
  struct WindowScan;
  struct Round;
  static void ScanWindowSteps(void* context, std::size_t index);

  struct Refilled {
    std::ptrdiff_t Shift = 0;  // how far the kept bytes moved towards the front
    std::size_t Bytes = 0;     // bytes read
  };
  // Keeps the bytes from `keepFrom` on, in front of the reserve's end, and
  // reads the next block after them.
  DosResult<Refilled> Refill(std::size_t keepFrom);
  // Makes sure a byte is at position_ unless the file has none left.
  DosResult<bool> Fill();
  // Where the line holding a needle at `at` begins, or -1 when it begins
  // too far back for the needle to lie among its kept characters.
  static std::ptrdiff_t LineStartOf(Span bytes, std::size_t at, std::ptrdiff_t floor);
  // The search's end at `at` (a Ctrl-Z or the end of what could be read),
  // with `lineEnds` carriage returns passed since `floor`.
  SearchResult EndOfSearch(std::size_t at, std::ptrdiff_t floor, std::uint64_t lineEnds);
  DosResult<SearchResult> ReadUntilNotEmpty(LogLine& line, Progress& progress);

  Dos& dos_;
  FileHandle file_;
  std::size_t blockSize_;
  ScanFunction scan_;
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
