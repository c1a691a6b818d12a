#include "check/Check.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/EscapedText.h"
#include "bbsfiles/BoardFiles.h"
#include "bbsfiles/NodeConfig.h"
#include "bbsfiles/RecordFile.h"
#include "bbsfiles/UserFile.h"
#include "bbsrecords/NodeRecord.h"
#include "bbsrecords/RecordLayout.h"
#include "check/CheckModem.h"
#include "dos/BackslashHint.h"
#include "dos/DosNames.h"
#include "glyphs/Charset.h"
#include "posix/DosboxConfig.h"
#include "posix/HostProbe.h"
#include "posix/PosixDos.h"
#include "terminal/TerminalCapabilities.h"

namespace {

constexpr int kLabelWidth = 18;

bool IsUtf8Continuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence of a printable character at the
// start of `text`; 0 when there is none (C1 controls are not printable).
std::size_t PrintableUtf8Length(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  if (length == 0 || text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (!IsUtf8Continuation(static_cast<unsigned char>(text[i]))) return 0;
  }
  if (lead == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0) return 0;
  return length;
}

// Where the text comes from, for how its bytes above 127 are shown.
enum class Source {
  kHost,  // the host's names: UTF-8 passes to a UTF-8 terminal
  kDos,   // code page 437 bytes from the board's files
};

struct Report {
  std::FILE* Out;
  bool Utf8;

  // No byte of a name or a record reaches the terminal as a control byte:
  // each that is not printable here is shown as \xNN.
  std::string Shown(std::string_view text, Source source = Source::kHost) const {
    return EscapedText(text, Utf8 && source == Source::kHost ? PrintableUtf8Length : nullptr);
  }

