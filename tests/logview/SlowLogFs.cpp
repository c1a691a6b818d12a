// Serves one read-only file from memory through FUSE, slowly and under the test's control. The
// constructor puts the shared state in memory that both processes see, Mount hands this object to
// the server as its private data, and each call finds it again through Self. Read is where the
// test's settings take effect: it waits, paces itself, copies, then raises Served. The version is
// defined ahead of fuse.h because that header picks its interface by it.
#define FUSE_USE_VERSION 31
#include "tests/logview/SlowLogFs.h"

#include <fcntl.h>
#include <fuse.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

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
    SlowLogFs::Shared& shared = *fs.shared_;
    const std::string& contents = fs.contents_;
    // An offset at or past the end is clamped to the size, so the read returns 0 bytes, which
    // means end of file.
    const auto from = std::min(static_cast<std::size_t>(offset), contents.size());
    const std::size_t bytes = std::min(size, contents.size() - from);
    const std::uint64_t end = from + bytes;
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    // Limit holds a read back for as long as it stands, while the wait for Accounted gives up
    // after ten seconds and, through Stalls, is dropped for later reads too. Closing ends both.
    while (!shared.Closing &&
           (end > shared.Limit || (shared.Stalls == 0 && end > shared.Accounted + shared.Slack))) {
      if (end <= shared.Limit && Clock::now() - started > std::chrono::seconds(10)) {
        shared.StalledAt = end;
        ++shared.Stalls;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The delay grows with the bytes served: at a pace of 2600, a read of 131072 bytes sleeps 5200
    // microseconds.
    if (const int pace = shared.MicrosecondsPer64KiB; pace > 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(
          static_cast<std::int64_t>(static_cast<std::uint64_t>(pace) * bytes / 65536)));
    }
    std::copy_n(contents.data() + from, bytes, buffer);
    std::uint64_t served = shared.Served;
    // A failed exchange reloads served, so the loop ends once Served is at least end, and reads
    // finishing out of order never move it back.
    while (served < end && !shared.Served.compare_exchange_weak(served, end)) {
    }
    return static_cast<int>(bytes);
  }

  static const fuse_operations& Operations() {
    static const fuse_operations operations = [] {
      fuse_operations calls{};
      calls.getattr = GetAttributes;
      calls.readdir = ReadDirectory;
      calls.open = Open;
      calls.read = Read;
      return calls;
    }();
    return operations;
  }
};

SlowLogFs::SlowLogFs(std::string contents) : contents_(std::move(contents)) {
  // MAP_SHARED keeps the atomics common to both processes across a fork; a private mapping would
  // leave each with its own copy.
  void* const shared =
      mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared != MAP_FAILED) shared_ = new (shared) Shared;
}

bool SlowLogFs::Mount() {
  return shared_ != nullptr && fuse_.Mount("orvantis-slowfs", SlowLogFsCalls::Operations(), this);
}

SlowLogFs::~SlowLogFs() {
  // Mounted implies shared_ is set, since Mount checks it first.
  if (fuse_.Mounted()) {
    // A read held back lets go, so that the unmount need not wait for it.
    shared_->Closing = true;
    fuse_.Unmount();
  }
  if (shared_ != nullptr) {
    // Built by placement new, so it is destroyed by hand before its pages go.
    shared_->~Shared();
    munmap(shared_, sizeof(Shared));
  }
}
