#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/ChildTerminal.h"
#include "dos/Dos.h"
#include "posix/DosPath.h"
#include "posix/HostChildren.h"
#include "posix/HostFiles.h"
#include "posix/HostNames.h"
#include "posix/HostSerial.h"

// DOS services on a POSIX host, one facade over the host's parts, each with
// its own state: the names (drive letters mapped to host directories), the
// files and the working directory, COMn as host devices, and the
// environment and programs run as child processes.
class PosixDos : public Dos {
 public:
  PosixDos() = default;
  ~PosixDos() override = default;
  PosixDos(const PosixDos&) = delete;
  PosixDos& operator=(const PosixDos&) = delete;

  // The console hands the terminal over to child programs through this.
  void SetChildTerminal(ChildTerminal* terminal) {
    serial_.SetTerminal(terminal);
    children_.SetChildTerminal(terminal);
  }

  DosResult<FileHandle> OpenRead(std::string_view dosName) override {
    return files_.OpenRead(dosName);
  }
  DosResult<std::size_t> Read(FileHandle file, char* buffer, std::size_t size) override {
    return files_.Read(file, buffer, size);
  }
  DosError Seek(FileHandle file, std::uint64_t offset) override {
    return files_.Seek(file, offset);
  }
  DosResult<std::uint64_t> FileSize(FileHandle file) override { return files_.FileSize(file); }
  DosError Close(FileHandle file) override { return files_.Close(file); }
  std::string CurrentDirectory() override { return files_.CurrentDirectory(); }
  DosError ChangeDirectory(std::string_view dosPath) override {
    return files_.ChangeDirectory(dosPath);
  }
  // Why a file's DOS name does or does not open, as OpenRead would take it
  // (a host path included). Opens nothing.
  NameTrace ExplainName(std::string_view dosName) { return names_.ExplainName(dosName); }
  // The drive map, read from the environment at the first use.
  const DriveMap& Drives() { return names_.Drives(); }

  DosResult<FileHandle> OpenDevice(std::string_view dosName) override {
    return serial_.OpenDevice(dosName);
  }
  DosError WriteDevice(FileHandle device, std::string_view bytes) override {
    return serial_.WriteDevice(device, bytes);
  }
  DosError CloseDevice(FileHandle device) override { return serial_.CloseDevice(device); }
  // The device of the last COMn that could not be opened, and the setting
  // that names it, as one line for standard error; "" when none failed.
  const std::string& DeviceFailureNote() const { return serial_.DeviceFailureNote(); }

  std::string EnvironmentValue(std::string_view name) override {
    return HostChildren::EnvironmentValue(name);
  }
  std::string SearchPathList(std::string_view fileName, std::string_view directories) override {
    return children_.SearchPathList(fileName, directories);
  }
  std::string FullPathName(std::string_view fileName) override {
    return children_.FullPathName(fileName);
  }
  void RunProgram(std::string_view programPath, std::string_view commandTail) override {
    children_.RunProgram(programPath, commandTail);
  }
  std::uint16_t LastExitCode() override { return children_.LastExitCode(); }
  std::uint64_t LargestFreeBlock() override { return HostChildren::LargestFreeBlock(); }
  void ExchangeInterruptVectors() override { children_.ExchangeInterruptVectors(); }

 private:
  HostNames names_;
  HostFiles files_{names_};
  HostSerial serial_;
  HostChildren children_{names_, files_};
};
