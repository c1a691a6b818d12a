// The wall time of a command whose output goes into a pipe that is drained
// as fast as it fills, from the fork to the child's end: the median and the
// fastest of a number of runs, in milliseconds.
//
//   pipe_time RUNS COMMAND [ARGUMENT...]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
  // less ends with 1 when its output is not a terminal: only a command that
  // did not run, or died, fails the run.
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) {
    std::fprintf(stderr, "pipe_time: %s failed\n", command[0]);
    std::exit(1);
  }
  return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: pipe_time RUNS COMMAND [ARGUMENT...]\n", stderr);
    return 2;
  }
  const int runs = std::max(1, std::atoi(argv[1]));
  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(runs));
  for (int run = 0; run < runs; ++run) times.push_back(Once(argv + 2));
  std::sort(times.begin(), times.end());
  std::printf("%.2f %.2f\n", times[times.size() / 2], times.front());
  return 0;
}
