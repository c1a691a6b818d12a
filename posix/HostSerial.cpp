// COM1..COM4 on the host: each stands for a host device, written to and never
// read, whose settings are put back when the program lets go of it.

#include "posix/HostSerial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "base/AsciiCase.h"
#include "base/EscapedText.h"
#include "base/UniqueFd.h"
#include "posix/DosPath.h"
#include "posix/SerialModes.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long one command line may take to be handed to the device, and the
// device to send what it holds before close.
constexpr auto kWriteBound = std::chrono::seconds(5);
constexpr auto kDrainStep = std::chrono::milliseconds(10);

// As the files' errors, but for EIO: a device that does not answer its open
// has had no read to fail, and DOS calls that a general failure.
DosError OpenErrorOf(int error) {
  return error == EIO ? DosErrors::kGeneralFailure : DosErrorFromErrno(error);
}

// "COM1".."COM4", in any letter case, to 1..4; 0 for any other name.
int PortNumber(std::string_view dosName) {
  if (dosName.size() != 4 || !EqualIgnoringCase(dosName.substr(0, 3), "COM")) return 0;
  return (dosName[3] >= '1' && dosName[3] <= '4') ? dosName[3] - '0' : 0;
}

// Waits, up to the bound, for the device to have sent what it holds; what is
// still held then is dropped, so that neither close nor the program's exit
// waits on a port whose flow control never lets go.
bool DrainWithin(int fd, Clock::duration bound) {
  const Clock::time_point deadline = Clock::now() + bound;
  for (;;) {
    int pending = 0;
    if (ioctl(fd, TIOCOUTQ, &pending) != 0 || pending <= 0) return true;
    if (Clock::now() >= deadline) {
      tcflush(fd, TCOFLUSH);
      return false;
    }
    std::this_thread::sleep_for(kDrainStep);
  }
}

// The descriptor is non-blocking: each wait is a poll with what is left of
// the bound, so a device held by flow control or gone ends in a write fault.
DosError WriteWithin(int fd, std::string_view bytes, Clock::duration bound) {
  const Clock::time_point deadline = Clock::now() + bound;
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = write(fd, bytes.data() + written, bytes.size() - written);
    if (count > 0) {
      written += static_cast<std::size_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      return errno == EBADF ? DosErrors::kInvalidHandle : DosErrors::kWriteFault;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return DosErrors::kWriteFault;
    pollfd ready{fd, POLLOUT, 0};
    const int polled = poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno != EINTR) return DosErrors::kWriteFault;
    if (polled > 0 && (ready.revents & POLLOUT) == 0) return DosErrors::kWriteFault;
  }
  return DosErrors::kNone;
}

}  // namespace

std::string SerialSetting(int port) {
  const char* chosen = std::getenv(("ORVANTIS_COM" + std::to_string(port)).c_str());
  return chosen != nullptr ? chosen : "";
}

std::string SerialHostDevice(int port) {
  std::string chosen = SerialSetting(port);
  return chosen.empty() ? "/dev/ttyS" + std::to_string(port - 1) : chosen;
}

DosResult<FileHandle> HostSerial::OpenDevice(std::string_view dosName) {
  const int port = PortNumber(dosName);
  if (port == 0) return {kNoHandle, DosErrors::kFileNotFound};
  if (serial_) return {kNoHandle, DosErrors::kNoFreeHandle};

  // Never created; no controlling terminal; no wait for carrier. The
  // descriptor stays non-blocking, so that every write has a bound.
  const std::string path = SerialHostDevice(port);
  // The screen says only the runtime error; the sysop learns from this
  // line, after the end, which device and which setting it was.
  const auto failed = [&](DosError error, std::string_view why) -> DosResult<FileHandle> {
    const std::string variable = "ORVANTIS_COM" + std::to_string(port);
    deviceFailure_ =
        "orvantis: COM" + std::to_string(port) + " is " + EscapedText(path) +
        (!SerialSetting(port).empty() ? " (" + variable + ")"
                                      : " (the default; " + variable + " names another)") +
        ", which could not be opened: " + std::string(why) + "\n";
    return {kNoHandle, error};
  };
  UniqueFd fd(open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    const int error = errno;
    return failed(OpenErrorOf(error), std::strerror(error));
  }

  // A device, not a file: the program writes no file, and a disk is no modem.
  struct stat status {};
  if (fstat(fd.Get(), &status) != 0 || !(S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode))) {
    return failed(DosErrors::kAccessDenied, "it is no device");
  }

  auto opened = std::make_unique<SerialPort>();
  opened->Terminal = isatty(fd.Get()) == 1;
  if (opened->Terminal) {
    if (const int error = opened->Modes.Hold(fd.Get()); error != 0) {
      return failed(OpenErrorOf(error), std::strerror(error));
    }
  }
  opened->Fd = std::move(fd);
  serial_ = std::move(opened);
  return {serial_->Fd.Get()};
}

DosError HostSerial::WriteDevice(FileHandle device, std::string_view bytes) {
  if (!serial_ || device != serial_->Fd.Get()) return DosErrors::kInvalidHandle;
  if (terminal_ != nullptr) terminal_->BringUpToDate();  // the wait may be long
  const DosError error = WriteWithin(serial_->Fd.Get(), bytes, kWriteBound);
  if (error == DosErrors::kWriteFault && serial_->Terminal) {
    // The program ends on this error without a close: leave the port as it
    // was found, and drop what it holds, or the exit would wait on it.
    tcflush(serial_->Fd.Get(), TCOFLUSH);
    serial_->Modes.Release();
  }
  return error;
}

DosError HostSerial::CloseDevice(FileHandle device) {
  if (!serial_ || device != serial_->Fd.Get()) return DosErrors::kInvalidHandle;
  DosError error = DosErrors::kNone;
  if (serial_->Terminal) {
    if (!DrainWithin(serial_->Fd.Get(), kWriteBound)) error = DosErrors::kWriteFault;
    serial_->Modes.Release();
  }
  // Linux lets the descriptor go even when close reports an error; the error
  // still means output may not have reached the device.
  if (serial_->Fd.Reset() != 0 && errno != EINTR && error == DosErrors::kNone) {
    error = DosErrors::kWriteFault;
  }
  serial_.reset();
  return error;
}

HostSerial::~HostSerial() {
  if (serial_) CloseDevice(serial_->Fd.Get());
}
