/*
 * Walks a DOS name down to the host file or directory it stands for, to say where it ends or which
 * component stopped it. The name is cut after each component in turn, each cut goes through the
 * DOS resolver, and the host path that comes back is tested with stat. The first step that fails
 * ends the walk, so the failure is tied to the earliest component at fault. Type and permission
 * tests for the wanted end run on the last step.
 */
#include "app/NameTrace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Builds successful results too: with kNone the path is where the name ended, and component and
// kind stay empty.
NameTrace Failed(NameFailure failure, std::string hostPath, std::string_view component,
                 std::string_view kind = {}) {
  NameTrace trace;
  trace.Failure = failure;
  trace.HostPath = std::move(hostPath);
  trace.Component = component;
  trace.Kind = kind;
  return trace;
}

}  // namespace

std::string_view EntryKind(unsigned mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISREG(mode)) return "a regular file";
  return "not a file";
}

NameTrace TraceDosName(const DriveMap& drives, std::string_view workingDirectory, char currentDrive,
                       std::string_view dosName, Wanted wanted) {
  const DosName name = ParseDosName(dosName);
  if (name.BadDrive) return Failed(NameFailure::kBadDrive, {}, dosName.substr(0, 2));

  // Each step is the name cut after its k-th component, resolved as the
  // program resolves names; step 0 is the directory the name starts in.
  for (std::size_t step = 0; step <= name.Count; ++step) {
    DosName prefix = name;
    // A name of two components gives Count 0, 1 and 2, so the loop bound includes name.Count.
    prefix.Count = step;
    const std::string_view component = step == 0 ? std::string_view() : name.Parts[step - 1];
    const DosResult<std::string> resolved =
        ResolveDosName(drives, workingDirectory, currentDrive, prefix);
    if (!resolved.Ok()) return Failed(NameFailure::kMissing, {}, component);
    const std::string& path = resolved.Value;

    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
      const NameFailure failure = errno == EACCES    ? NameFailure::kNoPermission
                                  : errno == ENOTDIR ? NameFailure::kNotDirectory
                                                     : NameFailure::kMissing;
      // Refused here: the directory holding the entry may not be searched.
      return Failed(failure, path, component,
                    failure == NameFailure::kNoPermission ? "search" : "");
    }
    const bool last = step == name.Count;
    if (!last || wanted == Wanted::kDirectory) {
      if (!S_ISDIR(status.st_mode)) {
        return Failed(last ? NameFailure::kNotFile : NameFailure::kNotDirectory, path, component,
                      EntryKind(status.st_mode));
      }
      // Search permission on a directory along the way shows up as EACCES from the next step's
      // stat. The last directory has no next step, so it is asked here, for the effective user.
      if (last && faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) != 0) {
        return Failed(NameFailure::kNoPermission, path, component, "enter");
      }
      if (last) return Failed(NameFailure::kNone, path, {});
      continue;
    }
    if (!S_ISREG(status.st_mode)) {
      return Failed(NameFailure::kNotFile, path, component, EntryKind(status.st_mode));
    }
    if (faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0) {
      return Failed(NameFailure::kNoPermission, path, component, "read");
    }
    return Failed(NameFailure::kNone, path, {});
  }
  // Not reached: the step equal to name.Count returns on every path, even when Count is 0.
  return Failed(NameFailure::kMissing, {}, {});
}
