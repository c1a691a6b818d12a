/*
 * Collects into one CheckFacts value what a check reports about the machine it runs on.
 * GatherCheckFacts builds the DOS services and a Host around them, then hands both to a series of
 * Gather functions that each fill their own part of the shared facts. DOS names go through
 * Host::File or Host::Directory, which trace them to a host path, and then through Looked, which
 * adds what stands at that path. The order matters: GatherNode supplies the system path that
 * GatherFiles builds on, and the names those two resolve are the input of GatherShortNames. A
 * failure is recorded as a fact and the gathering goes on.
 */
#include "check/HostFacts.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "base/AsciiCase.h"
#include "bbsfiles/BoardFiles.h"
#include "bbsfiles/NodeConfig.h"
#include "bbsfiles/RecordFile.h"
#include "bbsfiles/UserFile.h"
#include "bbsrecords/NodeRecord.h"
#include "bbsrecords/RecordLayout.h"
#include "check/CheckModem.h"
#include "dos/DosNames.h"
#include "glyphs/Charset.h"
#include "posix/DosboxConfig.h"
#include "posix/HostProbe.h"
#include "posix/PosixDos.h"
#include "terminal/TerminalCapabilities.h"

namespace {

// The trace with what the host says of the paths the report names.
NameFacts Looked(std::string_view dosName, NameTrace trace) {
  NameFacts facts;
  facts.DosName = std::string(dosName);
  const std::size_t componentCount = ParseDosName(dosName).Count;
  const bool start = trace.FailedIndex == NameTrace::kNoIndex;
  // The number of components after the failed one, which are cut off the host path to leave the
  // path that failed. With three components and a failure at index 1, rest is 3 - 1 - 1 = 1, so
  // one component is dropped. Without a failed index, or when the trace carries a DOS error, the
  // whole path is kept.
  const std::size_t rest =
      start || trace.Error != DosErrors::kNone
          ? 0
          : componentCount - 1 - std::min(trace.FailedIndex, componentCount - 1);
  facts.FailedPath = start ? trace.HostPath : std::string(DropLastComponents(trace.HostPath, rest));
  facts.PathKind = LookAtHostEntry(trace.HostPath);
  facts.FailedKind = LookAtHostEntry(facts.FailedPath);
  // Moved last, because the lines above still read the trace's host path.
  facts.Trace = std::move(trace);
  return facts;
}

// What the check reads of the host, once: the program's own DOS services,
// their drive map, the working directory and the drive that shows it.
struct Host {
  explicit Host(PosixDos& dos) : Dos(dos), Drives(dos.Drives()) {
    char buffer[PATH_MAX];
    // getcwd fails when the directory has been removed or its path does not fit the buffer; a
    // fixed name then stands in, so Working is set either way.
    Working =
        getcwd(buffer, sizeof buffer) != nullptr ? std::string_view(buffer) : kUnnamedDirectory;
    Drive = Drives.DriveOf(Working, '\0');
  }
  // A file to open, as the program's open takes its name (a host path too).
  NameFacts File(std::string_view dosName) const {
    return Looked(dosName, Dos.ExplainName(dosName));
  }
  // A directory: the trace, with an entry that is no directory its problem.
  static NameFacts Directory(const DriveMap& drives, const std::string& working, char drive,
                             std::string_view dosName) {
    HostListing listing;
    const DosName name = ParseDosName(dosName);
    NameTrace trace = TraceDosName(listing, drives, working, drive, name);
    // The trace itself accepts a file as the end of a name, so a resolved name that is no
    // directory is turned into a problem here. The blame goes to the last component, which makes
    // Looked drop nothing and report the full path; a name without components gets kNoIndex, with
    // the same result.
    if (trace.Resolved() && trace.Kind != EntryKind::kDirectory) {
      trace.Problem = NameProblem::kNotADirectory;
      trace.FailedIndex = name.Count == 0 ? NameTrace::kNoIndex : name.Count - 1;
      if (name.Count > 0) trace.FailedComponent = name.Components().back();
    }
    return Looked(dosName, std::move(trace));
  }

