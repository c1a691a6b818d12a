#define FUSE_USE_VERSION 31
#include "tests/fuse/FuseChild.h"

#include <fuse.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

// The server's whole life: mounts, tells the test, serves until unmounted.
[[noreturn]] void Serve(const char* name, const fuse_operations& operations, void* privateData,
                        const std::string& directory, int ready) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  std::string program = name;
  char* arguments[] = {program.data(), nullptr};
  fuse_args args = FUSE_ARGS_INIT(1, arguments);
  fuse* const server = fuse_new(&args, &operations, sizeof operations, privateData);
  fuse_opt_free_args(&args);
  const bool mounted = server != nullptr && fuse_mount(server, directory.c_str()) == 0;
  const char answer = mounted ? 'y' : 'n';
  static_cast<void>(write(ready, &answer, 1));
  close(ready);
  // One request at a time, as one slow medium serves them.
  if (mounted) fuse_loop(server);
  _exit(0);
}

}  // namespace

bool FuseChild::Mount(const char* name, const fuse_operations& operations, void* privateData) {
#if defined(__SANITIZE_THREAD__)
  // A child forked from a process that ThreadSanitizer runs may hang in the
  // sanitizer's own locks, and a reader of a server that hangs waits for good.
  return false;
#endif
  if (server_ > 0 || access("/dev/fuse", R_OK | W_OK) != 0) return false;
  std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return false;
  directory_ = pattern;
  int ready[2];
  if (pipe(ready) != 0) {
    rmdir(directory_.c_str());
    directory_.clear();
    return false;
  }
  server_ = fork();
  if (server_ == 0) {
    close(ready[0]);
    Serve(name, operations, privateData, directory_, ready[1]);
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

void FuseChild::Unmount() {
  if (server_ <= 0) return;
  // The unmount ends the server's loop; should a file still be in use, it
  // goes once the last user lets go, and the server is stopped here.
  if (umount2(directory_.c_str(), 0) != 0) {
    umount2(directory_.c_str(), MNT_DETACH);
    kill(server_, SIGKILL);
  }
  waitpid(server_, nullptr, 0);
  server_ = -1;
  rmdir(directory_.c_str());
}
