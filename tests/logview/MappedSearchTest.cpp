// The search over mapped windows: the same line, the same count of lines (and
// so the same dots) as the search by read(), wherever the windows begin and
// end; and a log cut short under the scan ends at its new end, on the fake's
// windows and on the host's, where the cut pages fault.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console/TestConsole.h"
#include "dos/FakeDos.h"
#include "dos/FakeWindows.h"
#include "logview/LogReader.h"
#include "posix/PosixDos.h"
#include "posix/PosixWindows.h"
#include "tests/e2e/TempFolder.h"

namespace {

struct Lines final : LogReader::Progress {
  void LinesRead(std::uint64_t lines) override {
    EXPECT_GE(lines, last) << "progress went back";
    last = lines;
    if (OnLines) OnLines(lines);
  }
  std::uint64_t last = 0;
  std::function<void(std::uint64_t)> OnLines;
};

struct Outcome {
  bool Ok = false;
  bool Found = false;
  std::uint64_t Lines = 0;
  std::string Line;
  std::string Next;  // the line read after the search
  bool AtEndAfterNext = false;
  std::uint64_t LastProgress = 0;

  friend bool operator==(const Outcome&, const Outcome&) = default;
};
std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << "{ok " << o.Ok << ", found " << o.Found << ", lines " << o.Lines << ", line \""
             << o.Line << "\", next \"" << o.Next << "\", end " << o.AtEndAfterNext << "}";
}

Outcome Search(Dos& dos, WindowSource* windows, FileHandle file, const std::string& needle,
               std::size_t blockSize, std::size_t windowSize, Lines& progress) {
  LogReader reader(dos, file, blockSize, FastestScan(), windows, windowSize);
  LogLine line;
  const auto result = reader.ReadUntil(needle, line, progress);
  Outcome outcome;
  outcome.Ok = result.Ok();
  outcome.Found = result.Value.Found;
  outcome.Lines = result.Value.Lines;
  outcome.Line = line.View();
  LogLine next;
  EXPECT_EQ(reader.ReadLine(next), DosErrors::kNone);
  outcome.Next = next.View();
  outcome.AtEndAfterNext = reader.AtEnd().Value;
  outcome.LastProgress = progress.last;
  return outcome;
}

// Lines of every length from 0 to 120 (beyond the kept 80), with the needle
// at `at` in the line numbered `where` (counting from 0; -1: nowhere).
std::string Log(int lines, const std::string& needle, int where, std::size_t at) {
  std::string log;
  for (int i = 0; i < lines; ++i) {
    std::string text = "line " + std::to_string(i) + " ";
    text.resize(static_cast<std::size_t>(i * 37 % 121), static_cast<char>('a' + i % 26));
    if (i == where) text.replace(std::min(at, text.size()), needle.size(), needle);
    log += text + "\r\n";
  }
  return log;
}

TEST(MappedSearch, FindsWhatReadingFindsWhereverTheWindowsEnd) {
  const std::string needle = "Jex Qwyzk";
  const struct {
    const char* What;
    std::string Bytes;
    bool Maps = true;  // found past the first block of 4096 bytes
  } kCases[] = {
      {"near the start", Log(400, needle, 3, 4), false},
      {"in the middle", Log(400, needle, 200, 10)},
      {"on the last line", Log(400, needle, 399, 0)},
      {"beyond the kept characters of its line only", Log(400, needle, 250, 75)},
      {"nowhere", Log(400, needle, -1, 0)},
      {"after a Ctrl-Z", Log(300, needle, -1, 0) + "\x1a" + Log(10, needle, 5, 0)},
      {"on a last line without a line end", Log(300, needle, -1, 0) + "at the end " + needle},
  };
  for (const auto& c : kCases) {
    for (const std::size_t blockSize : {std::size_t{7}, std::size_t{4096}, LogReader::kBlockSize}) {
      FakeClock clock;
      FakeDos dos(clock);
      FakeWindows windows(dos);
      dos.AddFile("C:\\LOG", c.Bytes);
      Lines readProgress;
      const FileHandle readFile = dos.OpenRead("C:\\LOG").Value;
      const Outcome read = Search(dos, nullptr, readFile, needle, blockSize, 0, readProgress);
      dos.Close(readFile);
      ASSERT_TRUE(read.Ok) << c.What;
      // Windows scanned one at a time, and several together, back to back.
      for (const auto& [window, lanes] :
           {std::pair{256, 1}, std::pair{300, 3}, std::pair{1000, 1}, std::pair{1000, 2},
            std::pair{4096, 8}, std::pair{5000, 1}}) {
        SCOPED_TRACE(std::string(c.What) + ", block " + std::to_string(blockSize) + ", window " +
                     std::to_string(window) + ", " + std::to_string(lanes) + " at a time");
        windows.Lanes = static_cast<std::size_t>(lanes);
        int scans = 0;
        windows.BeforeScanWindow = [&](const FileWindow&) { ++scans; };
        Lines progress;
        const FileHandle file = dos.OpenRead("C:\\LOG").Value;
        Outcome mapped = Search(dos, &windows, file, needle, blockSize,
                                static_cast<std::size_t>(window), progress);
        dos.Close(file);
        mapped.LastProgress = read.LastProgress;  // reported at other points, never past the end
        EXPECT_LE(progress.last, read.Lines);
        EXPECT_EQ(mapped, read);
        EXPECT_EQ(windows.MappedWindows(), 0);
        // A file this size past its first block is searched over windows.
        if (c.Maps && blockSize < c.Bytes.size() / 2) {
          EXPECT_GT(scans, 0);
        }
      }
    }
  }
}