  void Heading(std::string_view title) const {
    std::fprintf(Out, "\n%.*s\n", static_cast<int>(title.size()), title.data());
  }
  // "  label           text"; an empty label continues the row above. A
  // label as wide as its column or wider (a long DOS name) stands on a line
  // of its own, so that it never runs into its text.
  void Row(std::string_view label, std::string_view text) const {
    const auto columns = static_cast<int>(std::count_if(label.begin(), label.end(), [](char c) {
      return !IsUtf8Continuation(static_cast<unsigned char>(c));
    }));
    if (columns >= kLabelWidth) {
      std::fprintf(Out, "  %.*s\n", static_cast<int>(label.size()), label.data());
      label = {};
    }
    std::fprintf(Out, "  %.*s%*s%.*s\n", static_cast<int>(label.size()), label.data(),
                 kLabelWidth - (label.empty() ? 0 : columns), "", static_cast<int>(text.size()),
                 text.data());
  }
};

// A host path as the report names it: one that starts at a working
// directory without a name ("./SFNODE.DAT") says so.
std::string Place(const Report& report, std::string_view hostPath) {
  const std::string_view unnamed = "the current directory (unnameable)";
  if (hostPath == kUnnamedDirectory) return std::string(unnamed);
  if (hostPath.starts_with("./")) {
    return report.Shown(hostPath.substr(2)) + " in " + std::string(unnamed);
  }
  return report.Shown(hostPath);
}

std::string ParentOf(const std::string& hostPath) {
  const std::size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return hostPath.substr(0, slash);
}

bool Resolved(const NameTrace& trace) {
  return trace.Problem == NameProblem::kNone;
}

// "a directory", "a character device", ... : what a host entry is.
std::string KindText(HostEntryKind kind) {
  switch (kind) {
    case HostEntryKind::kMissing:
    case HostEntryKind::kNotADirectory:
    case HostEntryKind::kNoPermission:
    case HostEntryKind::kUnknown:
      return "not to be looked at";
    case HostEntryKind::kRegularFile:
      return "a regular file";
    case HostEntryKind::kDirectory:
      return "a directory";
    case HostEntryKind::kCharacterDevice:
      return "a character device";
    case HostEntryKind::kBlockDevice:
      return "a block device";
    case HostEntryKind::kFifo:
      return "a FIFO";
    case HostEntryKind::kSocket:
      return "a socket";
    case HostEntryKind::kOther:
      return "no file";
  }
  return "no file";
}

std::string KindOf(const std::string& hostPath) {
  return KindText(LookAtHostEntry(hostPath));
}

// Why a name did not resolve, in a sentence of the report; the host path
// when it did.
std::string WhyNot(const Report& report, const NameTrace& trace, std::string_view dosName) {
  const std::size_t componentCount = ParseDosName(dosName).Count;
  const std::string& path = trace.HostPath;
  const bool start = trace.FailedIndex == NameTrace::kNoIndex;
  const std::string component = "\"" + report.Shown(trace.FailedComponent) + "\"";
  // The failed component's own host path: past a refused step the trace goes
  // on as typed, so the components after it are taken off.
  const std::size_t rest =
      start || trace.Error != DosErrors::kNone
          ? 0
          : componentCount - 1 - std::min(trace.FailedIndex, componentCount - 1);
  const std::string failed(start ? std::string_view(path) : DropLastComponents(path, rest));
  switch (trace.Problem) {
    case NameProblem::kNone:
      return Place(report, path);
    case NameProblem::kBadDrive:
      return "NOT FOUND: \"" + report.Shown(dosName.substr(0, 2)) +
             "\" is no drive (a drive is a letter and a colon)";
    case NameProblem::kMissing:
      if (start) return "NOT FOUND: its directory " + Place(report, path) + " is missing";
      return "NOT FOUND: " + component + " is missing from " + Place(report, ParentOf(failed)) +
             " (in any letter case)";
    case NameProblem::kNotADirectory:
      if (start) {
        return "NOT FOUND: its directory " + Place(report, path) + " is " + KindOf(path) +
               ", not a directory";
      }
      return "NOT FOUND: " + component + " (" + Place(report, failed) + ") is " + KindOf(failed) +
             ", not a directory";
    case NameProblem::kNotAFile:
      return "NOT FOUND: " + Place(report, path) + " is " + KindOf(path) + ", not a regular file";
    case NameProblem::kNoPermission:
      if (trace.Kind == EntryKind::kFile) {
        return "NOT FOUND: this user may not read " + Place(report, path);
      }
      if (start) return "NOT FOUND: this user may not search " + Place(report, path);
      return "NOT FOUND: this user may not search " + Place(report, ParentOf(failed)) + " for " +
             component;
    case NameProblem::kHostError:
      return "NOT FOUND: the host could not follow " + Place(report, path) +
             " (a loop of links, or a read error)";
  }
  return Place(report, path);
}

// What the check reads of the host, once: the program's own DOS services,
// their drive map, the working directory and the drive that shows it.
struct Host {
  explicit Host(PosixDos& dos) : Dos(dos), Drives(dos.Drives()) {
    char buffer[PATH_MAX];
    Working =
        getcwd(buffer, sizeof buffer) != nullptr ? std::string_view(buffer) : kUnnamedDirectory;
    Drive = Drives.DriveOf(Working, '\0');
  }
  // A file to open, as the program's open takes its name (a host path too).
  NameTrace File(std::string_view dosName) const { return Dos.ExplainName(dosName); }
  // A directory: the trace, with an entry that is no directory its problem.
  static NameTrace Directory(const DriveMap& drives, const std::string& working, char drive,
                             std::string_view dosName) {
    HostListing listing;
    const DosName name = ParseDosName(dosName);
    NameTrace trace = TraceDosName(listing, drives, working, drive, name);
    if (Resolved(trace) && trace.Kind != EntryKind::kDirectory) {
      trace.Problem = NameProblem::kNotADirectory;
      trace.FailedIndex = name.Count == 0 ? NameTrace::kNoIndex : name.Count - 1;
      if (name.Count > 0) trace.FailedComponent = name.Components().back();
    }
    return trace;
  }

