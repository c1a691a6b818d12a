// A search of a log large enough to be scanned over mapped windows, cut by
// the board while the search runs and written on at its new end: the lines
// written after the cut are searched too, and the dots go on from the lines
// the search has counted, none twice, as the listing writes them.
#include <gtest/gtest.h>

#include <string>

#include "console/TestConsole.h"
#include "dos/FakeDos.h"
#include "dos/FakeWindows.h"
#include "logview/ListLog.h"
#include "logview/LogReader.h"
#include "logview/WindowedSearch.h"

namespace {

// Line n (from 1) of 64 bytes: "L<n>" and dots, CR LF.
std::string Line(int number, std::string_view text = "") {
  std::string line = "L" + std::to_string(number) + " " + std::string(text);
  line.resize(62, '.');
  return line + "\r\n";
}

std::string LinesUpTo(int last) {
  std::string log;
  log.reserve(static_cast<std::size_t>(last) * 64);
  for (int i = 1; i <= last; ++i) log += Line(i);
  return log;
}

std::string Dots(int lines) {
  return std::string(static_cast<std::size_t>((lines - 1) / 50 + 1), '.');
}

TEST(SearchAfterCut, LinesWrittenAtTheNewEndAreSearchedAndTheDotsGoOn) {
  constexpr int kLines = 150000;  // 9.6 MB: past the size from which windows are mapped
  static_assert(static_cast<std::size_t>(kLines) * 64 > WindowedSearch::kMapFrom);
  const struct {
    const char* What;
    int LinesLeft;
    int NeedleAfter;  // of the lines written at the new end, the needle's
  } kCases[] = {
      {"cut to most of it", 120000, 3},
      {"cut to a little", 9000, 1},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.What);
    FakeClock clock;
    TestConsole console{clock};
    FakeDos dos{clock};
    FakeWindows windows{dos};
    Program program{console, dos};
    program.windows = &windows;
    dos.AddFile("C:\\SF\\CALLERS.LOG", LinesUpTo(kLines));
    int scanned = 0;
    windows.BeforeScanWindow = [&](const FileWindow&) {
      if (++scanned != 1) return;
      // The board clears most of the log and goes on writing.
      std::string& log = dos.Contents("C:\\SF\\CALLERS.LOG");
      log.resize(static_cast<std::size_t>(test.LinesLeft) * 64);
      for (int i = 1; i <= 5; ++i) {
        log += Line(test.LinesLeft + i, i == test.NeedleAfter ? "Jex Qwyzk paged" : "");
      }
    };
    program.LogFile = dos.OpenRead("C:\\SF\\CALLERS.LOG").Value;
    program.SearchFirst = true;
    program.SearchText = "Jex Qwyzk";
    console.TypeAfterLooks(1'000'000, "s");
    ListLog(program);
    EXPECT_GE(scanned, 1) << "the search was not over mapped windows";
    const int found = test.LinesLeft + test.NeedleAfter;
    const std::string expected =
        "Searching! Please stand by..." + Dots(found) + "\r\n" + Line(found, "Jex Qwyzk paged");
    EXPECT_EQ(console.Transcript().substr(0, expected.size()), expected);
  }
}

}  // namespace
