#include "dos/DosPath.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

enum class Lookup {
  kFound,    // the entry exists; `path` names it
  kAbsent,   // neither the entry nor a case variant exists, or its directory does not
  kUnknown,  // the directory could not be searched; the open will say why
};

// Appends `part` to the host directory `path`, spelt as the directory holds it.
Lookup AppendComponent(std::string& path, std::string_view part) {
  const std::size_t directoryLength = path.size();
  path += '/';
  path += part;
  struct stat status;
  if (lstat(path.c_str(), &status) == 0) return Lookup::kFound;
  if (errno == ENOTDIR) return Lookup::kAbsent;
  if (errno != ENOENT) return Lookup::kUnknown;

  path.resize(directoryLength);
  DIR* directory = opendir(path.empty() ? "/" : path.c_str());
  if (directory == nullptr) {
    const int error = errno;
    path += '/';
    path += part;
    return error == ENOENT || error == ENOTDIR ? Lookup::kAbsent : Lookup::kUnknown;
  }
  // Directory order is arbitrary; the least name in byte order makes the
  // choice among case variants the same on every run and every file system.
  std::string best;
  while (const dirent* entry = readdir(directory)) {
    const std::string_view name = entry->d_name;
    if (EqualIgnoringAsciiCase(name, part) && (best.empty() || name < best)) best = name;
  }
  closedir(directory);
  path += '/';
  path += best.empty() ? part : std::string_view(best);
  return best.empty() ? Lookup::kAbsent : Lookup::kFound;
}

}  // namespace

DosError DosErrorFromErrno(int error) {
  switch (error) {
    case 0:
      return DosErrors::kNone;
    case ENOENT:
      return DosErrors::kFileNotFound;
    // DOS says "path not found" for any name it cannot follow to its end.
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return DosErrors::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return DosErrors::kNoFreeHandle;
    // Everything that exists but may not be opened as asked: DOS has the one
    // code for a refused permission, a directory, a device and a busy file.
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    case ENXIO:
    case ENODEV:
      return DosErrors::kAccessDenied;
    case EBADF:
      return DosErrors::kInvalidHandle;
    // A disk that cannot be read reaches a DOS program through the
    // critical-error handler: read fault, 150 + its critical-error code 11.
    case EIO:
      return DosErrors::kReadFault;
    default:
      return DosErrors::kGeneralFailure;
  }
}

DosName ParseDosName(std::string_view name) {
  DosName parsed;
  name = name.substr(0, DosName::kMaxLength);
  name = name.substr(0, name.find('\0'));
  parsed.Length = name.size();
  if (name.size() >= 2 && name[1] == ':') {
    if (IsAsciiLetter(name[0])) {
      parsed.Drive = AsciiUpper(name[0]);
    } else {
      parsed.BadDrive = true;
    }
    name.remove_prefix(2);
  }
  parsed.FromRoot = !name.empty() && IsSeparator(name[0]);

  std::size_t start = 0;
  while (start < name.size()) {
    std::size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    const std::string_view part = name.substr(start, end - start);
    if (part == "..") {
      if (parsed.Count > 0) {
        --parsed.Count;
      } else if (!parsed.FromRoot) {
        ++parsed.Ups;
      }
    } else if (!part.empty() && part != ".") {
      parsed.Parts[parsed.Count++] = part;
    }
    start = end + 1;
  }
  return parsed;
}

std::string_view DropLastComponents(std::string_view hostRest, std::size_t count) {
  for (; count > 0 && !hostRest.empty(); --count) {
    const std::size_t slash = hostRest.rfind('/');
    hostRest = hostRest.substr(0, slash == std::string_view::npos ? 0 : slash);
  }
  return hostRest;
}

bool RootContains(std::string_view root, std::string_view hostPath) {
  if (!hostPath.starts_with(root)) return false;
  return hostPath.size() == root.size() || hostPath[root.size()] == '/';
}

DriveMap DriveMap::FromEnvironment() {
  DriveMap drives;
  char variable[] = "ORVANTIS_DRIVE_?";
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    variable[sizeof variable - 2] = drive;
    if (const char* value = std::getenv(variable)) drives.Set(drive, value);
  }
  return drives;
}

void DriveMap::Set(char drive, std::string_view hostDirectory) {
  drive = AsciiUpper(drive);
  if (drive < 'A' || drive > 'Z') return;
  std::string& root = roots_[static_cast<std::size_t>(drive - 'A')];
  root.clear();
  if (hostDirectory.empty()) return;
  if (hostDirectory[0] != '/') {
    char working[PATH_MAX];
    if (getcwd(working, sizeof working) != nullptr) root = working;
    root += '/';
  }
  root += hostDirectory;
  // getcwd reports the directory free of links; the drive's directory must be
  // spelt the same way for the working directory to be found on it.
  if (char* real = realpath(root.c_str(), nullptr)) {
    root = real;
    std::free(real);
  }
  while (!root.empty() && root.back() == '/') root.pop_back();
}

const std::string& DriveMap::Root(char drive) const {
  static const std::string kHostRoot;
  drive = AsciiUpper(drive);
  if (drive < 'A' || drive > 'Z') return kHostRoot;
  return roots_[static_cast<std::size_t>(drive - 'A')];
}

char DriveMap::DriveOf(std::string_view hostPath, char preferred) const {
  preferred = AsciiUpper(preferred);
  // Among equal mappings: the drive made current, then the hard-disk letters
  // from C: on, and the floppy letters A: and B: last.
  const auto rank = [preferred](char drive) {
    return drive == preferred ? 0 : 1 + (drive - 'C' + 26) % 26;
  };
  char best = '\0';
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    const std::string& root = Root(drive);
    if (!RootContains(root, hostPath)) continue;
    if (best == '\0' || root.size() > Root(best).size() ||
        (root.size() == Root(best).size() && rank(drive) < rank(best))) {
      best = drive;
    }
  }
  return best == '\0' ? 'C' : best;
}

std::string DosDirectory(const DriveMap& drives, char drive, std::string_view hostPath) {
  std::string dosPath{AsciiUpper(drive), ':', '\\'};
  const std::string& root = drives.Root(drive);
  if (hostPath.empty() || !RootContains(root, hostPath)) return dosPath;
  std::string_view rest = hostPath.substr(root.size());
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  for (const char c : rest) dosPath += c == '/' ? '\\' : c;
  return dosPath;
}

DosResult<std::string> ResolveDosName(const DriveMap& drives, std::string_view workingDirectory,
                                      char currentDrive, const DosName& name) {
  if (name.BadDrive) return {{}, DosErrors::kPathNotFound};
  while (!workingDirectory.empty() && workingDirectory.back() == '/') {
    workingDirectory.remove_suffix(1);
  }
  const std::string& root = drives.Root(name.Drive != '\0' ? name.Drive : currentDrive);

  // A drive's current directory is the host's working directory while that
  // lies on the drive, else the drive's root.
  std::string path;
  if (!name.FromRoot && RootContains(root, workingDirectory)) {
    const std::string_view kept =
        DropLastComponents(workingDirectory.substr(root.size()), name.Ups);
    path = workingDirectory.substr(0, root.size() + kept.size());
  } else {
    path = root;
  }

  const auto parts = name.Components();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Lookup found = AppendComponent(path, parts[i]);
    if (found == Lookup::kAbsent && i + 1 < parts.size()) return {{}, DosErrors::kPathNotFound};
  }
  if (path.empty()) path = "/";
  return {std::move(path), DosErrors::kNone};
}
