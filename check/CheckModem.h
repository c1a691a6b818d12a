#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "check/CheckFacts.h"
#include "posix/DosboxConfig.h"
#include "posix/PortHolders.h"

// --check's modem section: which modem the hook reaches. For a board in
// DOSBox, what its [serial] section puts behind each COM port; for each
// COMn, the host device the hook would open and whether another process
// holds it. Looks at everything, opens no device.

struct ModemFacts {
  std::string DosboxPath;  // ORVANTIS_DOSBOX_CONF; empty without it
  std::array<DosboxSerialPort, 4> Serial = ParseDosboxSerial({});
  struct Port {
    std::string Device;        // what the hook opens for COMn
    bool FromSetting = false;  // ORVANTIS_COM<n>, not the default
    PortLook Look;
    bool RealPortThere = true;  // the [serial] line's realport device exists
  };
  bool Root = false;  // this user is root (DOSBox run by it may listen below 1024)
  std::array<Port, 4> Ports;
};

// The section's rows, from the facts alone.
std::vector<CheckRow> ModemRows(const ModemFacts& facts);

// The facts of this host: the setting's configuration (as the report has
// read it), the devices, /proc and the lock directories.
ModemFacts ModemFactsOnHost(const DosboxDrives& dosbox);
