#pragma once

#include <signal.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/ChildTerminal.h"
#include "base/UniqueFd.h"
#include "dos/Dos.h"
#include "posix/DosPath.h"
#include "posix/SerialModes.h"

// What the current directory shows, after "C:\\", when the host cannot name
// the working directory (removed, or its path longer than a path may be).
inline constexpr std::string_view kUnnameableDirectory = "(unnameable)";

// The host device that COM`port` (1..4) stands for: ORVANTIS_COM<n>, else
// /dev/ttyS<n-1>.
std::string SerialHostDevice(int port);

// A search list in the host's own form (PATH=/usr/bin:/bin): its entries are
// host directories, whatever the drives stand for.
bool IsHostList(std::string_view list);

// DOS services on a POSIX host: drive letters mapped to host directories,
// COMn to host devices, the interpreter and programs run as child processes.
// Each area lives in a file of its own: PosixFiles.cpp, PosixSerial.cpp,
// PosixChild.cpp.
class PosixDos : public Dos {
 public:
  PosixDos();
  ~PosixDos() override;
  PosixDos(const PosixDos&) = delete;
  PosixDos& operator=(const PosixDos&) = delete;

  // The console hands the terminal over to child programs through this.
  void SetChildTerminal(ChildTerminal* terminal) { childTerminal_ = terminal; }

  // Files and directories (PosixFiles.cpp).
  DosResult<FileHandle> OpenRead(std::string_view dosName) override;
  DosResult<std::size_t> Read(FileHandle file, char* buffer, std::size_t size) override;
  DosError Seek(FileHandle file, std::uint64_t offset) override;
  DosResult<std::uint64_t> FileSize(FileHandle file) override;
  DosError Close(FileHandle file) override;
  std::string CurrentDirectory() override;
  DosError ChangeDirectory(std::string_view dosPath) override;
  // Why a file's DOS name does or does not open, as OpenRead would take it
  // (a host path included). Opens nothing.
  NameTrace ExplainName(std::string_view dosName);
  // The drive map, read from the environment at the first use.
  const DriveMap& Drives();

  // Serial devices (PosixSerial.cpp).
  DosResult<FileHandle> OpenDevice(std::string_view dosName) override;
  DosError WriteDevice(FileHandle device, std::string_view bytes) override;
  DosError CloseDevice(FileHandle device) override;

  // Environment, search, child programs (PosixChild.cpp).
  std::string EnvironmentValue(std::string_view name) override;
  std::string SearchPathList(std::string_view fileName, std::string_view directories) override;
  std::string FullPathName(std::string_view fileName) override;
  void RunProgram(std::string_view programPath, std::string_view commandTail) override;
  std::uint16_t LastExitCode() override;
  std::uint64_t LargestFreeBlock() override;
  void ExchangeInterruptVectors() override;

 private:
  ChildTerminal* childTerminal_ = nullptr;

  // --- files state (PosixFiles.cpp) ---
  // The host path of a DOS name, resolved against the working directory.
  DosResult<std::string> HostPath(std::string_view dosName);
  // Opens the regular file at a resolved host path.
  DosResult<FileHandle> OpenHostFile(const DosResult<std::string>& path);
  DriveMap drives_;
  bool drivesLoaded_ = false;
  // The drive last made current: it shows the working directory when other
  // drives hold it as closely.
  char chosenDrive_ = '\0';
  // The drive that shows the working directory `working` (WorkingDirectory).
  char CurrentDrive(std::string_view working);
  // An unnamed working directory, held open when CurrentDirectory gave
  // `unnamedShown_` for it, so that changing to that text goes back to it.
  UniqueFd unnamedWorking_;
  std::string unnamedShown_;
  // Each open file: its descriptor (the handle), owned here so that a file
  // still open at the end is closed, and its position, kept here so that a
  // positioned read is one pread rather than an lseek and a read.
  struct OpenFile {
    UniqueFd Descriptor;
    std::uint64_t Position = 0;
  };
  std::unordered_map<FileHandle, OpenFile> files_;

  // --- serial state (PosixSerial.cpp) ---
  // The one port open, if any; a port still open at the end is closed as
  // CloseDevice would.
  struct SerialPort {
    UniqueFd Fd;
    bool Terminal = false;
    SerialModes Modes;
  };
  std::unique_ptr<SerialPort> serial_;
  void ReleaseSerial();

  // --- child state (PosixChild.cpp) ---
  bool IsHostFile(std::string_view dosName);
  // The regular file that a name of host directories stands for, each
  // component matched as a DOS name's is; "" when there is none.
  static std::string HostFileOnHost(std::string_view hostName);
  // The host file of a program to run.
  DosResult<std::string> ProgramFile(std::string_view programPath);
  // The length of the full DOS name of a host file at the start of an
  // interpreter's line, and that file's host path; 0 when there is none.
  std::size_t LeadingProgramFile(std::string_view line, std::string& hostPath);
  // The last hit of SearchPathList in a host directory, as built and as the
  // host path it stands for, for FullPathName to name.
  struct HostHit {
    std::string Name;
    std::string HostPath;
  };
  HostHit hostHit_;
  std::uint16_t lastExitCode_ = 0;
  bool vectorsExchanged_ = false;
  // The program's dispositions of SIGINT and SIGQUIT while the shell runs.
  std::array<struct sigaction, 2> programSignals_{};
};
