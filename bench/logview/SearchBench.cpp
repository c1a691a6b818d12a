// The search phase of a listing over a large log, on the host file layer:
// from the "P" option key to the matching line. For comparison, the same
// file read with a plain read() loop into 128 KiB, the limit of a search by
// read(). Each figure is the best and the median of several runs, in the
// page-cache state the caller left the file in. Memory: the peak resident
// size, and the private (RssAnon) and file-backed (RssFile) resident sizes
// at the matching line, highest over the runs.
//
//   logview_search_bench PATH NEEDLE [RUNS]
//   logview_search_bench --read-only PATH [RUNS]
//   logview_search_bench --mmap-only PATH [RUNS]
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/ScreenConsole.h"
#include "logview/OpenLog.h"
#include "posix/PosixDos.h"
#include "posix/PosixWindows.h"
#include "program/Program.h"

namespace {

using Clock = std::chrono::steady_clock;

// A field of /proc/self/status, in kB.
long StatusKb(const char* field) {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char text[256];
  long kb = -1;
  const std::size_t length = std::strlen(field);
  while (std::fgets(text, sizeof text, status) != nullptr) {
    if (std::strncmp(text, field, length) == 0) kb = std::atol(text + length);
  }
  std::fclose(status);
  return kb;
}

bool found = false;
long rssAnonKb = 0;
long rssFileKb = 0;

// Keys from a script; notes when the option key is read and when the
// listing first looks at the keyboard, right after the matching line.
class TimedConsole final : public ScreenConsole {
 public:
  explicit TimedConsole(std::string keys) : keys_(std::move(keys)) {}

  DateValue TodayDate() override { return {}; }
  TimeValue ClockTime() override { return {}; }
  void BeginStreamOutput() override {}
  void EndStreamOutput() override {}

  char GetKey() override {
    if (!started_) {
      started_ = true;
      start_ = Clock::now();
    }
    return ScreenConsole::GetKey();
  }
  bool KeyWaiting() override {
    if (!stopped_) {
      stopped_ = true;
      stop_ = Clock::now();
      RssAnonKb = StatusKb("RssAnon:");
      RssFileKb = StatusKb("RssFile:");
    }
    return ScreenConsole::KeyWaiting();
  }
  long RssAnonKb = 0;
  long RssFileKb = 0;
  double ElapsedMs() const {
    return std::chrono::duration<double, std::milli>(stop_ - start_).count();
  }
  bool Matched() const { return Screen().Text().find("Not Found!") == std::string::npos; }

 protected:
  void FetchKeys(bool wait) override {
    while (next_ < keys_.size() && PushKey(keys_[next_])) ++next_;
    if (wait && KeysQueued() == 0) std::exit(3);
  }
  void Sleep(std::uint16_t /*ms*/) override {}
  [[noreturn]] void Exit(int exitCode) override { std::exit(exitCode); }

 private:
  std::string keys_;
  std::size_t next_ = 0;
  bool started_ = false;
  bool stopped_ = false;
  Clock::time_point start_;
  Clock::time_point stop_;
};

double SearchOnce(const std::string& path, const std::string& needle) {
  // The key typed ahead stops the listing after its first line; the END
  // prompt after the empty read past the last line takes it.
  TimedConsole console("P" + needle + "\rx");
  PosixDos dos;
  Program program(console, dos);
  PosixWindows windows;
  program.windows = &windows;
  program.MenuKey = 'F';
  program.FrontDoorChosen = true;
  program.LogName = path;
  OpenLogAndChooseStart(program);
  found = console.Matched();
  rssAnonKb = std::max(rssAnonKb, console.RssAnonKb);
  rssFileKb = std::max(rssFileKb, console.RssFileKb);
  return console.ElapsedMs();
}

double ReadOnce(const std::string& path) {
  alignas(64) static std::array<char, 128 * 1024> buffer;
  const auto start = Clock::now();
  const int file = open(path.c_str(), O_RDONLY);
  if (file < 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
  while (read(file, buffer.data(), buffer.size()) > 0) {
  }
  close(file);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The bare mapped pass: the whole file mapped, read ahead and scanned once
// by memchr for a byte no log holds.
double MapOnce(const std::string& path) {
  const auto start = Clock::now();
  const int file = open(path.c_str(), O_RDONLY);
  if (file < 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
  struct stat status {};
  fstat(file, &status);
  const auto size = static_cast<std::size_t>(status.st_size);
  void* const mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file, 0);
  if (mapped == MAP_FAILED) {
    std::perror("mmap");
    std::exit(1);
  }
  madvise(mapped, size, MADV_SEQUENTIAL);
  if (std::memchr(mapped, '\0', size) != nullptr) std::fprintf(stderr, "a zero byte\n");
  munmap(mapped, size);
  close(file);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const bool mapOnly = argc > 1 && std::strcmp(argv[1], "--mmap-only") == 0;
  const bool readOnly = mapOnly || (argc > 1 && std::strcmp(argv[1], "--read-only") == 0);
  const int first = readOnly ? 2 : 1;
  if (argc < first + (readOnly ? 1 : 2)) {
    std::fprintf(
        stderr,
        "usage: %s PATH NEEDLE [RUNS] | --read-only PATH [RUNS] | --mmap-only PATH [RUNS]\n",
        argv[0]);
    return 2;
  }
  const std::string path = argv[first];
  const std::string needle = readOnly ? "" : argv[first + 1];
  const int runsArg = first + (readOnly ? 1 : 2);
  const int runs = argc > runsArg ? std::max(1, std::atoi(argv[runsArg])) : 5;

  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(runs));
  for (int run = 0; run < runs; ++run) {
    times.push_back(mapOnly ? MapOnce(path) : readOnly ? ReadOnce(path) : SearchOnce(path, needle));
  }
  std::sort(times.begin(), times.end());
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf(
      "best_ms=%.1f median_ms=%.1f peak_rss_kb=%ld rss_anon_kb=%ld rss_file_kb=%ld found=%d\n",
      times.front(), times[times.size() / 2], usage.ru_maxrss, rssAnonKb, rssFileKb, found ? 1 : 0);
  return 0;
}