  // Both references point into the caller's PosixDos, which must outlive this object.
  PosixDos& Dos;
  const DriveMap& Drives;
  std::string Working;
  char Drive = 'C';
};

void GatherDrives(CheckFacts& facts, const Host& host, const DosboxDrives& dosbox) {
  facts.DosboxPath = dosbox.Path;
  facts.DosboxFound = dosbox.Found;
  facts.DosboxSeveral = dosbox.Several;
  facts.DosboxNote = dosbox.Note;
  // A letter with the default origin gets no entry of its own and only sets the flag, so the list
  // holds just the drives that something has configured.
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    const DriveOrigin origin = host.Drives.Origin(drive);
    if (origin == DriveOrigin::kDefault) {
      facts.AnyDefaultDrive = true;
      continue;
    }
    DriveFacts each;
    each.Drive = drive;
    each.Origin = origin;
    if (origin == DriveOrigin::kDosbox) {
      // Every mount line for the letter is kept, so a drive mounted twice shows both lines.
      for (const DosboxMount& mount : dosbox.Mounts) {
        if (mount.Drive == drive) each.MountLines.push_back(mount.Line);
      }
    }
    // The drive map gives the host's root directory as an empty string, which is spelled out here
    // to be looked at and shown.
    each.Root = host.Drives.Root(drive).empty() ? "/" : host.Drives.Root(drive);
    each.Kind = LookAtHostEntry(each.Root);
    facts.Drives.push_back(std::move(each));
  }
}

// Each step that fails returns early and leaves the later facts at their defaults. NodeWhole is
// the one to test before using SpitfirePath or ModemInit, since they are set only after a full
// record was read.
void GatherNode(CheckFacts& facts, const Host& host, PosixDos& dos) {
  facts.Node = host.File(kNodeFileName);
  if (!facts.Node.Trace.Resolved()) return;
  const DosResult<FileHandle> file = dos.OpenRead(kNodeFileName);
  facts.NodeOpened = file.Ok();
  if (!file.Ok()) {
    facts.NodeOpenError = file.Error;
    return;
  }
  const DosResult<std::uint64_t> size = dos.FileSize(file.Value);
  char record[NodeLayout::kRecordSize];
  // The size is tested first, so a file shorter than a record is never read. A longer file passes,
  // and just its first record is decoded.
  facts.NodeWhole = size.Ok() && size.Value >= NodeLayout::kRecordSize &&
                    ReadRecord(dos, file.Value, record, sizeof record) == DosErrors::kNone;
  // Closed before the result is judged, so that the handle is released on both outcomes.
  dos.Close(file.Value);
  facts.NodeSize = size.Value;
  if (!facts.NodeWhole) return;
  const NodeSettings settings = DecodeNodeRecord(record);
  facts.SpitfirePath = std::string(settings.SpitfirePath);
  facts.ModemInit = std::string(settings.ModemInit);
}

