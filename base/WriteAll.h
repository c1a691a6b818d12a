#pragma once

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

// Writes every byte or says it could not: false for a full disk or a
// terminal gone. An interrupted write is tried again, and a descriptor left
// non-blocking by another program waits until it can take more. A reader
// that went away ends the program by SIGPIPE before this sees EPIPE, unless
// SIGPIPE was ignored. Async-signal-safe, so the ending handlers use it too.
inline bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) {
      pollfd ready{fd, POLLOUT, 0};
      poll(&ready, 1, 100);
      continue;
    }
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}
