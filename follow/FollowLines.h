#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A followed file's bytes as the lines they make, for --follow. A line ends
// at a carriage return, a line feed, or both together (a DOS board writes
// CR LF, a host tool LF alone). Ctrl-Z bytes are dropped: a DOS program may
// leave one at the end and append after it.

// One piece of text: a whole line (Ended), or the start of one given out
// before its end because it went quiet or grew too long; the next piece of
// the same file then continues it.
struct LinePiece {
  std::string Text;  // without its line end
  bool Ended = false;
  friend bool operator==(const LinePiece&, const LinePiece&) = default;
};

class LineAssembler {
 public:
  // A line longer than this goes out in pieces, so that what is held stays
  // small whatever the file holds.
  static constexpr std::size_t kLongestPiece = 4096;
  // A line still being written is shown once it has been quiet this long.
  static constexpr std::uint64_t kQuietMs = 500;

  // Takes bytes read at `nowMs`; whole lines, and the pieces of a line too
  // long to hold, go to `out`.
  void Add(std::string_view bytes, std::uint64_t nowMs, std::vector<LinePiece>& out);
  // Gives out the line held, unended, once it has been quiet for kQuietMs.
  void Timeout(std::uint64_t nowMs, std::vector<LinePiece>& out);
  // Gives out the line held, unended, whatever the time (the file is left).
  void Flush(std::vector<LinePiece>& out);
  // When Timeout will have something to give; nothing while no text is held.
  std::optional<std::uint64_t> DeadlineMs() const;
  // A fresh start: nothing held, no carriage return just seen.
  void Reset();

 private:
  std::string held_;
  std::uint64_t heldSinceMs_ = 0;  // the last byte added to held_
  bool afterCarriageReturn_ = false;
};

// Where the last `lines` lines of a file of `size` bytes begin, as the
// assembler would cut them, looking back at most `lookBackBytes`.
// `readAt(offset, buffer, size)` reads from the file and gives the count
// read (fewer at its end, 0 on failure).
using ReadAt = std::function<std::size_t(std::uint64_t offset, char* buffer, std::size_t size)>;
inline constexpr std::uint64_t kTailLookBackBytes = 1 << 20;
std::uint64_t TailStart(std::uint64_t size, std::size_t lines, const ReadAt& readAt,
                        std::uint64_t lookBackBytes = kTailLookBackBytes);
