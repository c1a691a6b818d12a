#include "dos/DosNames.h"

#include <algorithm>
#include <cstddef>

#include "base/AsciiCase.h"

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool IsLetter(char c) {
  return UpperCaseChar(c) >= 'A' && UpperCaseChar(c) <= 'Z';
}

bool HasDrive(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' && IsLetter(name[0]);
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// "SFUSERS." is SFUSERS: DOS reads the dot as the start of an empty
// extension. A component of dots only is left alone ("." and ".." have their
// own meaning, and "..." must not vanish).
std::string_view WithoutTrailingDots(std::string_view part) {
  const std::size_t last = part.find_last_not_of('.');
  return last == std::string_view::npos ? part : part.substr(0, last + 1);
}

// What DOSBox's short names are made of.
constexpr std::size_t kShortBaseLength = 8;   // BASE~N at most
constexpr std::size_t kShortNameLength = 12;  // BASE~N.EXT at most
constexpr std::size_t kExtensionWithDot = 4;
// A dot and more than three characters after the first dot: a long name.
constexpr std::size_t kLongExtension = 4;

// A name that ends in one dot is the name without it ("." and ".." aside).
std::string WithoutTrailingDot(std::string name) {
  if (name.size() > 1 && name.back() == '.' && name != "..") name.pop_back();
  return name;
}

// How DOSBox compares a name being numbered with a short name numbered
// before: on the letters before the ~ of that short name, or on as many of
// the new name's first eight as its number leaves room for, whichever is
// more. So a new name can meet numbered names of another base length.
int CompareWithNumbered(std::string_view name, std::string_view numbered) {
  const std::size_t tilde = numbered.find('~');
  if (tilde == std::string_view::npos) return name.compare(numbered);
  const std::size_t numberSize = std::min(numbered.find('.', tilde), numbered.size()) - tilde;
  const std::size_t base = std::min(std::min(name.find('.'), name.size()), kShortBaseLength);
  const std::size_t count = base > tilde + numberSize ? base - numberSize : tilde;
  return name.substr(0, count).compare(numbered.substr(0, count));
}

}  // namespace

DosboxDirectory::DosboxDirectory(std::span<const std::string> listing) {
  entries_.reserve(kDots + listing.size());
  sorted_.reserve(kDots + listing.size());
  Add(".");
  Add("..");
  for (const std::string& name : listing) Add(name);
}

std::size_t DosboxDirectory::Lookup(std::string_view typed) const {
  const std::string name = WithoutTrailingDot(std::string(typed));
  // A binary search, as DOSBox's: where several entries share a short name,
  // the one it opens.
  std::ptrdiff_t low = 0;
  std::ptrdiff_t high = static_cast<std::ptrdiff_t>(sorted_.size()) - 1;
  while (low <= high) {
    const std::ptrdiff_t middle = (low + high) / 2;
    const std::size_t entry = sorted_[static_cast<std::size_t>(middle)];
    const int order = std::string_view(name).compare(entries_[entry].Short);
    if (order > 0) {
      low = middle + 1;
    } else if (order < 0) {
      high = middle - 1;
    } else {
      return entry;
    }
  }
  // Then a hashed name, only of the form DOSBox tries (ABCD~XYZ, no dot in
  // the hash), each entry's in the sorted order.
  constexpr std::size_t kHashedBase = 8;
  constexpr std::size_t kHashedTilde = 4;
  if (name.size() < kHashedBase || name[kHashedTilde] != '~' ||
      name.find('.', kHashedTilde + 1) < kHashedBase) {
    return std::string_view::npos;
  }
  for (const std::size_t entry : sorted_) {
    if (HashedShortName(entries_[entry].Original) == name) return entry;
  }
  return std::string_view::npos;
}

