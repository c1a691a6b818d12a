#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/AsciiCase.h"
#include "base/EntryKind.h"
#include "dos/Dos.h"
#include "dos/DosNames.h"

// DOS names resolved to paths of a directory tree, written once for every
// tree that can list itself: the host's (DosPath.h) and the test fake's.
// Paths are the host's form: absolute, "/"-separated, "" for the top.

class DirectoryListing {
 public:
  virtual ~DirectoryListing() = default;
  virtual EntryKind Kind(const std::string& path) = 0;
  // Hands every name in the directory `path` to `each`, in the directory's
  // own order (the host's readdir order: short names are numbered in it),
  // "." and ".." left out; false when the directory cannot be read.
  virtual bool List(const std::string& path, const std::function<void(std::string_view)>& each) = 0;
};

// Where a drive's directory was given.
enum class DriveOrigin : std::uint8_t {
  kDefault,  // not given: the top (the host root)
  kSetting,  // ORVANTIS_DRIVE_<L>, or set by the program
  kDosbox,   // a mount in the DOSBox configuration of ORVANTIS_DOSBOX_CONF
};

// The directory behind each drive letter.
class DriveMap {
 public:
  // The mounts of ORVANTIS_DOSBOX_CONF's configuration, then
  // ORVANTIS_DRIVE_A..ORVANTIS_DRIVE_Z over them; a drive neither mounts nor
  // sets (or sets empty) stands for the host root. (DosPath.cpp)
  static DriveMap FromEnvironment();

  // `hostDirectory` as the sysop gives it: made absolute and, where it exists,
  // free of links, so that it compares with what getcwd reports. (DosPath.cpp)
  void Set(char drive, std::string_view hostDirectory, DriveOrigin origin = DriveOrigin::kSetting);
  // `root` taken as written: absolute, without a trailing "/".
  void SetRoot(char drive, std::string_view root);
  // The drive's directory without a trailing "/": "" is the top.
  const std::string& Root(char drive) const;
  DriveOrigin Origin(char drive) const {
    const auto index = static_cast<std::size_t>(UpperCaseChar(drive) - 'A');
    return index < origins_.size() ? origins_[index] : DriveOrigin::kDefault;
  }

  // The drive that shows the directory `path`: the one with the longest
  // directory holding it; among equals `preferred` if it is one of them, else
  // the first from C: on (A: and B: last). C: when no drive holds it.
  char DriveOf(std::string_view path, char preferred) const;

 private:
  std::array<std::string, 26> roots_{};
  std::array<DriveOrigin, 26> origins_{};
};

// `rest` ("/sf/node1", or "" for the top) without its last `count`
// components, never above its start.
std::string_view DropLastComponents(std::string_view rest, std::size_t count);

// The directory that holds the host path `path`: "/" for an entry at the
// top, "." for a bare name (a relative path's own directory).
std::string ParentDirectory(std::string_view path);

// True when the directory `root` ("" for the top) holds `path` (absolute,
// normalised) or is it.
bool RootContains(std::string_view root, std::string_view path);

// "C:\sf\node1" for the directory /srv/bbs/c/sf/node1 on drive C: mapped to
// /srv/bbs/c; "C:\" for the drive's root, or for a directory outside it.
std::string DosDirectory(const DriveMap& drives, char drive, std::string_view path);

// The working directory when the host cannot name it (removed, or deeper
// than a path can be): names relative to it still start there, as the
// host's relative paths do ("./SFNODE.DAT"), and never at a root.
inline constexpr std::string_view kUnnamedDirectory = ".";

// Where a name's components start: the drive's current directory for a
// relative name (the working directory while that lies on the drive, less
// the name's leading ".."), else the drive's root. `currentDrive` is the
// drive that shows `workingDirectory`; an unnamed working directory
// (kUnnamedDirectory) is that drive's current directory.
std::string StartDirectory(const DriveMap& drives, std::string_view workingDirectory,
                           char currentDrive, const DosName& name);

// The entry of `directory` that the component `part` stands for, spelt as the
// directory holds it, found as DOSBox finds it: the component cut as DOS
// cuts it (DosCutComponent), then the entry of that short name in the
// directory's own order (DosboxDirectory: a name carries no letter case, the
// first listed of names alike takes the plain one, a generated short name
// before an entry spelt like one, the hashed names too). A part holding
// codes 128-255 also as the host spells them in UTF-8. Where the cut finds
// nothing, the long name as typed, else in any case (the first listed).
// Empty when none answers.
std::string MatchComponent(DirectoryListing& tree, const std::string& directory,
                           std::string_view part);

// Why a name did not resolve to an entry that may be opened as a file.
enum class NameProblem : std::uint8_t {
  kNone,
  kBadDrive,       // a colon after something other than a letter
  kMissing,        // no entry answers the component
  kNotADirectory,  // an entry on the way, or one before a final "\", is no directory
  kNotAFile,       // the last entry is a directory, a device, a FIFO (ExplainDosName)
  kNoPermission,   // the way may not be searched, or the file may not be read
  kHostError,      // the tree could not say
};

// A name followed as far as it goes.
struct NameTrace {
  // The path resolved; when a component fails, the path up to and with it
  // (spelt as typed where nothing answers it).
  std::string HostPath;
  // What the resolution gives: path not found when it cannot go on; none
  // when only the last entry is missing or refused, which an open reports.
  DosError Error = DosErrors::kNone;
  NameProblem Problem = NameProblem::kNone;
  // The component that failed as typed, and its place; npos and "" when
  // the drive or its directory did.
  static constexpr std::size_t kNoIndex = static_cast<std::size_t>(-1);
  std::size_t FailedIndex = kNoIndex;
  std::string FailedComponent;
  EntryKind Kind = EntryKind::kMissing;  // of HostPath

  // An open would find the file (a directory, for a directory's trace).
  bool Resolved() const { return Problem == NameProblem::kNone; }
};

// Follows `name` through `tree`. Components on the way must be directories:
// a missing one, or one that is no directory, is "path not found"; a
// missing last component is left as typed, for the open to report; a name
// ending in a separator must end at a directory ("path not found" for a
// file or a missing entry).
NameTrace TraceDosName(DirectoryListing& tree, const DriveMap& drives,
                       std::string_view workingDirectory, char currentDrive, const DosName& name);

// The path of TraceDosName, or its error.
DosResult<std::string> ResolveDosName(DirectoryListing& tree, const DriveMap& drives,
                                      std::string_view workingDirectory, char currentDrive,
                                      const DosName& name);
