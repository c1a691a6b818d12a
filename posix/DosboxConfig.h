#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The drives that a DOSBox configuration's [autoexec] section mounts, read
// the way DOSBox reads them, so that a board kept in a DOSBox folder is found
// with the configuration the sysop already has.

struct DosboxMount {
  char Drive = '\0';      // 'A'..'Z'
  std::string Directory;  // the host directory, "~" expanded; a relative one is
                          // relative to the directory DOSBox is started in
  std::size_t Line = 0;   // of the configuration, from 1
};

// The home directory of `user` ("" for the user running): "" when unknown.
using HomeDirectoryOf = std::function<std::string(std::string_view user)>;

// The directory mounts of the [autoexec] section, one per drive, in drive
// order. As DOSBox runs them: a drive already mounted keeps its first mount
// until "mount -u" lets it go; mounts of another type than a directory
// (cdrom, floppy, overlay, ...) and image mounts are left out; every other
// option is ignored. Touches no file.
std::vector<DosboxMount> ParseDosboxMounts(std::string_view configuration,
                                           const HomeDirectoryOf& homeOf);

// What a DOSBox configuration's [serial] section puts behind one of the
// emulated COM ports, as DOSBox reads it.
struct DosboxSerialPort {
  enum class Kind : std::uint8_t {
    kDummy,         // a port with nothing behind it
    kDisabled,      // no such port
    kModem,         // DOSBox's own emulated modem (telnet callers)
    kNullModem,     // a cable over the network to another DOSBox
    kDirectSerial,  // a host serial device that DOSBox opens itself
    kMouse,         // a serial mouse
    kOther,         // a type this reading does not know
  };
  int Port = 0;  // 1..4
  Kind What = Kind::kDummy;
  std::string Type;      // as written, lower case ("directserial")
  std::string Options;   // the rest of the line ("realport:ttyS0")
  std::string RealPort;  // directserial: the host device, "/dev/" put before a bare name
  // realport: written as a whole path, which DOSBox 0.74 puts below /dev/ too
  // and then cannot open.
  bool RealPortWhole = false;
  int ListenPort = 0;    // modem: the TCP port it answers callers on (DOSBox's default 23)
  std::size_t Line = 0;  // of the configuration, from 1; 0: DOSBox's default
};
// serial1..serial4: the last line for each in the [serial] section, else
// DOSBox's defaults (COM1 and COM2 dummy, COM3 and COM4 disabled). Touches
// no file.
std::array<DosboxSerialPort, 4> ParseDosboxSerial(std::string_view configuration);

// The host directory that ORVANTIS_DRIVE_<drive> (A..Z) sets for the drive;
// nullptr when it is not set, or set but empty.
const char* DriveSetting(char drive);

// The configuration named by ORVANTIS_DOSBOX_CONF and its mounts; without
// the setting, the one configuration in DOSBox's own places
// (DosboxDefaultConfigurations) that mounts a folder holding the current
// directory. Problem is a sentence for the sysop when the file set cannot be
// read, or mounts no drive while no ORVANTIS_DRIVE_<L> is set (with one set,
// that is a Note for --check instead), the path in it with every byte
// outside printable ASCII as \xNN. Set but empty: no configuration at all.
struct DosboxDrives {
  std::string Path;    // the configuration used, as set or found; empty for none
  bool Found = false;  // found in DOSBox's own places, not set
  // Found, more than one mounting the current directory: none is used.
  std::vector<std::string> Several;
  std::vector<DosboxMount> Mounts;
  std::array<DosboxSerialPort, 4> Serial = ParseDosboxSerial({});
  std::string Problem;
  std::string Note;
};
DosboxDrives DosboxDrivesFromEnvironment();

// The configurations DOSBox itself reads, in the places its versions keep
// them: ~/.dosbox/dosbox-*.conf (0.74), and *.conf in $XDG_CONFIG_HOME/dosbox/
// and ~/.config/dosbox/ (newer ones); those that exist as regular files,
// each once, in name order within each place. Opens none of them.
std::vector<std::string> DosboxDefaultConfigurations(std::string_view home,
                                                     std::string_view xdgConfigHome);

// True when one of the mounts' directories (a relative one taken from
// `working`, as DOSBox started there takes it) holds `working` or is it.
bool MountsHold(const std::vector<DosboxMount>& mounts, const std::string& working);
