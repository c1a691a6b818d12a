#pragma once

#include <string>
#include <vector>

// Who holds a serial device, as far as this user may see, without opening
// it (an open can raise DTR): lock files in the lock directories, and the
// descriptors of the processes whose descriptors this user may look at.

struct PortHolder {
  int Pid = 0;
  std::string Name;  // the process's command name; "" when it is gone
  // How it was seen: the lock file's path, or "" for an open descriptor.
  std::string LockFile;
  bool Stale = false;  // a lock file whose process is gone
};

struct PortLook {
  std::vector<PortHolder> Holders;
  // Processes whose descriptors this user may not look at: one of them may
  // hold the device unseen.
  int Unseen = 0;
};

// Where the probes look: the process tree and the lock directories. Tests
// point them at a tree of their own.
struct PortProbeRoots {
  std::string Proc = "/proc";
  std::vector<std::string> LockDirectories = {"/run/lock", "/var/lock"};
};

// The lock file's name for a device: LCK.. and the device's last component,
// links followed (/dev/serial/by-id/... locks as the ttyUSB it leads to).
std::string LockFileName(const std::string& device);

// Each process other than this one that holds `device` open, by the
// device's number where it is one (so that another name of it counts), and
// each lock file that names it. A process seen both ways is listed once,
// by its lock file.
PortLook LookForPortHolders(const std::string& device, const PortProbeRoots& roots = {});
