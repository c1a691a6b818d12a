// Any bytes as a DOS name through the lexical rules and the resolver (over a
// small tree in memory), and the same bytes as a host working directory
// shown in DOS form: no crash, nothing out of range, and what comes out
// keeps the rules' promises.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/AsciiCase.h"
#include "dos/DosNames.h"
#include "posix/DosPath.h"

namespace {
void Require(bool holds) {
  if (!holds) std::abort();
}

// C: is /c, with case variants, a file on the way and long names to shorten.
class SmallTree final : public DirectoryListing {
 public:
  EntryKind Kind(const std::string& path) override {
    if (path.empty()) return EntryKind::kDirectory;
    const auto found = entries_.find(path);
    if (found == entries_.end()) return EntryKind::kMissing;
    return found->second ? EntryKind::kDirectory : EntryKind::kRegularFile;
  }
  bool List(const std::string& path, const std::function<void(std::string_view)>& each) override {
    if (Kind(path) != EntryKind::kDirectory) return false;
    const std::string prefix = path + '/';
    for (const auto& [name, directory] : entries_) {
      if (!name.starts_with(prefix)) continue;
      const std::string_view rest = std::string_view(name).substr(prefix.size());
      if (rest.find('/') == std::string_view::npos) each(rest);
    }
    return true;
  }

 private:
  std::map<std::string, bool> entries_{
      {"/c", true},
      {"/c/SF", true},
      {"/c/sf", true},
      {"/c/sf/A.LOG", false},
      {"/c/Long Name", true},
      {"/c/Long Named", true},
      {"/c/Long Name/x y.ansi", false},
      {"/c/FD.LOG", false},
  };
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  const DosName parsed = ParseDosName(name);

  Require(parsed.Length <= DosName::kMaxLength && parsed.Length <= name.size());
  Require(name.substr(0, parsed.Length).find('\0') == std::string_view::npos);
  Require(parsed.Count <= DosName::kMaxParts);
  Require(parsed.Drive == '\0' || (parsed.Drive >= 'A' && parsed.Drive <= 'Z'));
  Require(!(parsed.BadDrive && parsed.Drive != '\0'));
  Require(!(parsed.FromRoot && parsed.Ups > 0));
  for (const std::string_view part : parsed.Components()) {
    Require(!part.empty() && part != "." && part != "..");
    Require(part.find_first_of("\\/") == std::string_view::npos);
    Require(part.back() != '.' || part.find_first_not_of('.') == std::string_view::npos);
    Require(part.data() >= name.data() && part.data() + part.size() <= name.data() + parsed.Length);
  }

  const std::string full = ExpandDosName(name, "C:\\SF");
  Require(full.size() >= 3 && full[1] == ':' && full[2] == '\\');
  Require(full.find('/') == std::string::npos);

  DriveMap drives;
  drives.SetRoot('C', "/c");
  SmallTree tree;
  const NameTrace trace = TraceDosName(tree, drives, "/c/sf", 'C', parsed);
  Require(trace.Error == DosErrors::kNone || trace.Error == DosErrors::kPathNotFound);
  if (trace.Problem == NameProblem::kNone) {
    Require(trace.FailedIndex == NameTrace::kNoIndex && trace.FailedComponent.empty());
    Require(trace.Kind == EntryKind::kRegularFile || trace.Kind == EntryKind::kDirectory);
    Require(RootContains(drives.Root(parsed.Drive != '\0' ? parsed.Drive : 'C'), trace.HostPath));
  }
  if (trace.FailedIndex != NameTrace::kNoIndex) {
    Require(trace.FailedIndex < parsed.Count);
    Require(trace.FailedComponent == parsed.Parts[trace.FailedIndex]);
  }

  // The input as a directory's listing, one name between slashes.
  std::vector<std::string> listing;
  for (std::size_t start = 0; start <= name.size();) {
    const std::size_t slash = std::min(name.find('/', start), name.size());
    const std::string_view entry = name.substr(start, slash - start);
    if (!entry.empty() && entry != "." && entry != "..") listing.emplace_back(entry);
    start = slash + 1;
  }
  const DosboxDirectory dosbox(listing);
  for (std::size_t i = 0; i < listing.size(); ++i) {
    const std::string& shortName = dosbox.ShortName(i);
    Require(shortName.find(' ') == std::string::npos);
    Require(UpperCaseText(shortName) == shortName);
    if (shortName.find('~') != std::string::npos) Require(shortName.size() <= 12);
    // DOS hands no name over with a dot at its end.
    if (shortName.back() == '.') continue;
    const std::size_t found = dosbox.Find(shortName);
    Require(found < listing.size() && dosbox.ShortName(found) == shortName);
  }

  std::string working = "/";
  for (const char c : name) {
    if (c != '\0') working += c == '\\' ? '/' : c;
  }
  const std::string_view kept = DropLastComponents(working, parsed.Ups);
  Require(std::string_view(working).starts_with(kept));

  const DriveMap hostRoot;  // every drive the host root: touches no disk
  const char drive = hostRoot.DriveOf(working, parsed.Drive);
  Require(drive >= 'A' && drive <= 'Z');
  const std::string dos = DosDirectory(hostRoot, drive, working);
  Require(dos.size() >= 3 && dos[1] == ':' && dos[2] == '\\');
  Require(dos.find('/') == std::string::npos);
  return 0;
}
