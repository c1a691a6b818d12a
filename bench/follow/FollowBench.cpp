// --follow's latency and idle cost: lines appended to a log at uneven
// intervals, each timed from its write to the moment it shows (on the
// screen of an 80 x 25 pty as libvterm draws it, with and without filters
// in force, or on a pipe), against tail -F on the same kind of pipe; then
// the CPU time and the wake-ups the program spends while nothing is
// written; the bytes a line costs on the terminal, and the memory with the
// console's history full, beside less +F and tail -F.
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
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/Harness.h"

namespace {

using Clock = std::chrono::steady_clock;

// The double representation keeps fractions of a millisecond, which a cast to
// std::chrono::milliseconds would cut off.
double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Latencies in milliseconds; the zeros stand when there were no values.
struct Figures {
  double Median = 0;
  double P99 = 0;
  double Max = 0;
};

// Takes its own copy, since sorting reorders the values. A quantile is the element at index q * n,
// cut to a whole number and capped at the last, with no averaging: of 200 values the median is
// index 100 and the p99 index 198, the second largest.
Figures Summarise(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // Must come before any call of the lambda, whose size() - 1 would wrap round on an empty vector.
  if (values.empty()) return {};
  const auto at = [&](double q) {
    return values[std::min(values.size() - 1,
                           static_cast<std::size_t>(q * static_cast<double>(values.size())))];
  };
  return {at(0.5), at(0.99), values.back()};
}

// There is no O_CREAT, so the log must already exist. The text goes out in a single write, so a
// line arrives with its line end; a failed open or a short write ends the benchmark with exit code
// 1.
void Append(const std::string& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::exit(1);
  close(fd);
}

// The clock part repeats after 3600 lines, but the five-digit number tells the lines apart: 3661
// gives "+ 14:01:01 Connect 03661". The waits search for this whole text.
std::string LineText(int i) {
  char text[64];
  std::snprintf(text, sizeof text, "+ 14:%02d:%02d Connect %05d", i / 60 % 60, i % 60, i);
  return text;
}

// A command on a pipe, its output read as it comes.
class Piped {
 public:
  // The command is taken by value because execvp wants pointers to writable characters, which here
  // point into the words themselves.
  explicit Piped(std::vector<std::string> command) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) std::exit(1);
    pid_ = fork();
    if (pid_ == 0) {
      // dup2 clears close-on-exec on the copy, so the command keeps descriptor 1 while both ends
      // made by pipe2 close at the exec.
      dup2(out[1], 1);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 2);
      std::vector<char*> argv;
      argv.reserve(command.size() + 1);
      for (std::string& word : command) argv.push_back(word.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      // Reached only if execvp failed. _exit leaves out the exit handlers and the flushing of
      // stdio buffers copied from the parent.
      _exit(127);
    }
    // With the parent's write end left open, read would never report the end of the output once
    // the command has gone, and WaitFor would run on to its deadline.
    close(out[1]);
    out_ = out[0];
  }
  // The signal goes first, because waitpid blocks until the process ends and a command that
  // follows a log does not end by itself.
  ~Piped() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    close(out_);
  }
  // A copy's destructor would signal the same process and close the same descriptor a second time.
  Piped(const Piped&) = delete;
  Piped& operator=(const Piped&) = delete;
  // Searches everything received so far, so text that came earlier succeeds at once; callers must
  // wait for text not printed before. Returns false at the deadline, at the end of the output or
  // on a read error.
  bool WaitFor(const std::string& text, int timeoutMs = 5000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.find(text) == std::string::npos) {
      if (Clock::now() >= deadline) return false;
      pollfd ready{out_, POLLIN, 0};
      // poll returns as soon as output arrives, so the 50 ms slice only sets how often the
      // deadline is checked and adds nothing to a measured latency.
      if (poll(&ready, 1, 50) <= 0) continue;
      char buffer[65536];
      const ssize_t got = read(out_, buffer, sizeof buffer);
      if (got <= 0) return false;
      out.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
  }
  int Pid() const { return pid_; }
  // Never trimmed, so the difference between two sizes is the number of bytes that came in
  // between.
  std::string out;

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

