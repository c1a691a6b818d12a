// The user search over a board of 32,767 users, with the name sought in the
// last record: from the Enter that ends the last name to the next record
// screen presented, with the host file layer and the host console drawing
// into a pseudo-terminal (and, for comparison, writing a stream into a pipe).
// Memory: the peak resident size after the search of a file four times the
// size shows whether memory grows with the file (up to 100,000 records).
// Side by side, in the same run: `cat file > /dev/null` as a process and a
// read() loop over the file into 128 KiB, the time of one read of the file.
//
//   users_search_bench [records]     (default 32767)
#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "posix/PosixDos.h"
#include "program/Program.h"
#include "terminal/HostConsole.h"
#include "tests/users/UserRecordWriter.h"
#include "users/BrowseUsers.h"

namespace {

using Clock = std::chrono::steady_clock;

// Notes the time from the end of the second typed line (the last name) to
// the first key asked for after it, once the screen then drawn is presented.
class TimedConsole : public HostConsole {
 public:
  using HostConsole::HostConsole;

  std::size_t ReadLineInto(char* buffer, std::size_t limit) override {
    const std::size_t length = HostConsole::ReadLineInto(buffer, limit);
    if (++linesRead_ == 2) start_ = Clock::now();
    return length;
  }
  char GetKey() override {
    if (linesRead_ == 2 && !measured_) {
      Present();
      elapsed_ = Clock::now() - start_;
      measured_ = true;
    }
    return HostConsole::GetKey();
  }

  void Reset() {
    linesRead_ = 0;
    measured_ = false;
  }
  double ElapsedMs() const { return std::chrono::duration<double, std::milli>(elapsed_).count(); }

 private:
  int linesRead_ = 0;
  bool measured_ = false;
  Clock::time_point start_;
  Clock::duration elapsed_{};
};

void WriteUserFile(const std::filesystem::path& path, long records) {
  std::ofstream out(path, std::ios::binary);
  for (long i = 1; i < records; ++i) {
    out << UserRecordWriter()
               .String(UserLayout::UserName, "User " + std::to_string(i))
               .String(UserLayout::Password, "password")
               .Integer(UserLayout::Security, 10)
               .Bytes();
  }
  out << UserNamed("John Smith");
}

// Reads and drops whatever the program writes, as a terminal would take it.
class Drain {
 public:
  explicit Drain(int fd)
      : thread_([fd] {
          char buffer[65536];
          while (read(fd, buffer, sizeof buffer) > 0) {
          }
        }) {}
  ~Drain() { thread_.join(); }

 private:
  std::thread thread_;
};

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct Figures {
  double BestMs;
  double MedianMs;
};

// Runs the search `runs` times on one console; keys are typed into `keysFd`.
Figures Search(TimedConsole& console, int keysFd, int runs) {
  PosixDos dos;
  Program program(console, dos);
  program.SpitfirePath = "C:\\SF";
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    const std::string keys = "Fjohn\rsmith\rQ";
    if (write(keysFd, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
      std::perror("typing the keys");
      std::exit(1);
    }
    console.Reset();
    BrowseUsers(program);
    times.push_back(console.ElapsedMs());
  }
  std::sort(times.begin(), times.end());
  return {times.front(), times[times.size() / 2]};
}

Figures OnPty(int runs) {
  int master = -1;
  int slave = -1;
  winsize size{25, 80, 0, 0};
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    std::perror("openpty");
    std::exit(1);
  }
  Figures figures{};
  {
    Drain drain(master);
    {
      TimedConsole console(slave, slave);
      figures = Search(console, master, runs);
    }
    close(slave);  // the drain ends when the terminal side is gone
  }
  close(master);
  return figures;
}

Figures OnPipes(int runs) {
  int keys[2];
  int output[2];
  if (pipe(keys) != 0 || pipe(output) != 0) {
    std::perror("pipe");
    std::exit(1);
  }
  Figures figures{};
  {
    Drain drain(output[0]);
    {
      TimedConsole console(keys[0], output[1]);
      figures = Search(console, keys[1], runs);
    }
    close(output[1]);
  }
  close(output[0]);
  close(keys[0]);
  close(keys[1]);
  return figures;
}

Figures Timed(int runs, const auto& once) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    const auto start = Clock::now();
    once();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return {times.front(), times[times.size() / 2]};
}

// cat of the file into /dev/null, as a shell runs it.
void CatOnce(const std::filesystem::path& path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const std::string file = path.string();
  char* const argv[] = {const_cast<char*>("cat"), const_cast<char*>(file.c_str()), nullptr};
  pid_t child = -1;
  if (posix_spawnp(&child, "cat", &actions, nullptr, argv, environ) != 0) {
    std::perror("cat");
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(child, &status, 0);
}

void ReadOnce(const std::filesystem::path& path) {
  static std::vector<char> buffer(128 * 1024);
  const int file = open(path.c_str(), O_RDONLY);
  while (read(file, buffer.data(), buffer.size()) > 0) {
  }
  close(file);
}

}  // namespace

int main(int argc, char** argv) {
  const long records = argc > 1 ? std::atol(argv[1]) : 32767;
  const int runs = 7;
  char pattern[] = "/tmp/users-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::filesystem::path board = pattern;
  std::filesystem::create_directory(board / "SF");
  setenv("ORVANTIS_DRIVE_C", board.c_str(), 1);
  setenv("TERM", "xterm-256color", 0);

  const std::filesystem::path file = board / "SF" / "SFUSERS.DAT";
  WriteUserFile(file, records);
  const Figures pty = OnPty(runs);
  const Figures pipes = OnPipes(runs);
  const Figures cat = Timed(runs, [&] { CatOnce(file); });
  const Figures loop = Timed(runs, [&] { ReadOnce(file); });
  const long rssKb = PeakRssKb();
  std::printf("search of %ld records, name in the last one, %d runs (warm cache)\n", records, runs);
  std::printf("  %-34s %9s %9s %9s\n", "", "best_ms", "median_ms", "x_cat");
  const auto row = [&](const char* what, const Figures& figures) {
    std::printf("  %-34s %9.2f %9.2f %9.2f\n", what, figures.BestMs, figures.MedianMs,
                figures.MedianMs / cat.MedianMs);
  };
  row("search, pty, terminal presenter", pty);
  row("search, pipe, stream output", pipes);
  row("cat file > /dev/null", cat);
  row("read() loop into 128 KiB", loop);
  if (records > 100000) {
    std::printf("peak resident size: %ld KB\n", rssKb);
    std::filesystem::remove_all(board);
    return 0;
  }

  WriteUserFile(file, records * 4);
  const Figures larger = OnPty(3);
  std::printf("search of %ld records on the pty: best %.1f ms\n", records * 4, larger.BestMs);
  std::printf("peak resident size: %ld KB after %ld records, %ld KB after %ld records\n", rssKb,
              records, PeakRssKb(), records * 4);

  std::filesystem::remove_all(board);
  return 0;
}
