#include "dos/DosNames.h"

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

}  // namespace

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
