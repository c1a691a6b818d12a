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
#include "dos/DosResolver.h"

// DOS services in memory, for the procedures' tests. Its files and
// directories form a tree that the DOS-name resolver of the host layer
// walks (DosResolver.h), so names resolve here exactly as they do on the
// host: drive X: is the tree's /X, the names as they were added, each
// directory listing its entries in the order they were made. Time comes
// from the same fake clock as the test console's.
class FakeDos : public Dos {
 public:
  explicit FakeDos(FakeClock& clock);

  // --- set-up and inspection -------------------------------------------------
  // Files: the contents may be changed at any time, as another program would.
  // The directories on the way are found as DOS finds them (those missing
  // are made); the last name is taken exactly as given, as on a host whose
  // names differ in case, and an entry of exactly that name is replaced.
  void AddFile(std::string_view dosName, std::string contents);
  std::string& Contents(std::string_view dosName);
  void AddDirectory(std::string_view dosName);
  // The next open of this name (as Canonical makes it) fails with `error`.
  void FailOpen(std::string_view dosName, DosError error);
  // The next Read, Seek, FileSize or Close on any file fails with `error`.
  void FailNextFileOperation(DosError error) { nextFileError_ = error; }
  // The next Close of a file fails with `error` (reads and seeks before it
  // succeed); the handle is closed all the same.
  void FailNextClose(DosError error) { nextCloseError_ = error; }
  // The full upper-case DOS name (ExpandDosName), lexically: no tree looked at.
  std::string Canonical(std::string_view dosName) const;
  int OpenFiles() const { return static_cast<int>(open_.size()); }
  // The bytes of an open file as they stand now; none for a handle not open.
  const std::string* OpenContents(FileHandle file);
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
  // Also a directory the tree does not hold, as one removed meanwhile.
  void SetCurrentDirectory(std::string_view dosPath);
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
  std::string CurrentDirectory() override;
  DosError ChangeDirectory(std::string_view dosPath) override;
  std::string EnvironmentValue(std::string_view name) override;
  std::string SearchPathList(std::string_view fileName, std::string_view directories) override;
  std::string FullPathName(std::string_view fileName) override;
  void RunProgram(std::string_view programPath, std::string_view commandTail) override;
  std::uint16_t LastExitCode() override { return lastExitCode_; }
  std::uint64_t LargestFreeBlock() override { return freeParagraphs_; }
  void ExchangeInterruptVectors() override { ++vectorExchanges_; }

 private:
  // The files and directories, by path ("/C/SF/CALLERS.LOG").
  class Tree final : public DirectoryListing {
   public:
    struct Entry {
      bool Directory = false;
      std::string Contents;
      std::uint64_t Made = 0;  // its place in its directory's order
    };
    EntryKind Kind(const std::string& path) override;
    // In the order the entries were made, as a host directory lists them.
    bool List(const std::string& path, const std::function<void(std::string_view)>& each) override;
    // The entry at `path`, made (last in its directory's order) if new.
    Entry& Make(const std::string& path);
    std::map<std::string, Entry> Entries;

   private:
    std::uint64_t made_ = 0;
  };
  struct OpenFile {
    std::string Path;
    std::uint64_t Position = 0;
  };
  bool TakeFileError(DosError& error);
  char CurrentDrive() const;
  NameTrace Trace(std::string_view dosName);
  // The path of `dosName`, made as a file or directory with its directories.
  Tree::Entry& Make(std::string_view dosName, bool directory);
  void MakeDirectories(const std::string& path);

  FakeClock& clock_;
  DriveMap drives_;
  Tree tree_;
  std::string working_ = "/C";
  std::map<std::string, DosError> openFailures_;
  std::map<FileHandle, OpenFile> open_;
  std::vector<std::string> openedNames_;
  DosError nextFileError_ = DosErrors::kNone;
  DosError nextCloseError_ = DosErrors::kNone;
  FileHandle nextHandle_ = 5;
  std::set<std::string> devices_;
  std::map<FileHandle, std::string> openDevices_;
  std::vector<DeviceWrite> deviceWrites_;
  DosError deviceWriteError_ = DosErrors::kNone;

  std::vector<std::pair<std::string, std::string>> environment_;
  std::uint64_t freeParagraphs_ = 598 * 64;
  int vectorExchanges_ = 0;
  std::vector<ChildRun> runs_;
  std::uint16_t lastExitCode_ = 0;
};
