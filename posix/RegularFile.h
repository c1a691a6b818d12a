#pragma once

#include "base/UniqueFd.h"

// A regular file opened for reading, and nothing else: a device, a FIFO or
// a socket found at the name (even one swapped in while the name is looked
// at) is never opened, since opening a device acts on it (a serial line
// raises DTR, /dev/ptmx makes a terminal) and a FIFO can hold the open.
struct RegularFile {
  UniqueFd File;            // blocking, close-on-exec; invalid when refused
  int Error = 0;            // the errno of a failed look or open
  bool NotRegular = false;  // the name leads to something else
};

enum class LinkRule { kFollow, kRefuse };

// Opens `path` read-only: the entry is taken first without being opened
// (O_PATH), looked at through that descriptor, and only a regular file is
// then opened, the very inode looked at. LinkRule::kRefuse refuses a name
// that is itself a symbolic link (in a folder anyone may write).
RegularFile OpenRegularFile(const char* path, LinkRule links = LinkRule::kFollow);