  PosixDos& Dos;
  const DriveMap& Drives;
  std::string Working;
  char Drive = 'C';
};

void ReportDrives(const Report& report, const Host& host, const DosboxDrives& dosbox) {
  report.Heading("Drive map");
  bool anyDefault = false;
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    const DriveOrigin origin = host.Drives.Origin(drive);
    if (origin == DriveOrigin::kDefault) {
      anyDefault = true;
      continue;
    }
    std::string from;
    if (origin == DriveOrigin::kSetting) {
      from = std::string("ORVANTIS_DRIVE_") + drive;
    } else {
      from = "DOSBox configuration " + report.Shown(dosbox.Path);
      for (const DosboxMount& mount : dosbox.Mounts) {
        if (mount.Drive == drive) from += ", line " + std::to_string(mount.Line);
      }
    }
    const std::string root = host.Drives.Root(drive).empty() ? "/" : host.Drives.Root(drive);
    std::string text = report.Shown(root) + "  (" + from + ")";
    const HostEntryKind kind = LookAtHostEntry(root);
    if (!Seen(kind)) {
      text += "  MISSING";
    } else if (kind != HostEntryKind::kDirectory) {
      text += "  NOT A DIRECTORY: " + KindText(kind);
    }
    report.Row(std::string(1, drive) + ":", text);
  }
  if (anyDefault) {
    report.Row("other drives", "the host root /  (default: no ORVANTIS_DRIVE_<L>, no mount)");
  }
  if (!dosbox.Path.empty()) {
    report.Row("", "ORVANTIS_DRIVE_<L> wins over a mount of ORVANTIS_DOSBOX_CONF; relative");
    report.Row("", "mounts are taken from the current directory, as DOSBox started here would");
  }
}

// SFNODE.DAT: true when it resolves and holds a whole record, with the
// system path it gives in `spitfirePath`.
bool ReportNode(const Report& report, const Host& host, PosixDos& dos, std::string& spitfirePath) {
  report.Heading("Node configuration (the current directory's SFNODE.DAT)");
  const NameTrace trace = host.File(kNodeFileName);
  report.Row(kNodeFileName, WhyNot(report, trace, kNodeFileName));
  if (!Resolved(trace)) return false;

  const DosResult<FileHandle> file = dos.OpenRead(kNodeFileName);
  if (!file.Ok()) {
    report.Row("", "does not open: DOS error " + std::to_string(file.Error));
    return false;
  }
  const DosResult<std::uint64_t> size = dos.FileSize(file.Value);
  char record[NodeLayout::kRecordSize];
  const bool whole = size.Ok() && size.Value >= NodeLayout::kRecordSize &&
                     ReadRecord(dos, file.Value, record, sizeof record) == DosErrors::kNone;
  dos.Close(file.Value);
  const std::string bytes = std::to_string(size.Value) + " bytes";
  if (!whole) {
    report.Row("size", bytes + ": SHORTER THAN ONE RECORD of " +
                           std::to_string(NodeLayout::kRecordSize) +
                           " bytes (the program would end with Runtime error 100)");
    return false;
  }
  report.Row("size", bytes + ": holds a whole record of " +
                         std::to_string(NodeLayout::kRecordSize) + " (the first is read)");
  const NodeSettings settings = DecodeNodeRecord(record);
  spitfirePath = settings.SpitfirePath;
  report.Row("SpitfirePath", "\"" + report.Shown(settings.SpitfirePath, Source::kDos) + "\"");
  report.Row("ModemInit", "\"" + report.Shown(settings.ModemInit, Source::kDos) + "\"");
  return true;
}

// One file a menu key opens: its DOS name as the dialogue completes it, and
// where that leads.
NameTrace ReportFile(const Report& report, const Host& host, std::string_view label,
                     std::string_view dosName) {
  NameTrace trace = host.File(dosName);
  report.Row(label, report.Shown(dosName, Source::kDos));
  report.Row("", WhyNot(report, trace, dosName));
  return trace;
}

struct FilesFound {
  bool FrontDoorLog = false;
  int Unresolved = 0;  // of the board's files (the screens aside)
  std::string Keys;    // their menu keys, "H U"

  void Missing(char key) {
    ++Unresolved;
    if (!Keys.empty()) Keys += ' ';
    Keys += key;
  }
};

