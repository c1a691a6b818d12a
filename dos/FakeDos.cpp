/*
 * Keeps a DOS file system, devices, environment and child runs in memory, so that callers of the
 * Dos interface can be tested without a host. A DOS name goes through ParseDosName and
 * TraceDosName against the working directory, and the path that comes out is the key of an entry
 * in one sorted map. Open handles store that path and a position rather than the bytes, so a
 * change to an entry's contents shows at the next read. Failures are planted ahead of the call
 * they are to hit; those for opens, file operations and closes are used up by it, while a device
 * write error stays until it is set again.
 */
#include "dos/FakeDos.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "base/AsciiCase.h"
#include "dos/DosNames.h"

// Each drive has a root of its own, /A to /Z, but only /C exists at first; another drive's
// directory comes into being when something is added on it.
FakeDos::FakeDos(FakeClock& clock) : clock_(clock) {
  for (char drive = 'A'; drive <= 'Z'; ++drive) drives_.SetRoot(drive, std::string{'/', drive});
  tree_.Make("/C").Directory = true;
}

EntryKind FakeDos::Tree::Kind(const std::string& path) {
  if (path.empty()) return EntryKind::kDirectory;  // the top, holding the drives
  if (const auto found = Entries.find(path); found != Entries.end()) {
    return found->second.Directory ? EntryKind::kDirectory : EntryKind::kFile;
  }
  // The nearest entry on the way says whether the way goes on.
  for (std::size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0;
       slash = path.rfind('/', slash - 1)) {
    // With a file at /C/A.TXT, the path /C/A.TXT/B finds that file as its nearest entry and gives
    // kNotADirectory; /C/NONE/B gets as far as /C and gives kMissing.
    const auto parent = Entries.find(path.substr(0, slash));
    if (parent != Entries.end()) {
      return parent->second.Directory ? EntryKind::kMissing : EntryKind::kNotADirectory;
    }
  }
  return EntryKind::kMissing;
}

bool FakeDos::Tree::List(const std::string& path,
                         const std::function<void(std::string_view)>& each) {
  const auto directory = Entries.find(path);
  if (directory == Entries.end() || !directory->second.Directory) return false;
  // The closing slash keeps siblings out: for /C/SF the prefix /C/SF/ does not take in /C/SF2.
  // Keys with one prefix lie together in the sorted map, so the walk can stop at the first that
  // differs.
  const std::string prefix = path + '/';
  std::vector<std::pair<std::uint64_t, std::string_view>> names;
  for (auto entry = Entries.lower_bound(prefix);
       entry != Entries.end() && entry->first.starts_with(prefix); ++entry) {
    const std::string_view name = std::string_view(entry->first).substr(prefix.size());
    // Entries deeper down share the prefix too; a slash in the rest of the key marks them.
    if (name.find('/') == std::string_view::npos) names.emplace_back(entry->second.Made, name);
  }
  // The map is sorted by name, so the order of making is restored here. Each new entry gets its
  // own number, so the names never decide.
  std::sort(names.begin(), names.end());
  for (const auto& [made, name] : names) each(name);
  return true;
}

// An entry already there keeps its contents and its place in the listing; a caller changes what it
// needs through the reference, which stays valid as a map does not move its nodes.
FakeDos::Tree::Entry& FakeDos::Tree::Make(const std::string& path) {
  const auto [entry, made] = Entries.try_emplace(path);
  if (made) entry->second.Made = made_++;
  return entry->second;
}

const std::string* FakeDos::OpenContents(FileHandle file) {
  const auto open = open_.find(file);
  if (open == open_.end()) return nullptr;
  return &tree_.Entries[open->second.Path].Contents;
}

// No drive is '\0', so no preference is given and the path alone decides: /C/SF gives C.
char FakeDos::CurrentDrive() const {
  return drives_.DriveOf(working_, '\0');
}

NameTrace FakeDos::Trace(std::string_view dosName) {
  return TraceDosName(tree_, drives_, working_, CurrentDrive(), ParseDosName(dosName));
}

void FakeDos::MakeDirectories(const std::string& path) {
  // The search starts at 1 to pass the leading slash: /C/SF/LOGS makes /C, then /C/SF, and the
  // line after the loop makes the whole path.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    tree_.Make(path.substr(0, slash)).Directory = true;
  }
  tree_.Make(path).Directory = true;
}