// The lines reported follow the windows as they are scanned, in file order,
// not at the end of a round of them: before each window's scan, every line
// of the windows before it has been reported, and none past them (on the
// host the windows of a round run together, and the caller watches them).
TEST(MappedSearch, TheLinesReportedFollowTheWindowsScanned) {
  const std::string needle = "Jex Qwyzk";
  const std::string log = Log(600, needle, 590, 0);
  std::size_t matchAt = 0;  // where the matching line begins
  for (int i = 0; i < 590; ++i) matchAt = log.find("\r\n", matchAt) + 2;
  for (const std::size_t lanes : {1, 3}) {
    SCOPED_TRACE(std::to_string(lanes) + " windows at a time");
    FakeClock clock;
    FakeDos dos(clock);
    FakeWindows windows(dos);
    windows.Lanes = lanes;
    dos.AddFile("C:\\LOG", log);
    Lines progress;
    int scans = 0;
    windows.BeforeScanWindow = [&](const FileWindow& window) {
      ++scans;
      // The window's scan begins past the bytes it keeps in front.
      const std::size_t start = window.Offset + kKeepBehind;
      const auto lines = static_cast<std::uint64_t>(
          std::count(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(start), '\r'));
      // Past the matching line, the round's last windows are of no use:
      // nothing of them is reported.
      if (start <= matchAt) {
        EXPECT_EQ(progress.last, lines) << "before the window at " << window.Offset;
      } else {
        EXPECT_LE(progress.last, 590u) << "before the window at " << window.Offset;
      }
    };
    const FileHandle file = dos.OpenRead("C:\\LOG").Value;
    const Outcome outcome = Search(dos, &windows, file, needle, 512, 1024, progress);
    EXPECT_GT(scans, 6);
    EXPECT_TRUE(outcome.Found);
    EXPECT_EQ(outcome.Lines, 591u);
  }
}

// A log whose bytes must come from a device is scanned one window after
// another on the search's own thread, never several at once: the same line,
// the same lines as reading it, and the lines reported as each window's
// steps go by, not only at its end.
TEST(MappedSearch, ALogNotInMemoryIsScannedOneWindowAtATime) {
  const std::string needle = "Jex Qwyzk";
  for (const int where : {350, -1}) {
    SCOPED_TRACE(where);
    FakeClock clock;
    FakeDos dos(clock);
    FakeWindows windows(dos);
    windows.Lanes = 3;
    windows.OnADevice = true;
    dos.AddFile("C:\\LOG", Log(400, needle, where, 4));
    int scans = 0;
    int reportsInWindow = 0;
    int mostReportsInAWindow = 0;
    windows.BeforeScanWindow = [&](const FileWindow&) {
      ++scans;
      reportsInWindow = 0;
    };
    Lines mappedProgress;
    mappedProgress.OnLines = [&](std::uint64_t) {
      mostReportsInAWindow = std::max(mostReportsInAWindow, ++reportsInWindow);
    };
    const FileHandle file = dos.OpenRead("C:\\LOG").Value;
    Outcome mapped = Search(dos, &windows, file, needle, 512, 1024, mappedProgress);
    dos.Close(file);
    Lines readProgress;
    const FileHandle again = dos.OpenRead("C:\\LOG").Value;
    const Outcome read = Search(dos, nullptr, again, needle, 512, 0, readProgress);
    EXPECT_LE(mapped.LastProgress, read.Lines);
    mapped.LastProgress = read.LastProgress;  // reported at other points
    EXPECT_GT(scans, 6);
    EXPECT_EQ(windows.MostLanesAsked, 1u);
    EXPECT_GT(mostReportsInAWindow, 1);
    EXPECT_EQ(mapped, read);
    EXPECT_EQ(mapped.Found, where >= 0);
  }
}

