#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "tests/fuse/FuseChild.h"

// A file system of one read-only file, LOG, served from memory through FUSE
// by a child process of the test, as a network share or a slow disk serves
// one: each read takes its time, may be held back by the test, and the bytes
// served are counted. The kernel holds no page of it at first. The server is
// a process of its own, so that however the test ends (a crash, a
// sanitizer's report) no thread of it waits on a server that is gone with
// it: the server ends with the test, and its requests fail.
class SlowLogFs {
 public:
  explicit SlowLogFs(std::string contents);
  ~SlowLogFs();
  SlowLogFs(const SlowLogFs&) = delete;
  SlowLogFs& operator=(const SlowLogFs&) = delete;

  // Mounts at a fresh directory under /tmp; false where FUSE cannot be had
  // (no /dev/fuse, no right to mount).
  bool Mount();
  const std::string& Directory() const { return fuse_.Directory(); }

  // The state the server and the test share.
  struct Shared {
    std::atomic<std::uint64_t> Served{0};  // the furthest byte served
    // A read that ends past this waits until it moves (or the end).
    std::atomic<std::uint64_t> Limit{~std::uint64_t{0}};
    // A read that ends more than Slack past Accounted waits for Accounted to
    // catch up, at most ten seconds; one that waits in vain is counted, and
    // from then on the medium serves without waiting.
    std::atomic<std::uint64_t> Accounted{~std::uint64_t{0}};
    std::atomic<std::uint64_t> Slack{0};
    std::atomic<std::uint64_t> Stalls{0};
    std::atomic<std::uint64_t> StalledAt{0};   // the end of the first read that waited in vain
    std::atomic<int> MicrosecondsPer64KiB{0};  // the medium's pace
    std::atomic<bool> Closing{false};
  };
  Shared& State() { return *shared_; }

 private:
  friend struct SlowLogFsCalls;  // the server's calls, in SlowLogFs.cpp

  std::string contents_;
  Shared* shared_ = nullptr;
  FuseChild fuse_;
};
