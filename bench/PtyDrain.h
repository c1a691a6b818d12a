#pragma once

// Shared by the benchmarks that write into a pseudo-terminal: a child on a
// fresh 80 x 25 pty, its output drained as fast as the pty gives it.
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

struct Result {
  double Milliseconds;
  std::size_t Bytes;
};

// Runs `child` on a fresh 80 x 25 pty and drains it until the child is gone;
// `typed` is typed into the pty at the start.
template <class Child>
inline Result Drained(Child child, std::string_view typed = {}) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) {
    std::perror("forkpty");
    std::exit(1);
  }
  if (pid == 0) {
    child();
    _exit(0);
  }
  if (!typed.empty() && write(master, typed.data(), typed.size()) < 0) std::perror("typed");
  std::vector<char> buffer(1 << 16);
  std::size_t bytes = 0;
  for (;;) {
    const ssize_t count = read(master, buffer.data(), buffer.size());
    if (count > 0) {
      bytes += static_cast<std::size_t>(count);
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO: the child and its copies of the slave are gone
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const auto end = std::chrono::steady_clock::now();
  close(master);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "child failed (status %d)\n", status);
    std::exit(1);
  }
  return {std::chrono::duration<double, std::milli>(end - start).count(), bytes};
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}
