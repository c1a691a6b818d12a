#pragma once

#include <signal.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/ChildTerminal.h"
#include "dos/Dos.h"
#include "posix/HostFiles.h"
#include "posix/HostNames.h"

// A search list in the host's own form (PATH=/usr/bin:/bin): its entries are
// host directories, whatever the drives stand for.
bool IsHostList(std::string_view list);

// The environment, the program search, and the interpreter and programs run
// as child processes in the terminal as it was when the program started.
class HostChildren {
 public:
  HostChildren(HostNames& names, HostFiles& files) : names_(names), files_(files) {}

  // The console hands the terminal over to child programs through this.
  void SetChildTerminal(ChildTerminal* terminal) { childTerminal_ = terminal; }

  static std::string EnvironmentValue(std::string_view name);
  std::string SearchPathList(std::string_view fileName, std::string_view directories);
  std::string FullPathName(std::string_view fileName);
  void RunProgram(std::string_view programPath, std::string_view commandTail);
  std::uint16_t LastExitCode() const { return lastExitCode_; }
  static std::uint64_t LargestFreeBlock();
  void ExchangeInterruptVectors();

 private:
  bool IsHostFile(std::string_view dosName);
  // The regular file that a name of host directories stands for, each
  // component matched as a DOS name's is; "" when there is none.
  static std::string HostFileOnHost(std::string_view hostName);
  // The host file of a program to run.
  DosResult<std::string> ProgramFile(std::string_view programPath);
  // The length of the full DOS name of a host file at the start of an
  // interpreter's line, and that file's host path; 0 when there is none.
  std::size_t LeadingProgramFile(std::string_view line, std::string& hostPath);

  HostNames& names_;
  HostFiles& files_;
  ChildTerminal* childTerminal_ = nullptr;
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
