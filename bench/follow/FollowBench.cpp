// --follow's latency and idle cost: lines appended to a log at uneven
// intervals, each timed from its write to the moment it shows (on the
// screen of an 80 x 25 pty as libvterm draws it, or on a pipe), against
// tail -F on the same kind of pipe; then the CPU time and the wake-ups the
// program spends while nothing is written.
//
//   follow_bench [LINES] [IDLE-SECONDS]        (default 200 lines, 5 s)
//
// The program is $ORVANTIS_BINARY (bench/follow/run.sh sets the release
// build's).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/Harness.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

struct Figures {
  double Median = 0;
  double P99 = 0;
  double Max = 0;
};

// Takes a copy because sorting reorders it. A quantile is the element at q times the count, cut to
// a whole index: of 200 values the median is element 100, P99 element 198 and the maximum element
// 199. No values give all zeros.
Figures Summarise(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  if (values.empty()) return {};
  const auto at = [&](double q) {
    return values[std::min(values.size() - 1,
                           static_cast<std::size_t>(q * static_cast<double>(values.size())))];
  };
  return {at(0.5), at(0.99), values.back()};
}

// Opens without O_CREAT, so the log must already exist; a missing file or a short write ends the
// benchmark. The whole line goes out in one write.
void Append(const std::string& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::exit(1);
  close(fd);
}

// The trailing number keeps the texts distinct after the clock part repeats, which it does every
// 3600 lines. For example, 125 gives "+ 14:02:05 Connect 00125".
std::string LineText(int i) {
  char text[64];
  std::snprintf(text, sizeof text, "+ 14:%02d:%02d Connect %05d", i / 60 % 60, i % 60, i);
  return text;
}

// A command on a pipe, its output read as it comes.
class Piped {
 public:
  explicit Piped(std::vector<std::string> command) {
    int out[2];
    // Both ends close themselves at the exec; only the copy that dup2 puts on descriptor 1 stays
    // open in the command.
    if (pipe2(out, O_CLOEXEC) != 0) std::exit(1);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 2);
      std::vector<char*> argv;
      argv.reserve(command.size() + 1);
      for (std::string& word : command) argv.push_back(word.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    // While the parent held this end, a read could not report end of file after the command has
    // gone.
    close(out[1]);
    out_ = out[0];
  }
  // The commands follow their file without end, so they are told to stop before waitpid; the other
  // order would block.
  ~Piped() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    close(out_);
  }
  Piped(const Piped&) = delete;
  Piped& operator=(const Piped&) = delete;
  // Searches everything received so far, so a text that came earlier matches at once and each
  // awaited text has to be new. The 50 ms poll only bounds how late the deadline is noticed, since
  // arriving output wakes it immediately. A timeout, end of file or read error gives false.
  bool WaitFor(const std::string& text, int timeoutMs = 5000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.find(text) == std::string::npos) {
      if (Clock::now() >= deadline) return false;
      pollfd ready{out_, POLLIN, 0};
      if (poll(&ready, 1, 50) <= 0) continue;
      char buffer[65536];
      const ssize_t got = read(out_, buffer, sizeof buffer);
      if (got <= 0) return false;
      out.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
  }
  int Pid() const { return pid_; }
  std::string out;

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

template <class WaitFor>
Figures Latencies(const std::string& log, int lines, int first, WaitFor waitFor) {
  // The generator is made anew with the same seed in each call, so every follower meets the same
  // series of pauses.
  std::mt19937 random(42);
  std::uniform_int_distribution<int> pause(2, 30);
  std::vector<double> values;
  for (int i = first; i < first + lines; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
    const std::string text = LineText(i);
    // Read before the append, so the figure includes opening, writing and closing the log.
    const auto written = Clock::now();
    Append(log, text + "\r\n");
    if (!waitFor(text)) {
      std::fprintf(stderr, "line %d never showed\n", i);
      std::exit(1);
    }
    values.push_back(Ms(Clock::now() - written));
  }
  return Summarise(values);
}

// CPU time (schedstat, ns) and voluntary context switches of a process.
struct Usage {
  unsigned long long CpuNs = 0;
  unsigned long long Switches = 0;
};
Usage UsageOf(int pid) {
  Usage usage;
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  schedstat >> usage.CpuNs;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("voluntary_ctxt_switches:")) {
      // 24 is the length of the label with its colon, and strtoull skips the blank after it.
      // Matching at the line's start keeps out the nonvoluntary count.
      usage.Switches = std::strtoull(line.c_str() + 24, nullptr, 10);
    }
  }
  return usage;
}

