// The wall time of commands whose output goes into a pipe that is drained
// as fast as it fills, from the fork to the child's end. With several
// commands (each after "--next"), a round runs each once in turn, so that
// a change in the machine's load falls on all of them alike. One line a
// command: the median, the fastest and the slowest of the runs, in
// milliseconds.
//
//   pipe_time RUNS COMMAND [ARGUMENT...] [--next COMMAND [ARGUMENT...]]...
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/PipedChild.h"

namespace {

double Once(char** command) {
  const auto start = std::chrono::steady_clock::now();
  const PipedChild child = StartPiped(command);
  static char buffer[1 << 16];
  while (read(child.Out, buffer, sizeof buffer) > 0) {
  }
  close(child.Out);
  int status = 0;
  waitpid(child.Pid, &status, 0);
  const auto end = std::chrono::steady_clock::now();
  // Only a command that did not run, or died, fails the run: some commands
  // end with 1 when their output is not a terminal.
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) {
    std::fprintf(stderr, "pipe_time: %s failed\n", command[0]);
    std::exit(1);
  }
  return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: pipe_time RUNS COMMAND [ARGUMENT...] [--next COMMAND [ARGUMENT...]]...\n",
               stderr);
    return 2;
  }
  const int runs = std::max(1, std::atoi(argv[1]));
  // Each command's arguments end where the next begins: the separator
  // becomes the null that ends its argument vector.
  std::vector<char**> commands{argv + 2};
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--next") == 0) {
      argv[i] = nullptr;
      commands.push_back(argv + i + 1);
    }
  }
  for (char** command : commands) {
    if (command[0] == nullptr) {
      std::fputs("pipe_time: a command is missing\n", stderr);
      return 2;
    }
  }
  std::vector<std::vector<double>> times(commands.size());
  for (int run = 0; run < runs; ++run) {
    for (std::size_t c = 0; c < commands.size(); ++c) times[c].push_back(Once(commands[c]));
  }
  for (std::vector<double>& each : times) {
    std::sort(each.begin(), each.end());
    std::printf("%.2f %.2f %.2f\n", each[each.size() / 2], each.front(), each.back());
  }
  return 0;
}