// The board cuts the log short while it is searched, between a window's
// mapping and its scan: the scan stops, and the search goes on by reading
// from where it was, to the new end.
TEST(MappedSearch, ALogCutShortBeforeAWindowIsScannedEndsAtItsNewEnd) {
  const std::string needle = "Jex Qwyzk";
  const struct {
    const char* What;
    int NeedleLine;
    int CutAtLine;  // the lines left
    bool Found;
  } kCases[] = {
      {"the needle is cut away", 599, 300, false},
      {"the needle stays", 250, 300, true},
      {"to nothing", 599, 0, false},
  };
  for (const auto& c : kCases) {
    for (const std::size_t lanes : {1, 3}) {
      SCOPED_TRACE(std::string(c.What) + ", " + std::to_string(lanes) + " windows at a time");
      const std::string log = Log(600, needle, c.NeedleLine, 0);
      std::size_t cut = 0;
      for (int i = 0; i < c.CutAtLine; ++i) cut = log.find("\r\n", cut) + 2;
      FakeClock clock;
      FakeDos dos(clock);
      FakeWindows windows(dos);
      windows.Lanes = lanes;
      dos.AddFile("C:\\LOG", log);
      int scans = 0;
      windows.BeforeScanWindow = [&](const FileWindow&) {
        if (++scans == 3) dos.Contents("C:\\LOG").resize(cut);
      };
      Lines progress;
      const FileHandle file = dos.OpenRead("C:\\LOG").Value;
      const Outcome outcome = Search(dos, &windows, file, needle, 512, 1024, progress);
      EXPECT_GE(scans, 3);
      EXPECT_TRUE(outcome.Ok);
      EXPECT_EQ(outcome.Found, c.Found);
      if (c.Found) {
        EXPECT_EQ(outcome.Lines, static_cast<std::uint64_t>(c.NeedleLine) + 1);
      } else if (c.CutAtLine > 0) {
        EXPECT_EQ(outcome.Lines, static_cast<std::uint64_t>(c.CutAtLine));
      }
      EXPECT_TRUE(outcome.AtEndAfterNext || c.Found);
      EXPECT_EQ(windows.MappedWindows(), 0);
    }
  }
}

// The same on the host: the board cuts the log a little ahead of the lines
// the search has shown, while windows after them are mapped, being scanned
// on other threads or scanned already. A window the cut falls in faults at
// its first page past the new end, or shows zeros there; one past it is
// mapped cut to the new end, or not at all: the fault is caught, the lines
// scanned past the new end do not count, and the search reads on to the
// new end, with no error.
TEST(MappedSearch, AHostLogCutShortUnderAMappedScanEndsAtItsNewEnd) {
  const TempFolder folder("mapped");
  ASSERT_FALSE(folder.Path().empty());
  const std::string& top = folder.Path();
  const char* saved = std::getenv("ORVANTIS_DRIVE_C");
  const std::string savedValue = saved != nullptr ? saved : "";
  setenv("ORVANTIS_DRIVE_C", top.c_str(), 1);

  // Lines of 64 bytes: line n begins at 64 * n.
  constexpr int kLines = 262144;  // 16 MiB
  std::string log;
  for (int i = 0; i < kLines; ++i) {
    std::string text = "line " + std::to_string(i);
    text.resize(62, '.');
    log += text + "\r\n";
  }
  log.replace(log.size() - 20, 9, "Jex Qwyzk");  // on the last line, to be cut away
  std::ofstream(top + "/LOG", std::ios::binary) << log;

  for (const std::size_t window : {std::size_t{64 * 1024}, std::size_t{256 * 1024}}) {
    SCOPED_TRACE("window " + std::to_string(window));
    ASSERT_EQ(truncate((top + "/LOG").c_str(), 0), 0);
    std::ofstream(top + "/LOG", std::ios::binary) << log;
    PosixDos dos;
    PosixWindows windows;
    const DosResult<FileHandle> file = dos.OpenRead("C:\\LOG");
    ASSERT_TRUE(file.Ok());
    bool cut = false;
    std::uint64_t linesLeft = 0;
    Lines progress;
    progress.OnLines = [&](std::uint64_t lines) {
      if (!cut && lines >= 1000) {
        cut = true;
        // Not a whole number of pages.
        linesLeft = lines + 500 + (lines % 64 == 28 ? 1 : 0);
        ASSERT_EQ(truncate((top + "/LOG").c_str(), static_cast<off_t>(64 * linesLeft)), 0);
      }
    };
    const Outcome outcome = Search(dos, &windows, file.Value, "Jex Qwyzk", 4096, window, progress);
    EXPECT_TRUE(cut);
    EXPECT_TRUE(outcome.Ok);
    EXPECT_FALSE(outcome.Found);
    EXPECT_EQ(outcome.Lines, linesLeft);
    EXPECT_EQ(outcome.Next, "");
    EXPECT_TRUE(outcome.AtEndAfterNext);
    dos.Close(file.Value);
  }
  if (saved != nullptr) {
    setenv("ORVANTIS_DRIVE_C", savedValue.c_str(), 1);
  } else {
    unsetenv("ORVANTIS_DRIVE_C");
  }
}

}  // namespace
