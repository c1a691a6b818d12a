#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The drives that a DOSBox configuration's [autoexec] section mounts, read
// the way DOSBox reads them, so that a board kept in a DOSBox folder is found
// with the configuration the sysop already has.

struct DosboxMount {
  char Drive = '\0';      // 'A'..'Z'
  std::string Directory;  // the host directory, "~" expanded; a relative one is
                          // relative to the directory DOSBox is started in
  std::size_t Line = 0;   // of the configuration, from 1
};

// The home directory of `user` ("" for the user running): "" when unknown.
using HomeDirectoryOf = std::function<std::string(std::string_view user)>;

// The directory mounts of the [autoexec] section, one per drive, in drive
// order. As DOSBox runs them: a drive already mounted keeps its first mount
// until "mount -u" lets it go; mounts of another type than a directory
// (cdrom, floppy, overlay, ...) and image mounts are left out; every other
// option is ignored. Touches no file.
std::vector<DosboxMount> ParseDosboxMounts(std::string_view configuration,
                                           const HomeDirectoryOf& homeOf);

// The configuration named by ORVANTIS_DOSBOX_CONF and its mounts. Problem is
// a sentence for the sysop when the file cannot be read or mounts no drive,
// the path in it with every byte outside printable ASCII as \xNN; without
// the setting, nothing and no problem.
struct DosboxDrives {
  std::string Path;  // as set; empty without the setting
  std::vector<DosboxMount> Mounts;
  std::string Problem;
};
DosboxDrives DosboxDrivesFromEnvironment();
