// Any bytes as a DOSBox configuration: no crash, and every mount it gives
// keeps the parser's promises (one a drive, in letter order, a line that is
// there); the [serial] section gives each of the four ports once, in order.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "posix/DosboxConfig.h"

namespace {
void Require(bool holds) {
  if (!holds) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t lines = 1;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  const auto home = [](std::string_view user) {
    return user.empty() ? std::string("/home/sysop") : std::string();
  };
  char previous = '\0';
  for (const DosboxMount& mount : ParseDosboxMounts(text, home)) {
    Require(mount.Drive >= 'A' && mount.Drive <= 'Z' && mount.Drive > previous);
    Require(mount.Line >= 1 && mount.Line <= lines);
    Require(mount.Directory.find('\n') == std::string::npos);
    previous = mount.Drive;
  }
  int port = 0;
  for (const DosboxSerialPort& serial : ParseDosboxSerial(text)) {
    Require(serial.Port == ++port);
    Require(serial.Line <= lines);
    Require(serial.Type.find('\n') == std::string::npos);
    Require(serial.Options.find('\n') == std::string::npos);
    const bool direct = serial.What == DosboxSerialPort::Kind::kDirectSerial;
    Require(serial.RealPort.empty() || (direct && serial.RealPort[0] == '/'));
  }
  return 0;
}
