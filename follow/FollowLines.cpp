/*
 * Cuts a followed file's bytes into lines, and finds where to begin so that only its last lines
 * are shown. The assembler holds the unfinished line between reads and gives it out when it ends,
 * grows too long, goes quiet or is flushed. TailStart walks the file backwards in blocks by the
 * same rules for line ends, so both must change together.
 */
#include "follow/FollowLines.h"

#include <algorithm>

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfFile = '\x1a';

}  // namespace

void LineAssembler::Add(std::string_view bytes, std::uint64_t nowMs, std::vector<LinePiece>& out) {
  for (const char byte : bytes) {
    if (afterCarriageReturn_) {
      // Any byte clears the mark, a Ctrl-Z too: CR, Ctrl-Z, LF makes two line ends.
      afterCarriageReturn_ = false;
      if (byte == kLineFeed) continue;  // the second half of CR LF
    }
    if (byte == kCarriageReturn || byte == kLineFeed) {
      afterCarriageReturn_ = byte == kCarriageReturn;
      out.push_back({std::move(held_), true});
      // A moved-from string has no promised content, so it is emptied before reuse.
      held_.clear();
      continue;
    }
    if (byte == kEndOfFile) continue;
    // Tested before the byte is added: a line of exactly 4096 bytes still goes out whole, and the
    // 4097th byte splits it.
    if (held_.size() == kLongestPiece) {
      out.push_back({std::move(held_), false});
      held_.clear();
    }
    held_ += byte;
    heldSinceMs_ = nowMs;
  }
}

void LineAssembler::Timeout(std::uint64_t nowMs, std::vector<LinePiece>& out) {
  if (!held_.empty() && nowMs - heldSinceMs_ >= kQuietMs) Flush(out);
}

void LineAssembler::Flush(std::vector<LinePiece>& out) {
  if (held_.empty()) return;
  out.push_back({std::move(held_), false});
  held_.clear();
}

std::optional<std::uint64_t> LineAssembler::DeadlineMs() const {
  if (held_.empty()) return std::nullopt;
  return heldSinceMs_ + kQuietMs;
}

void LineAssembler::Reset() {
  held_.clear();
  afterCarriageReturn_ = false;
}

std::uint64_t TailStart(std::uint64_t size, std::size_t lines, const ReadAt& readAt,
                        std::uint64_t lookBackBytes) {
  if (size == 0 || lines == 0) return size;
  const std::uint64_t floor = size > lookBackBytes ? size - lookBackBytes : 0;
  constexpr std::size_t kBlock = 64 * 1024;
  char block[kBlock];
  // The file's last line end ends its last line; it separates nothing.
  std::size_t wanted = lines;
  bool first = true;
  bool lineFeedAfter = false;  // the byte after this one was a counted line feed
  std::uint64_t end = size;
  while (end > floor) {
    const std::uint64_t from =
        std::max<std::uint64_t>(floor, end - std::min<std::uint64_t>(end, kBlock));
    const auto length = static_cast<std::size_t>(end - from);
    if (readAt(from, block, length) != length) return end;  // what could be read counts
    for (std::size_t i = length; i-- > 0;) {
      const char byte = block[i];
      if (byte == kEndOfFile) {
        lineFeedAfter = false;  // a Ctrl-Z between CR and LF parts them, as it does ahead
        continue;
      }
      const bool lineEnd = byte == kLineFeed || (byte == kCarriageReturn && !lineFeedAfter);
      const bool pairHalf = byte == kCarriageReturn && lineFeedAfter;
      lineFeedAfter = byte == kLineFeed;
      if (pairHalf) {
        first = false;
        continue;
      }
      if (first) {
        first = false;
        if (lineEnd) continue;  // the end of the last line
      }
      // With "a\nb\nc\n" and two lines wanted, the last line feed is passed over, the one at 3
      // leaves one wanted, and the one at 1 returns 2, where "b" begins.
      if (lineEnd && --wanted == 0) return from + i + 1;
    }
    end = from;
  }
  return floor;
}