void DosboxDirectory::Add(std::string_view original) {
  std::string name = UpperCaseText(original);
  bool numbered = std::erase(name, ' ') > 0;
  std::size_t start = 0;
  std::size_t dot = name.find('.');
  std::size_t length = name.size();
  if (dot != std::string::npos) {
    if (name.size() - dot > kLongExtension) {
      // A long extension: leading dots are dropped (".profile" is PROFIL~1).
      while (start < name.size() && name[start] == '.') ++start;
      numbered = true;
    }
    dot = name.find('.', start);
    length = (dot == std::string::npos ? name.size() : dot) - start;
  }
  // A name an entry before it already answers to is numbered too: the
  // second of two case variants, a name spelt like a short name given before.
  numbered = numbered || length > kShortBaseLength || Lookup(name) != std::string_view::npos;

  Entry entry;
  entry.Original = original;
  if (numbered) {
    const std::string_view stem = std::string_view(name).substr(start);
    // N: one more than the number of the last numbered name that compares
    // equal, found by a binary search as DOSBox finds it; past ~9 the names
    // it compares with need not stand together, and N can repeat.
    std::uint16_t last = 0;
    std::ptrdiff_t low = 0;
    std::ptrdiff_t high = static_cast<std::ptrdiff_t>(numbered_.size()) - 1;
    while (low <= high) {
      std::ptrdiff_t middle = (low + high) / 2;
      const auto at = [&](std::ptrdiff_t i) -> const Entry& {
        return entries_[numbered_[static_cast<std::size_t>(i)]];
      };
      const int order = CompareWithNumbered(stem, at(middle).Short);
      if (order > 0) {
        low = middle + 1;
      } else if (order < 0) {
        high = middle - 1;
      } else {
        do {
          last = at(middle).Number;
          ++middle;
        } while (middle < static_cast<std::ptrdiff_t>(numbered_.size()) &&
                 CompareWithNumbered(stem, at(middle).Short) == 0);
        break;
      }
    }
    entry.Number = static_cast<std::uint16_t>(last + 1);
    const std::string digits = std::to_string(entry.Number);
    const std::size_t kept = length + digits.size() + 1 > kShortBaseLength
                                 ? kShortBaseLength - digits.size() - 1
                                 : length;
    entry.Short = std::string(stem.substr(0, kept)) + '~' + digits;
    if (dot != std::string::npos) {
      entry.Short += stem.substr(stem.rfind('.'), kExtensionWithDot);
      if (entry.Short.size() > kShortNameLength) entry.Short.resize(kShortNameLength);
    }
    // Placed by the name before its trailing dot goes, as DOSBox places it.
    const auto place = std::upper_bound(numbered_.begin(), numbered_.end(), entry.Short,
                                        [this](const std::string& shortName, std::size_t i) {
                                          return shortName < entries_[i].Short;
                                        });
    numbered_.insert(place, entries_.size());
  } else {
    entry.Short = name;
  }
  entry.Short = WithoutTrailingDot(std::move(entry.Short));
  // Kept sorted as DOSBox keeps its list: after every equal one before it.
  const auto place = std::upper_bound(sorted_.begin(), sorted_.end(), entry.Short,
                                      [this](const std::string& shortName, std::size_t i) {
                                        return shortName < entries_[i].Short;
                                      });
  sorted_.insert(place, entries_.size());
  entries_.push_back(std::move(entry));
}

std::size_t DosboxDirectory::Find(std::string_view typed) const {
  const std::size_t entry = Lookup(typed);
  return entry == std::string_view::npos || entry < kDots ? std::string_view::npos : entry - kDots;
}

