#include "dos/DosNames.h"

#include <cstddef>

namespace {

constexpr std::size_t kNameLimit = 79;

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsLetter(char c) {
  return Upper(c) >= 'A' && Upper(c) <= 'Z';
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

// Applies the components of `path` to `components`.
void AddComponents(std::string_view path, std::vector<std::string>& components) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string_view component = path.substr(start, end - start);
    if (component == "..") {
      if (!components.empty()) components.pop_back();
    } else if (!component.empty() && component != ".") {
      components.emplace_back(component);
    }
    start = end + 1;
  }
}

}  // namespace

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
  name = name.substr(0, kNameLimit);
  char drive = HasDrive(currentDirectory) ? Upper(currentDirectory[0]) : 'C';
  if (HasDrive(name)) {
    drive = Upper(name[0]);
    name.remove_prefix(2);
  }
  std::vector<std::string> components;
  if (name.empty() || !IsSeparator(name[0])) {
    if (HasDrive(currentDirectory) && Upper(currentDirectory[0]) == drive) {
      AddComponents(currentDirectory.substr(2), components);
    }
  }
  AddComponents(name, components);

  std::string full{drive, ':', '\\'};
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) full += '\\';
    full += components[i];
  }
  for (char& c : full) c = Upper(c);
  return full;
}