FilesFound ReportFiles(const Report& report, const Host& host, PosixDos& dos,
                       const std::string* spitfirePath, std::string_view frontDoorLog) {
  FilesFound found;
  report.Heading("Files the menus open");
  if (spitfirePath == nullptr) {
    report.Row("C H N O U P", "not known: SFNODE.DAT gives no SpitfirePath");
  } else {
    const auto inSystem = [&](std::string_view name) {
      return std::string(CompletedLogName(*spitfirePath, name, '\0').View());
    };
    for (const char key : {'C', 'H', 'N'}) {
      const std::string_view name = MenuFileName(key);
      if (!Resolved(ReportFile(report, host, std::string(1, key) + " " + std::string(name),
                               inSystem(name)))) {
        found.Missing(key);
      }
    }
    bool anyScreen = false;
    for (char digit = '1'; digit <= '9'; ++digit) {
      const LongString name = ScreenFileName(digit);
      const std::string dosName = inSystem(name);
      if (!Resolved(host.File(dosName))) continue;
      anyScreen = true;
      ReportFile(report, host, std::string("O ") + std::string(name.View()), dosName);
    }
    if (!anyScreen) {
      report.Row("O SFMAINx.ANS", "none of SFMAIN1.ANS .. SFMAIN9.ANS in " +
                                      report.Shown(*spitfirePath, Source::kDos));
    }

    const LongString users = UserFileName(*spitfirePath);
    const NameTrace usersTrace = host.File(users);
    report.Row("U SFUSERS.DAT", report.Shown(users, Source::kDos));
    std::string usersText = WhyNot(report, usersTrace, users);
    if (Resolved(usersTrace)) {
      const DosResult<FileHandle> file = dos.OpenRead(users);
      if (file.Ok()) {
        const DosResult<std::uint64_t> size = dos.FileSize(file.Value);
        dos.Close(file.Value);
        const std::uint64_t count = size.Value / UserLayout::kRecordSize;
        usersText += ": " + std::to_string(count) + (count == 1 ? " user record" : " user records");
        if (size.Value % UserLayout::kRecordSize != 0) {
          usersText += " and " + std::to_string(size.Value % UserLayout::kRecordSize) +
                       " bytes of a partial one (never read)";
        }
      }
    }
    report.Row("", usersText);
    if (!Resolved(usersTrace)) found.Missing('U');

    const std::string_view purged = MenuFileName('P');
    if (!Resolved(
            ReportFile(report, host, std::string("P ") + std::string(purged), inSystem(purged)))) {
      found.Missing('P');
    }
  }

  const bool given = !frontDoorLog.empty();
  const std::string_view logName = given ? frontDoorLog : kDefaultFrontDoorLog;
  const NameTrace log = ReportFile(report, host, "F Front Door log",
                                   std::string(CompletedLogName({}, logName, 'F').View()));
  if (!Resolved(log) && BackslashesMayBeEaten(logName)) {
    report.Row("", kBackslashHint[0]);
    report.Row("", kBackslashHint[1]);
  }
  if (!given) {
    report.Row("", "(no path given: FD.LOG in the current directory, as Enter at the");
    report.Row("", " start-up prompt takes it; orvantis --check PATH checks PATH)");
  }
  found.FrontDoorLog = Resolved(log);
  return found;
}

