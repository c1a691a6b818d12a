#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "dos/Dos.h"

namespace DosErrors {
// A drive letter with no directory behind it, as DOS reports a change to it.
inline constexpr DosError kInvalidDrive = 15;
}  // namespace DosErrors

// The DOS error code for a failed host call's errno.
DosError DosErrorFromErrno(int error);

// What a DOS name says before any disk is looked at: its drive, whether it
// starts at the drive's root, and its components with "." and ".." applied.
struct DosName {
  // DOS takes no more of a name than this.
  static constexpr std::size_t kMaxLength = 79;
  // Every component takes at least one character and one separator.
  static constexpr std::size_t kMaxParts = kMaxLength / 2 + 1;

  std::size_t Length = 0;  // the characters DOS takes
  char Drive = '\0';       // 'A'..'Z'; '\0' when the name gives none
  bool BadDrive = false;   // a colon after something other than a letter
  bool FromRoot = false;   // starts at the drive's root, not its current directory
  std::size_t Ups = 0;     // ".." that climb above the start of a relative name
  std::size_t Count = 0;
  std::array<std::string_view, kMaxParts> Parts{};  // views into the name parsed

  std::span<const std::string_view> Components() const { return {Parts.data(), Count}; }
  // Only a drive, as in "D:": that drive's current directory.
  bool DriveOnly() const { return Drive != '\0' && !FromRoot && Ups == 0 && Count == 0; }
};

// Takes a name apart as DOS does: cut to 79 characters and at a NUL (DOS is
// handed the name as a NUL-terminated string), "\" and "/" both separating,
// empty and "." components dropped, ".." taking back the component before
// it and never climbing above the drive's root. Touches no disk.
DosName ParseDosName(std::string_view name);

// `hostRest` ("/sf/node1", or "" for the top) without its last `count`
// components, never above its start.
std::string_view DropLastComponents(std::string_view hostRest, std::size_t count);

// True when the host directory `root` ("" for the host root) holds `hostPath`
// (an absolute, normalised host path) or is it.
bool RootContains(std::string_view root, std::string_view hostPath);

// The host directory behind each drive letter.
class DriveMap {
 public:
  // ORVANTIS_DRIVE_A..ORVANTIS_DRIVE_Z; a drive not set, or set empty, stands
  // for the host root.
  static DriveMap FromEnvironment();

  // `hostDirectory` as the sysop gives it: made absolute and, where it exists,
  // free of links, so that it compares with what getcwd reports.
  void Set(char drive, std::string_view hostDirectory);
  // The drive's directory without a trailing "/": "" is the host root.
  const std::string& Root(char drive) const;

  // The drive that shows the host directory `hostPath`: the one with the
  // longest directory holding it; among equals `preferred` if it is one of
  // them, else the first from C: on (A: and B: last). C: when no drive holds it.
  char DriveOf(std::string_view hostPath, char preferred) const;

 private:
  std::array<std::string, 26> roots_{};
};

// "C:\sf\node1" for the host directory /srv/bbs/c/sf/node1 on drive C: mapped
// to /srv/bbs/c; "C:\" for the drive's root, or for a directory outside it.
std::string DosDirectory(const DriveMap& drives, char drive, std::string_view hostPath);

// The host path that a DOS name stands for. `workingDirectory` is the host's
// (getcwd; "" when unknown) and `currentDrive` the drive that shows it. Each
// component is matched exactly first, else among its directory's entries
// regardless of ASCII letter case, the first in byte order winning a tie.
// A component missing on the way fails with "path not found"; a missing last
// component is left as typed, for the open to report. Only looks at
// directories; opens no file.
DosResult<std::string> ResolveDosName(const DriveMap& drives, std::string_view workingDirectory,
                                      char currentDrive, const DosName& name);
