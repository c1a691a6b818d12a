#pragma once

// Shared by the benchmarks that time a command into a pipe: the command
// started with its standard output on a fresh pipe.
#include <unistd.h>

#include <cstdlib>

struct PipedChild {
  pid_t Pid;
  int Out;  // the pipe's read end: the caller's to drain and close
};

// Starts `argv` (ended by a null) with its standard output on a fresh pipe.
inline PipedChild StartPiped(char** argv) {
  int fds[2];
  if (pipe(fds) != 0) std::exit(1);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    execvp(argv[0], argv);
    _exit(127);
  }
  close(fds[1]);
  return {pid, fds[0]};
}
