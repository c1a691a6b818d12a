#define FUSE_USE_VERSION 31
#include "tests/posix/CoarseStampFs.h"

#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

struct CoarseStampFsCalls {
  static CoarseStampFs& Self() {
    return *static_cast<CoarseStampFs*>(fuse_get_context()->private_data);
  }
  static std::string Backing(const char* path) { return Self().folder_ + path; }

  static void* Init(fuse_conn_info* /*connection*/, fuse_config* config) {
    // Nothing kept by the kernel: every look is the server's, and so the
    // folder's.
    config->attr_timeout = 0;
    config->entry_timeout = 0;
    config->negative_timeout = 0;
    config->use_ino = 1;
    return fuse_get_context()->private_data;
  }

  static int GetAttributes(const char* path, struct stat* status, fuse_file_info* /*info*/) {
    if (lstat(Backing(path).c_str(), status) != 0) return -errno;
    status->st_atim.tv_nsec = 0;
    status->st_mtim.tv_nsec = 0;
    status->st_ctim.tv_nsec = 0;
    return 0;
  }

  static int ReadLink(const char* path, char* buffer, std::size_t size) {
    const ssize_t got = readlink(Backing(path).c_str(), buffer, size - 1);
    if (got < 0) return -errno;
    buffer[got] = '\0';
    return 0;
  }

  // In the folder's own order, which the names' numbering follows.
  static int ReadDirectory(const char* path, void* buffer, fuse_fill_dir_t fill, off_t /*offset*/,
                           fuse_file_info* /*info*/, fuse_readdir_flags /*flags*/) {
    DIR* const directory = opendir(Backing(path).c_str());
    if (directory == nullptr) return -errno;
    while (const dirent* entry = readdir(directory)) {
      fill(buffer, entry->d_name, nullptr, 0, fuse_fill_dir_flags{});
    }
    closedir(directory);
    return 0;
  }

  static int Open(const char* path, fuse_file_info* info) {
    if ((info->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
    const int fd = open(Backing(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -errno;
    info->fh = static_cast<std::uint64_t>(fd);
    // A log grows: each read asks the file, not a page kept of it.
    info->direct_io = 1;
    return 0;
  }

  static int Read(const char* /*path*/, char* buffer, std::size_t size, off_t offset,
                  fuse_file_info* info) {
    const ssize_t got = pread(static_cast<int>(info->fh), buffer, size, offset);
    return got < 0 ? -errno : static_cast<int>(got);
  }

  static int Release(const char* /*path*/, fuse_file_info* info) {
    close(static_cast<int>(info->fh));
    return 0;
  }

  // The server's whole life: mounts, tells the test, serves until unmounted.
  [[noreturn]] static void Serve(CoarseStampFs& fs, int ready) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    static const fuse_operations operations = [] {
      fuse_operations calls{};
      calls.init = Init;
      calls.getattr = GetAttributes;
      calls.readlink = ReadLink;
      calls.readdir = ReadDirectory;
      calls.open = Open;
      calls.read = Read;
      calls.release = Release;
      return calls;
    }();
    char name[] = "orvantis-coarsefs";
    char* arguments[] = {name, nullptr};
    fuse_args args = FUSE_ARGS_INIT(1, arguments);
    fuse* const server = fuse_new(&args, &operations, sizeof operations, &fs);
    fuse_opt_free_args(&args);
    const bool mounted = server != nullptr && fuse_mount(server, fs.directory_.c_str()) == 0;
    const char answer = mounted ? 'y' : 'n';
    static_cast<void>(write(ready, &answer, 1));
    close(ready);
    if (mounted) fuse_loop(server);
    _exit(0);
  }
};

bool CoarseStampFs::Mount() {
#if defined(__SANITIZE_THREAD__)
  // A child forked from a process that ThreadSanitizer runs may hang in the
  // sanitizer's own locks.
  return false;
#endif
  if (access("/dev/fuse", R_OK | W_OK) != 0) return false;
  char pattern[] = "/tmp/orvantis-coarsefs-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return false;
  directory_ = pattern;
  int ready[2];
  if (pipe(ready) != 0) return false;
  server_ = fork();
  if (server_ == 0) {
    close(ready[0]);
    CoarseStampFsCalls::Serve(*this, ready[1]);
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

CoarseStampFs::~CoarseStampFs() {
  if (server_ <= 0) return;
  // The unmount ends the server's loop; should a file still be in use, it
  // goes once the last user lets go, and the server is stopped here.
  if (umount2(directory_.c_str(), 0) != 0) {
    umount2(directory_.c_str(), MNT_DETACH);
    kill(server_, SIGKILL);
  }
  waitpid(server_, nullptr, 0);
  rmdir(directory_.c_str());
}
