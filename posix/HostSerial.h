#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/ChildTerminal.h"
#include "base/UniqueFd.h"
#include "dos/Dos.h"
#include "posix/SerialModes.h"

// The host device the sysop gave COM`port` (1..4): ORVANTIS_COM<n> when it
// is set and not empty; "" else.
std::string SerialSetting(int port);

// The host device that COM`port` (1..4) stands for: its setting, else
// /dev/ttyS<n-1>.
std::string SerialHostDevice(int port);

// COM1..COM4 on the host: one port open at a time, written to and never
// read; a port still open at the end is closed as CloseDevice would.
class HostSerial {
 public:
  HostSerial() = default;
  ~HostSerial();
  HostSerial(const HostSerial&) = delete;
  HostSerial& operator=(const HostSerial&) = delete;

  // The screen is brought up to date through this before a write that may
  // wait long.
  void SetTerminal(ChildTerminal* terminal) { terminal_ = terminal; }

  DosResult<FileHandle> OpenDevice(std::string_view dosName);
  DosError WriteDevice(FileHandle device, std::string_view bytes);
  DosError CloseDevice(FileHandle device);
  // The device of the last COMn that could not be opened, and the setting
  // that names it, as one line for standard error; "" when none failed.
  const std::string& DeviceFailureNote() const { return deviceFailure_; }

 private:
  struct SerialPort {
    UniqueFd Fd;
    bool Terminal = false;
    SerialModes Modes;
  };
  std::unique_ptr<SerialPort> serial_;
  ChildTerminal* terminal_ = nullptr;
  std::string deviceFailure_;
};