// Appends lines numbered from first and waits for each before going on to the next, so the gap
// between two writes is the pause plus the latency. The fixed seed gives each program the same
// series of pauses.
template <class WaitFor>
Figures Latencies(const std::string& log, int lines, int first, WaitFor waitFor) {
  std::mt19937 random(42);
  std::uniform_int_distribution<int> pause(2, 30);
  std::vector<double> values;
  for (int i = first; i < first + lines; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
    const std::string text = LineText(i);
    // The clock starts before Append, so the figure includes opening, writing and closing the log
    // as well as the program's reaction.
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
// Both counters run from the start of the process, so a caller needs two readings. A file that
// can't be read leaves its counter at zero.
Usage UsageOf(int pid) {
  Usage usage;
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  schedstat >> usage.CpuNs;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    // Matching at the start of the line keeps out "nonvoluntary_ctxt_switches:", which holds the
    // same words. The label is 24 characters long, hence the offset below.
    if (line.starts_with("voluntary_ctxt_switches:")) {
      usage.Switches = std::strtoull(line.c_str() + 24, nullptr, 10);
    }
  }
  return usage;
}

// The idle spell opens only once the program has had time to finish what
// the last line set going (the presenter's next frame at most 30 ms on): a
// spell opened the moment the line shows counts that drawing's wake-up.
Usage Idle(int pid, int seconds) {
  // The pipe runs don't settle before calling this, so there the pause is all that parts the last
  // line from the spell.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const Usage before = UsageOf(pid);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const Usage after = UsageOf(pid);
  return {after.CpuNs - before.CpuNs, after.Switches - before.Switches};
}

// Resident and peak memory of a process, kB.
struct Memory {
  long Rss = 0;
  long Peak = 0;
};
Memory MemoryOf(int pid) {
  Memory memory;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    // Both labels are six characters long; atol skips the blanks after them and stops before "kB".
    if (line.starts_with("VmRSS:")) memory.Rss = std::atol(line.c_str() + 6);
    if (line.starts_with("VmHWM:")) memory.Peak = std::atol(line.c_str() + 6);
  }
  return memory;
}

// The history's worth and more of lines, as a busy board writes them, in
// a few large appends.
constexpr int kFillLines = 12000;
// Each line begins with LineText(i), so a caller can wait for the last one by that text. At about
// 57 bytes a line, the 12000 lines go out in some eleven appends.
void Fill(const std::string& log, int first) {
  std::string block;
  for (int i = first; i < first + kFillLines; ++i) {
    block += LineText(i) + " baud, caller " + std::to_string(i % 97) + " of Marsh Creek\r\n";
    if (block.size() > 64 * 1024) {
      Append(log, block);
      block.clear();
    }
  }
  // Writes what remains below the 64 KiB mark, including the last line, which the callers wait
  // for.
  Append(log, block);
}

// Another program in the same kind of pty (the harness runs $ORVANTIS_BINARY).
struct PeerOnPty {
  // The variable is changed only while the session is being made, then put back, since main later
  // asks for OrvantisBinary() again. The session is a pointer so that it can be made after the
  // first setenv.
  PeerOnPty(const char* program, std::vector<std::string> arguments) {
    const std::string ours = OrvantisBinary();
    setenv("ORVANTIS_BINARY", program, 1);
    RunOptions options;
    options.Arguments = std::move(arguments);
    session = std::make_unique<TerminalSession>(options);
    setenv("ORVANTIS_BINARY", ours.c_str(), 1);
  }
  std::unique_ptr<TerminalSession> session;
};

void Row(const char* what, const Figures& figures) {
  std::printf("| %-38s | %9.2f | %9.2f | %9.2f |\n", what, figures.Median, figures.P99,
              figures.Max);
}

}  // namespace

