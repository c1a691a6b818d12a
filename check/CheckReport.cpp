/*
 * Writes the whole check report as one string from facts gathered beforehand. CheckReport wraps
 * its output string in a Report and hands that to one function per section, so the order of the
 * calls is the order of the text. Two results travel on to the end: whether the node file holds a
 * record, and which board files failed to resolve; ReportResult turns them into the verdict.
 * CheckReady works out the exit verdict from the same facts by itself, so its tests and those of
 * ReportNode have to stay in step.
 */
#include "check/CheckReport.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "base/AsciiCase.h"
#include "base/EscapedText.h"
#include "bbsrecords/RecordLayout.h"
#include "dos/BackslashHint.h"
#include "dos/DosNames.h"

namespace {

// Continuation bytes have the form 10xxxxxx. In the pair C3 A9 the second byte gives A9 & C0 = 80,
// so Row counts the pair as one column.
bool IsUtf8Continuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// Text starts after two blanks and this many columns, so the longest label that shares its line
// has 17 and leaves one blank.
constexpr int kLabelWidth = 18;

constexpr std::string_view kModemHeading =
    "Modem (which one the hook reaches; devices looked at, never opened)";

// Where the text comes from, for how its bytes above 127 are shown.
enum class Source {
  kHost,  // the host's names: UTF-8 passes to a UTF-8 terminal
  kDos,   // code page 437 bytes from the board's files
};

// Out is a reference, so the const methods can still append to it; the string has to outlive the
// Report.
struct Report {
  std::string& Out;
  bool Utf8;

  // No byte of a name or a record reaches the terminal as a control byte:
  // each that is not printable here is shown as \xNN.
  std::string Shown(std::string_view text, Source source = Source::kHost) const {
    // Without the length function no byte above 127 passes as UTF-8. Board text must not get it
    // even on a UTF-8 terminal: the bytes C3 A9 are two characters in code page 437 but would show
    // as one accented letter.
    return EscapedText(text, Utf8 && source == Source::kHost ? PrintableUtf8Length : nullptr);
  }

