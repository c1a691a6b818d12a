#include "dos/DosResolver.h"

#include <algorithm>
#include <vector>

#include "base/AsciiCase.h"
#include "base/CodePage437.h"

namespace {

constexpr std::size_t kNoIndex = NameTrace::kNoIndex;

bool HasUpperHalf(std::string_view part) {
  return std::any_of(part.begin(), part.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

std::string Child(const std::string& directory, std::string_view name) {
  std::string path = directory;
  path += '/';
  path += name;
  return path;
}

// A component as the resolver tries it: as typed, and, where it holds codes
// 128-255, as the host spells those characters in UTF-8.
struct Spellings {
  explicit Spellings(std::string_view part)
      : Typed(part), Host(HasUpperHalf(part) ? Cp437NameAsUtf8(part) : std::string()) {}
  std::string_view Typed;
  std::string Host;  // empty when it is the typed one
};

// The entry that DOS reaches by `part` in `directory`, spelt as the
// directory holds it (empty for none); `listed` says whether the directory
// could be read at all.
std::string FindEntry(DirectoryListing& tree, const std::string& directory, const Spellings& part,
                      bool& listed) {
  // DOS cuts the name first and then asks the drive, which answers by the
  // short names of its cache: case-blind, the first listed of names alike
  // taking the plain one.
  const std::string cut = DosCutComponent(part.Typed);
  const std::string hostCut =
      part.Host.empty() || cut.empty() ? std::string() : Cp437NameAsUtf8(cut);
  // Only a name with a "~" can be a number, and only a listed name with
  // trailing dots makes the plain name of a case variant anything but the
  // first listed; only then is the listing kept in its order and numbered,
  // so that any other look (a PATH search misses in most directories it
  // tries) costs no copy of it.
  const bool numbered = cut.find('~') != std::string::npos;
  bool trailingDots = false;
  std::string first;      // the first listed that is the cut in any case
  std::string firstHost;  // ... that is its UTF-8 spelling in any case
  std::string exact;      // the long name as typed
  std::string anyCase;    // ... in any case, the first listed
  std::vector<std::string> names;
  listed = tree.List(directory, [&](std::string_view name) {
    const auto is = [name](std::string_view spelt) {
      return !spelt.empty() && EqualIgnoringCase(name, spelt);
    };
    if (first.empty() && is(cut)) first = name;
    if (firstHost.empty() && is(hostCut)) firstHost = name;
    if (exact.empty() && (name == part.Typed || (!part.Host.empty() && name == part.Host))) {
      exact = name;
    }
    if (anyCase.empty() && (is(part.Typed) || is(part.Host))) anyCase = name;
    trailingDots = trailingDots || name.ends_with('.');
    if (numbered) names.emplace_back(name);
  });
  if (!listed) {
    // Nothing to number: DOSBox then asks the host for the name as DOS cut
    // it; the long name as typed may still be there.
    for (const std::string_view name :
         {std::string_view(cut), part.Typed, std::string_view(part.Host)}) {
      if (name.empty()) continue;
      const EntryKind kind = tree.Kind(Child(directory, name));
      if (kind != EntryKind::kMissing && kind != EntryKind::kNotADirectory) {
        return std::string(name);
      }
    }
    return {};
  }
  if (!cut.empty() && (numbered || trailingDots)) {
    if (!numbered) {
      listed = tree.List(directory, [&](std::string_view name) { names.emplace_back(name); });
      if (!listed) return {};
    }
    const DosboxDirectory dosbox(names);
    std::size_t found = dosbox.Find(cut);
    if (found == std::string_view::npos && !hostCut.empty()) found = dosbox.Find(hostCut);
    if (found != std::string_view::npos) return std::move(names[found]);
  } else if (!first.empty() || !firstHost.empty()) {
    return first.empty() ? firstHost : first;
  }
  // A name DOS could not open at all (an extension it lacks, blanks kept)
  // may still be meant as the host spells it.
  return exact.empty() ? anyCase : exact;
}

// Why there is no entry to go on with; kNone for an entry.
NameProblem ProblemOf(EntryKind kind) {
  if (Seen(kind)) return NameProblem::kNone;
  if (kind == EntryKind::kMissing) return NameProblem::kMissing;
  if (kind == EntryKind::kNotADirectory) return NameProblem::kNotADirectory;
  if (kind == EntryKind::kNoPermission) return NameProblem::kNoPermission;
  return NameProblem::kHostError;
}

}  // namespace

void DriveMap::SetRoot(char drive, std::string_view root) {
  drive = UpperCaseChar(drive);
  if (drive < 'A' || drive > 'Z') return;
  roots_[static_cast<std::size_t>(drive - 'A')] = root;
}

const std::string& DriveMap::Root(char drive) const {
  static const std::string kTop;
  drive = UpperCaseChar(drive);
  if (drive < 'A' || drive > 'Z') return kTop;
  return roots_[static_cast<std::size_t>(drive - 'A')];
}

char DriveMap::DriveOf(std::string_view path, char preferred) const {
  preferred = UpperCaseChar(preferred);
  // Among equal mappings: the drive made current, then the hard-disk letters
  // from C: on, and the floppy letters A: and B: last.
  const auto rank = [preferred](char drive) {
    return drive == preferred ? 0 : 1 + (drive - 'C' + 26) % 26;
  };
  char best = '\0';
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    const std::string& root = Root(drive);
    if (!RootContains(root, path)) continue;
    if (best == '\0' || root.size() > Root(best).size() ||
        (root.size() == Root(best).size() && rank(drive) < rank(best))) {
      best = drive;
    }
  }
  return best == '\0' ? 'C' : best;
}

std::string ParentDirectory(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string_view DropLastComponents(std::string_view rest, std::size_t count) {
  for (; count > 0 && !rest.empty(); --count) {
    const std::size_t slash = rest.rfind('/');
    rest = rest.substr(0, slash == std::string_view::npos ? 0 : slash);
  }
  return rest;
}

bool RootContains(std::string_view root, std::string_view path) {
  if (!path.starts_with(root)) return false;
  return path.size() == root.size() || path[root.size()] == '/';
}

std::string DosDirectory(const DriveMap& drives, char drive, std::string_view path) {
  std::string dosPath{UpperCaseChar(drive), ':', '\\'};
  const std::string& root = drives.Root(drive);
  if (path.empty() || !RootContains(root, path)) return dosPath;
  std::string_view rest = path.substr(root.size());
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  for (const char c : rest) dosPath += c == '/' ? '\\' : c;
  return dosPath;
}

std::string StartDirectory(const DriveMap& drives, std::string_view workingDirectory,
                           char currentDrive, const DosName& name) {
  while (!workingDirectory.empty() && workingDirectory.back() == '/') {
    workingDirectory.remove_suffix(1);
  }
  const char drive = name.Drive != '\0' ? name.Drive : currentDrive;
  if (workingDirectory == kUnnamedDirectory && !name.FromRoot &&
      UpperCaseChar(drive) == UpperCaseChar(currentDrive)) {
    std::string start(kUnnamedDirectory);
    for (std::size_t up = 0; up < name.Ups; ++up) start += "/..";
    return start;
  }
  const std::string& root = drives.Root(drive);
  // A drive's current directory is the working directory while that lies on
  // the drive, else the drive's root.
  if (name.FromRoot || !RootContains(root, workingDirectory)) return root;
  const std::string_view kept = DropLastComponents(workingDirectory.substr(root.size()), name.Ups);
  return std::string(workingDirectory.substr(0, root.size() + kept.size()));
}

std::string MatchComponent(DirectoryListing& tree, const std::string& directory,
                           std::string_view part) {
  bool listed = false;
  return FindEntry(tree, directory, Spellings(part), listed);
}

NameTrace TraceDosName(DirectoryListing& tree, const DriveMap& drives,
                       std::string_view workingDirectory, char currentDrive, const DosName& name) {
  NameTrace trace;
  const auto fail = [&trace](NameProblem problem, std::size_t index, std::string_view part) {
    trace.Problem = problem;
    trace.FailedIndex = index;
    trace.FailedComponent = part;
  };
  if (name.BadDrive) {
    fail(NameProblem::kBadDrive, kNoIndex, {});
    trace.Error = DosErrors::kPathNotFound;
    return trace;
  }

  std::string path = StartDirectory(drives, workingDirectory, currentDrive, name);
  trace.Kind = tree.Kind(path);
  const auto parts = name.Components();
  if (trace.Kind != EntryKind::kDirectory) {
    // The drive's directory itself: missing or no directory is a path that
    // cannot be followed; one that may not be searched is left to the open.
    const NameProblem problem =
        Seen(trace.Kind) ? NameProblem::kNotADirectory : ProblemOf(trace.Kind);
    fail(problem, kNoIndex, {});
    if (problem == NameProblem::kMissing || problem == NameProblem::kNotADirectory) {
      if (!parts.empty()) trace.Error = DosErrors::kPathNotFound;
    }
  }

  for (std::size_t i = 0; i < parts.size() && trace.Problem == NameProblem::kNone; ++i) {
    const bool last = i + 1 == parts.size();
    bool listed = true;
    const std::string found = FindEntry(tree, path, Spellings(parts[i]), listed);
    std::string candidate = Child(path, found.empty() ? parts[i] : std::string_view(found));
    const EntryKind kind = tree.Kind(candidate);
    path = std::move(candidate);
    trace.Kind = kind;
    if (kind == EntryKind::kDirectory) continue;
    if (Seen(kind)) {
      // A file, a device: only the last component may be one.
      if (!last || name.DirectoryOnly) {
        fail(NameProblem::kNotADirectory, i, parts[i]);
        trace.Error = DosErrors::kPathNotFound;
      }
    } else if (kind == EntryKind::kMissing || kind == EntryKind::kNotADirectory) {
      // A directory that could not be read may hold the entry in a case
      // the exact look did not try.
      fail(listed ? ProblemOf(kind) : NameProblem::kNoPermission, i, parts[i]);
      if (!last || name.DirectoryOnly) trace.Error = DosErrors::kPathNotFound;
    } else {
      // Nothing further can be seen: the rest goes as typed and the open
      // says what the host says.
      fail(ProblemOf(kind), i, parts[i]);
    }
  }
  if (trace.Problem != NameProblem::kNone && trace.Error == DosErrors::kNone) {
    // Left for the open to report: the rest of the name as typed.
    const std::size_t next = trace.FailedIndex == kNoIndex ? 0 : trace.FailedIndex + 1;
    for (std::size_t i = next; i < parts.size(); ++i) path = Child(path, parts[i]);
  }
  // push_back, not = "/": GCC 12 warns (-Wrestrict) on assigning a
  // one-character literal to a string that may be empty.
  if (path.empty()) path.push_back('/');
  trace.HostPath = std::move(path);
  return trace;
}

DosResult<std::string> ResolveDosName(DirectoryListing& tree, const DriveMap& drives,
                                      std::string_view workingDirectory, char currentDrive,
                                      const DosName& name) {
  NameTrace trace = TraceDosName(tree, drives, workingDirectory, currentDrive, name);
  if (trace.Error != DosErrors::kNone) return {{}, trace.Error};
  return {std::move(trace.HostPath), DosErrors::kNone};
}
