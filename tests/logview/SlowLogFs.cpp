#define FUSE_USE_VERSION 31
#include "tests/logview/SlowLogFs.h"

#include <fcntl.h>
#include <fuse.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    const auto from = std::min(static_cast<std::size_t>(offset), contents.size());
    const std::size_t bytes = std::min(size, contents.size() - from);
    const std::uint64_t end = from + bytes;
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    while (!shared.Closing &&
           (end > shared.Limit || (shared.Stalls == 0 && end > shared.Accounted + shared.Slack))) {
      if (end <= shared.Limit && Clock::now() - started > std::chrono::seconds(10)) {
        shared.StalledAt = end;
        ++shared.Stalls;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (const int pace = shared.MicrosecondsPer64KiB; pace > 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(
          static_cast<std::int64_t>(static_cast<std::uint64_t>(pace) * bytes / 65536)));
    }
    std::copy_n(contents.data() + from, bytes, buffer);
    std::uint64_t served = shared.Served;
    while (served < end && !shared.Served.compare_exchange_weak(served, end)) {
    }
    return static_cast<int>(bytes);
  }

  // The server's whole life: mounts, tells the test, serves until unmounted.
  [[noreturn]] static void Serve(SlowLogFs& fs, int ready) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    static const fuse_operations operations = [] {
      fuse_operations calls{};
      calls.getattr = GetAttributes;
      calls.readdir = ReadDirectory;
      calls.open = Open;
      calls.read = Read;
      return calls;
    }();
    char name[] = "orvantis-slowfs";
    char* arguments[] = {name, nullptr};
    fuse_args args = FUSE_ARGS_INIT(1, arguments);
    fuse* const server = fuse_new(&args, &operations, sizeof operations, &fs);
    fuse_opt_free_args(&args);
    const bool mounted = server != nullptr && fuse_mount(server, fs.directory_.c_str()) == 0;
    const char answer = mounted ? 'y' : 'n';
    static_cast<void>(write(ready, &answer, 1));
    close(ready);
    // One read at a time, as one slow medium serves them.
    if (mounted) fuse_loop(server);
    _exit(0);
  }
};

SlowLogFs::SlowLogFs(std::string contents) : contents_(std::move(contents)) {
  void* const shared =
      mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared != MAP_FAILED) shared_ = new (shared) Shared;
}

bool SlowLogFs::Mount() {
#if defined(__SANITIZE_THREAD__)
  // A child forked from a process that ThreadSanitizer runs may hang in the
  // sanitizer's own locks, and a reader of a server that hangs waits for
  // good: no slow medium under it.
  return false;
#endif
  if (shared_ == nullptr || access("/dev/fuse", R_OK | W_OK) != 0) return false;
  char pattern[] = "/tmp/orvantis-slowfs-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return false;
  directory_ = pattern;
  int ready[2];
  if (pipe(ready) != 0) return false;
  server_ = fork();
  if (server_ == 0) {
    close(ready[0]);
    SlowLogFsCalls::Serve(*this, ready[1]);
  }
  close(ready[1]);
  char answer = 'n';
  if (server_ < 0 || read(ready[0], &answer, 1) != 1) answer = 'n';
  close(ready[0]);
  if (answer != 'y') {
    if (server_ > 0) waitpid(server_, nullptr, 0);
    server_ = -1;
    rmdir(directory_.c_str());
    directory_.clear();
    return false;
  }
  return true;
}

SlowLogFs::~SlowLogFs() {
  if (server_ > 0) {
    shared_->Closing = true;
    // The unmount ends the server's loop; should the file still be in use,
    // it goes once the last user lets go, and the server is stopped here.
    if (umount2(directory_.c_str(), 0) != 0) {
      umount2(directory_.c_str(), MNT_DETACH);
      kill(server_, SIGKILL);
    }
    waitpid(server_, nullptr, 0);
    rmdir(directory_.c_str());
  }
  if (shared_ != nullptr) {
    shared_->~Shared();
    munmap(shared_, sizeof(Shared));
  }
}