  void Heading(std::string_view title) const {
    Out += '\n';
    Out += title;
    Out += '\n';
  }
  // "  label           text"; an empty label continues the row above. A
  // label as wide as its column or wider (a long DOS name) stands on a line
  // of its own, so that it never runs into its text.
  void Row(std::string_view label, std::string_view text) const {
    // Columns are counted as characters, not bytes, so that accented names still line up. Nothing
    // is escaped here: text from the host or the board has to go through Shown first.
    const auto columns = static_cast<int>(std::count_if(label.begin(), label.end(), [](char c) {
      return !IsUtf8Continuation(static_cast<unsigned char>(c));
    }));
    if (columns >= kLabelWidth) {
      Out += "  ";
      Out += label;
      Out += '\n';
      // Emptying the label makes the padding below a full 18 blanks. With a label of 20 columns
      // the subtraction would otherwise give -2, which becomes a huge count once cast to an
      // unsigned size.
      label = {};
    }
    Out += "  ";
    Out += label;
    Out.append(static_cast<std::size_t>(kLabelWidth - (label.empty() ? 0 : columns)), ' ');
    Out += text;
    Out += '\n';
  }
};

// A host path as the report names it: one that starts at a working
// directory without a name ("./SFNODE.DAT") says so.
std::string Place(const Report& report, std::string_view hostPath) {
  const std::string_view unnamed = "the current directory (unnameable)";
  if (hostPath == kUnnamedDirectory) return std::string(unnamed);
  // "./SFNODE.DAT" becomes "SFNODE.DAT in the current directory (unnameable)"; the bare "./" would
  // not tell the reader that the directory has no usable path.
  if (hostPath.starts_with("./")) {
    return report.Shown(hostPath.substr(2)) + " in " + std::string(unnamed);
  }
  return report.Shown(hostPath);
}

// "a directory", "a character device", ... : what a host entry is.
std::string KindText(EntryKind kind) {
  switch (kind) {
    // These four kinds share one text because the report has nothing to say of what such an entry
    // is; the callers that tell them apart test for them before coming here.
    case EntryKind::kMissing:
    case EntryKind::kNotADirectory:
    case EntryKind::kNoPermission:
    case EntryKind::kUnknown:
      return "not to be looked at";
    case EntryKind::kRegularFile:
      return "a regular file";
    case EntryKind::kDirectory:
      return "a directory";
    case EntryKind::kCharacterDevice:
      return "a character device";
    case EntryKind::kBlockDevice:
      return "a block device";
    case EntryKind::kFifo:
      return "a FIFO";
    case EntryKind::kSocket:
      return "a socket";
    case EntryKind::kOther:
      return "no file";
  }
  return "no file";
}

// Why a name did not resolve, in a sentence of the report; the host path
// when it did.
std::string WhyNot(const Report& report, const NameFacts& name) {
  const NameTrace& trace = name.Trace;
  const std::string& path = trace.HostPath;
  // No index means that the directory the name starts from failed, before any component was
  // followed. The texts then name HostPath, since there is no failed component to quote.
  const bool start = trace.FailedIndex == NameTrace::kNoIndex;
  const std::string component = "\"" + report.Shown(trace.FailedComponent) + "\"";
  const std::string& failed = name.FailedPath;
  switch (trace.Problem) {
    case NameProblem::kNone:
      return Place(report, path);
    case NameProblem::kBadDrive:
      // Only the first two characters are quoted, so "1:" stands for the whole name. A shorter
      // name is quoted whole, as substr from 0 does not throw.
      return "NOT FOUND: \"" + report.Shown(std::string_view(name.DosName).substr(0, 2)) +
             "\" is no drive (a drive is a letter and a colon)";
    case NameProblem::kMissing:
      if (start) return "NOT FOUND: its directory " + Place(report, path) + " is missing";
      // The failed path itself does not exist, so the row names its parent as the place that was
      // searched.
      return "NOT FOUND: " + component + " is missing from " +
             Place(report, ParentDirectory(failed)) + " (in any letter case)";
    case NameProblem::kNotADirectory:
      if (start) {
        return "NOT FOUND: its directory " + Place(report, path) + " is " +
               KindText(name.PathKind) + ", not a directory";
      }
      return "NOT FOUND: " + component + " (" + Place(report, failed) + ") is " +
             KindText(name.FailedKind) + ", not a directory";
    case NameProblem::kNotAFile:
      return "NOT FOUND: " + Place(report, path) + " is " + KindText(name.PathKind) +
             ", not a regular file";
    case NameProblem::kNoPermission:
      // A refusal on a regular file means the name was followed to its end and the file cannot be
      // read. Any other kind means a directory on the way could not be searched, which needs a
      // different remedy.
      if (trace.Kind == EntryKind::kRegularFile) {
        return "NOT FOUND: this user may not read " + Place(report, path);
      }
      if (start) return "NOT FOUND: this user may not search " + Place(report, path);
      return "NOT FOUND: this user may not search " + Place(report, ParentDirectory(failed)) +
             " for " + component;
    case NameProblem::kHostError:
      return "NOT FOUND: the host could not follow " + Place(report, path) +
             " (a loop of links, or a read error)";
  }
  return Place(report, path);
}

// Lists each mapped drive with the source of its root, then the notes on how a DOSBox
// configuration was chosen. The notes test separate facts, so several of them can appear together.
void ReportDrives(const Report& report, const CheckFacts& facts) {
  report.Heading("Drive map");
  for (const DriveFacts& drive : facts.Drives) {
    std::string from;
    if (drive.Origin == DriveOrigin::kSetting) {
      from = std::string("ORVANTIS_DRIVE_") + drive.Drive;
    } else {
      from = "DOSBox configuration " + report.Shown(facts.DosboxPath);
      for (const std::size_t line : drive.MountLines) from += ", line " + std::to_string(line);
    }
    std::string text = report.Shown(drive.Root) + "  (" + from + ")";
    // Seen is asked before the directory test, so a root that could not be looked at reads as
    // missing and not as the wrong kind of entry.
    if (!Seen(drive.Kind)) {
      text += "  MISSING";
    } else if (drive.Kind != EntryKind::kDirectory) {
      text += "  NOT A DIRECTORY: " + KindText(drive.Kind);
    }
    report.Row(std::string(1, drive.Drive) + ":", text);
  }
  if (facts.AnyDefaultDrive) {
    report.Row("other drives", "the host root /  (default: no ORVANTIS_DRIVE_<L>, no mount)");
  }
  if (!facts.DosboxPath.empty()) {
    report.Row("", "ORVANTIS_DRIVE_<L> wins over a mount of ORVANTIS_DOSBOX_CONF; relative");
    report.Row("", "mounts are taken from the current directory, as DOSBox started here would");
  }
  if (facts.DosboxFound) {
    report.Row("DOSBox", report.Shown(facts.DosboxPath));
    report.Row("", "found, not set: DOSBox's own configuration, the one there that mounts");
    report.Row("", "the current directory (ORVANTIS_DOSBOX_CONF names another)");
  }
  if (!facts.DosboxSeveral.empty()) {
    // More than one candidate means none is chosen. Each path is printed as a ready export line,
    // so the user can copy the one that applies.
    report.Row("DOSBox", std::to_string(facts.DosboxSeveral.size()) +
                             " configurations in DOSBox's own places mount the current");
    report.Row("", "directory, and none is used; set the one DOSBox runs:");
    for (const std::string& path : facts.DosboxSeveral) {
      report.Row("", "  export ORVANTIS_DOSBOX_CONF='" + report.Shown(path) + "'");
    }
  }
  if (!facts.DosboxNote.empty()) {
    report.Row("NOTE", report.Shown(facts.DosboxNote) + "; the drives set stand for the board");
  }
}

void ReportWorking(const Report& report, const CheckFacts& facts) {
  report.Heading("Current directory");
  // The DOS name of the directory is still shown as the label, though no host path can be put
  // beside it.
  if (facts.Working == kUnnamedDirectory) {
    report.Row(report.Shown(facts.CurrentDirectory),
               "UNNAMEABLE: removed, or deeper than a host path can name; relative names");
    report.Row("", "are looked for in it all the same, never at a drive's root");
  } else {
    report.Row(report.Shown(facts.CurrentDirectory), report.Shown(facts.Working));
  }
}

// SFNODE.DAT: whether it resolves and holds a whole record.
bool ReportNode(const Report& report, const CheckFacts& facts) {
  report.Heading("Node configuration (the current directory's SFNODE.DAT)");
  report.Row(facts.Node.DosName, WhyNot(report, facts.Node));
  // The three early returns match the node tests of CheckReady: resolved, opened, whole. A
  // condition added to one has to be added to the other, or the printed verdict and the exit code
  // will differ.
  if (!facts.Node.Trace.Resolved()) return false;
  if (!facts.NodeOpened) {
    report.Row("", "does not open: DOS error " + std::to_string(facts.NodeOpenError));
    return false;
  }
  const std::string bytes = std::to_string(facts.NodeSize) + " bytes";
  if (!facts.NodeWhole) {
    report.Row("size", bytes + ": SHORTER THAN ONE RECORD of " +
                           std::to_string(NodeLayout::kRecordSize) +
                           " bytes (the program would end with Runtime error 100)");
    return false;
  }
  report.Row("size", bytes + ": holds a whole record of " +
                         std::to_string(NodeLayout::kRecordSize) + " (the first is read)");
  // Both strings come out of the board's record, hence the DOS source: their high bytes appear as
  // \xNN on any terminal.
  report.Row("SpitfirePath", "\"" + report.Shown(facts.SpitfirePath, Source::kDos) + "\"");
  report.Row("ModemInit", "\"" + report.Shown(facts.ModemInit, Source::kDos) + "\"");
  return true;
}

// One file a menu key opens: its DOS name as the dialogue completes it, and
// where that leads.
void ReportFile(const Report& report, std::string_view label, const NameFacts& name) {
  // The DOS name is shown as board text, while the row below gives a host path or the reason for
  // the failure, which WhyNot escapes as host text.
  report.Row(label, report.Shown(name.DosName, Source::kDos));
  report.Row("", WhyNot(report, name));
}

std::string FileLabel(const BoardFileFacts& file) {
  return std::string(1, file.Key) + " " + file.FileName;
}

struct FilesFound {
  int Unresolved = 0;  // of the board's files (the screens aside)
  std::string Keys;    // their menu keys, "H U"

