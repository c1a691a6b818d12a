#define FUSE_USE_VERSION 31
#include "tests/logview/SlowLogFs.h"

#include <fcntl.h>
#include <fuse.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

struct SlowLogFsCalls {
  static SlowLogFs& Self() { return *static_cast<SlowLogFs*>(fuse_get_context()->private_data); }

  static int GetAttributes(const char* path, struct stat* status, fuse_file_info* /*info*/) {
    *status = {};
    if (std::strcmp(path, "/") == 0) {
      status->st_mode = S_IFDIR | 0555;
      status->st_nlink = 2;
      return 0;
    }
    if (std::strcmp(path, "/LOG") != 0) return -ENOENT;
    status->st_mode = S_IFREG | 0444;
    status->st_nlink = 1;
    status->st_size = static_cast<off_t>(Self().contents_.size());
    return 0;
  }

  static int ReadDirectory(const char* path, void* buffer, fuse_fill_dir_t fill, off_t /*offset*/,
                           fuse_file_info* /*info*/, fuse_readdir_flags /*flags*/) {
    if (std::strcmp(path, "/") != 0) return -ENOENT;
    for (const char* name : {".", "..", "LOG"}) {
      fill(buffer, name, nullptr, 0, fuse_fill_dir_flags{});
    }
    return 0;
  }

  static int Open(const char* path, fuse_file_info* info) {
    if (std::strcmp(path, "/LOG") != 0) return -ENOENT;
    if ((info->flags & O_ACCMODE) != O_RDONLY) return -EACCES;
    return 0;
  }

  static int Read(const char* /*path*/, char* buffer, std::size_t size, off_t offset,
                  fuse_file_info* /*info*/) {
    SlowLogFs& fs = Self();
    const std::string& contents = fs.contents_;
    const auto from = std::min(static_cast<std::size_t>(offset), contents.size());
    const std::size_t bytes = std::min(size, contents.size() - from);
    if (fs.BeforeRead) fs.BeforeRead(from + bytes);
    if (const int delay = fs.MicrosecondsPer64KiB.load(); delay > 0 && !fs.closing_) {
      usleep(static_cast<useconds_t>(static_cast<std::uint64_t>(delay) * bytes / 65536));
    }
    std::copy_n(contents.data() + from, bytes, buffer);
    std::uint64_t served = fs.served_.load();
    while (served < from + bytes && !fs.served_.compare_exchange_weak(served, from + bytes)) {
    }
    return static_cast<int>(bytes);
  }
};

SlowLogFs::SlowLogFs(std::string contents) : contents_(std::move(contents)) {}

bool SlowLogFs::Mount() {
  if (access("/dev/fuse", R_OK | W_OK) != 0) return false;
  char pattern[] = "/tmp/orvantis-slowfs-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return false;
  directory_ = pattern;
  static const fuse_operations operations = [] {
    fuse_operations calls{};
    calls.getattr = SlowLogFsCalls::GetAttributes;
    calls.readdir = SlowLogFsCalls::ReadDirectory;
    calls.open = SlowLogFsCalls::Open;
    calls.read = SlowLogFsCalls::Read;
    return calls;
  }();
  char name[] = "orvantis-slowfs";
  char* arguments[] = {name, nullptr};
  fuse_args args = FUSE_ARGS_INIT(1, arguments);
  fuse_ = fuse_new(&args, &operations, sizeof operations, this);
  fuse_opt_free_args(&args);
  if (fuse_ != nullptr && fuse_mount(fuse_, directory_.c_str()) != 0) {
    fuse_destroy(fuse_);
    fuse_ = nullptr;
  }
  if (fuse_ == nullptr) {
    rmdir(directory_.c_str());
    return false;
  }
  // One read at a time, as one slow medium serves them.
  loop_ = std::thread([this] { fuse_loop(fuse_); });
  return true;
}

SlowLogFs::~SlowLogFs() {
  if (fuse_ == nullptr) return;
  closing_ = true;
  changed_.notify_all();
  fuse_exit(fuse_);
  // The unmount ends the kernel's side, and with it the loop's wait for the
  // next request; the loop's descriptor is closed only once it has ended.
  if (umount2(directory_.c_str(), 0) == 0) {
    loop_.join();
  } else {
    fuse_unmount(fuse_);
    loop_.join();
  }
  fuse_destroy(fuse_);
  rmdir(directory_.c_str());
}

bool SlowLogFs::WaitFor(const std::function<bool()>& ready, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::unique_lock<std::mutex> lock(lock_);
  while (!ready()) {
    if (closing_ || std::chrono::steady_clock::now() >= deadline) return false;
    changed_.wait_for(lock, std::chrono::milliseconds(5));
  }
  return true;
}
