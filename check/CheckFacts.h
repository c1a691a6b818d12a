#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/EntryKind.h"
#include "dos/DosResolver.h"

// What --check reads of the host, gathered before a line is written: the
// report is made from these alone, so that tables test it with no host.

// A DOS name followed as the program's open would follow it, and what the
// host says of the paths the report names for it.
struct NameFacts {
  std::string DosName;
  NameTrace Trace;
  EntryKind PathKind = EntryKind::kMissing;  // of Trace.HostPath
  // The host path of the component that failed (past a refused step the
  // trace goes on as typed: the components after it taken off), and what
  // it is.
  std::string FailedPath;
  EntryKind FailedKind = EntryKind::kMissing;
};

// A drive the setting or a mount gives.
struct DriveFacts {
  char Drive = 'C';
  DriveOrigin Origin = DriveOrigin::kDefault;
  std::string Root;                     // "/" for the host root
  std::vector<std::size_t> MountLines;  // of the DOSBox configuration's mounts of it
  EntryKind Kind = EntryKind::kMissing;
};

// One of the board's files a menu key opens.
struct BoardFileFacts {
  char Key = '\0';
  std::string FileName;  // the bare name, "Callers.Log"
  NameFacts Name;        // as the dialogue completes it
};

// A component typed BASE~N, or one that reaches an entry of `Directory`
// alike but for case with another, and the entry it reaches.
struct ShortNameFacts {
  bool TypedShort = true;            // typed BASE~N
  std::string Prefix;                // the DOS name up to and with the component
  std::string Entry;                 // the long name it reaches
  std::string Directory;             // its host directory
  std::vector<std::string> Listing;  // the directory's names, in its own order
};

struct PortFacts {
  std::string Device;        // what COMn stands for
  bool FromSetting = false;  // ORVANTIS_COM<n>, not the default
  EntryKind Kind = EntryKind::kMissing;
  bool Writable = false;
  std::string Group;  // the device's group; "" when it has no name here
};

// A row of a section: an empty label continues the row above.
struct CheckRow {
  std::string Label;
  std::string Text;
};

struct CheckFacts {
  bool Utf8 = false;  // the terminal's character set: UTF-8 names pass

  // The drive map.
  std::vector<DriveFacts> Drives;  // A..Z, those a setting or a mount gives
  bool AnyDefaultDrive = false;
  std::string DosboxPath;                  // ORVANTIS_DOSBOX_CONF, or the one found; empty without
  bool DosboxFound = false;                // found in DOSBox's own places, not set
  std::vector<std::string> DosboxSeveral;  // found, several: none used
  std::string DosboxNote;                  // a configuration set that mounts nothing

  // The working directory: the host's (kUnnamedDirectory when it has no
  // name), and as the program shows it.
  std::string Working;
  std::string CurrentDirectory;

  // SFNODE.DAT: whether it opened (else the DOS error), its size, whether it
  // holds a whole record, and what the first gives.
  NameFacts Node;
  bool NodeOpened = false;
  DosError NodeOpenError = DosErrors::kNone;
  std::uint64_t NodeSize = 0;
  bool NodeWhole = false;
  std::string SpitfirePath;
  std::string ModemInit;

  // The files the menus open; the system's only when SFNODE.DAT gives a
  // SpitfirePath (`SystemKnown`).
  bool SystemKnown = false;
  std::vector<BoardFileFacts> Logs;     // C, H, N
  std::vector<BoardFileFacts> Screens;  // the SFMAINx.ANS that resolve
  NameFacts Users;
  bool UsersOpened = false;
  std::uint64_t UsersSize = 0;
  BoardFileFacts Purged;         // P
  std::string FrontDoorLog;      // as given, as ORVANTIS_FD_LOG names it, or the default
  std::string FrontDoorDefault;  // the default: the one Enter at the start-up prompt takes
  bool FrontDoorGiven = false;
  bool FrontDoorFromSetting = false;  // ORVANTIS_FD_LOG
  NameFacts FrontDoor;

  std::vector<ShortNameFacts> ShortNames;
  std::vector<PortFacts> Ports;  // COM1..COM4
  std::vector<CheckRow> Modem;

  // The shell: COMSPEC as the program reads it and whether it was set; a
  // host path is looked at on the host, any other name followed.
  std::string Comspec;
  bool ComspecSet = false;
  EntryKind ComspecKind = EntryKind::kMissing;
  bool ComspecRunnable = false;
  NameFacts ComspecName;
  // PATH as the search reads it (cut), the whole value, and each entry of
  // the cut one followed as a directory.
  std::string Path;
  std::string WholePath;
  bool HostList = false;
  std::vector<NameFacts> PathEntries;

  // The terminal.
  bool TermSet = false;
  std::string Term;
  bool CanDraw = false;  // an entry that can place the cursor
  int Colours = 0;
  std::string TerminalNote;
  std::string CharsetName;
  std::string CharsetSetting;  // ORVANTIS_CHARSET; empty when not set
  std::string LocaleCodeset;
};