FakeDos::Tree::Entry& FakeDos::Make(std::string_view dosName, bool directory) {
  const DosName name = ParseDosName(dosName);
  std::string path = StartDirectory(drives_, working_, CurrentDrive(), name);
  MakeDirectories(path);
  const auto parts = name.Components();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // The directories on the way as DOS finds them; the last name exactly as
    // given, so that a test can make entries that differ only in case.
    const bool last = i + 1 == parts.size();
    const std::string found = last ? std::string() : MatchComponent(tree_, path, parts[i]);
    path += '/';
    path += found.empty() ? std::string(parts[i]) : found;
    if (!last) MakeDirectories(path);
  }
  Tree::Entry& entry = tree_.Make(path);
  // A name without components stands for the start directory itself, which must stay a directory
  // even when a file was asked for.
  entry.Directory = directory || parts.empty();
  return entry;
}

std::string FakeDos::Canonical(std::string_view dosName) const {
  return ExpandDosName(dosName, DosDirectory(drives_, CurrentDrive(), working_));
}

void FakeDos::AddFile(std::string_view dosName, std::string contents) {
  Make(dosName, false).Contents = std::move(contents);
}

std::string& FakeDos::Contents(std::string_view dosName) {
  const NameTrace trace = Trace(dosName);
  // A missing last component is no error to the trace, so at() throws for it. The test below
  // catches the rest: a directory, or a trace that failed on an entry that exists.
  Tree::Entry& entry = tree_.Entries.at(trace.HostPath);
  if (trace.Error != DosErrors::kNone || entry.Directory) {
    throw std::out_of_range("no such file: " + std::string(dosName));
  }
  return entry.Contents;
}

void FakeDos::AddDirectory(std::string_view dosName) {
  Make(dosName, true);
}

// The key is completed with the directory current now, so a later change of directory does not
// move a failure planted for a relative name.
void FakeDos::FailOpen(std::string_view dosName, DosError error) {
  openFailures_[Canonical(dosName)] = error;
}

void FakeDos::SetCurrentDirectory(std::string_view dosPath) {
  const NameTrace trace = Trace(dosPath);
  if (trace.Error == DosErrors::kNone && tree_.Kind(trace.HostPath) == EntryKind::kDirectory) {
    working_ = trace.HostPath;
    return;
  }
  // Not in the tree: the name as DOS would complete it.
  const std::string full = Canonical(dosPath);
  working_ = {'/', full[0]};
  for (std::size_t i = 2; i < full.size(); ++i) working_ += full[i] == '\\' ? '/' : full[i];
  while (working_.back() == '/') working_.pop_back();
}

std::string FakeDos::CurrentDirectory() {
  return DosDirectory(drives_, CurrentDrive(), working_);
}

bool FakeDos::TakeFileError(DosError& error) {
  error = nextFileError_;
  nextFileError_ = DosErrors::kNone;
  return error != DosErrors::kNone;
}

DosResult<FileHandle> FakeDos::OpenRead(std::string_view dosName) {
  openedNames_.emplace_back(dosName);
  // Looked up before the tree, so a planted failure also hits a name that does not exist.
  if (const auto failure = openFailures_.find(Canonical(dosName)); failure != openFailures_.end()) {
    const DosError error = failure->second;
    openFailures_.erase(failure);
    return {kNoHandle, error};
  }
  const NameTrace trace = Trace(dosName);
  if (trace.Error != DosErrors::kNone) return {kNoHandle, trace.Error};
  // As the host layer answers an open of what the name reached.
  switch (tree_.Kind(trace.HostPath)) {
    case EntryKind::kFile:
      break;
    case EntryKind::kMissing:
      return {kNoHandle, DosErrors::kFileNotFound};
    case EntryKind::kNotADirectory:
      return {kNoHandle, DosErrors::kPathNotFound};
    default:
      return {kNoHandle, DosErrors::kAccessDenied};
  }
  // Files and devices draw on the same counter, so a file's handle is not also a device's.
  const FileHandle handle = nextHandle_++;
  open_[handle] = OpenFile{trace.HostPath, 0};
  return {handle};
}

DosResult<std::size_t> FakeDos::Read(FileHandle file, char* buffer, std::size_t size) {
  DosError error;
  if (TakeFileError(error)) return {0, error};
  const auto open = open_.find(file);
  if (open == open_.end()) return {0, DosErrors::kInvalidHandle};
  const std::string& contents = tree_.Entries[open->second.Path].Contents;
  // A position at or past the end reads 0 bytes without an error, and the subtraction below cannot
  // wrap. With 10 bytes and position 8, a read of 4 gives 2.
  if (open->second.Position >= contents.size()) return {0};
  const std::size_t count = std::min<std::size_t>(size, contents.size() - open->second.Position);
  std::copy_n(contents.data() + open->second.Position, count, buffer);
  open->second.Position += count;
  return {count};
}

