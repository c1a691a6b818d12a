// The search over a log on a slow medium (a file system served by the test
// through FUSE, whose pages the kernel does not hold yet): the lines it
// reports, from which the dots are made, keep up with the bytes the medium
// has served, and the first match in file order wins. A read of the medium
// past what the lines reported could account for waits for them: a search
// that reported only at the end of a stretch read on other threads would
// stall it.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "logview/LogReader.h"
#include "posix/PosixDos.h"
#include "posix/PosixWindows.h"
#include "tests/logview/SlowLogFs.h"
#include "tests/posix/HeldPages.h"

namespace {

// Lines of 64 bytes: line n begins at 64 * n.
constexpr std::size_t kLineBytes = 64;
std::string Lines(std::size_t lines) {
  std::string log;
  log.reserve(lines * kLineBytes);
  for (std::size_t i = 0; i < lines; ++i) {
    std::string text = "line " + std::to_string(i) + " ";
    text.resize(kLineBytes - 2, static_cast<char>('a' + i % 26));
    log += text + "\r\n";
  }
  return log;
}

void Put(std::string& log, std::size_t line, std::string_view text) {
  log.replace(line * kLineBytes + 10, text.size(), text);
}

// How far the medium may serve ahead of the lines reported: the block the
// reader reads, the kernel's read-ahead, and room for their timing.
constexpr std::uint64_t kSlack = 2 * 1024 * 1024;

// The lines reported, and the bytes they account for, told to the medium.
struct Reported final : LogReader::Progress {
  explicit Reported(SlowLogFs& fs) : Fs(fs) {}
  void LinesRead(std::uint64_t lines) override {
    Fs.State().Accounted = lines * kLineBytes;
    Trace.emplace_back(Fs.State().Served.load(), lines);
  }
  SlowLogFs& Fs;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> Trace;  // bytes served, lines
};

TEST(SlowMediumSearch, TheLinesReportedKeepUpWithTheBytesServedAndTheFirstMatchWins) {
  constexpr std::size_t kLines = 48 * 1024 * 1024 / kLineBytes;  // 48 MiB
  const std::string needle = "Jex Qwyzk";
  std::string log = Lines(kLines);
  Put(log, 500000, needle);
  Put(log, 700000, needle);  // a later one: the first must win
  SlowLogFs fs(log);
  SlowLogFs::Shared& medium = fs.State();
  medium.MicrosecondsPer64KiB = 250;  // about 250 MB/s
  // A read past what the lines reported account for waits for them.
  medium.Accounted = 0;
  medium.Slack = kSlack;
  if (!fs.Mount()) GTEST_SKIP() << "FUSE cannot be mounted here";
  Reported reported(fs);

  setenv("ORVANTIS_DRIVE_D", fs.Directory().c_str(), 1);
  PosixDos dos;
  PosixWindows windows;
  const DosResult<FileHandle> file = dos.OpenRead("D:\\LOG");
  ASSERT_TRUE(file.Ok()) << file.Error;
  LogReader reader(dos, file.Value, LogReader::kBlockSize, FastestScan(), &windows);
  LogLine line;
  const DosResult<LogReader::SearchResult> result = reader.ReadUntil(needle, line, reported);
  dos.Close(file.Value);
  unsetenv("ORVANTIS_DRIVE_D");

  ASSERT_TRUE(result.Ok());
  EXPECT_TRUE(result.Value.Found);
  EXPECT_EQ(result.Value.Lines, 500001u);
  EXPECT_EQ(line.View(), log.substr(500000 * kLineBytes, kLineBytes - 2));
  medium.Accounted = ~std::uint64_t{0};  // the match: what is left may be read ahead freely
  // The trace, a line every 4 MiB served: what the dots stood for then.
  std::uint64_t next = 0;
  for (const auto& [served, lines] : reported.Trace) {
    if (served < next) continue;
    next = served + 4 * 1024 * 1024;
    std::printf("[ trace    ] served %6.2f MiB: %7llu lines reported, %7llu in the bytes served\n",
                static_cast<double>(served) / (1024 * 1024), static_cast<unsigned long long>(lines),
                static_cast<unsigned long long>(served / kLineBytes));
  }
  EXPECT_EQ(medium.Stalls.load(), 0u)
      << "a read to byte " << medium.StalledAt << " waited on the lines reported";
}

// A file served from afar is read as one stream even where the kernel holds
// its pages, as a local file so held is not: the server is asked again at
// its own pace whenever the kernel drops them, and windows at once multiply
// the requests.
TEST(SlowMediumSearch, AFileServedFromAfarIsReadAsOneStreamEvenWhileItsPagesAreHeld) {
  const std::string log = Lines(4 * 1024 * 1024 / kLineBytes);
  SlowLogFs fs(log);
  if (!fs.Mount()) GTEST_SKIP() << "FUSE cannot be mounted here";
  const std::string path = fs.Directory() + "/LOG";
  const int file = open(path.c_str(), O_RDONLY);
  ASSERT_GE(file, 0);
  std::string buffer(1 << 16, '\0');
  std::size_t got = 0;
  for (ssize_t n; (n = read(file, buffer.data(), buffer.size())) > 0;) {
    got += static_cast<std::size_t>(n);
  }
  EXPECT_EQ(got, log.size());
  const double held = HeldShare(file);
  if (held < 0.75) {
    close(file);
    GTEST_SKIP() << "the kernel holds " << held << " of the file read through";
  }
  PosixWindows windows;
  EXPECT_TRUE(windows.ReadAsOneStream(file, 0));
  close(file);
}

}  // namespace
