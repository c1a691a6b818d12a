// --follow on its polling path (ORVANTIS_FOLLOW_POLL=1, as on a file system
// that sends no notifications): the CPU time it spends over an idle spell
// with many logs in one folder, and how long a rotated log's first line
// takes to show. Each program given is run in turn, round after round, so
// that the machine's other load falls on all alike.
//
//   follow_poll_bench ROUNDS LOGS IDLE-SECONDS ROTATIONS NAMES PROGRAM...
//
// NAMES "dos": the logs named as the board names them, DOS names from its
// folder (NODE000.LOG), which each look resolves; "host": by their host
// paths, which a look takes as they stand.
//
// The logs go under $ORVANTIS_BENCH_DIR (else /tmp), in a folder of their
// own that is removed at the end.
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
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/PipedChild.h"

namespace {

using Clock = std::chrono::steady_clock;

void Append(const std::string& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    std::exit(1);
  }
  close(fd);
}

// The time a process has run on a processor so far, in seconds
// (/proc/PID/schedstat: nanoseconds, where /proc/PID/stat counts ticks).
double CpuSeconds(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  unsigned long long ns = 0;
  schedstat >> ns;
  return static_cast<double>(ns) / 1e9;
}

// The program's output, read as it comes.
class Output {
 public:
  explicit Output(int fd) : fd_(fd) {}
  bool WaitFor(const std::string& text, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (seen_.find(text) == std::string::npos) {
      if (Clock::now() >= deadline) return false;
      pollfd ready{fd_, POLLIN, 0};
      if (poll(&ready, 1, 5) <= 0) continue;
      char buffer[65536];
      const ssize_t got = read(fd_, buffer, sizeof buffer);
      if (got <= 0) return false;
      seen_.append(buffer, static_cast<std::size_t>(got));
    }
    // What came before is of no more use.
    seen_.erase(0, seen_.find(text) + text.size());
    return true;
  }

 private:
  int fd_;
  std::string seen_;
};

struct Run {
  double IdleCpu = 0;           // seconds over the idle spell
  std::vector<double> Latency;  // ms, one a rotation
};

Run Once(const std::string& program, const std::string& folder, int logs, int idleSeconds,
         int rotations, bool dosNames, int round) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::vector<std::string> arguments = {program, "--follow"};
  for (int i = 0; i < logs; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/NODE%03d.LOG", i);
    char line[32];
    std::snprintf(line, sizeof line, "started %03d\r\n", i);
    Append(folder + name, line);
    arguments.push_back(dosNames ? std::string(std::string_view(name).substr(1)) : folder + name);
  }
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (std::string& word : arguments) argv.push_back(word.data());
  argv.push_back(nullptr);
  setenv("ORVANTIS_FOLLOW_POLL", "1", 1);
  // Started in the logs' folder, as on the board.
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  const PipedChild child = StartPiped(argv.data());
  std::filesystem::current_path(here);
  Output out(child.Out);
  Run run;
  char last[64];
  std::snprintf(last, sizeof last, "started %03d", logs - 1);
  if (!out.WaitFor(last, 20000)) std::exit(1);
  // Past the first looks and their listings.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const double before = CpuSeconds(child.Pid);
  std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
  run.IdleCpu = CpuSeconds(child.Pid) - before;
  std::mt19937 random(static_cast<unsigned>(round));
  std::uniform_int_distribution<int> pause(300, 700);
  std::uniform_int_distribution<int> which(0, logs - 1);
  for (int r = 0; r < rotations; ++r) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
    char name[32];
    std::snprintf(name, sizeof name, "/NODE%03d.LOG", which(random));
    const std::string log = folder + name;
    char line[64];
    std::snprintf(line, sizeof line, "rotated %d of round %d", r, round);
    const auto rotated = Clock::now();
    std::filesystem::rename(log, log + ".1");
    Append(log, std::string(line) + "\r\n");
    if (!out.WaitFor(line, 5000)) std::exit(1);
    run.Latency.push_back(
        std::chrono::duration<double, std::milli>(Clock::now() - rotated).count());
    std::filesystem::remove(log + ".1");
  }
  kill(child.Pid, SIGTERM);
  waitpid(child.Pid, nullptr, 0);
  close(child.Out);
  return run;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7 || (std::string_view(argv[5]) != "dos" && std::string_view(argv[5]) != "host")) {
    std::fprintf(
        stderr,
        "usage: follow_poll_bench ROUNDS LOGS IDLE-SECONDS ROTATIONS dos|host PROGRAM...\n");
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  const int logs = std::atoi(argv[2]);
  const int idleSeconds = std::atoi(argv[3]);
  const int rotations = std::atoi(argv[4]);
  const bool dosNames = std::string_view(argv[5]) == "dos";
  const std::vector<std::string> programs(argv + 6, argv + argc);
  const char* base = std::getenv("ORVANTIS_BENCH_DIR");
  const std::string folder = std::string(base != nullptr ? base : "/tmp") + "/follow-poll-logs";
  std::vector<std::vector<double>> cpu(programs.size());
  std::vector<std::vector<double>> latency(programs.size());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t p = 0; p < programs.size(); ++p) {
      const Run run = Once(programs[p], folder, logs, idleSeconds, rotations, dosNames, round);
      cpu[p].push_back(run.IdleCpu);
      latency[p].insert(latency[p].end(), run.Latency.begin(), run.Latency.end());
      std::fprintf(stderr, "round %d, %s: %.4f s CPU\n", round, programs[p].c_str(), run.IdleCpu);
    }
  }
  std::filesystem::remove_all(folder);
  std::printf(
      "--follow, polling: %d logs in one folder, named by %s, idle %d s (CPU s, N=%d rounds),\n"
      "then a log renamed away and begun again, rename to line shown (ms, %d a round)\n\n",
      logs, dosNames ? "DOS names from the folder" : "their host paths", idleSeconds, rounds,
      rotations);
  std::printf("| %-44s | %8s | %17s | %8s | %17s |\n", "program", "CPU med", "CPU min-max",
              "rot. med", "rot. min-max");
  std::printf("|%s|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(10, '-').c_str(),
              std::string(19, '-').c_str(), std::string(10, '-').c_str(),
              std::string(19, '-').c_str());
  for (std::size_t p = 0; p < programs.size(); ++p) {
    const auto [cpuLow, cpuHigh] = std::minmax_element(cpu[p].begin(), cpu[p].end());
    const auto [latLow, latHigh] = std::minmax_element(latency[p].begin(), latency[p].end());
    std::printf("| %-44s | %8.4f | %7.4f - %7.4f | %8.1f | %7.1f - %7.1f |\n", programs[p].c_str(),
                Median(cpu[p]), *cpuLow, *cpuHigh, Median(latency[p]), *latLow, *latHigh);
  }
  return 0;
}