DosError FakeDos::Seek(FileHandle file, std::uint64_t offset) {
  DosError error;
  if (TakeFileError(error)) return error;
  const auto open = open_.find(file);
  if (open == open_.end()) return DosErrors::kInvalidHandle;
  open->second.Position = offset;
  return DosErrors::kNone;
}

DosResult<std::uint64_t> FakeDos::FileSize(FileHandle file) {
  DosError error;
  if (TakeFileError(error)) return {0, error};
  const auto open = open_.find(file);
  if (open == open_.end()) return {0, DosErrors::kInvalidHandle};
  return {tree_.Entries[open->second.Path].Contents.size()};
}

DosError FakeDos::Close(FileHandle file) {
  DosError error;
  // This error returns before the handle is erased, so the file stays open; nextCloseError_ is
  // used only once the handle is gone, and a bad handle leaves it waiting.
  if (TakeFileError(error)) return error;
  if (open_.erase(file) == 0) return DosErrors::kInvalidHandle;
  return std::exchange(nextCloseError_, DosErrors::kNone);
}

void FakeDos::AddDevice(std::string_view dosName) {
  devices_.insert(UpperCaseText(dosName));
}

DosResult<FileHandle> FakeDos::OpenDevice(std::string_view dosName) {
  const std::string name = UpperCaseText(dosName);
  if (!devices_.contains(name)) return {kNoHandle, DosErrors::kFileNotFound};
  const FileHandle handle = nextHandle_++;
  openDevices_[handle] = name;
  return {handle};
}

DosError FakeDos::WriteDevice(FileHandle device, std::string_view bytes) {
  const auto open = openDevices_.find(device);
  if (open == openDevices_.end()) return DosErrors::kInvalidHandle;
  // A refused write is not recorded.
  if (deviceWriteError_ != DosErrors::kNone) return deviceWriteError_;
  deviceWrites_.push_back({open->second, std::string(bytes), clock_.NowMs});
  return DosErrors::kNone;
}

DosError FakeDos::CloseDevice(FileHandle device) {
  return openDevices_.erase(device) == 1 ? DosErrors::kNone : DosErrors::kInvalidHandle;
}

DosError FakeDos::ChangeDirectory(std::string_view dosPath) {
  const NameTrace trace = Trace(dosPath);
  if (trace.Error != DosErrors::kNone) return trace.Error;
  // A missing last component passes the trace and is refused here; the working directory changes
  // only on success.
  if (tree_.Kind(trace.HostPath) != EntryKind::kDirectory) return DosErrors::kPathNotFound;
  working_ = trace.HostPath;
  return DosErrors::kNone;
}

void FakeDos::SetEnvironment(std::string_view name, std::string_view value) {
  // Names kept as given, as the host keeps them.
  for (auto& entry : environment_) {
    if (entry.first == name) {
      entry.second = value;
      return;
    }
  }
  environment_.emplace_back(name, value);
}

std::string FakeDos::EnvironmentValue(std::string_view name) {
  // The name upper-cased, then matched exactly, as DOS looks it up.
  const std::string key = UpperCaseText(name);
  for (const auto& entry : environment_) {
    if (entry.first == key) return entry.second.substr(0, 255);
  }
  return {};
}

std::string FakeDos::SearchPathList(std::string_view fileName, std::string_view directories) {
  return SearchDirectoryList(fileName, directories, [this](std::string_view candidate) {
    const NameTrace trace = Trace(candidate);
    return trace.Error == DosErrors::kNone && tree_.Kind(trace.HostPath) == EntryKind::kFile;
  });
}

std::string FakeDos::FullPathName(std::string_view fileName) {
  return ExpandDosName(fileName, CurrentDirectory());
}

void FakeDos::RunProgram(std::string_view programPath, std::string_view commandTail) {
  // The run is recorded before OnRun is called, so the callback already finds it in Runs(), cut to
  // 79 and 126 characters.
  runs_.push_back(
      {std::string(programPath.substr(0, 79)), std::string(commandTail.substr(0, 126))});
  lastExitCode_ = OnRun ? OnRun(runs_.back()) : 0;
}
