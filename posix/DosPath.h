#pragma once

#include <string>
#include <string_view>

#include "dos/Dos.h"
#include "dos/DosNames.h"
#include "dos/DosResolver.h"
#include "dos/ListingCache.h"

namespace DosErrors {
// A drive letter with no directory behind it, as DOS reports a change to it.
inline constexpr DosError kInvalidDrive = 15;
}  // namespace DosErrors

// The DOS error code for a failed host call's errno.
DosError DosErrorFromErrno(int error);

// The host's directories as the resolver sees them: stat for what a path
// is (links followed), readdir for what a directory holds, statx asked to
// go to the file system itself for a directory's stamp.
class HostListing final : public StampedListing {
 public:
  EntryKind Kind(const std::string& path) override;
  bool List(const std::string& path, const std::function<void(std::string_view)>& each) override;
  bool Stamp(const std::string& path, DirectoryStamp& stamp, std::uint64_t& seenNs) override;
};

// The host path that a DOS name stands for, on the host's own tree (see
// TraceDosName). `workingDirectory` is the host's (getcwd; "" when unknown)
// and `currentDrive` the drive that shows it.
DosResult<std::string> ResolveDosName(const DriveMap& drives, std::string_view workingDirectory,
                                      char currentDrive, const DosName& name);

// Why the DOS name of a file to open does or does not reach one: the
// resolver's trace, and for a name that resolves, whether its entry is a
// regular file (kNotAFile) this user may read (kNoPermission). Problem is
// kNone exactly when an open would find the file. Opens nothing.
NameTrace ExplainDosName(DirectoryListing& tree, const DriveMap& drives,
                         std::string_view workingDirectory, char currentDrive,
                         std::string_view dosName);