  // Count and key list grow together here. Calls for H and then U leave Unresolved at 2 and Keys
  // at "H U", with no blank at either end.
  void Missing(char key) {
    ++Unresolved;
    if (!Keys.empty()) Keys += ' ';
    Keys += key;
  }
};

FilesFound ReportFiles(const Report& report, const CheckFacts& facts) {
  FilesFound found;
  report.Heading("Files the menus open");
  if (!facts.SystemKnown) {
    // Without SpitfirePath no file name can be completed, so one row stands for all six keys.
    report.Row("C H N O U P", "not known: SFNODE.DAT gives no SpitfirePath");
  } else {
    for (const BoardFileFacts& file : facts.Logs) {
      ReportFile(report, FileLabel(file), file.Name);
      if (!file.Name.Trace.Resolved()) found.Missing(file.Key);
    }
    // A screen that fails to resolve is shown but not passed to Missing, so it does not weigh on
    // the verdict.
    for (const BoardFileFacts& screen : facts.Screens) {
      ReportFile(report, FileLabel(screen), screen.Name);
    }
    if (facts.Screens.empty()) {
      report.Row("O SFMAINx.ANS", "none of SFMAIN1.ANS .. SFMAIN9.ANS in " +
                                      report.Shown(facts.SpitfirePath, Source::kDos));
    }

    // The user file is written out here, not through ReportFile, because its second row also
    // carries the record count.
    report.Row("U SFUSERS.DAT", report.Shown(facts.Users.DosName, Source::kDos));
    std::string usersText = WhyNot(report, facts.Users);
    if (facts.Users.Trace.Resolved() && facts.UsersOpened) {
      // Whole records are counted by integer division and the remainder is reported apart: a size
      // of three records plus 40 bytes reads "3 user records and 40 bytes of a partial one". A
      // file that resolves but did not open gets no count.
      const std::uint64_t count = facts.UsersSize / UserLayout::kRecordSize;
      usersText += ": " + std::to_string(count) + (count == 1 ? " user record" : " user records");
      if (facts.UsersSize % UserLayout::kRecordSize != 0) {
        usersText += " and " + std::to_string(facts.UsersSize % UserLayout::kRecordSize) +
                     " bytes of a partial one (never read)";
      }
    }
    report.Row("", usersText);
    if (!facts.Users.Trace.Resolved()) found.Missing('U');

    ReportFile(report, FileLabel(facts.Purged), facts.Purged.Name);
    if (!facts.Purged.Name.Trace.Resolved()) found.Missing(facts.Purged.Key);
  }

  // The Front Door log does not depend on SpitfirePath, so it is reported even where the board's
  // files are not known.
  ReportFile(report, "F Front Door log", facts.FrontDoor);
  // The hint looks at the path as it was given, and is shown just when that path failed, since a
  // shell may have removed its backslashes.
  if (!facts.FrontDoor.Trace.Resolved() && BackslashesMayBeEaten(facts.FrontDoorLog)) {
    report.Row("", kBackslashHint[0]);
    report.Row("", kBackslashHint[1]);
  }
  // There are three cases: a path from the setting, no path at all, and a path given for this run.
  // The last needs no explanation and gets no extra row.
  if (facts.FrontDoorFromSetting) {
    report.Row("", "(from ORVANTIS_FD_LOG, for --check and --follow; the start-up prompt");
    report.Row("", " still takes Enter as " + report.Shown(facts.FrontDoorDefault) +
                       " in the current directory)");
  } else if (!facts.FrontDoorGiven) {
    report.Row("", "(no path given: " + report.Shown(facts.FrontDoorLog) +
                       " in the current directory, as Enter at the");
    report.Row("", " start-up prompt takes it; orvantis --check PATH checks PATH, and");
    report.Row("", " ORVANTIS_FD_LOG names the board's for --check and --follow)");
  }
  return found;
}

// Short names: a component typed BASE~N that reaches one of several long
// names DOSBox numbers alike, and any component that reaches one of names
// that differ only in case. Their numbers follow the order the directory
// lists them in, which a new file, a copy or a restore may change (and
// DOSBox sees only once it reads the folder again). Nothing is said where
// no such component is used.
void ReportShortNames(const Report& report, const CheckFacts& facts) {
  constexpr std::size_t kShortBase = 8;  // BASE~N
  // Two numbered names alike: the same base, or one cut shorter only to
  // leave room for a longer number (SPITFI~9, SPITF~10).
  const auto alike = [](std::string_view a, std::string_view b) {
    // Both names need a tilde, since a name without one carries no number. What follows the tilde,
    // the extension included, is not compared, so README~1.TXT and README~2.DOC are alike.
    const std::size_t ta = a.find('~');
    const std::size_t tb = b.find('~');
    if (ta == std::string_view::npos || tb == std::string_view::npos) return false;
    if (a.substr(0, ta) == b.substr(0, tb)) return true;
    const auto full = [](std::string_view name, std::size_t tilde) {
      // True when the part before the dot is exactly eight characters and holds the tilde. A
      // missing dot makes find return the largest value, and min then takes the name's size.
      return std::min(name.find('.'), name.size()) == kShortBase && tilde < kShortBase;
    };
    // For SPITFI~9 and SPITF~10 the tildes stand at 6 and 5, so five characters are compared and
    // SPITF equals SPITF. Both bases have to be full: a base with room to spare was not cut for
    // its number, so AB~1 and ABC~10 stay apart.
    const std::size_t common = std::min(ta, tb);
    return full(a, ta) && full(b, tb) && a.substr(0, common) == b.substr(0, common);
  };
  bool headed = false;
  for (const ShortNameFacts& typed : facts.ShortNames) {
    const std::vector<std::string>& names = typed.Listing;
    // Short names are worked out over the complete listing in its given order, because a number
    // depends on the names listed before it. Sorting or filtering Listing would change the result.
    const DosboxDirectory dosbox(names);
    const auto at = std::find(names.begin(), names.end(), typed.Entry);
    // The position found is the index for ShortName, so an entry that the listing does not hold is
    // skipped.
    if (at == names.end()) continue;
    const std::string& shortName = dosbox.ShortName(static_cast<std::size_t>(at - names.begin()));
    std::vector<std::size_t> siblings;
    std::vector<std::size_t> cases;
    for (std::size_t j = 0; j < names.size(); ++j) {
      // The typed entry is tested against itself too and lands in its own lists. One member
      // therefore means no rival, which is why the tests below ask for two.
      if (typed.TypedShort && alike(dosbox.ShortName(j), shortName)) siblings.push_back(j);
      if (EqualIgnoringCase(names[j], typed.Entry)) cases.push_back(j);
    }
    if (siblings.size() < 2 && cases.size() < 2) continue;
    // The heading waits for the first warning, so a report without one does not show an empty
    // section.
    if (!headed) {
      report.Heading("Short names (numbered in each directory's own order)");
      headed = true;
    }
    const auto listAll = [&](const std::vector<std::size_t>& which) {
      for (const std::size_t j : which) {
        report.Row(
            "", "  " + report.Shown(dosbox.ShortName(j)) + "  \"" + report.Shown(names[j]) + "\"");
      }
    };
    const std::string shown = report.Shown(typed.Prefix, Source::kDos) + " is \"" +
                              report.Shown(typed.Entry) + "\", one of ";
    // When both lists have two or more members, the numbered siblings are the ones reported.
    if (siblings.size() >= 2) {
      report.Row("WARNING", shown + std::to_string(siblings.size()) + " long names in " +
                                Place(report, typed.Directory));
      report.Row("", "that DOSBox numbers alike, in the order the directory lists them:");
      listAll(siblings);
    } else {
      report.Row("WARNING", shown + std::to_string(cases.size()) + " names in " +
                                Place(report, typed.Directory));
      report.Row("", "that differ only in letter case; DOSBox gives the plain");
      report.Row("", "name to the one the directory lists first, a number to");
      report.Row("", "the next:");
      listAll(cases);
    }
    report.Row("", "DOSBox numbers a folder when it first reads it: a new");
    report.Row("", "file, a copy or a restore numbers them anew here at once,");
    report.Row("", "in DOSBox only after RESCAN (or a restart), which makes");
    report.Row("", "the two agree; a name of eight characters or fewer,");
    report.Row("", "without blanks, alone in any case, keeps its meaning");
  }
}

void ReportPorts(const Report& report, const CheckFacts& facts) {
  report.Heading("Serial ports (looked at, never opened)");
  int port = 0;
  for (const PortFacts& each : facts.Ports) {
    // Counted before anything else in the loop, so that the continue below cannot skip it; the
    // first entry is COM1.
    ++port;
    const std::string variable = "ORVANTIS_COM" + std::to_string(port);
    std::string text = report.Shown(each.Device) + "  (" +
                       (each.FromSetting ? variable : std::string("default")) + "): ";
    // Asked before Seen, so that a refused look gets its own words and is not taken for a missing
    // device.
    if (each.Kind == EntryKind::kNoPermission) {
      text += "cannot be looked at by this user";
    } else if (!Seen(each.Kind)) {
      text += "missing";
    } else if (each.Kind != EntryKind::kCharacterDevice) {
      text += KindText(each.Kind) + ", NOT A CHARACTER DEVICE";
    } else if (!each.Writable) {
      text += "character device, NOT WRITABLE by this user";
      // dialout, the usual group of serial devices on many Linux systems, stands in when the
      // device's group has no name here.
      const std::string groupName = each.Group.empty() ? "dialout" : each.Group;
      report.Row("COM" + std::to_string(port), text);
      report.Row("", "add yourself to its group: sudo usermod -aG " + report.Shown(groupName) +
                         " $USER, then log in again");
      // The port's row had to be written before the advice beneath it; going on from here would
      // write it a second time.
      continue;
    } else {
      text += "character device, writable by this user";
    }
    report.Row("COM" + std::to_string(port), text);
  }
}

void ReportShell(const Report& report, const CheckFacts& facts) {
  report.Heading("Shell");
  const std::string& comspec = facts.Comspec;
  report.Row("COMSPEC",
             report.Shown(comspec) + (facts.ComspecSet ? "" : "  (default: COMSPEC is not set)"));
  // A host path there names the host's file, whatever the drives stand for.
  if (!comspec.empty() && comspec[0] == '/') {
    // The kind is tested before the right to run it, so a directory or a missing file is not
    // reported as a matter of permission.
    if (facts.ComspecKind != EntryKind::kRegularFile) {
      report.Row("", "NOT FOUND: no such host file");
    } else if (!facts.ComspecRunnable) {
      report.Row("", "NOT RUNNABLE: this user may not run it");
    } else {
      report.Row("", "a host file this user may run");
    }
  } else {
    // Any other value, an empty one included, is explained by how it resolved as a DOS name.
    report.Row("", WhyNot(report, facts.ComspecName));
  }

  // PATH as the search reads it: the environment value, cut at 255
  // characters; what the cut leaves of the whole is said where it falls.
  const std::string& path = facts.Path;
  report.Row("PATH", "\"" + report.Shown(path) + "\"" +
                         (facts.HostList ? "  (a host list, \":\" between entries)"
                                         : "  (a DOS list, \";\" between entries)"));
  report.Row("", "searched for a program when the interpreter cannot run a line:");
  // The entries are views into the strings held by facts, so they stay valid for the whole
  // function.
  std::vector<std::string_view> entries = SearchListEntries(path);
  const std::string_view whole = facts.WholePath;
  std::string_view piece;  // a last entry that the cut broke
  std::size_t unread = 0;  // entries of the whole that the search never sees
  if (whole.size() > path.size()) {
    const std::vector<std::string_view> all = SearchListEntries(whole);
    // The last entry is compared with the one at the same place in the whole list. Suppose
    // "/bin:/usr/games:/opt/x" is cut to "/bin:/usr/ga": "/usr/ga" differs from "/usr/games" and
    // becomes the piece. A cut that falls at the end of an entry leaves the piece empty. The size
    // test comes first to keep the index within the list.
    if (!entries.empty() &&
        (entries.size() > all.size() || entries.back() != all[entries.size() - 1])) {
      piece = entries.back();
      entries.pop_back();
    }
    // A broken entry is still searched in its cut form, so it counts as read. In the example that
    // makes 1 + 1 = 2 of 3, leaving 1 unread. The comparison keeps the unsigned subtraction from
    // wrapping.
    const std::size_t read = entries.size() + (piece.empty() ? 0 : 1);
    unread = all.size() > read ? all.size() - read : 0;
  }
  // PathEntries runs parallel to the entries, so both sizes bound the loop. The broken piece has
  // been taken off the list and is named further down.
  for (std::size_t i = 0; i < entries.size() && i < facts.PathEntries.size(); ++i) {
    const std::string_view entry = entries[i];
    const NameFacts& name = facts.PathEntries[i];
    // An entry that is its own host directory is named once.
    if (name.Trace.Resolved() && name.Trace.HostPath == entry) {
      report.Row("", report.Shown(entry));
    } else {
      report.Row("", report.Shown(entry) + "  ->  " + WhyNot(report, name));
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

void ReportTerminal(const Report& report, const CheckFacts& facts) {
  report.Heading("Terminal");
  const std::string& type = facts.Term;
  report.Row("TERM", !facts.TermSet ? "not set" : "\"" + report.Shown(type) + "\"");
  // The entry the console would take, stand-ins for an unknown TERM included.
  std::string entry;
  // The order matters: first a TERM that rules out drawing, then an entry that cannot place the
  // cursor, and last the two cases where a screen is drawn.
  if (type.empty() || type == "dumb") {
    entry = "none used: the screen is written as a text stream";
  } else if (!facts.CanDraw) {
    entry = "NONE that can place the cursor: the screen is written as a text stream";
  } else if (facts.TerminalNote.empty()) {
    entry = "\"" + report.Shown(type) + "\", " + std::to_string(facts.Colours) + " colours";
  } else {
    const std::string_view note = facts.TerminalNote;
    // The first line of the note is enough for a row. Without a line break find returns npos and
    // substr gives the whole note.
    entry = std::to_string(facts.Colours) + " colours; " +
            report.Shown(note.substr(0, note.find('\n')));
  }
  report.Row("terminfo", entry);
  report.Row("character set",
             report.Shown(facts.CharsetName) +
                 (!facts.CharsetSetting.empty()
                      ? "  (ORVANTIS_CHARSET=" + report.Shown(facts.CharsetSetting) + ")"
                      : "  (from the locale's codeset " + report.Shown(facts.LocaleCodeset) + ")"));
}

// The verdict, ready only for what resolves. The exit code rests on
// SFNODE.DAT and the Front Door log: without them the program cannot start
// or list its one log; a Spitfire file missing fails only its menu choice.
void ReportResult(const Report& report, bool node, bool frontDoor, const FilesFound& files) {
  report.Heading("Result");
  if (node && frontDoor && files.Unresolved == 0) {
    report.Row("ready", "SFNODE.DAT and the Front Door log resolve");
    return;
  }
  if (node && frontDoor) {
    report.Row("ready only for", "SFNODE.DAT and the Front Door log, which resolve");
  } else {
    if (!node) report.Row("NOT READY", "SFNODE.DAT does not resolve to a whole record");
    // The words NOT READY stand on the first failing row alone. If both fail, this row has an
    // empty label and continues the one about SFNODE.DAT.
    if (!frontDoor) report.Row(node ? "NOT READY" : "", "the Front Door log does not resolve");
  }
  if (files.Unresolved > 0) {
    // The fixed 5 has to match the number of files ReportFiles can pass to Missing: the logs,
    // SFUSERS.DAT and the purged one. Keys "H U" with a count of 2 give "H U: 2 of the 5 Spitfire
    // files above do not resolve,".
    report.Row(node && frontDoor ? "NOT READY for" : "",
               files.Keys + ": " + std::to_string(files.Unresolved) +
                   " of the 5 Spitfire files above " + (files.Unresolved == 1 ? "does" : "do") +
                   " not resolve,");
    report.Row("", files.Unresolved == 1 ? "so that menu choice will not find it"
                                         : "so those menu choices will not find them");
  }
}

}  // namespace

bool CheckReady(const CheckFacts& facts) {
  // Spitfire files that failed to resolve play no part here, so this can be true while the report
  // says "ready only for".
  return facts.NodeWhole && facts.Node.Trace.Resolved() && facts.NodeOpened &&
         facts.FrontDoor.Trace.Resolved();
}

std::string CheckReport(const CheckFacts& facts) {
  std::string out;
  const Report report{out, facts.Utf8};
  out += "orvantis --check: how this board resolves on this host\n";
  ReportDrives(report, facts);
  ReportWorking(report, facts);
  const bool node = ReportNode(report, facts);
  const FilesFound files = ReportFiles(report, facts);
  ReportShortNames(report, facts);
  ReportPorts(report, facts);
  report.Heading(kModemHeading);
  // The text is escaped here because the modem rows carry device and process names as found. The
  // labels are written unchanged, so they have to stay fixed words.
  for (const CheckRow& row : facts.Modem) report.Row(row.Label, report.Shown(row.Text));
  ReportShell(report, facts);
  ReportTerminal(report, facts);
  // Comes last because it needs the results of ReportNode and ReportFiles.
  ReportResult(report, node, facts.FrontDoor.Trace.Resolved(), files);
  return out;
}
