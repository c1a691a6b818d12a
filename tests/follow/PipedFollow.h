#pragma once

// orvantis --follow started with its output and error on pipes and its input
// at its end, for the tests that drive it from outside as a board does.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/e2e/Harness.h"

// Without a key it goes on until a signal ends it (or its output fails).
class PipedFollow {
 public:
  // `descriptors`: the most it may have open (0: as many as the test may).
  PipedFollow(const std::vector<std::string>& arguments, const std::string& directory,
              const std::vector<std::pair<std::string, std::string>>& environment,
              rlim_t descriptors = 0) {
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      dup2(err[1], 2);
      const int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
      for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
      if (descriptors > 0) {
        const rlimit limit{descriptors, descriptors};
        setrlimit(RLIMIT_NOFILE, &limit);
      }
      signal(SIGPIPE, SIG_DFL);
      if (chdir(directory.c_str()) != 0) _exit(126);
      std::vector<std::string> words = {OrvantisBinary(), "--follow"};
      words.insert(words.end(), arguments.begin(), arguments.end());
      std::vector<char*> argv;
      argv.reserve(words.size() + 1);
      for (std::string& word : words) argv.push_back(word.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~PipedFollow() {
    if (pid_ > 0 && !ended_) Stop();
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
  }
  PipedFollow(const PipedFollow&) = delete;
  PipedFollow& operator=(const PipedFollow&) = delete;

  // Reads until `text` is in the output (or, with `error`, standard error).
  bool WaitFor(std::string_view text, bool error = false, int timeoutMs = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if ((error ? Err : Out).find(text) != std::string::npos) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      Pump(20);
    }
  }
  // Reads whatever comes for `ms`.
  void Gather(int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) Pump(20);
  }
  // Ends it as a signal would; its exit status, 128 + the signal's number.
  int Stop() {
    kill(pid_, SIGTERM);
    return Reap();
  }
  // The reader of its output goes away, as `| head` does.
  void CloseOutput() {
    close(out_);
    out_ = -1;
  }
  // Its exit status once it ended by itself within `timeoutMs`; -1 when it
  // still runs then (it is ended).
  int WaitForExit(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) return Ended(status);
      Pump(20);
    }
    Stop();
    return -1;
  }

  std::string Out;
  std::string Err;

 private:
  int Reap() {
    int status = 0;
    waitpid(pid_, &status, 0);
    return Ended(status);
  }
  // What is left on the pipes read; the exit status of `status`.
  int Ended(int status) {
    ended_ = true;
    Pump(0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  void Pump(int timeoutMs) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (poll(fds, 2, timeoutMs) <= 0) return;
    std::string* into[2] = {&Out, &Err};
    for (int i = 0; i < 2; ++i) {
      if ((fds[i].revents & POLLIN) == 0) continue;
      char buffer[65536];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) into[i]->append(buffer, static_cast<std::size_t>(got));
    }
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool ended_ = false;
};
