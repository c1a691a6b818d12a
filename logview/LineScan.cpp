#include "logview/LineScan.h"

#include <algorithm>
#include <cstring>

std::ptrdiff_t LineStartOf(ScanBytes bytes, std::size_t at, std::ptrdiff_t floor) {
  const auto signedAt = static_cast<std::ptrdiff_t>(at);
  const std::ptrdiff_t low = std::max({signedAt - static_cast<std::ptrdiff_t>(kLookBehind), floor,
                                       static_cast<std::ptrdiff_t>(bytes.Begin)});
  const char* const data = bytes.Data;
  const void* lineEnd =
      memrchr(data + low, kCarriageReturn, static_cast<std::size_t>(signedAt - low));
  if (lineEnd == nullptr) return low == floor ? floor : -1;
  std::ptrdiff_t start = static_cast<const char*>(lineEnd) - data + 1;
  if (data[start] == kLineFeed) ++start;
  return start;
}

ScanStop ScanLinesTo(ScanBytes bytes, Scanned& scanned, const Sought& sought, std::size_t limit) {
  const char* const data = bytes.Data;
  while (scanned.From < limit) {
    const std::size_t at = sought.Scan(data, scanned.From, limit, sought.Filter, scanned.LineEnds);
    if (at == limit) break;
    if (data[at] == kEndOfFile) return {StopKind::EndOfFile, at};
    const std::ptrdiff_t needleAt = static_cast<std::ptrdiff_t>(at) - sought.FirstOffset;
    if (needleAt < scanned.Floor) {  // the needle would begin before the search did
      scanned.From = at + 1;
      continue;
    }
    const std::ptrdiff_t start =
        LineStartOf(bytes, static_cast<std::size_t>(needleAt), scanned.Floor);
    const std::string_view needle = sought.Needle;
    const bool inKept =
        start >= 0 && needleAt >= start &&
        static_cast<std::size_t>(needleAt - start) + needle.size() <= kKeptCharacters;
    if (inKept && std::memcmp(data + needleAt, needle.data(), needle.size()) == 0) {
      return {StopKind::Match, static_cast<std::size_t>(start)};
    }
    // A line end between the needle's start and the candidate's byte puts
    // the candidate in a line of its own, which may still hold a match.
    const bool crossesLineEnd = std::memchr(data + needleAt, kCarriageReturn,
                                            at - static_cast<std::size_t>(needleAt)) != nullptr;
    if (crossesLineEnd || (start >= 0 && (needleAt < start || inKept))) {
      scanned.From = at + 1;
      continue;
    }
    // The rest of this line lies beyond its kept characters: go on at its
    // end (or at a Ctrl-Z within it).
    const std::size_t rest = limit - at - 1;
    const char* next = static_cast<const char*>(std::memchr(data + at + 1, kCarriageReturn, rest));
    const std::size_t upTo = next != nullptr ? static_cast<std::size_t>(next - data) : limit;
    const char* eof =
        static_cast<const char*>(std::memchr(data + at + 1, kEndOfFile, upTo - at - 1));
    scanned.From = eof != nullptr ? static_cast<std::size_t>(eof - data) : upTo;
  }
  scanned.From = std::max(scanned.From, limit);
  return {StopKind::Limit, limit};
}
