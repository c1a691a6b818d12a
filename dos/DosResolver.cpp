#include "dos/DosResolver.h"

#include <algorithm>
#include <vector>

#include "base/AsciiCase.h"

namespace {

constexpr std::size_t kShortBase = 6;
constexpr std::size_t kShortExtension = 3;
constexpr std::size_t kShortNameLength = 8;  // BASE~N at most
constexpr std::size_t kNoIndex = NameTrace::kNoIndex;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Characters that no DOS name holds.
bool DosForbids(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || std::string_view("\"*+,/:;<=>?[\\]|").find(c) != std::string_view::npos;
}

std::string ShortPart(std::string_view text, std::size_t limit) {
  std::string kept;
  for (const char c : text) {
    if (kept.size() == limit) break;
    if (c != ' ' && c != '.' && !DosForbids(c)) kept += UpperCaseChar(c);
  }
  return kept;
}

// A component typed as a short name: BASE~N or BASE~N.EXT.
struct ShortForm {
  std::string Base;
  std::string Extension;
  std::size_t Number = 0;
  std::size_t BaseLimit = kShortBase;  // the base is cut to make room for ~N
};

bool ParseShortForm(std::string_view part, ShortForm& form) {
  const std::size_t dot = part.find('.');
  const std::string_view stem = part.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : part.substr(dot + 1);
  const std::size_t tilde = stem.rfind('~');
  if (tilde == std::string_view::npos || tilde == 0) return false;
  const std::string_view digits = stem.substr(tilde + 1);
  if (digits.empty() || stem.size() > kShortNameLength) return false;
  if (!std::all_of(digits.begin(), digits.end(), IsDigit)) return false;
  if (extension.size() > kShortExtension || extension.find('.') != std::string_view::npos) {
    return false;
  }
  form.BaseLimit = std::min(kShortBase, kShortNameLength - 1 - digits.size());
  if (tilde > form.BaseLimit) return false;
  for (const char c : digits) form.Number = form.Number * 10 + static_cast<std::size_t>(c - '0');
  if (form.Number == 0) return false;
  form.Base = UpperCaseText(stem.substr(0, tilde));
  form.Extension = UpperCaseText(extension);
  return true;
}

bool ShortNameAnswers(std::string_view hostName, const ShortForm& form) {
  const ShortName shortName = ShortNameOf(hostName);
  return shortName.Extension == form.Extension &&
         std::string_view(shortName.Base).substr(0, form.BaseLimit) == form.Base;
}

// The entry that answers `part` other than by its exact name; `listed` says
// whether the directory could be read at all.
std::string InexactMatch(DirectoryListing& tree, const std::string& directory,
                         std::string_view part, bool& listed) {
  ShortForm form;
  const bool shortForm = ParseShortForm(part, form);
  // Directory order is arbitrary; the least name in byte order makes the
  // choice among case variants the same on every run and every file system.
  std::string best;
  std::vector<std::string> shortMatches;
  listed = tree.List(directory, [&](std::string_view name) {
    if (EqualIgnoringCase(name, part)) {
      if (best.empty() || name < best) best = name;
    } else if (shortForm && best.empty() && ShortNameAnswers(name, form)) {
      shortMatches.emplace_back(name);
    }
  });
  if (!best.empty() || shortMatches.empty()) return best;
  if (shortMatches.size() == 1) return shortMatches.front();
  std::sort(shortMatches.begin(), shortMatches.end());
  return form.Number <= shortMatches.size() ? shortMatches[form.Number - 1] : std::string();
}

std::string Child(const std::string& directory, std::string_view name) {
  std::string path = directory;
  path += '/';
  path += name;
  return path;
}

NameProblem ProblemOf(EntryKind kind) {
  switch (kind) {
    case EntryKind::kMissing:
      return NameProblem::kMissing;
    case EntryKind::kNotADirectory:
      return NameProblem::kNotADirectory;
    case EntryKind::kNoPermission:
      return NameProblem::kNoPermission;
    case EntryKind::kUnknown:
      return NameProblem::kHostError;
    case EntryKind::kFile:
    case EntryKind::kDirectory:
    case EntryKind::kOther:
      break;
  }
  return NameProblem::kNone;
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
  const std::string& root = drives.Root(name.Drive != '\0' ? name.Drive : currentDrive);
  // A drive's current directory is the working directory while that lies on
  // the drive, else the drive's root.
  if (name.FromRoot || !RootContains(root, workingDirectory)) return root;
  const std::string_view kept = DropLastComponents(workingDirectory.substr(root.size()), name.Ups);
  return std::string(workingDirectory.substr(0, root.size() + kept.size()));
}

ShortName ShortNameOf(std::string_view hostName) {
  const std::size_t dot = hostName.rfind('.');
  if (dot == std::string_view::npos) return {ShortPart(hostName, kShortBase), {}};
  return {ShortPart(hostName.substr(0, dot), kShortBase),
          ShortPart(hostName.substr(dot + 1), kShortExtension)};
}

std::string MatchComponent(DirectoryListing& tree, const std::string& directory,
                           std::string_view part) {
  const EntryKind kind = tree.Kind(Child(directory, part));
  if (kind != EntryKind::kMissing && kind != EntryKind::kNotADirectory) return std::string(part);
  bool listed = false;
  return InexactMatch(tree, directory, part, listed);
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
    const NameProblem problem = trace.Kind == EntryKind::kFile || trace.Kind == EntryKind::kOther
                                    ? NameProblem::kNotADirectory
                                    : ProblemOf(trace.Kind);
    fail(problem, kNoIndex, {});
    if (problem == NameProblem::kMissing || problem == NameProblem::kNotADirectory) {
      if (!parts.empty()) trace.Error = DosErrors::kPathNotFound;
    }
  }

  for (std::size_t i = 0; i < parts.size() && trace.Problem == NameProblem::kNone; ++i) {
    const bool last = i + 1 == parts.size();
    std::string candidate = Child(path, parts[i]);
    EntryKind kind = tree.Kind(candidate);
    bool listed = true;
    if (kind == EntryKind::kMissing) {
      const std::string found = InexactMatch(tree, path, parts[i], listed);
      if (!found.empty()) {
        candidate = Child(path, found);
        kind = tree.Kind(candidate);
      }
    }
    path = std::move(candidate);
    trace.Kind = kind;
    switch (kind) {
      case EntryKind::kDirectory:
        break;
      case EntryKind::kFile:
      case EntryKind::kOther:
        if (!last || name.DirectoryOnly) {
          fail(NameProblem::kNotADirectory, i, parts[i]);
          trace.Error = DosErrors::kPathNotFound;
        }
        break;
      case EntryKind::kMissing:
      case EntryKind::kNotADirectory:
        // A directory that could not be read may hold the entry in a case
        // the exact look did not try.
        fail(listed ? ProblemOf(kind) : NameProblem::kNoPermission, i, parts[i]);
        if (!last || name.DirectoryOnly) trace.Error = DosErrors::kPathNotFound;
        break;
      case EntryKind::kNoPermission:
      case EntryKind::kUnknown:
        // Nothing further can be seen: the rest goes as typed and the open
        // says what the host says.
        fail(ProblemOf(kind), i, parts[i]);
        break;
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
