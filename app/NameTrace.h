#pragma once

#include <string>
#include <string_view>

#include "dos/DosPath.h"

// How a DOS name reaches (or fails to reach) a host file or directory, for
// the check report: where it ends up, or the first step that did not resolve
// and why. Built on ResolveDosName alone, a component at a time, so that the
// report follows exactly the rules the program opens files by.
enum class NameFailure {
  kNone,
  kBadDrive,      // the name's drive is not a letter
  kMissing,       // no entry of that name, in any letter case
  kNotDirectory,  // a component on the way is not a directory
  kNotFile,  // the last component is not a regular file (or not a directory, when one is wanted)
  kNoPermission,  // this user may not search the directory or read the file
};

struct NameTrace {
  NameFailure Failure = NameFailure::kNone;
  // Resolved: the host path. Otherwise the host path of the step that failed.
  std::string HostPath;
  // The component that failed, as the name gives it; empty when the start
  // directory itself (the drive's directory, or the current one) failed.
  std::string Component;
  // For kNotFile and kNotDirectory: what the entry is ("a directory", "a
  // character device"). For kNoPermission: what was refused ("search" the
  // directory holding it, "read" the file, "enter" the directory).
  std::string Kind;
  bool Resolved() const { return Failure == NameFailure::kNone; }
};

enum class Wanted { kFile, kDirectory };

NameTrace TraceDosName(const DriveMap& drives, std::string_view workingDirectory, char currentDrive,
                       std::string_view dosName, Wanted wanted);

// "a directory", "a character device", ... for a stat mode.
std::string_view EntryKind(unsigned mode);
