// Long output through the host console to a pseudo-terminal, against cat of
// the same bytes into the same kind of pty. Each side's output is drained
// as fast as the pty gives it; the time runs from the fork to the drained end.
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/PtyDrain.h"
#include "terminal/HostConsole.h"

namespace {

constexpr int kLines = 100000;
constexpr int kLineLength = 79;
// Median takes element size / 2 of the sorted times, so with 5 runs it is element 2, the true
// middle one.
constexpr int kRuns = 5;

std::vector<std::string> MakeLines() {
  std::vector<std::string> lines;
  lines.reserve(kLines);
  for (int i = 0; i < kLines; ++i) {
    char head[32];
    const int length = std::snprintf(head, sizeof head, "%06d Sat 11 Jan 92 ", i);
    // The head is 21 characters, so the filler starts at 'a' + 21 = 'v' and wraps after 'z'. At 79
    // characters a line stays one short of the pty's 80 columns.
    std::string line(head, static_cast<std::size_t>(length));
    while (line.size() < kLineLength) line.push_back(static_cast<char>('a' + line.size() % 26));
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

int main() {
  // Set before the forks, so that the children inherit it.
  setenv("TERM", "xterm-256color", 1);
  const std::vector<std::string> lines = MakeLines();

  char path[] = "/tmp/orvantis-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) {
    std::perror("mkstemp");
    return 1;
  }
  std::string all;
  for (const std::string& line : lines) all += line + "\r\n";
  if (write(fd, all.data(), all.size()) != static_cast<ssize_t>(all.size())) return 1;
  close(fd);

  std::vector<double> consoleTimes;
  std::vector<double> catTimes;
  Result console{};
  Result cat{};
  for (int run = 0; run < kRuns; ++run) {
    // The console is opened inside the child, where the standard descriptors are the new pty. The
    // lines were built before the fork, so making them is not timed.
    console = Drained([&] {
      auto host = OpenHostConsole();
      for (const std::string& line : lines) {
        host->WriteText(line);
        host->WriteLine();
      }
      host->EndProgram(0);
    });
    cat = Drained([&] {
      execlp("cat", "cat", path, static_cast<char*>(nullptr));
      // Reached only if cat could not be started; the non-zero status makes Drained stop the
      // benchmark.
      _exit(127);
    });
    consoleTimes.push_back(console.Milliseconds);
    catTimes.push_back(cat.Milliseconds);
  }
  unlink(path);

  const double consoleMs = Median(consoleTimes);
  const double catMs = Median(catTimes);
  std::printf("%d lines of %d characters, median of %d runs\n", kLines, kLineLength, kRuns);
  std::printf("console: %8.1f ms (%zu bytes to the terminal)\n", consoleMs, console.Bytes);
  std::printf("cat:     %8.1f ms (%zu bytes to the terminal)\n", catMs, cat.Bytes);
  std::printf("ratio:   %8.2f (goal: at most 1.20)\n", consoleMs / catMs);
  // Status 3 means the goal was missed, apart from 1 for a failed setup: 115 ms against 100 ms
  // passes, 130 ms does not.
  return consoleMs <= 1.2 * catMs ? 0 : 3;
}
