#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dos/Dos.h"
#include "dos/DosResolver.h"
#include "dos/ListingCache.h"
#include "posix/DosPath.h"

// The host working directory in `buffer`; kUnnamedDirectory when the host
// cannot name it (removed, or its path is longer than the host allows).
std::string_view HostWorkingDirectory(char (&buffer)[PATH_MAX]);

// A name as the host takes it: up to a NUL, as DOS would take it.
std::string HostFileName(std::string_view name);
// An absolute host path naming an existing regular file: opened as that
// host file where no DOS name reaches one.
bool IsHostFileName(std::string_view name);

// DOS names on the host: the drive map (read from the environment at the
// first use), the drive last made current, and the host path a name stands
// for against the working directory. What --follow needs of the DOS layer,
// and what the host's files and children resolve through.
class HostNames {
 public:
  // How the directories on a name's way are read: listed at each look, or
  // (for a follower that looks at the same names again and again) listed
  // again only once their stamp changes.
  enum class Listings : std::uint8_t { kEachLook, kWhileUnchanged };
  explicit HostNames(Listings listings = Listings::kEachLook)
      : kept_(listings == Listings::kWhileUnchanged ? std::make_unique<ListingCache>(host_)
                                                    : nullptr) {}
  HostNames(const HostNames&) = delete;
  HostNames& operator=(const HostNames&) = delete;

  const DriveMap& Drives();
  // The drive last made current: it shows the working directory when other
  // drives hold it as closely ('\0' before any change).
  char ChosenDrive() const { return chosenDrive_; }
  void ChooseDrive(char drive) { chosenDrive_ = drive; }
  // The drive that shows the working directory `working`.
  char CurrentDrive(std::string_view working);

  // The host path of a DOS name, resolved against the working directory.
  DosResult<std::string> HostPath(std::string_view dosName);
  // An absolute name on a drive that is the host root is the host path it
  // spells, exactly: the DOS name would reach the same tree case-blind and
  // cut, and so perhaps another entry than the one typed (tab completion's).
  bool IsExactHostFileName(std::string_view dosName);
  // Why a file's DOS name does or does not open, as an open would take it
  // (an absolute host path of a regular file included). Opens nothing.
  NameTrace ExplainName(std::string_view dosName);

 private:
  // The same, with the current drive already known.
  bool IsExactHostFileName(std::string_view dosName, char drive);
  DirectoryListing& Tree() {
    return kept_ != nullptr ? static_cast<DirectoryListing&>(*kept_) : host_;
  }

  HostListing host_;
  std::unique_ptr<ListingCache> kept_;  // over host_
  DriveMap drives_;
  bool drivesLoaded_ = false;
  char chosenDrive_ = '\0';
};