void GatherFiles(CheckFacts& facts, const Host& host, PosixDos& dos,
                 std::string_view frontDoorLog) {
  // Without a whole node record there is no system path to complete names with, so the logs,
  // screens, user file and purge file are all skipped. The Front Door log below does not depend on
  // it.
  facts.SystemKnown = facts.NodeWhole;
  if (facts.SystemKnown) {
    const std::string& spitfirePath = facts.SpitfirePath;
    const auto inSystem = [&](std::string_view name) {
      return std::string(CompletedLogName(spitfirePath, name, '\0').View());
    };
    const auto boardFile = [&](char key, std::string_view name) {
      return BoardFileFacts{key, std::string(name), host.File(inSystem(name))};
    };
    for (const char key : {'C', 'H', 'N'}) facts.Logs.push_back(boardFile(key, MenuFileName(key)));
    for (char digit = '1'; digit <= '9'; ++digit) {
      BoardFileFacts screen = boardFile('O', ScreenFileName(digit).View());
      // Screens are listed only when they resolve, while the logs above are listed either way, so
      // that a missing log can still be reported.
      if (screen.Name.Trace.Resolved()) facts.Screens.push_back(std::move(screen));
    }
    facts.Users = host.File(UserFileName(spitfirePath));
    if (facts.Users.Trace.Resolved()) {
      const DosResult<FileHandle> file = dos.OpenRead(facts.Users.DosName);
      facts.UsersOpened = file.Ok();
      if (file.Ok()) {
        facts.UsersSize = dos.FileSize(file.Value).Value;
        dos.Close(file.Value);
      }
    }
    facts.Purged = boardFile('P', MenuFileName('P'));
  }
  facts.FrontDoorGiven = !frontDoorLog.empty();
  // No path given: the board's Front Door log as ORVANTIS_FD_LOG names it.
  const std::string setting = facts.FrontDoorGiven ? "" : dos.EnvironmentValue("ORVANTIS_FD_LOG");
  facts.FrontDoorFromSetting = !setting.empty();
  facts.FrontDoorDefault = kDefaultFrontDoorLog;
  // The argument wins over the environment setting, and the setting over the default. An empty
  // setting counts as none.
  facts.FrontDoorLog = facts.FrontDoorGiven         ? std::string(frontDoorLog)
                       : facts.FrontDoorFromSetting ? setting
                                                    : facts.FrontDoorDefault;
  facts.FrontDoor = host.File(CompletedLogName({}, facts.FrontDoorLog, 'F').View());
}

// Each component typed BASE~N of the names, and the listing of the directory
// whose entry it reaches.
void GatherShortNames(CheckFacts& facts, const Host& host,
                      const std::vector<std::string>& dosNames) {
  // Host paths already handled, across all the names: files in one system directory share its
  // components, and each is examined once.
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
      const NameTrace trace =
          TraceDosName(listing, host.Drives, host.Working, host.Drive, ParseDosName(prefix));
      // A longer prefix would pass through the same unresolved component, so the rest of the name
      // is given up. A path seen before only skips its own listing, and the loop goes on to the
      // next component.
      if (!trace.Resolved()) break;
      if (!seen.insert(trace.HostPath).second) continue;
      ShortNameFacts typed;
      typed.TypedShort = parts[i].find('~') != std::string_view::npos;
      typed.Prefix = prefix;
      typed.Directory = ParentDirectory(trace.HostPath);
      typed.Entry = trace.HostPath.substr(trace.HostPath.rfind('/') + 1);
      bool caseVariant = false;
      // The opposite of the drive roots above: the listing takes the host's root directory as an
      // empty string.
      listing.List(typed.Directory == "/" ? std::string() : typed.Directory,
                   [&typed, &caseVariant](std::string_view listed) {
                     // The entry's own exact name does not count; LOG.DAT has a case variant only
                     // if something like Log.dat stands beside it.
                     caseVariant = caseVariant || (listed != typed.Entry &&
                                                   EqualIgnoringCase(listed, typed.Entry));
                     typed.Listing.emplace_back(listed);
                   });
      // Every other component's listing is left out: nothing is said of it.
      if (typed.TypedShort || caseVariant) facts.ShortNames.push_back(std::move(typed));
    }
  }
}

void GatherPorts(CheckFacts& facts) {
  for (int port = 1; port <= 4; ++port) {
    PortFacts each;
    each.Device = SerialHostDevice(port);
    each.FromSetting = !SerialSetting(port).empty();
    each.Kind = LookAtHostEntry(each.Device);
    // Write access is asked about only for a character device, and the group is looked up only
    // when access is lacking.
    if (each.Kind == EntryKind::kCharacterDevice) {
      each.Writable = HostUserMay(each.Device, HostAccess::kWrite);
      if (!each.Writable) each.Group = HostGroupName(each.Device);
    }
    facts.Ports.push_back(std::move(each));
  }
}