std::string HashedShortName(std::string_view original) {
  static constexpr std::string_view kHashChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
  static constexpr std::string_view kInvalid = "*?<>|\"+=,;[] \345~.";
  if (original.empty()) return {};
  // A byte above 127 goes into the hash as it is (the C library folds none
  // of them), and shows as "_".
  const auto folded = [](char c) -> unsigned {
    return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  };
  const auto shown = [](char c) {
    return static_cast<signed char>(c) < 0 || kInvalid.find(c) != std::string_view::npos
               ? '_'
               : UpperCaseChar(c);
  };
  unsigned hash = 0xbeef;
  const auto step = [&hash](unsigned mixed) {
    hash = static_cast<std::uint16_t>((hash << 3) ^ (hash >> 5) ^ mixed);
  };
  for (std::size_t i = 0; i + 1 < original.size(); ++i) {
    step(folded(original[i]) ^ (folded(original[i + 1]) << 8));
  }
  step(folded(original.back()));

  // The extension starts at the last dot that is neither first nor last.
  std::size_t extension = std::string_view::npos;
  for (std::size_t i = 1; i + 1 < original.size(); ++i) {
    if (original[i] == '.') extension = i;
  }
  std::string hashed;
  constexpr std::size_t kKept = 4;
  for (std::size_t i = 0; i < kKept && i < original.size() && i != extension; ++i) {
    hashed += shown(original[i]);
  }
  hashed.resize(kKept + 1, '~');
  hashed += kHashChars[(hash >> 10) & 0x1f];
  hashed += kHashChars[(hash >> 5) & 0x1f];
  hashed += kHashChars[hash & 0x1f];
  if (extension != std::string_view::npos) {
    hashed += '.';
    for (std::size_t i = extension + 1; i < original.size() && i <= extension + 3; ++i) {
      hashed += shown(original[i]);
    }
  }
  return hashed;
}

std::string DosCutComponent(std::string_view part) {
  std::string name;
  for (const char c : part) {
    if (c != ' ') name += UpperCaseChar(c);
  }
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) {
    if (name.size() > kShortBaseLength) name.resize(kShortBaseLength);
    return name;
  }
  if (name.find('.', dot + 1) != std::string::npos) return {};
  std::string cut = name.substr(0, std::min(dot, kShortBaseLength));
  cut += std::string_view(name).substr(dot, kExtensionWithDot);
  return cut == "." ? std::string() : cut;
}

DosName ParseDosName(std::string_view name) {
  DosName parsed;
  name = name.substr(0, DosName::kMaxLength);
  name = name.substr(0, name.find('\0'));
  parsed.Length = name.size();
  if (name.size() >= 2 && name[1] == ':') {
    if (IsLetter(name[0])) {
      parsed.Drive = UpperCaseChar(name[0]);
    } else {
      parsed.BadDrive = true;
    }
    name.remove_prefix(2);
  }
  parsed.FromRoot = !name.empty() && IsSeparator(name[0]);
  parsed.DirectoryOnly = !name.empty() && IsSeparator(name.back());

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
      parsed.Parts[parsed.Count++] = WithoutTrailingDots(part);
    }
    start = end + 1;
  }
  return parsed;
}

std::vector<std::string_view> SearchListEntries(std::string_view list) {
  const bool hostForm = list.find(';') == std::string_view::npos && !HasDrive(list);
  return Split(list, hostForm ? ':' : ';');
}

std::string JoinDirectory(std::string_view directory, std::string_view name) {
  std::string joined(directory);
  if (!joined.empty() && joined.back() != '\\' && joined.back() != ':') joined += '\\';
  joined += name;
  return joined;
}

std::string SearchDirectoryList(std::string_view name, std::string_view list,
                                const std::function<bool(std::string_view)>& isFile) {
  if (isFile(name)) return std::string(name);
  for (const std::string_view directory : SearchListEntries(list)) {
    std::string candidate = JoinDirectory(directory, name);
    if (isFile(candidate)) return candidate;
  }
  return {};
}

std::string ExpandDosName(std::string_view name, std::string_view currentDirectory) {
  const DosName parsed = ParseDosName(name);
  const bool currentHasDrive = HasDrive(currentDirectory);
  const char current = currentHasDrive ? UpperCaseChar(currentDirectory[0]) : 'C';
  const char drive = parsed.Drive != '\0' ? parsed.Drive : current;

  // The current directory is already full: its components are only split.
  std::vector<std::string_view> components;
  if (!parsed.FromRoot && currentHasDrive && drive == current) {
    for (const std::string_view part : Split(currentDirectory.substr(2), '\\')) {
      components.push_back(part);
    }
    components.resize(components.size() - std::min(parsed.Ups, components.size()));
  }
  for (const std::string_view part : parsed.Components()) components.push_back(part);

  std::string full{drive, ':', '\\'};
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) full += '\\';
    full += components[i];
  }
  return UpperCaseText(full);
}
