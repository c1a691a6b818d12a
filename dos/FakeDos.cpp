#include "dos/FakeDos.h"

#include <algorithm>

#include "base/AsciiCase.h"
#include "dos/DosNames.h"

namespace {
std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '/') c = '\\';
  }
  return upper;
}
}  // namespace

std::string FakeDos::Canonical(std::string_view dosName) const {
  return ExpandDosName(dosName.substr(0, 79), currentDirectory_);
}

void FakeDos::AddFile(std::string_view dosName, std::string contents) {
  files_[Canonical(dosName)] = std::move(contents);
}

std::string& FakeDos::Contents(std::string_view dosName) {
  return files_.at(Canonical(dosName));
}

void FakeDos::AddDirectory(std::string_view dosName) {
  directories_.insert(Canonical(dosName));
}

void FakeDos::FailOpen(std::string_view dosName, DosError error) {
  openFailures_[Canonical(dosName)] = error;
}

bool FakeDos::TakeFileError(DosError& error) {
  error = nextFileError_;
  nextFileError_ = DosErrors::kNone;
  return error != DosErrors::kNone;
}

DosResult<FileHandle> FakeDos::OpenRead(std::string_view dosName) {
  openedNames_.emplace_back(dosName);
  const std::string name = Canonical(dosName);
  if (const auto failure = openFailures_.find(name); failure != openFailures_.end()) {
    const DosError error = failure->second;
    openFailures_.erase(failure);
    return {kNoHandle, error};
  }
  if (!files_.contains(name)) {
    const std::string parent = name.substr(0, name.rfind('\\'));
    const bool parentExists = directories_.contains(parent.size() == 2 ? parent + "\\" : parent);
    return {kNoHandle, parentExists ? DosErrors::kFileNotFound : DosErrors::kPathNotFound};
  }
  const FileHandle handle = nextHandle_++;
  open_[handle] = OpenFile{name, 0};
  return {handle};
}

DosResult<std::size_t> FakeDos::Read(FileHandle file, char* buffer, std::size_t size) {
  DosError error;
  if (TakeFileError(error)) return {0, error};
  const auto open = open_.find(file);
  if (open == open_.end()) return {0, DosErrors::kInvalidHandle};
  const std::string& contents = files_[open->second.Name];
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
  return {files_[open->second.Name].size()};
}

DosError FakeDos::Close(FileHandle file) {
  DosError error;
  if (TakeFileError(error)) return error;
  return open_.erase(file) == 1 ? DosErrors::kNone : DosErrors::kInvalidHandle;
}

void FakeDos::AddDevice(std::string_view dosName) {
  devices_.insert(Upper(dosName));
}

DosResult<FileHandle> FakeDos::OpenDevice(std::string_view dosName) {
  const std::string name = Upper(dosName);
  if (!devices_.contains(name)) return {kNoHandle, DosErrors::kFileNotFound};
  const FileHandle handle = nextHandle_++;
  openDevices_[handle] = name;
  return {handle};
}

DosError FakeDos::WriteDevice(FileHandle device, std::string_view bytes) {
  const auto open = openDevices_.find(device);
  if (open == openDevices_.end()) return DosErrors::kInvalidHandle;
  if (deviceWriteError_ != DosErrors::kNone) return deviceWriteError_;
  deviceWrites_.push_back({open->second, std::string(bytes), clock_.NowMs});
  return DosErrors::kNone;
}

DosError FakeDos::CloseDevice(FileHandle device) {
  return openDevices_.erase(device) == 1 ? DosErrors::kNone : DosErrors::kInvalidHandle;
}

DosError FakeDos::ChangeDirectory(std::string_view dosPath) {
  const std::string target = Canonical(dosPath);
  if (!directories_.contains(target)) return DosErrors::kPathNotFound;
  currentDirectory_ = target;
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
    return files_.contains(Canonical(candidate));
  });
}

std::string FakeDos::FullPathName(std::string_view fileName) {
  return ExpandDosName(fileName, currentDirectory_);
}

void FakeDos::RunProgram(std::string_view programPath, std::string_view commandTail) {
  runs_.push_back(
      {std::string(programPath.substr(0, 79)), std::string(commandTail.substr(0, 126))});
  lastExitCode_ = OnRun ? OnRun(runs_.back()) : 0;
}