// Short names: a component typed BASE~N that reaches one of several long
// names DOSBox numbers alike. Their numbers follow the order the directory
// lists them in, which a copy or a restore of the folder may change.
// Nothing is said where no such component is used.
void ReportShortNames(const Report& report, const Host& host,
                      const std::vector<std::string>& dosNames) {
  constexpr std::size_t kShortBase = 8;  // BASE~N
  // Two numbered names alike: the same base, or one cut shorter only to
  // leave room for a longer number (SPITFI~9, SPITF~10).
  const auto alike = [](std::string_view a, std::string_view b) {
    const std::size_t ta = a.find('~');
    const std::size_t tb = b.find('~');
    if (ta == std::string_view::npos || tb == std::string_view::npos) return false;
    if (a.substr(0, ta) == b.substr(0, tb)) return true;
    const auto full = [](std::string_view name, std::size_t tilde) {
      return std::min(name.find('.'), name.size()) == kShortBase && tilde < kShortBase;
    };
    const std::size_t common = std::min(ta, tb);
    return full(a, ta) && full(b, tb) && a.substr(0, common) == b.substr(0, common);
  };
  bool headed = false;
  std::set<std::string> seen;
  HostListing listing;
  for (const std::string& dosName : dosNames) {
    const DosName name = ParseDosName(dosName);
    std::string prefix;
    if (name.Drive != '\0') prefix += {name.Drive, ':'};
    if (name.FromRoot) prefix += '\\';
    for (std::size_t up = 0; up < name.Ups; ++up) prefix += "..\\";
    const auto parts = name.Components();
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i > 0) prefix += '\\';
      prefix += parts[i];
      if (parts[i].find('~') == std::string_view::npos) continue;
      const NameTrace trace =
          TraceDosName(listing, host.Drives, host.Working, host.Drive, ParseDosName(prefix));
      if (!Resolved(trace)) break;
      if (!seen.insert(trace.HostPath).second) continue;
      const std::string directory = ParentOf(trace.HostPath);
      const std::string entry = trace.HostPath.substr(trace.HostPath.rfind('/') + 1);
      std::vector<std::string> names;
      listing.List(directory == "/" ? std::string() : directory,
                   [&names](std::string_view listed) { names.emplace_back(listed); });
      const DosboxDirectory dosbox(names);
      const auto at = std::find(names.begin(), names.end(), entry);
      if (at == names.end()) continue;
      const std::string& shortName = dosbox.ShortName(static_cast<std::size_t>(at - names.begin()));
      std::vector<std::size_t> siblings;
      for (std::size_t j = 0; j < names.size(); ++j) {
        if (alike(dosbox.ShortName(j), shortName)) siblings.push_back(j);
      }
      if (siblings.size() < 2) continue;
      if (!headed) {
        report.Heading("Short names (numbered in each directory's own order)");
        headed = true;
      }
      report.Row("WARNING", report.Shown(prefix, Source::kDos) + " is \"" + report.Shown(entry) +
                                "\", one of " + std::to_string(siblings.size()) +
                                " long names in " + Place(report, directory));
      report.Row("", "that DOSBox numbers alike, in the order the directory lists them:");
      for (const std::size_t j : siblings) {
        report.Row(
            "", "  " + report.Shown(dosbox.ShortName(j)) + "  \"" + report.Shown(names[j]) + "\"");
      }
      report.Row("", "a copy or a restore of the folder may number them otherwise; a name of");
      report.Row("", "eight characters or fewer, without blanks, keeps its meaning");
    }
  }
}

void ReportPorts(const Report& report) {
  report.Heading("Serial ports (looked at, never opened)");
  for (int port = 1; port <= 4; ++port) {
    const std::string device = SerialHostDevice(port);
    const std::string variable = "ORVANTIS_COM" + std::to_string(port);
    const char* set = std::getenv(variable.c_str());
    std::string text = report.Shown(device) + "  (" +
                       (set != nullptr && *set != '\0' ? variable : std::string("default")) + "): ";
    const HostEntryKind kind = LookAtHostEntry(device);
    if (kind == HostEntryKind::kNoPermission) {
      text += "cannot be looked at by this user";
    } else if (!Seen(kind)) {
      text += "missing";
    } else if (kind != HostEntryKind::kCharacterDevice) {
      text += KindText(kind) + ", NOT A CHARACTER DEVICE";
    } else if (!HostUserMay(device, HostAccess::kWrite)) {
      text += "character device, NOT WRITABLE by this user";
      const std::string owner = HostGroupName(device);
      const std::string groupName = owner.empty() ? "dialout" : owner;
      report.Row("COM" + std::to_string(port), text);
      report.Row("", "add yourself to its group: sudo usermod -aG " + report.Shown(groupName) +
                         " $USER, then log in again");
      continue;
    } else {
      text += "character device, writable by this user";
    }
    report.Row("COM" + std::to_string(port), text);
  }
}

