// Start-up to the first frame: each program started on a fresh 80 x 25 pty
// with a short log, timed from the fork to the moment the log's last line
// reaches the pty, against tail -F of the same log on the same kind of pty;
// and --show of a one-screen bulletin, to the moment its last line shows.
// The programs take turns run by run (an older build of ours, when given,
// ours, tail -F, and the same for --show), in a shuffled order each round,
// so that the load other work puts on the machine falls on all of them
// alike.
//
//   startup_bench [RUNS]                      (default 60)
//
// Ours is $ORVANTIS_BINARY; $ORVANTIS_OLD_BINARY, if set, is timed beside
// it (the build before a change). The files go under $ORVANTIS_BENCH_DIR
// (default /tmp) and are removed at the end. Exit 3 when ours is more than
// 1 ms behind tail -F.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The folder the files were made in: a run that fails takes it away too.
std::string madeFolder;
[[noreturn]] void Fail() {
  if (!madeFolder.empty()) std::filesystem::remove_all(madeFolder);
  std::exit(1);
}

// The last line of the log: the first frame is on the pty once it shows.
constexpr const char* kLastLine = "Connect 33600 of Marsh Creek, last";

std::string LoadAverage() {
  std::ifstream load("/proc/loadavg");
  std::string one;
  std::string five;
  load >> one >> five;
  return one + " " + five;
}

// Milliseconds from the fork until `kLastLine` came out of the pty; the
// program is then ended and reaped.
double TimeToFirstFrame(const std::vector<std::string>& command) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const auto start = Clock::now();
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) {
    std::perror("forkpty");
    Fail();
  }
  if (pid == 0) {
    std::vector<char*> argv;
    argv.reserve(command.size() + 1);
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  std::string seen;
  double ms = -1;
  const auto deadline = start + std::chrono::seconds(5);
  char buffer[65536];
  while (ms < 0 && Clock::now() < deadline) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    seen.append(buffer, static_cast<std::size_t>(got));
    if (seen.find(kLastLine) != std::string::npos) {
      ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
  }
  kill(pid, SIGTERM);
  for (;;) {
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got > 0 || (got < 0 && errno == EINTR)) continue;
    break;  // EIO: the child and its copies of the slave are gone
  }
  waitpid(pid, nullptr, 0);
  close(master);
  if (ms < 0) {
    std::fprintf(stderr, "%s: the last line never showed\n", command[0].c_str());
    Fail();
  }
  return ms;
}

struct Row {
  std::string Name;
  std::vector<std::string> Command;
  std::vector<double> Ms;
};

double Quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(std::lround(q * static_cast<double>(values.size() - 1)));
  return values[at];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 60;
  const char* ours = std::getenv("ORVANTIS_BINARY");
  if (ours == nullptr || runs < 1) {
    std::fprintf(stderr, "usage: ORVANTIS_BINARY=... startup_bench [RUNS]\n");
    return 1;
  }
  const char* benchDir = std::getenv("ORVANTIS_BENCH_DIR");
  std::string pattern =
      std::string(benchDir != nullptr ? benchDir : "/tmp") + "/orvantis-startup-bench-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  madeFolder = pattern;
  const std::string log = pattern + "/FD.LOG";
  {
    std::ofstream out(log, std::ios::binary);
    out << "  Sat 11 Jan 92, FD 2.02 start\r\n";
    for (int i = 0; i < 40; ++i) {
      out << "+ 14:" << 10 + i % 50 << ":00 Connect 2400 of Marsh Creek, caller " << i << "\r\n";
    }
    out << "+ 14:59:59 " << kLastLine << "\r\n";
  }
  // A bulletin of one screen, in colour, its last line the same text: the
  // start-up of every mode that draws on the terminal, which has no peer.
  const std::string screen = pattern + "/NEWS.ANS";
  {
    std::ofstream out(screen, std::ios::binary);
    out << "\x1b[0m\x1b[2J\x1b[1;33;44m  Marsh Creek BBS  \x1b[0m\r\n";
    for (int i = 0; i < 20; ++i) out << "\x1b[" << 31 + i % 7 << "mNews item " << i << "\r\n";
    out << "\x1b[0m" << kLastLine << "\r\n";
  }
  // Ours with its usual environment; tail -F on the same pty with its
  // default ten lines.
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  const char* old = std::getenv("ORVANTIS_OLD_BINARY");
  std::vector<Row> rows;
  if (old != nullptr) rows.push_back({"orvantis --follow, before", {old, "--follow", log}, {}});
  rows.push_back({"orvantis --follow", {ours, "--follow", log}, {}});
  const std::size_t oursRow = rows.size() - 1;
  rows.push_back({"tail -F (peer)", {"tail", "-F", log}, {}});
  const std::size_t tailRow = rows.size() - 1;
  if (old != nullptr) rows.push_back({"orvantis --show, before", {old, "--show", screen}, {}});
  rows.push_back({"orvantis --show", {ours, "--show", screen}, {}});
  // One unrecorded round: the first start of each pays for the page cache.
  for (Row& row : rows) TimeToFirstFrame(row.Command);
  const std::string loadBefore = LoadAverage();
  // Each round in an order of its own: in one fixed order a program timed
  // right after another (or after itself) measured up to 0.1 ms apart from
  // the same program in another place.
  std::vector<std::size_t> order(rows.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::mt19937 shuffled(1992);
  for (int run = 0; run < runs; ++run) {
    std::shuffle(order.begin(), order.end(), shuffled);
    for (const std::size_t i : order) rows[i].Ms.push_back(TimeToFirstFrame(rows[i].Command));
  }
  const std::string loadAfter = LoadAverage();
  std::filesystem::remove_all(pattern);

  std::printf("start-up to the first frame, 80 x 25 pty, N=%d alternating (ms); load %s -> %s\n\n",
              runs, loadBefore.c_str(), loadAfter.c_str());
  std::printf("| %-30s | %7s | %7s | %7s | %7s | %7s |\n", "", "median", "q1", "q3", "min", "max");
  std::printf("|%s|%s|%s|%s|%s|%s|\n", std::string(32, '-').c_str(), std::string(9, '-').c_str(),
              std::string(9, '-').c_str(), std::string(9, '-').c_str(), std::string(9, '-').c_str(),
              std::string(9, '-').c_str());
  for (const Row& row : rows) {
    std::printf("| %-30s | %7.2f | %7.2f | %7.2f | %7.2f | %7.2f |\n", row.Name.c_str(),
                Quantile(row.Ms, 0.5), Quantile(row.Ms, 0.25), Quantile(row.Ms, 0.75),
                Quantile(row.Ms, 0), Quantile(row.Ms, 1));
  }
  const double tail = Quantile(rows[tailRow].Ms, 0.5);
  const double mine = Quantile(rows[oursRow].Ms, 0.5);
  if (old != nullptr) {
    std::printf("\nours against before: --follow %+.2f ms, --show %+.2f ms\n",
                mine - Quantile(rows[0].Ms, 0.5),
                Quantile(rows.back().Ms, 0.5) - Quantile(rows[rows.size() - 2].Ms, 0.5));
  }
  std::printf("ours against tail -F: %+.2f ms (goal: at most +1.00): %s\n", mine - tail,
              mine - tail <= 1.0 ? "met" : "NOT met");
  return mine - tail <= 1.0 ? 0 : 3;
}
