// Any bytes as a log file and any needle: the line reader gives the lines of a
// plain byte-by-byte reading, every kind of look for the lines shown as they
// stand finds those that taking them one by one finds, and the search, with every scan and any
// block size, read or over mapped windows of any size, finds the same line after the same count of
// lines (and so the same dots) as a substring test on each kept line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/TestConsole.h"
#include "dos/FakeDos.h"
#include "dos/FakeWindows.h"
#include "logview/LogReader.h"
#include "logview/PlainLines.h"
#include "tests/logview/PlainLinesOneByOne.h"

namespace {

std::vector<std::string> PlainLines(std::string_view bytes) {
  std::size_t end = bytes.find(kEndOfFile);
  if (end == std::string_view::npos) end = bytes.size();
  std::vector<std::string> lines;
  std::size_t p = 0;
  for (;;) {
    std::string line;
    for (; p < end && bytes[p] != kCarriageReturn; ++p) {
      if (line.size() < kKeptCharacters) line += bytes[p];
    }
    if (p < end && ++p < end && bytes[p] == kLineFeed) ++p;
    lines.push_back(line);
    if (p >= end) return lines;
  }
}

bool Holds(const std::string& line, std::string_view needle) {
  if (needle.empty()) return !line.empty();
  return memmem(line.data(), line.size(), needle.data(), needle.size()) != nullptr;
}

std::string Built(std::string_view pieces, std::string_view needle) {
  std::string bytes;
  for (const char piece : pieces) {
    const auto code = static_cast<std::uint8_t>(piece);
    if (code < 0x80 || needle.empty()) {
      bytes += piece;
    } else if (code < 0xa0) {
      bytes += needle;
    } else if (code < 0xc0) {
      bytes += (code & 1) != 0 ? needle.substr(1) : needle.substr(0, needle.size() - 1);
    } else if (code < 0xe0) {
      bytes.append(8 * (code - 0xc0 + 1), needle[code % needle.size()]);
    } else {
      bytes += "\r\n";
    }
  }
  return bytes;
}

struct Quiet final : LogReader::Progress {
  void LinesRead(std::uint64_t lines) override {
    if (lines < last) std::abort();  // progress never goes back
    last = lines;
  }
  std::uint64_t last = 0;
};

void Check(bool condition) {
  if (!condition) std::abort();
}

// Every kind of look for the lines shown as they stand, from the start and
// from `from`, at most 1, `most` and any number of them.
void CheckPlainLooks(std::string_view bytes, std::size_t from, std::size_t most) {
  for (const ScanKind kind : {ScanKind::Scalar, ScanKind::Sse2, ScanKind::Avx2}) {
    const PlainLinesFunction find = PlainLinesOfKind(kind);
    if (find == nullptr) continue;
    for (const std::size_t start : {std::size_t{0}, from}) {
      const std::string_view after = bytes.substr(start);
      for (const std::size_t maxLines : {std::size_t{1}, most, SIZE_MAX}) {
        const PlainRun expected = PlainLinesOneByOne(after, maxLines);
        const PlainRun found = find(after.data(), after.size(), maxLines);
        Check(found.Lines == expected.Lines && found.Bytes == expected.Bytes);
        // No bell said to be among the lines where one is.
        Check(found.Bells || after.substr(0, found.Bytes).find('\a') == std::string_view::npos);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t blockSize = data[0] >= 200 ? LogReader::kBlockSize : 1 + data[0] % 97;
  const std::size_t needleLength = data[1] == 255 ? kKeptCharacters + 1 : data[1] % 48;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 3, size - 3);
  const std::string_view needle = rest.substr(0, needleLength);
  const std::string_view body = rest.substr(needle.size());
  // With the third byte's top bit, the body is built from pieces: whole and
  // cut copies of the needle, long runs of its bytes and line ends, which
  // the fuzzer seldom puts together from single bytes. Otherwise it is the
  // file as it is.
  const std::string bytes = (data[2] & 0x80) != 0 ? Built(body, needle) : std::string(body);

  const std::vector<std::string> lines = PlainLines(bytes);
  std::size_t match = 0;
  while (match < lines.size() && !Holds(lines[match], needle)) ++match;
  const bool found = match < lines.size();

  FakeClock clock;
  FakeDos dos(clock);
  dos.AddFile("C:\\LOG", bytes);

  {
    const FileHandle file = dos.OpenRead("C:\\LOG").Value;
    LogReader reader(dos, file, blockSize);
    for (const std::string& expected : lines) {
      LogLine line;
      Check(reader.ReadLine(line) == DosErrors::kNone);
      Check(line.View() == expected);
      Check(reader.AtEnd().Value == (&expected == &lines.back()));
    }
    dos.Close(file);
  }
  {
    // The lines shown as they stand taken many at a time, the rest one by one.
    const FileHandle file = dos.OpenRead("C:\\LOG").Value;
    LogReader reader(dos, file, blockSize);
    const std::size_t most = 1 + data[0] % 23;
    for (std::size_t next = 0; next < lines.size();) {
      const LogReader::PlainLines plain = reader.PeekPlainLines(most);
      Check(plain.Lines <= most);
      if (plain.Lines == 0) {
        LogLine line;
        Check(reader.ReadLine(line) == DosErrors::kNone);
        Check(line.View() == lines[next++]);
      } else {
        for (std::string_view taken = plain.Bytes; !taken.empty(); ++next) {
          const std::size_t end = taken.find("\r\n");
          Check(end != std::string_view::npos && next < lines.size() &&
                taken.substr(0, end) == lines[next]);
          taken.remove_prefix(end + 2);
        }
        reader.SkipPlainLines(plain.Bytes.size());
      }
      Check(reader.AtEnd().Value == (next == lines.size()));
    }
    dos.Close(file);
  }

  CheckPlainLooks(bytes, data[0] % (bytes.size() + 1), 1 + std::size_t{data[1]});

  // Windows from the least on, so that a file of a few kilobytes is mapped
  // in several; 0: read only.
  const std::size_t windowSize = WindowedSearch::kLeastWindow + 8 * std::size_t{data[2] & 0x7fu};
  // Windows scanned one at a time or several together.
  FakeWindows windows(dos);
  windows.Lanes = 1 + data[1] % 4;
  for (const ScanKind kind : {ScanKind::Scalar, ScanKind::Sse2, ScanKind::Avx2}) {
    for (const std::size_t window : {std::size_t{0}, windowSize}) {
      const ScanFunction scan = ScanOfKind(kind);
      if (scan == nullptr) continue;
      const FileHandle file = dos.OpenRead("C:\\LOG").Value;
      LogReader reader(dos, file, blockSize, scan, &windows, window);
      LogLine line;
      Quiet progress;
      const DosResult<LogReader::SearchResult> result = reader.ReadUntil(needle, line, progress);
      Check(result.Ok());
      Check(result.Value.Found == found);
      Check(result.Value.Lines == (found ? match + 1 : lines.size()));
      Check(progress.last <= result.Value.Lines);
      if (found) Check(line.View() == lines[match]);
      // Reading goes on after the matching line, or at the end.
      for (std::size_t next = found ? match + 1 : lines.size(); next <= lines.size(); ++next) {
        Check(reader.ReadLine(line) == DosErrors::kNone);
        Check(line.View() == (next < lines.size() ? lines[next] : std::string()));
        if (next < lines.size()) Check(reader.AtEnd().Value == (next + 1 == lines.size()));
      }
      Check(reader.AtEnd().Value);
      Check(windows.MappedWindows() == 0);
      dos.Close(file);
    }
  }
  return 0;
}
