#include "logview/PlainLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "logview/LineScan.h"
#include "tests/logview/PlainLinesOneByOne.h"

namespace {

// Lines of many lengths up to `longest`, so that their ends fall on every
// place of the 64-byte stretches the look takes at a time.
std::string Lines(std::size_t bytes, int longest) {
  std::string lines;
  for (int i = 0; lines.size() < bytes; ++i) {
    lines += std::string(static_cast<std::size_t>(i * 29 % (longest - 2) + 3),
                         static_cast<char>('a' + i % 26));
    lines += "\r\n";
  }
  return lines;
}

std::string EmptyLines(std::size_t count) {
  std::string lines;
  for (std::size_t i = 0; i < count; ++i) lines += "\r\n";
  return lines;
}

// The line around `at` made `length` characters long, where it is shorter.
std::string Lengthened(std::string bytes, std::size_t at, std::size_t length) {
  const std::size_t before = at == 0 ? std::string::npos : bytes.rfind('\n', at - 1);
  const std::size_t start = before == std::string::npos ? 0 : before + 1;
  const std::size_t end = std::min(bytes.find('\r', at), bytes.size());
  return end - start >= length ? bytes : bytes.insert(at, length - (end - start), 'y');
}

// Each look there is finds the lines that taking them one by one finds,
// whatever stops them (a Ctrl-Z, a carriage return alone, a line too long,
// the end of the bytes) and wherever that falls: in a stretch, on its edges,
// in the two bytes after it, on the edges of the stretches looked at
// together; and a bell anywhere among them is told.
TEST(PlainLines, EveryLookFindsTheLinesThatTakingThemOneByOneFinds) {
  using Change = std::function<std::string(const std::string&, std::size_t)>;
  const std::vector<std::pair<const char*, Change>> kChanges = {
      {"nothing", [](const std::string& b, std::size_t) { return b; }},
      {"a Ctrl-Z", [](std::string b, std::size_t at) { return b.insert(at, 1, kEndOfFile); }},
      {"a Ctrl-Z after a line end",
       [](std::string b, std::size_t at) {
         const std::size_t end = b.find("\r\n", at);
         return end == std::string::npos ? b : b.insert(end + 2, 1, kEndOfFile);
       }},
      {"a line end here", [](std::string b, std::size_t at) { return b.replace(at, 2, "\r\n"); }},
      {"a line end here and a Ctrl-Z after it",
       [](std::string b, std::size_t at) { return b.replace(at, 3, "\r\n\x1a"); }},
      {"a bell", [](std::string b, std::size_t at) { return b.insert(at, 1, '\a'); }},
      {"a line feed alone", [](std::string b, std::size_t at) { return b.insert(at, 1, '\n'); }},
      {"a carriage return alone",
       [](std::string b, std::size_t at) { return b.insert(at, 1, '\r'); }},
      {"a line end's line feed lost",
       [](std::string b, std::size_t at) {
         const std::size_t feed = b.find('\n', at);
         if (feed != std::string::npos) b[feed] = 'n';
         return b;
       }},
      {"a line of 80 characters",
       [](const std::string& b, std::size_t at) { return Lengthened(b, at, kKeptCharacters); }},
      {"a line of 81 characters",
       [](const std::string& b, std::size_t at) { return Lengthened(b, at, kKeptCharacters + 1); }},
      {"a line of 300 characters",
       [](const std::string& b, std::size_t at) { return Lengthened(b, at, 300); }},
      {"the end of the bytes",
       [](const std::string& b, std::size_t at) { return b.substr(0, at); }},
  };
  for (const ScanKind kind : {ScanKind::Scalar, ScanKind::Sse2, ScanKind::Avx2}) {
    const PlainLinesFunction find = PlainLinesOfKind(kind);
    if (find == nullptr) continue;
    for (const auto& [what, change] : kChanges) {
      // Lines of some forty bytes, short ones, and empty ones, 32 to a
      // stretch, which reach the most lines within a few stretches; the
      // changes fall in the first two groups of four stretches, which are
      // looked at together.
      constexpr std::size_t kPlaces = 600;
      for (std::size_t at = 0; at < 3 * kPlaces; ++at) {
        const std::string bytes = change(at < kPlaces       ? Lines(1000, 73)
                                         : at < 2 * kPlaces ? Lines(1000, 7)
                                                            : EmptyLines(500),
                                         at % kPlaces);
        for (const std::size_t maxLines : {std::size_t{1}, std::size_t{2}, std::size_t{22},
                                           std::size_t{64}, std::size_t{100}, SIZE_MAX}) {
          const PlainRun expected = PlainLinesOneByOne(bytes, maxLines);
          const PlainRun found = find(bytes.data(), bytes.size(), maxLines);
          ASSERT_EQ(found.Lines, expected.Lines) << what << " at " << at << ", at most " << maxLines
                                                 << ", kind " << static_cast<int>(kind);
          ASSERT_EQ(found.Bytes, expected.Bytes) << what << " at " << at << ", at most " << maxLines
                                                 << ", kind " << static_cast<int>(kind);
          // The lines are said to hold no bell only where none is among
          // them, and of bytes without one that is said.
          if (bytes.substr(0, found.Bytes).find('\a') != std::string::npos) {
            ASSERT_TRUE(found.Bells) << what << " at " << at << ", kind " << static_cast<int>(kind);
          }
          if (bytes.find('\a') == std::string::npos) {
            ASSERT_FALSE(found.Bells)
                << what << " at " << at << ", kind " << static_cast<int>(kind);
          }
        }
      }
    }
  }
}

}  // namespace
