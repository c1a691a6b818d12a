// DOS names on the host: the drive map, the drive that shows the working
// directory, and the host path a name stands for.
#include "posix/HostNames.h"

#include <unistd.h>

#include <string>

#include "posix/DosPath.h"
#include "posix/HostProbe.h"

std::string HostFileName(std::string_view name) {
  return std::string(name.substr(0, name.find('\0')));
}

bool IsHostFileName(std::string_view name) {
  return name.starts_with('/') && IsHostRegularFile(HostFileName(name));
}

std::string_view HostWorkingDirectory(char (&buffer)[PATH_MAX]) {
  if (getcwd(buffer, sizeof buffer) == nullptr) return kUnnamedDirectory;
  return buffer;
}

const DriveMap& HostNames::Drives() {
  if (!drivesLoaded_) {
    drives_ = DriveMap::FromEnvironment();
    drivesLoaded_ = true;
  }
  return drives_;
}

char HostNames::CurrentDrive(std::string_view working) {
  // No drive can be seen to hold a directory without a name: the drive last
  // made current holds it.
  if (working == kUnnamedDirectory) return chosenDrive_ != '\0' ? chosenDrive_ : 'C';
  return Drives().DriveOf(working, chosenDrive_);
}

DosResult<std::string> HostNames::HostPath(std::string_view dosName) {
  char buffer[PATH_MAX];
  const std::string_view working = HostWorkingDirectory(buffer);
  return ResolveDosName(Tree(), Drives(), working, CurrentDrive(working), ParseDosName(dosName));
}

bool HostNames::IsExactHostFileName(std::string_view dosName) {
  char buffer[PATH_MAX];
  return IsExactHostFileName(dosName, CurrentDrive(HostWorkingDirectory(buffer)));
}

bool HostNames::IsExactHostFileName(std::string_view dosName, char drive) {
  return Drives().Root(drive).empty() && IsHostFileName(dosName);
}

NameTrace HostNames::ExplainName(std::string_view dosName) {
  const auto asHostFile = [dosName] {
    NameTrace trace;
    trace.HostPath = HostFileName(dosName);
    trace.Kind = EntryKind::kRegularFile;
    return trace;
  };
  // In the order an open takes them: an exact host name before any folder
  // is listed for the DOS name (the largest part of --follow's own start-up
  // was listing the folders above a log it then took as it stood).
  char buffer[PATH_MAX];
  const std::string_view working = HostWorkingDirectory(buffer);
  const char drive = CurrentDrive(working);
  if (IsExactHostFileName(dosName, drive)) return asHostFile();
  NameTrace trace = ExplainDosName(Tree(), Drives(), working, drive, dosName);
  if (trace.Problem != NameProblem::kNone && IsHostFileName(dosName)) return asHostFile();
  return trace;
}
