/*
 * Turns what is known of the four COM ports into label-and-text rows for the check report.
 * ModemFactsOnHost gathers: it takes over the parsed serial settings, then asks the host about
 * each port's device, its holders and the real port behind it. ModemRows works from those facts
 * without asking the host anything, so it can be run on made-up facts. Both index the arrays by
 * port number minus one. Names in the rows' text are still raw; CheckReport escapes them when it
 * prints.
 */
#include "check/CheckModem.h"

#include <unistd.h>

#include "posix/HostProbe.h"
#include "posix/PosixDos.h"

namespace {

using Kind = DosboxSerialPort::Kind;

std::string Com(int port) {
  return "COM" + std::to_string(port);
}

// What DOSBox puts behind the port, in a sentence of the report.
std::string DosboxMeaning(const DosboxSerialPort& serial) {
  switch (serial.What) {
    case Kind::kModem:
      return "DOSBox's own emulated modem: the hook cannot reach it; answer N at start-up";
    case Kind::kNullModem:
      return "DOSBox's null-modem cable over TCP: no modem the hook can reach; answer N";
    case Kind::kDirectSerial:
      if (serial.RealPort.empty()) return "a host serial device, but no realport: names it";
      if (serial.RealPortWhole) {
        // A RealPort of /dev/ttyS0 gives the advice realport:ttyS0, after naming /dev//dev/ttyS0
        // as the path DOSBox would try. A value that does not start with /dev/ is advised as it
        // stands.
        const std::string_view bare = std::string_view(serial.RealPort).starts_with("/dev/")
                                          ? std::string_view(serial.RealPort).substr(5)
                                          : std::string_view(serial.RealPort);
        return "DOSBox 0.74 puts /dev/ before it and cannot open /dev/" + serial.RealPort +
               ": write realport:" + std::string(bare);
      }
      return "DOSBox holds " + serial.RealPort +
             " while it runs: the hook would share the line with it";
    case Kind::kDummy:
      return "dummy: a port with nothing behind it, inside DOSBox only";
    case Kind::kDisabled:
      return "disabled: DOSBox has no " + Com(serial.Port);
    case Kind::kMouse:
      return "a serial mouse, inside DOSBox only";
    case Kind::kOther:
      break;
  }
  return "a type this check does not know";
}

std::string HolderText(const PortHolder& holder) {
  // A stale lock is answered first: its process is gone, so the lock file and the number are what
  // the row gives, and Name is not used.
  if (holder.Stale) {
    return "a stale lock file " + holder.LockFile + " (process " + std::to_string(holder.Pid) +
           " is gone)";
  }
  std::string text = "HELD by " + (holder.Name.empty() ? std::string("a process") : holder.Name) +
                     " (process " + std::to_string(holder.Pid);
  // Closes the parenthesis opened above. Name "minicom", Pid 812 and no LockFile give "HELD by
  // minicom (process 812, an open descriptor)".
  text +=
      holder.LockFile.empty() ? ", an open descriptor)" : ", lock file " + holder.LockFile + ")";
  return text;
}

}  // namespace

std::vector<CheckRow> ModemRows(const ModemFacts& facts) {
  std::vector<CheckRow> rows;
  // With an empty path the Serial entries are not consulted below, and each port gets just the
  // rows about the hook's own device.
  const bool dosbox = !facts.DosboxPath.empty();
  if (dosbox) {
    rows.push_back({"DOSBox", "[serial] of " + facts.DosboxPath});
  } else {
    rows.push_back({"DOSBox", "no ORVANTIS_DOSBOX_CONF: the modem is taken to be on a host port"});
  }
  for (int port = 1; port <= 4; ++port) {
    const auto index = static_cast<std::size_t>(port - 1);
    const DosboxSerialPort& serial = facts.Serial[index];
    if (dosbox) {
      std::string setting = "serial" + std::to_string(port) + "=" + serial.Type;
      if (!serial.Options.empty()) setting += " " + serial.Options;
      setting += serial.Line == 0 ? "  (DOSBox's default)"
                                  : "  (line " + std::to_string(serial.Line) + ")";
      rows.push_back({Com(port), setting});
      rows.push_back({"", DosboxMeaning(serial)});
    }
    const ModemFacts::Port& host = facts.Ports[index];
    // The whole-path form is left out: DosboxMeaning has already said that DOSBox cannot open it,
    // so neither the existence row nor the comparison with the hook's device applies.
    const bool realPort = dosbox && serial.What == Kind::kDirectSerial &&
                          !serial.RealPort.empty() && !serial.RealPortWhole;
    if (realPort && !host.RealPortThere) {
      rows.push_back({"", serial.RealPort + " does not exist on this host: DOSBox cannot open it"});
    }
    constexpr int kFirstFreePort = 1024;
    // A ListenPort of 23 under an ordinary user adds both rows; 1024 adds none, and neither does
    // 0.
    if (dosbox && serial.What == Kind::kModem && serial.ListenPort > 0 &&
        serial.ListenPort < kFirstFreePort && !facts.Root) {
      rows.push_back({"", "listens on port " + std::to_string(serial.ListenPort) +
                              ", below 1024: only a DOSBox run by root may; run by"});
      rows.push_back({"", "this user it answers no caller (listenport:2323, say)"});
    }
    const std::string opens = "the hook opens " + host.Device +
                              (host.FromSetting ? " (ORVANTIS_COM" + std::to_string(port) + ")"
                                                : std::string(" (default)"));
    // In the DOSBox case the COMn label already stands on the setting's row, so an empty label
    // continues it.
    rows.push_back({dosbox ? "" : Com(port), opens});
    if (realPort && host.Device != serial.RealPort) {
      rows.push_back({"", "not the device DOSBox holds: ORVANTIS_COM" + std::to_string(port) + "=" +
                              serial.RealPort + " makes them one"});
    }
    if (host.Look.Holders.empty()) {
      rows.push_back({"", "held by no process this user may see"});
    }
    for (const PortHolder& holder : host.Look.Holders) rows.push_back({"", HolderText(holder)});
  }
  int unseen = 0;
  // The largest count is taken, not the sum, since the same process can go unseen for several
  // ports: 3, 3, 3 and 3 read as 3, not 12.
  for (const ModemFacts::Port& port : facts.Ports) unseen = std::max(unseen, port.Look.Unseen);
  if (unseen > 0) {
    rows.push_back({"", std::to_string(unseen) + (unseen == 1 ? " process" : " processes") +
                            " of other users could not be looked at (root may see more)"});
  }
  rows.push_back({"Spitfire's port",
                  "SFNODE.DAT names none: the hook asks for COM1-COM4 at "
                  "start-up; answer the one the modem is on"});
  return rows;
}

ModemFacts ModemFactsOnHost(const DosboxDrives& dosbox) {
  ModemFacts facts;
  facts.DosboxPath = dosbox.Path;
  facts.Serial = dosbox.Serial;
  for (int port = 1; port <= 4; ++port) {
    ModemFacts::Port& host = facts.Ports[static_cast<std::size_t>(port - 1)];
    host.Device = SerialHostDevice(port);
    host.FromSetting = !SerialSetting(port).empty();
    host.Look = LookForPortHolders(host.Device);
    const DosboxSerialPort& serial = facts.Serial[static_cast<std::size_t>(port - 1)];
    // A port without a realport counts as there, so no row about a missing device can come of it.
    host.RealPortThere = serial.RealPort.empty() || Seen(LookAtHostEntry(serial.RealPort));
  }
  facts.Root = geteuid() == 0;
  return facts;
}