// The counters run from the process's start, so only their difference belongs to the idle period.
// A process that stays blocked throughout adds no switches.
Usage Idle(int pid, int seconds) {
  const Usage before = UsageOf(pid);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const Usage after = UsageOf(pid);
  return {after.CpuNs - before.CpuNs, after.Switches - before.Switches};
}

void Row(const char* what, const Figures& figures) {
  std::printf("| %-38s | %9.2f | %9.2f | %9.2f |\n", what, figures.Median, figures.P99,
              figures.Max);
}

}  // namespace

int main(int argc, char** argv) {
  const int lines = argc > 1 ? std::atoi(argv[1]) : 200;
  const int idleSeconds = argc > 2 ? std::atoi(argv[2]) : 5;
  char pattern[] = "/tmp/orvantis-follow-bench-XXXXXX";
  const std::string directory = mkdtemp(pattern);
  const std::string log = directory + "/FD.LOG";
  // Creates the log that Append needs and holds the text the first session waits for. The
  // temporary stream closes at the end of the statement, so the line is in the file before the
  // program starts.
  std::ofstream(log) << "  Sat 11 Jan 92, FD 2.02 start\r\n";

  Figures screen;
  Usage screenIdle;
  {
    RunOptions options;
    options.Arguments = {"--follow", log};
    TerminalSession session(options);
    if (!session.WaitForText("FD 2.02 start")) return 1;
    screen = Latencies(log, lines, 0,
                       [&](const std::string& text) { return session.WaitForText(text); });
    session.Settle();
    screenIdle = Idle(session.Pid(), idleSeconds);
    session.Type("q");
    session.WaitForExit();
  }
  Figures pipe;
  Usage pipeIdle;
  {
    Piped follow({OrvantisBinary(), "--follow", log});
    // The log already holds "Connect" lines from the screen phase, so seeing one shows that the
    // follower is up before timing starts.
    if (!follow.WaitFor("Connect")) return 1;
    // Each phase numbers its lines after the previous one's: with 200 lines the phases use 0-199,
    // 200-399 and 400-599. A reused number could match old output and give a false short time.
    pipe =
        Latencies(log, lines, lines, [&](const std::string& text) { return follow.WaitFor(text); });
    pipeIdle = Idle(follow.Pid(), idleSeconds);
  }
  Figures tail;
  Usage tailIdle;
  bool haveTail = true;
  {
    Piped peer({"tail", "-F", "-n", "1", log});
    // Without a usable tail its rows are left out and the benchmark goes on. If it cannot be
    // started, the pipe's end of file ends this wait early.
    haveTail = peer.WaitFor("Connect", 2000);
    if (haveTail) {
      tail = Latencies(log, lines, 2 * lines,
                       [&](const std::string& text) { return peer.WaitFor(text); });
      tailIdle = Idle(peer.Pid(), idleSeconds);
    }
  }
  std::filesystem::remove_all(directory);

  std::printf("write-to-shown latency, %d lines at 2-30 ms intervals (ms)\n\n", lines);
  std::printf("| %-38s | %9s | %9s | %9s |\n", "", "median", "p99", "max");
  std::printf("|%s|%s|%s|%s|\n", std::string(40, '-').c_str(), std::string(11, '-').c_str(),
              std::string(11, '-').c_str(), std::string(11, '-').c_str());
  Row("orvantis --follow, 80 x 25 pty screen", screen);
  Row("orvantis --follow, pipe", pipe);
  if (haveTail) Row("tail -F, pipe (peer)", tail);
  std::printf("\nidle for %d s, nothing written\n\n", idleSeconds);
  std::printf("| %-38s | %12s | %9s |\n", "", "CPU time us", "wake-ups");
  std::printf("|%s|%s|%s|\n", std::string(40, '-').c_str(), std::string(14, '-').c_str(),
              std::string(11, '-').c_str());
  const auto idleRow = [](const char* what, const Usage& usage) {
    std::printf("| %-38s | %12.1f | %9llu |\n", what, static_cast<double>(usage.CpuNs) / 1000.0,
                usage.Switches);
  };
  idleRow("orvantis --follow, pty screen", screenIdle);
  idleRow("orvantis --follow, pipe", pipeIdle);
  if (haveTail) idleRow("tail -F, pipe (peer)", tailIdle);
  // Only the program's own figures count, not tail's. With 200 lines P99 is the second slowest, so
  // one line may take over 100 ms and the goal still be met.
  const bool met =
      screen.P99 <= 100 && pipe.P99 <= 100 && screenIdle.Switches == 0 && pipeIdle.Switches == 0;
  std::printf("\ngoal (p99 <= 100 ms, no wake-up while idle): %s\n", met ? "met" : "NOT MET");
  return met ? 0 : 3;
}