int main(int argc, char** argv) {
  const int lines = argc > 1 ? std::atoi(argv[1]) : 200;
  const int idleSeconds = argc > 2 ? std::atoi(argv[2]) : 5;
  char pattern[] = "/tmp/orvantis-follow-bench-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
  const std::string directory = mkdtemp(pattern);
  const std::string log = directory + "/FD.LOG";
  // The temporary stream closes at the end of this statement, so the line is in the file before
  // any program starts, and Append finds the log there.
  std::ofstream(log) << "  Sat 11 Jan 92, FD 2.02 start\r\n";

  Figures screen;
  Usage screenIdle;
  double screenBytes = 0;
  Memory filled;
  Memory started;
  {
    RunOptions options;
    options.Arguments = {"--follow", log};
    TerminalSession session(options);
    if (!session.WaitForText("FD 2.02 start")) return 1;
    session.Settle();
    started = MemoryOf(session.Pid());
    // Read after settling, so that the start-up drawing stays out of the bytes per line.
    const std::size_t before = session.RawOutput().size();
    screen = Latencies(log, lines, 0,
                       [&](const std::string& text) { return session.WaitForText(text); });
    session.Settle();
    screenBytes = static_cast<double>(session.RawOutput().size() - before) / lines;
    screenIdle = Idle(session.Pid(), idleSeconds);
    // Comes after the latency and idle figures, so that the flood touches neither. With 200 lines
    // it writes numbers 2000 to 13999, and 13999 is the one awaited.
    Fill(log, 10 * lines);
    if (!session.WaitForText(LineText(10 * lines + kFillLines - 1), 20000)) return 1;
    session.Settle();
    filled = MemoryOf(session.Pid());
    session.Type("q");
    session.WaitForExit();
  }
  Figures filtered;
  Usage filteredIdle;
  double filteredBytes = 0;
  {
    RunOptions options;
    // The appended lines hold "Connect" and none of the hidden or alerted words, so they have to
    // pass the filters for Latencies to see them.
    options.Arguments = {"--follow", "--only", "connect", "--only",  "start",      "--hide",
                         "ring",     "--hide", "busy",    "--alert", "NO CARRIER", log};
    TerminalSession session(options);
    // The log's first line now lies over 12000 lines back, so this run waits for other text than
    // the first one did.
    if (!session.WaitForText("LIVE")) return 1;
    session.Settle();
    const std::size_t before = session.RawOutput().size();
    filtered = Latencies(log, lines, 20 * lines,
                         [&](const std::string& text) { return session.WaitForText(text); });
    session.Settle();
    filteredBytes = static_cast<double>(session.RawOutput().size() - before) / lines;
    filteredIdle = Idle(session.Pid(), idleSeconds);
    session.Type("q");
    session.WaitForExit();
  }
  // less +F in the same pty: its bytes a line and its memory once as many
  // lines have come.
  double lessBytes = 0;
  Memory lessFilled;
  bool haveLess = true;
  {
    PeerOnPty less("less", {"+F", log});
    TerminalSession& session = *less.session;
    // A missing peer isn't an error: its rows are left out and the benchmark goes on.
    haveLess = session.WaitForText("Waiting for data", 3000);
    if (haveLess) {
      session.Settle();
      const std::size_t before = session.RawOutput().size();
      // Run only for the bytes it causes; the latencies are dropped.
      Latencies(log, lines, 40 * lines,
                [&](const std::string& text) { return session.WaitForText(text); });
      session.Settle();
      lessBytes = static_cast<double>(session.RawOutput().size() - before) / lines;
      Fill(log, 50 * lines);
      session.WaitForText(LineText(50 * lines + kFillLines - 1), 20000);
      session.Settle();
      lessFilled = MemoryOf(session.Pid());
    }
  }
  Figures pipe;
  Usage pipeIdle;
  {
    Piped follow({OrvantisBinary(), "--follow", log});
    if (!follow.WaitFor("Connect")) return 1;
    // Numbers from lines to 2 * lines - 1 are not yet in the log, as the fills begin at 10 *
    // lines; a number already printed would count as shown at once.
    pipe =
        Latencies(log, lines, lines, [&](const std::string& text) { return follow.WaitFor(text); });
    pipeIdle = Idle(follow.Pid(), idleSeconds);
  }
  Figures tail;
  Usage tailIdle;
  Memory tailFilled;
  double tailBytes = 0;
  bool haveTail = true;
  {
    // With -n 1 tail first prints the pipe run's last line, whose "Connect" shows that it is
    // running. If tail can't be started, the output ends and the wait fails without using up its
    // time.
    Piped peer({"tail", "-F", "-n", "1", log});
    haveTail = peer.WaitFor("Connect", 2000);
    if (haveTail) {
      const std::size_t before = peer.out.size();
      tail = Latencies(log, lines, 2 * lines,
                       [&](const std::string& text) { return peer.WaitFor(text); });
      tailBytes = static_cast<double>(peer.out.size() - before) / lines;
      tailIdle = Idle(peer.Pid(), idleSeconds);
      Fill(log, 60 * lines);
      peer.WaitFor(LineText(60 * lines + kFillLines - 1), 20000);
      tailFilled = MemoryOf(peer.Pid());
    }
  }
  // By now each block has ended its program, so none still follows the log.
  std::filesystem::remove_all(directory);

  std::printf("write-to-shown latency, %d lines at 2-30 ms intervals (ms)\n\n", lines);
  std::printf("| %-38s | %9s | %9s | %9s |\n", "", "median", "p99", "max");
  // Each run of dashes is the column's width plus the blanks on both sides: 38 + 2 = 40, 9 + 2 =
  // 11.
  std::printf("|%s|%s|%s|%s|\n", std::string(40, '-').c_str(), std::string(11, '-').c_str(),
              std::string(11, '-').c_str(), std::string(11, '-').c_str());
  Row("orvantis --follow, 80 x 25 pty screen", screen);
  Row("the same, filters in force", filtered);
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
  idleRow("the same, filters in force", filteredIdle);
  idleRow("orvantis --follow, pipe", pipeIdle);
  if (haveTail) idleRow("tail -F, pipe (peer)", tailIdle);
  std::printf("\nbytes to the terminal per appended line of %zu bytes\n\n", LineText(0).size() + 2);
  std::printf("| %-38s | %9s |\n", "", "bytes");
  std::printf("|%s|%s|\n", std::string(40, '-').c_str(), std::string(11, '-').c_str());
  std::printf("| %-38s | %9.1f |\n", "orvantis --follow, pty", screenBytes);
  std::printf("| %-38s | %9.1f |\n", "the same, filters in force", filteredBytes);
  if (haveLess) std::printf("| %-38s | %9.1f |\n", "less +F, pty (peer)", lessBytes);
  if (haveTail) std::printf("| %-38s | %9.1f |\n", "tail -F, pipe (peer)", tailBytes);
  std::printf("\nmemory after %d more lines (the console's history full) (kB)\n\n", kFillLines);
  std::printf("| %-38s | %9s | %9s |\n", "", "resident", "peak");
  std::printf("|%s|%s|%s|\n", std::string(40, '-').c_str(), std::string(11, '-').c_str(),
              std::string(11, '-').c_str());
  std::printf("| %-38s | %9ld | %9ld |\n", "orvantis --follow, pty, at the start", started.Rss,
              started.Peak);
  std::printf("| %-38s | %9ld | %9ld |\n", "orvantis --follow, pty, history full", filled.Rss,
              filled.Peak);
  if (haveLess) {
    std::printf("| %-38s | %9ld | %9ld |\n", "less +F, pty (peer)", lessFilled.Rss,
                lessFilled.Peak);
  }
  if (haveTail) {
    std::printf("| %-38s | %9ld | %9ld |\n", "tail -F, pipe (peer)", tailFilled.Rss,
                tailFilled.Peak);
  }
  // The peers don't count towards the goal, nor does the maximum: with 200 lines, one line slower
  // than 100 ms still passes, two don't. A single wake-up in any of the three idle spells fails
  // it.
  const bool met = screen.P99 <= 100 && filtered.P99 <= 100 && pipe.P99 <= 100 &&
                   screenIdle.Switches == 0 && filteredIdle.Switches == 0 && pipeIdle.Switches == 0;
  std::printf("\ngoal (p99 <= 100 ms, no wake-up while idle): %s\n", met ? "met" : "NOT MET");
  // 3 means a full run that missed the goal, apart from 1, for a run that broke off.
  return met ? 0 : 3;
}
