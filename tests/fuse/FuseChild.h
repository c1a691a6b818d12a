#pragma once

#include <sys/types.h>

#include <string>

struct fuse_operations;

// A FUSE file system served by a child process of the test, mounted at a
// fresh directory under /tmp. The server is a process of its own, so that
// however the test ends no thread of it waits on a server gone with it: the
// server ends with the test (PR_SET_PDEATHSIG), and its requests fail.
class FuseChild {
 public:
  FuseChild() = default;
  ~FuseChild() { Unmount(); }
  FuseChild(const FuseChild&) = delete;
  FuseChild& operator=(const FuseChild&) = delete;

  // Forks the server of `operations`, which finds `privateData` in its
  // context, and waits until it has mounted; false where FUSE cannot be had
  // (no /dev/fuse, no right to mount, a ThreadSanitizer run). `name` names
  // the server and the directory.
  bool Mount(const char* name, const fuse_operations& operations, void* privateData);
  const std::string& Directory() const { return directory_; }
  bool Mounted() const { return server_ > 0; }
  // Unmounts (lazily, should a file still be in use, and then the server is
  // stopped), waits for the server and removes the directory. Again, nothing.
  void Unmount();

 private:
  std::string directory_;
  pid_t server_ = -1;
};
