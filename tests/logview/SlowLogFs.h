#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

struct fuse;

// A file system of one read-only file, LOG, served from memory by a thread
// of the test through FUSE, as a network share or a slow disk serves one:
// each read can be made to take its time and to wait for the test's leave,
// and the bytes served are counted. The kernel holds no page of it at first.
class SlowLogFs {
 public:
  explicit SlowLogFs(std::string contents);
  // Mounts at a fresh directory under /tmp, once BeforeRead is set; false
  // where FUSE cannot be had (no /dev/fuse, no right to mount).
  bool Mount();
  ~SlowLogFs();
  SlowLogFs(const SlowLogFs&) = delete;
  SlowLogFs& operator=(const SlowLogFs&) = delete;

  bool Mounted() const { return fuse_ != nullptr; }
  const std::string& Directory() const { return directory_; }
  // The furthest byte served so far.
  std::uint64_t Served() const { return served_.load(); }

  // How long the medium takes over each 64 KiB (0: no time at all).
  std::atomic<int> MicrosecondsPer64KiB{0};
  // Runs on the file system's thread before a read that ends at `end` is
  // served; the read waits until it returns. It should wait in WaitFor,
  // which gives up when the file system goes.
  std::function<void(std::uint64_t end)> BeforeRead;
  // Waits until `ready` holds (looked at again whenever Notify is called,
  // and every few milliseconds) or the file system goes, for at most
  // `timeoutMs`; whether `ready` held.
  bool WaitFor(const std::function<bool()>& ready, int timeoutMs);
  void Notify() { changed_.notify_all(); }

 private:
  friend struct SlowLogFsCalls;  // the file system's calls, in SlowLogFs.cpp

  std::string contents_;
  std::string directory_;
  struct fuse* fuse_ = nullptr;
  std::thread loop_;
  std::atomic<std::uint64_t> served_{0};
  std::atomic<bool> closing_{false};
  std::mutex lock_;
  std::condition_variable changed_;
};