void ReportShell(const Report& report, const Host& host, PosixDos& dos) {
  report.Heading("Shell");
  const std::string comspec = dos.EnvironmentValue("COMSPEC");
  const char* set = std::getenv("COMSPEC");
  report.Row("COMSPEC",
             report.Shown(comspec) +
                 (set == nullptr || *set == '\0' ? "  (default: COMSPEC is not set)" : ""));
  // A host path there names the host's file, whatever the drives stand for.
  if (!comspec.empty() && comspec[0] == '/') {
    if (LookAtHostEntry(comspec) != HostEntryKind::kRegularFile) {
      report.Row("", "NOT FOUND: no such host file");
    } else if (!HostUserMay(comspec, HostAccess::kRun)) {
      report.Row("", "NOT RUNNABLE: this user may not run it");
    } else {
      report.Row("", "a host file this user may run");
    }
  } else {
    report.Row("", WhyNot(report, host.File(comspec), comspec));
  }

  // PATH as the search reads it: the environment value, cut at 255
  // characters; what the cut leaves of the whole is said where it falls.
  const std::string path = dos.EnvironmentValue("PATH");
  const bool hostList = IsHostList(path);
  report.Row("PATH", "\"" + report.Shown(path) + "\"" +
                         (hostList ? "  (a host list, \":\" between entries)"
                                   : "  (a DOS list, \";\" between entries)"));
  report.Row("", "searched for a program when the interpreter cannot run a line:");
  std::vector<std::string_view> entries = SearchListEntries(path);
  const char* wholePath = std::getenv("PATH");
  const std::string_view whole = wholePath != nullptr ? wholePath : "";
  std::string_view piece;  // a last entry that the cut broke
  std::size_t unread = 0;  // entries of the whole that the search never sees
  if (whole.size() > path.size()) {
    const std::vector<std::string_view> all = SearchListEntries(whole);
    if (!entries.empty() &&
        (entries.size() > all.size() || entries.back() != all[entries.size() - 1])) {
      piece = entries.back();
      entries.pop_back();
    }
    const std::size_t read = entries.size() + (piece.empty() ? 0 : 1);
    unread = all.size() > read ? all.size() - read : 0;
  }
  for (const std::string_view entry : entries) {
    // Each entry of a host list is a host directory, matched as the shell
    // matches it: on the host's own tree, whatever the drives stand for.
    const NameTrace trace = hostList
                                ? Host::Directory(DriveMap{}, host.Working, 'C', entry)
                                : Host::Directory(host.Drives, host.Working, host.Drive, entry);
    // An entry that is its own host directory is named once.
    if (Resolved(trace) && trace.HostPath == entry) {
      report.Row("", report.Shown(entry));
    } else {
      report.Row("", report.Shown(entry) + "  ->  " + WhyNot(report, trace, entry));
    }
  }
  if (whole.size() > path.size()) {
    const std::string more =
        std::to_string(unread) + (unread == 1 ? " more entry" : " more entries");
    report.Row("", "PATH IS CUT here at " + std::to_string(path.size()) +
                       " characters, as the shell reads it:");
    if (piece.empty()) {
      report.Row("", more + (unread == 1 ? " is" : " are") + " never searched");
    } else {
      report.Row("", "its last entry is searched as \"" + report.Shown(piece) + "\", and " + more +
                         " not at all");
    }
  }
}

