#pragma once

#include <string>

#include <utility>
#include "tests/fuse/FuseChild.h"

// A folder of the host seen through FUSE as a file system whose clock stamps
// whole seconds (as ext3, HFS+ or a share served from one do): every change
// made in the folder within one second leaves its stamp as it was. Read
// only, served by a child process of the test, which ends with the test;
// the kernel keeps no attribute, name or page of it, so each look reaches
// the folder as it is now.
class CoarseStampFs {
 public:
  explicit CoarseStampFs(std::string folder) : folder_(std::move(folder)) {}
  CoarseStampFs(const CoarseStampFs&) = delete;
  CoarseStampFs& operator=(const CoarseStampFs&) = delete;

  // Mounts at a fresh directory under /tmp; false where FUSE cannot be had
  // (no /dev/fuse, no right to mount).
  bool Mount();
  const std::string& Directory() const { return fuse_.Directory(); }

 private:
  friend struct CoarseStampFsCalls;  // the server's calls, in CoarseStampFs.cpp

  std::string folder_;
  FuseChild fuse_;
};