void GatherShell(CheckFacts& facts, const Host& host, PosixDos& dos) {
  facts.Comspec = dos.EnvironmentValue("COMSPEC");
  const char* set = std::getenv("COMSPEC");
  // Asked of the process environment itself, with an empty value counted as unset, apart from the
  // value the DOS services return.
  facts.ComspecSet = set != nullptr && *set != '\0';
  // A leading slash marks a host path, which is looked at directly; anything else, an empty value
  // included, is traced as a DOS name.
  if (!facts.Comspec.empty() && facts.Comspec[0] == '/') {
    facts.ComspecKind = LookAtHostEntry(facts.Comspec);
    // The file kind is tested too, because a directory can also carry execute permission.
    facts.ComspecRunnable = facts.ComspecKind == EntryKind::kRegularFile &&
                            HostUserMay(facts.Comspec, HostAccess::kRun);
  } else {
    facts.ComspecName = host.File(facts.Comspec);
  }

  facts.Path = dos.EnvironmentValue("PATH");
  facts.HostList = IsHostList(facts.Path);
  const char* wholePath = std::getenv("PATH");
  facts.WholePath = wholePath != nullptr ? wholePath : "";
  for (const std::string_view entry : SearchListEntries(facts.Path)) {
    // Each entry of a host list is a host directory, matched as the shell
    // matches it: on the host's own tree, whatever the drives stand for.
    facts.PathEntries.push_back(
        facts.HostList ? Host::Directory(DriveMap{}, host.Working, 'C', entry)
                       : Host::Directory(host.Drives, host.Working, host.Drive, entry));
  }
}

void GatherTerminal(CheckFacts& facts, const Charset& charset) {
  const char* term = std::getenv("TERM");
  facts.TermSet = term != nullptr;
  facts.Term = term != nullptr ? term : "";
  // The entry the console would take, stand-ins for an unknown TERM included.
  const HostTerminal terminal = LoadHostTerminal(term, STDOUT_FILENO);
  // Without capabilities the terminal cannot draw, and Colours keeps its default.
  facts.CanDraw = terminal.Caps && terminal.Caps->CanDraw();
  if (terminal.Caps) facts.Colours = terminal.Caps->Colours;
  facts.TerminalNote = terminal.Note;
  facts.CharsetName = std::string(charset.Name());
  const char* setting = std::getenv("ORVANTIS_CHARSET");
  // An empty setting counts as unset. The locale's codeset is recorded only when no setting names
  // a charset.
  if (setting != nullptr && *setting != '\0') {
    facts.CharsetSetting = setting;
  } else {
    facts.LocaleCodeset = LocaleCodeset();
  }
}

}  // namespace

CheckFacts GatherCheckFacts(std::string_view frontDoorLog) {
  CheckFacts facts;
  const Charset charset = HostCharset();
  facts.Utf8 = charset.SetKind() == Charset::Kind::kUtf8;
  PosixDos dos;
  // Host keeps references into dos, so dos is declared first and destroyed last.
  const Host host(dos);

  // Read once: the drive map and the modem's section both come from it.
  const DosboxDrives dosbox = DosboxDrivesFromEnvironment();
  GatherDrives(facts, host, dosbox);
  facts.Working = host.Working;
  facts.CurrentDirectory = dos.CurrentDirectory();
  GatherNode(facts, host, dos);
  GatherFiles(facts, host, dos, frontDoorLog);
  // The board's paths: its system directory, and every file the menus open
  // there and the node's own, where names alike but for case may stand.
  std::vector<std::string> paths = {facts.SpitfirePath, facts.FrontDoor.DosName,
                                    facts.Node.DosName};
  for (const auto* files : {&facts.Logs, &facts.Screens}) {
    for (const BoardFileFacts& file : *files) paths.push_back(file.Name.DosName);
  }
  // These two names are filled in only when the system path is known.
  if (facts.SystemKnown) {
    paths.push_back(facts.Users.DosName);
    paths.push_back(facts.Purged.Name.DosName);
  }
  GatherShortNames(facts, host, paths);
  GatherPorts(facts);
  facts.Modem = ModemRows(ModemFactsOnHost(dosbox));
  GatherShell(facts, host, dos);
  GatherTerminal(facts, charset);
  return facts;
}