void ReportTerminal(const Report& report, const Charset& charset) {
  report.Heading("Terminal");
  const char* term = std::getenv("TERM");
  const std::string_view type = term != nullptr ? term : "";
  report.Row("TERM", term == nullptr ? "not set" : "\"" + report.Shown(type) + "\"");
  // The entry the console would take, stand-ins for an unknown TERM included.
  const HostTerminal terminal = LoadHostTerminal(term, STDOUT_FILENO);
  std::string entry;
  if (type.empty() || type == "dumb") {
    entry = "none used: the screen is written as a text stream";
  } else if (!terminal.Caps || !terminal.Caps->CanDraw()) {
    entry = "NONE that can place the cursor: the screen is written as a text stream";
  } else if (terminal.Note.empty()) {
    entry =
        "\"" + report.Shown(type) + "\", " + std::to_string(terminal.Caps->Colours) + " colours";
  } else {
    entry = std::to_string(terminal.Caps->Colours) + " colours; " +
            report.Shown(std::string_view(terminal.Note).substr(0, terminal.Note.find('\n')));
  }
  report.Row("terminfo", entry);
  const char* setting = std::getenv("ORVANTIS_CHARSET");
  report.Row("character set",
             report.Shown(charset.Name()) +
                 (setting != nullptr && *setting != '\0'
                      ? "  (ORVANTIS_CHARSET=" + report.Shown(setting) + ")"
                      : "  (from the locale's codeset " + report.Shown(LocaleCodeset()) + ")"));
}

// The verdict, ready only for what resolves. The exit code rests on
// SFNODE.DAT and the Front Door log: without them the program cannot start
// or list its one log; a Spitfire file missing fails only its menu choice.
void ReportResult(const Report& report, bool node, const FilesFound& files) {
  report.Heading("Result");
  const bool frontDoor = files.FrontDoorLog;
  if (node && frontDoor && files.Unresolved == 0) {
    report.Row("ready", "SFNODE.DAT and the Front Door log resolve");
    return;
  }
  if (node && frontDoor) {
    report.Row("ready only for", "SFNODE.DAT and the Front Door log, which resolve");
  } else {
    if (!node) report.Row("NOT READY", "SFNODE.DAT does not resolve to a whole record");
    if (!frontDoor) report.Row(node ? "NOT READY" : "", "the Front Door log does not resolve");
  }
  if (files.Unresolved > 0) {
    report.Row(node && frontDoor ? "NOT READY for" : "",
               files.Keys + ": " + std::to_string(files.Unresolved) +
                   " of the 5 Spitfire files above " + (files.Unresolved == 1 ? "does" : "do") +
                   " not resolve,");
    report.Row("", files.Unresolved == 1 ? "so that menu choice will not find it"
                                         : "so those menu choices will not find them");
  }
}

}  // namespace

int RunCheck(std::string_view frontDoorLog, std::FILE* out) {
  const Charset charset = HostCharset();
  const Report report{out, charset.SetKind() == Charset::Kind::kUtf8};
  PosixDos dos;
  const Host host(dos);

  std::fprintf(out, "orvantis --check: how this board resolves on this host\n");
  // Read once: the drive map and the modem's section both come from it.
  const DosboxDrives dosbox = DosboxDrivesFromEnvironment();
  ReportDrives(report, host, dosbox);
  report.Heading("Current directory");
  if (host.Working == kUnnamedDirectory) {
    report.Row(report.Shown(dos.CurrentDirectory()),
               "UNNAMEABLE: removed, or deeper than a host path can name; relative names");
    report.Row("", "are looked for in it all the same, never at a drive's root");
  } else {
    report.Row(report.Shown(dos.CurrentDirectory()), report.Shown(host.Working));
  }

  std::string spitfirePath;
  const bool node = ReportNode(report, host, dos, spitfirePath);
  const FilesFound files =
      ReportFiles(report, host, dos, node ? &spitfirePath : nullptr, frontDoorLog);
  ReportShortNames(
      report, host,
      {spitfirePath,
       std::string(
           CompletedLogName({}, frontDoorLog.empty() ? kDefaultFrontDoorLog : frontDoorLog, 'F')
               .View())});
  ReportPorts(report);
  ReportModem(
      dosbox, [&](std::string_view title) { report.Heading(title); },
      [&](std::string_view label, std::string_view text) {
        report.Row(label, report.Shown(text));
      });
  ReportShell(report, host, dos);
  ReportTerminal(report, charset);

  ReportResult(report, node, files);
  std::fflush(out);
  return node && files.FrontDoorLog ? 0 : 1;
}
