// A non-stop listing of a large log through the host console into an
// 80 x 25 pseudo-terminal, beside its limit and its peers in the same run:
//
//   - the listing: from the beginning, the first MORE prompt answered with N
//     and the END prompt with a key;
//   - the limit: a plain read() loop over the same file into 128 KiB, run as
//     a child on the same kind of pty (so both pay the fork and the pty);
//   - the peers (with --peers): cat of the file and less +G (to its end, then
//     q) on the same kind of pty.
//
// Each side's output is drained as fast as the pty gives it; the time runs
// from the fork to the drained end. Medians (and best) of RUNS runs; the
// ratio compares medians with the read() loop's.
//
//   logview_list_bench PATH [RUNS] [--peers [--peer-runs N]] [--only-listing]
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/PtyDrain.h"
#include "logview/OpenLog.h"
#include "posix/PosixDos.h"
#include "posix/PosixWindows.h"
#include "program/Program.h"
#include "terminal/HostConsole.h"

namespace {

// The host console with the answers typed at the prompts as they come: keys
// typed into the terminal ahead of time would stop the listing.
class AnsweringConsole final : public HostConsole {
 public:
  AnsweringConsole(int inputFd, int outputFd, std::string answers)
      : HostConsole(inputFd, outputFd), answers_(std::move(answers)) {}
  char GetKey() override {
    if (next_ == answers_.size()) return HostConsole::GetKey();
    Present();  // as a key read does
    return answers_[next_++];
  }

 private:
  std::string answers_;
  std::size_t next_ = 0;
};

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

// The listing's private memory at its end, highest over the runs: written
// by the child into a page it shares with the parent.
long* privateKb = nullptr;

void ListOnce(const std::string& path) {
  AnsweringConsole console(0, 1, "BNx");
  PosixDos dos;
  Program program(console, dos);
  PosixWindows windows;
  program.windows = &windows;
  program.MenuKey = 'F';
  program.FrontDoorChosen = true;
  program.LogName = path;
  OpenLogAndChooseStart(program);
  *privateKb = std::max(*privateKb, StatusKb("RssAnon:"));
  console.EndProgram(0);
}

void ReadOnce(const std::string& path) {
  alignas(64) static std::array<char, 128 * 1024> buffer;
  const int file = open(path.c_str(), O_RDONLY);
  if (file < 0) _exit(1);
  while (read(file, buffer.data(), buffer.size()) > 0) {
  }
  close(file);
}

struct Row {
  const char* What;
  std::vector<double> Times;
  std::size_t Bytes = 0;
};

template <class Child>
void Time(Row& row, Child child, std::string_view typed = {}) {
  const Result result = Drained(child, typed);
  row.Times.push_back(result.Milliseconds);
  row.Bytes = result.Bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PATH [RUNS] [--peers [--peer-runs N]] [--only-listing]\n",
                 argv[0]);
    return 2;
  }
  const std::string path = argv[1];
  int runs = 5;
  int peerRuns = -1;  // as many as runs
  bool peers = false;
  bool onlyListing = false;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--peers") == 0) {
      peers = true;
    } else if (std::strcmp(argv[i], "--peer-runs") == 0 && i + 1 < argc) {
      peerRuns = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--only-listing") == 0) {
      onlyListing = true;
    } else {
      runs = std::max(1, std::atoi(argv[i]));
    }
  }
  setenv("TERM", "xterm-256color", 1);
  privateKb = static_cast<long*>(
      mmap(nullptr, sizeof(long), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  if (privateKb == MAP_FAILED) return 1;
  *privateKb = 0;
  struct stat status {};
  stat(path.c_str(), &status);

  Row listing{"orvantis, non-stop listing", {}};
  Row limit{"read() 128K loop (limit)", {}};
  Row cat{"cat", {}};
  Row less{"less +G", {}};
  for (int run = 0; run < runs; ++run) {
    Time(listing, [&] { ListOnce(path); });
    if (onlyListing) continue;
    Time(limit, [&] { ReadOnce(path); });
    if (!peers || (peerRuns > 0 && run >= peerRuns)) continue;
    Time(cat, [&] {
      execlp("cat", "cat", path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    });
    // less goes to the end, draws the last page and reads the q typed
    // ahead into its terminal.
    Time(
        less,
        [&] {
          setenv("LESS", "", 1);
          setenv("LESSHISTFILE", "-", 1);
          execlp("less", "less", "+G", "--", path.c_str(), static_cast<char*>(nullptr));
          _exit(127);
        },
        "q");
  }

  const double limitMs = onlyListing ? 0 : Median(limit.Times);
  std::printf(
      "%s: %lld bytes, listed into an 80 x 25 pty, %d runs; the listing's private memory"
      " at its end %ld kB\n",
      path.c_str(), static_cast<long long>(status.st_size), runs, *privateKb);
  std::printf("%-28s %10s %10s %12s %9s\n", "what", "median_ms", "best_ms", "pty_bytes",
              "x_read()");
  for (const Row* row : {&listing, &limit, &cat, &less}) {
    if (row->Times.empty()) continue;
    const double median = Median(row->Times);
    const double best = *std::min_element(row->Times.begin(), row->Times.end());
    std::printf("%-28s %10.1f %10.1f %12zu %9.2f\n", row->What, median, best, row->Bytes,
                limitMs > 0 ? median / limitMs : 0.0);
  }
  if (onlyListing) return 0;
  const double ratio = Median(listing.Times) / limitMs;
  // Goal at 1 GB; a smaller file shows the start-up and the last page more.
  constexpr double kGoal = 2.0;
  std::printf("goal: the listing at most %.0f x the read() loop: %.2f x, %s\n", kGoal, ratio,
              ratio <= kGoal ? "met" : "NOT met");
  return ratio <= kGoal ? 0 : 3;
}
