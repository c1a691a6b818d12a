#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/Calendar.h"
#include "dos/Dos.h"

// DOS services in memory, for the procedures' tests. Names are matched as DOS
// matches them: letter case ignored, "/" as "\", relative to the current
// directory. Time comes from the same fake clock as the test console's.
class FakeDos : public Dos {
 public:
  explicit FakeDos(FakeClock& clock) : clock_(clock) {}

  // --- set-up and inspection -------------------------------------------------
  // Files: the contents may be changed at any time, as another program would.
  void AddFile(std::string_view dosName, std::string contents);
  std::string& Contents(std::string_view dosName);
  void AddDirectory(std::string_view dosName);
  // The next open of this name fails with `error`.
  void FailOpen(std::string_view dosName, DosError error);
  // The next Read, Seek, FileSize or Close on any file fails with `error`.
  void FailNextFileOperation(DosError error) { nextFileError_ = error; }
  std::string Canonical(std::string_view dosName) const;
  int OpenFiles() const { return static_cast<int>(open_.size()); }
  // Every name handed to OpenRead, as given.
  const std::vector<std::string>& OpenedNames() const { return openedNames_; }

  struct DeviceWrite {
    std::string Device;
    std::string Bytes;
    std::uint64_t AtMs;
  };
  void AddDevice(std::string_view dosName);
  void FailDeviceWrites(DosError error) { deviceWriteError_ = error; }
  const std::vector<DeviceWrite>& DeviceWrites() const { return deviceWrites_; }
  int OpenDevices() const { return static_cast<int>(openDevices_.size()); }

  void SetEnvironment(std::string_view name, std::string_view value);
  void SetCurrentDirectory(std::string_view dosPath) { currentDirectory_ = Canonical(dosPath); }
  void SetLargestFreeBlock(std::uint64_t paragraphs) { freeParagraphs_ = paragraphs; }
  int VectorExchanges() const { return vectorExchanges_; }

  struct ChildRun {
    std::string Program;
    std::string Tail;
  };
  // Decides each child's exit code (0 when unset); may change fake state.
  std::function<std::uint16_t(const ChildRun&)> OnRun;
  const std::vector<ChildRun>& Runs() const { return runs_; }

  // --- Dos -----------------------------------------------------------------------
  DosResult<FileHandle> OpenRead(std::string_view dosName) override;
  DosResult<std::size_t> Read(FileHandle file, char* buffer, std::size_t size) override;
  DosError Seek(FileHandle file, std::uint64_t offset) override;
  DosResult<std::uint64_t> FileSize(FileHandle file) override;
  DosError Close(FileHandle file) override;
  DosResult<FileHandle> OpenDevice(std::string_view dosName) override;
  DosError WriteDevice(FileHandle device, std::string_view bytes) override;
  DosError CloseDevice(FileHandle device) override;
  std::string CurrentDirectory() override { return currentDirectory_; }
  DosError ChangeDirectory(std::string_view dosPath) override;
  std::string EnvironmentValue(std::string_view name) override;
  std::string SearchPathList(std::string_view fileName, std::string_view directories) override;
  std::string FullPathName(std::string_view fileName) override;
  void RunProgram(std::string_view programPath, std::string_view commandTail) override;
  std::uint16_t LastExitCode() override { return lastExitCode_; }
  std::uint64_t LargestFreeBlock() override { return freeParagraphs_; }
  void ExchangeInterruptVectors() override { ++vectorExchanges_; }

 private:
  struct OpenFile {
    std::string Name;
    std::uint64_t Position = 0;
  };
  bool TakeFileError(DosError& error);

  FakeClock& clock_;
  std::map<std::string, std::string> files_;
  std::set<std::string> directories_{"C:\\"};
  std::map<std::string, DosError> openFailures_;
  std::map<FileHandle, OpenFile> open_;
  std::vector<std::string> openedNames_;
  DosError nextFileError_ = DosErrors::kNone;
  FileHandle nextHandle_ = 5;

  std::set<std::string> devices_;
  std::map<FileHandle, std::string> openDevices_;
  std::vector<DeviceWrite> deviceWrites_;
  DosError deviceWriteError_ = DosErrors::kNone;

  std::vector<std::pair<std::string, std::string>> environment_;
  std::string currentDirectory_ = "C:\\";
  std::uint64_t freeParagraphs_ = 598 * 64;
  int vectorExchanges_ = 0;
  std::vector<ChildRun> runs_;
  std::uint16_t lastExitCode_ = 0;
};
