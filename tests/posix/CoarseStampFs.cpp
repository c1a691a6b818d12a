// Answers FUSE's calls by repeating each one on the same path below a host folder, cutting the
// stamps to whole seconds and refusing to open for writing. Mount hands over the table of calls
// and the object, which each call finds again as the context's private data. The descriptor made
// by Open travels in fh through Read to Release. Failures go back as a negated errno. The version
// macro must stand before fuse.h, which picks its interface by it.
#define FUSE_USE_VERSION 31
#include "tests/posix/CoarseStampFs.h"

#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

struct CoarseStampFsCalls {
  static CoarseStampFs& Self() {
    return *static_cast<CoarseStampFs*>(fuse_get_context()->private_data);
  }
  // FUSE paths begin with a slash, so joining is enough: "/tmp/a" and "/LOG" give "/tmp/a/LOG".
  static std::string Backing(const char* path) { return Self().folder_ + path; }

  static void* Init(fuse_conn_info* /*connection*/, fuse_config* config) {
    // Nothing kept by the kernel: every look is the server's, and so the
    // folder's.
    config->attr_timeout = 0;
    config->entry_timeout = 0;
    config->negative_timeout = 0;
    config->use_ino = 1;
    // What init returns becomes the private data of later calls, so it must hand back the same
    // pointer for Self to work.
    return fuse_get_context()->private_data;
  }

  static int GetAttributes(const char* path, struct stat* status, fuse_file_info* /*info*/) {
    // lstat describes a link itself, not its target; the kernel then asks ReadLink where it leads.
    if (lstat(Backing(path).c_str(), status) != 0) return -errno;
    // Changes at 10.2 s and 10.9 s both read as 10 s.
    status->st_atim.tv_nsec = 0;
    status->st_mtim.tv_nsec = 0;
    status->st_ctim.tv_nsec = 0;
    return 0;
  }

  static int ReadLink(const char* path, char* buffer, std::size_t size) {
    // readlink writes no terminating zero, so one byte is held back for it.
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
      // Offset 0 tells FUSE that the whole listing comes in one call.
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
    // pread takes its own offset, so reads through one descriptor do not disturb each other.
    const ssize_t got = pread(static_cast<int>(info->fh), buffer, size, offset);
    return got < 0 ? -errno : static_cast<int>(got);
  }

  static int Release(const char* /*path*/, fuse_file_info* info) {
    close(static_cast<int>(info->fh));
    return 0;
  }

  static const fuse_operations& Operations() {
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
    return operations;
  }
};

bool CoarseStampFs::Mount() {
  return fuse_.Mount("orvantis-coarsefs", CoarseStampFsCalls::Operations(), this);
}
