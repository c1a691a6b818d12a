// --check's report from facts alone: each way a name can fail in its own
// sentence, the rows that follow from the ports, the shell's PATH and the
// verdict, and no byte of a name reaching the terminal as a control.
#include "check/CheckReport.h"

#include <gtest/gtest.h>

#include <string>

#include "bbsrecords/RecordLayout.h"

namespace {

// A name that resolves to a regular file. Trace.Problem keeps its default, which counts as
// resolved, so a test breaks a name by setting that one field, and adds the kinds and failed path
// where the wording depends on them.
NameFacts Found(std::string dosName, std::string hostPath) {
  NameFacts name;
  name.DosName = std::move(dosName);
  name.Trace.HostPath = std::move(hostPath);
  name.Trace.Kind = EntryKind::kRegularFile;
  name.PathKind = EntryKind::kRegularFile;
  return name;
}

// A board whose every file resolves: SFNODE.DAT in /bbs, the system in
// C:\SF on the host root.
CheckFacts Board() {
  CheckFacts facts;
  facts.Working = "/bbs";
  facts.CurrentDirectory = "C:\\BBS";
  facts.AnyDefaultDrive = true;
  facts.Node = Found("SFNODE.DAT", "/bbs/SFNODE.DAT");
  // These node facts are set by hand and nothing ties them together. A test that shortens the node
  // must change NodeSize, NodeWhole and SystemKnown itself.
  facts.NodeOpened = true;
  facts.NodeSize = 1024;
  facts.NodeWhole = true;
  facts.SpitfirePath = "C:\\SF";
  facts.SystemKnown = true;
  // The logs are stored in the order C, H, N, so Logs[1] is H. With Users (U) and Purged (P) they
  // are the five Spitfire files the verdict counts; the screens under O are not in that count.
  for (const char key : {'C', 'H', 'N'}) {
    const std::string name = std::string(1, key) + ".LOG";
    facts.Logs.push_back({key, name, Found("C:\\SF\\" + name, "/sf/" + name)});
  }
  facts.Screens.push_back({'O', "SFMAIN1.ANS", Found("C:\\SF\\SFMAIN1.ANS", "/sf/SFMAIN1.ANS")});
  facts.Users = Found("C:\\SF\\SFUSERS.DAT", "/sf/SFUSERS.DAT");
  facts.Purged = {'P', "PURGED.LOG", Found("C:\\SF\\PURGED.LOG", "/sf/PURGED.LOG")};
  // The name in use equals the default and FrontDoorFromSetting is left alone, so this board
  // stands for one where ORVANTIS_FD_LOG is not set.
  facts.FrontDoorLog = "FD.LOG";
  facts.FrontDoorDefault = "FD.LOG";
  facts.FrontDoor = Found("FD.LOG", "/bbs/FD.LOG");
  for (int port = 0; port < 4; ++port) {
    // In order: the device, whether a setting named it, what kind of file it is, whether this user
    // may write to it, and a group name.
    facts.Ports.push_back(
        {"/dev/ttyS" + std::to_string(port), false, EntryKind::kCharacterDevice, true, "dialout"});
  }
  facts.Comspec = "/bin/sh";
  facts.ComspecSet = true;
  facts.ComspecKind = EntryKind::kRegularFile;
  facts.ComspecRunnable = true;
  facts.TermSet = true;
  facts.Term = "xterm";
  facts.CanDraw = true;
  facts.Colours = 8;
  facts.CharsetName = "UTF-8";
  facts.LocaleCodeset = "UTF-8";
  return facts;
}

// The text of the report's row for `label`, through the end of the row after it.
std::string RowsAfter(const std::string& report, const std::string& label) {
  // The line feed and two spaces tie the label to the start of a row, so the same words inside
  // another row's text are not taken for it.
  const std::size_t at = report.find("\n  " + label);
  // Returned as text so that a failed expectation names the missing row, and so that npos does not
  // reach the arithmetic below.
  if (at == std::string::npos) return "(no row " + label + ")";
  // The inner search finds the end of the label's row, the outer one the end of the next. In "\n
  // F x\n    y\n", at is 0, the row ends at 6 and second is 12, so substr(1, 12) returns both
  // lines with their line feeds. If no second row follows, second is npos and substr stops at the
  // end of the report.
  const std::size_t second = report.find('\n', report.find('\n', at + 1) + 1);
  return report.substr(at + 1, second - at);
}

TEST(CheckReport, EachWayANameFailsIsItsOwnSentence) {
  // Each case overwrites the Front Door log's trace on a board that is otherwise ready, so both
  // the sentence and the verdict can come from that name alone.
  struct Case {
    const char* what;
    NameProblem problem;
    // Which component of the name failed, counted from 0, or kNoIndex when the directory the name
    // starts from failed before any component was reached.
    std::size_t failedIndex;
    const char* component;
    EntryKind kind;
    const char* hostPath;
    const char* failedPath;
    EntryKind pathKind;
    // The kind of the thing at failedPath, which may differ from the other two kinds. For the FIFO
    // the trace has just kOther, and for the component that is a file pathKind is kMissing, yet
    // the sentence must name the FIFO and the regular file. For kNoPermission it also separates
    // "may not read" (a regular file) from "may not search" (kNoPermission).
    EntryKind failedKind;
    const char* says;
  };
  const std::size_t start = NameTrace::kNoIndex;
  // A missing component is reported against its parent, so /srv/bbs/LOGS gives "missing from
  // /srv/bbs". For /LOGS, cutting at the last slash would leave an empty name, and the row must
  // say "/". The last case has no problem at all: ./FD.LOG is described in words and still counts
  // as resolved.
  const Case cases[] = {
      {"its directory missing", NameProblem::kMissing, start, "", EntryKind::kMissing, "/gone",
       "/gone", EntryKind::kMissing, EntryKind::kMissing,
       "NOT FOUND: its directory /gone is missing"},
      {"a component missing", NameProblem::kMissing, 1, "LOGS", EntryKind::kMissing,
       "/srv/bbs/LOGS/FD.LOG", "/srv/bbs/LOGS", EntryKind::kMissing, EntryKind::kMissing,
       "NOT FOUND: \"LOGS\" is missing from /srv/bbs (in any letter case)"},
      {"a bare component missing at the top", NameProblem::kMissing, 0, "LOGS", EntryKind::kMissing,
       "/LOGS", "/LOGS", EntryKind::kMissing, EntryKind::kMissing,
       "NOT FOUND: \"LOGS\" is missing from / (in any letter case)"},
      {"a component that is a file", NameProblem::kNotADirectory, 0, "LOGS",
       EntryKind::kRegularFile, "/srv/LOGS/FD.LOG", "/srv/LOGS", EntryKind::kMissing,
       EntryKind::kRegularFile,
       "NOT FOUND: \"LOGS\" (/srv/LOGS) is a regular file, not a directory"},
      {"its directory a FIFO", NameProblem::kNotADirectory, start, "", EntryKind::kOther,
       "/srv/pipe", "/srv/pipe", EntryKind::kFifo, EntryKind::kFifo,
       "NOT FOUND: its directory /srv/pipe is a FIFO, not a directory"},
      {"a device where a file was", NameProblem::kNotAFile, 1, "NULL", EntryKind::kOther,
       "/dev/null", "/dev/null", EntryKind::kCharacterDevice, EntryKind::kCharacterDevice,
       "NOT FOUND: /dev/null is a character device, not a regular file"},
      {"a file this user may not read", NameProblem::kNoPermission, 1, "FD.LOG",
       EntryKind::kRegularFile, "/srv/FD.LOG", "/srv/FD.LOG", EntryKind::kRegularFile,
       EntryKind::kRegularFile, "NOT FOUND: this user may not read /srv/FD.LOG"},
      {"a directory this user may not search", NameProblem::kNoPermission, 1, "FD.LOG",
       EntryKind::kMissing, "/srv/closed/FD.LOG", "/srv/closed/FD.LOG", EntryKind::kNoPermission,
       EntryKind::kNoPermission, "NOT FOUND: this user may not search /srv/closed for \"FD.LOG\""},
      {"a loop of links", NameProblem::kHostError, 0, "LOOP", EntryKind::kUnknown, "/srv/loop",
       "/srv/loop", EntryKind::kUnknown, EntryKind::kUnknown,
       "NOT FOUND: the host could not follow /srv/loop (a loop of links, or a read error)"},
      {"a name under an unnameable directory", NameProblem::kNone, 0, "", EntryKind::kRegularFile,
       "./FD.LOG", "./FD.LOG", EntryKind::kRegularFile, EntryKind::kRegularFile,
       "FD.LOG in the current directory (unnameable)"},
  };
  for (const Case& each : cases) {
    CheckFacts facts = Board();
    facts.FrontDoor.Trace.Problem = each.problem;
    facts.FrontDoor.Trace.FailedIndex = each.failedIndex;
    facts.FrontDoor.Trace.FailedComponent = each.component;
    facts.FrontDoor.Trace.Kind = each.kind;
    facts.FrontDoor.Trace.HostPath = each.hostPath;
    facts.FrontDoor.FailedPath = each.failedPath;
    facts.FrontDoor.PathKind = each.pathKind;
    facts.FrontDoor.FailedKind = each.failedKind;
    const std::string report = CheckReport(facts);
    // The twenty spaces and the line feeds on both sides require the sentence to fill a line of
    // its own in the value column, directly under the label's row.
    EXPECT_NE(RowsAfter(report, "F Front Door log")
                  .find("\n                    " + std::string(each.says) + "\n"),
              std::string::npos)
        << each.what << "\n"
        << report;
    // Any problem with the Front Door log makes the board not ready, whatever its kind; the kNone
    // case shows that the unnameable directory does not.
    EXPECT_EQ(CheckReady(facts), each.problem == NameProblem::kNone) << each.what;
  }
}

// SFNODE.DAT and the Front Door log decide readiness. A missing Spitfire file merely narrows the
// verdict to "ready only for", and CheckReady still returns true.
TEST(CheckReport, TheVerdictRestsOnTheNodeAndTheFrontDoorLog) {
  struct Case {
    bool nodeWhole;
    bool frontDoor;
    bool usersFound;
    const char* rows;
  };
  // When both fail, the node comes first and the NOT READY label is not repeated on the second
  // row.
  const Case cases[] = {
      {true, true, true, "  ready             SFNODE.DAT and the Front Door log resolve\n"},
      {true, true, false,
       "  ready only for    SFNODE.DAT and the Front Door log, which resolve\n"
       "  NOT READY for     U: 1 of the 5 Spitfire files above does not resolve,\n"
       "                    so that menu choice will not find it\n"},
      {true, false, true, "  NOT READY         the Front Door log does not resolve\n"},
      {false, true, true, "  NOT READY         SFNODE.DAT does not resolve to a whole record\n"},
      {false, false, true,
       "  NOT READY         SFNODE.DAT does not resolve to a whole record\n"
       "                    the Front Door log does not resolve\n"},
  };
  for (const Case& each : cases) {
    CheckFacts facts = Board();
    facts.NodeWhole = each.nodeWhole;
    // The system directory is read from the node record, so a node that is not whole leaves it
    // unknown too.
    facts.SystemKnown = each.nodeWhole;
    if (!each.frontDoor) facts.FrontDoor.Trace.Problem = NameProblem::kMissing;
    if (!each.usersFound) facts.Users.Trace.Problem = NameProblem::kMissing;
    const std::string report = CheckReport(facts);
    // "\nResult\n" is 8 characters, so the text starts right after the heading. If the heading
    // were absent, npos + 8 would wrap round to 7 and the comparison would fail on nearly the
    // whole report.
    const std::string result = report.substr(report.find("\nResult\n") + 8);
    // Compared whole, not searched, so an extra row after the verdict fails the test as surely as
    // a wrong one.
    EXPECT_EQ(result, each.rows);
    EXPECT_EQ(CheckReady(facts), each.nodeWhole && each.frontDoor);
  }
}

TEST(CheckReport, MissingFilesAreCountedByTheirKeysAndAShortNodeSaysWhy) {
  CheckFacts facts = Board();
  // Logs[1] is H. Together with P below, it shows that a missing file and an unreadable one count
  // alike and that the keys are listed in the order of the rows.
  facts.Logs[1].Name.Trace.Problem = NameProblem::kMissing;
  facts.Purged.Name.Trace.Problem = NameProblem::kNoPermission;
  // With no screens the O row says none was found, but the count stays at 2 of 5 and O is not
  // among the keys.
  facts.Screens.clear();
  std::string report = CheckReport(facts);
  // Two files take the plural: "do not resolve", "those menu choices", "them". The verdict test
  // above covers the singular.
  EXPECT_NE(report.find("  NOT READY for     H P: 2 of the 5 Spitfire files above do not resolve,\n"
                        "                    so those menu choices will not find them\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("  O SFMAINx.ANS     none of SFMAIN1.ANS .. SFMAIN9.ANS in C:\\SF\n"),
            std::string::npos)
      << report;

  facts.NodeSize = 10;
  facts.NodeWhole = false;
  facts.SystemKnown = false;
  report = CheckReport(facts);
  // The match stops before the record's size, so this test does not depend on that number.
  EXPECT_NE(report.find("  size              10 bytes: SHORTER THAN ONE RECORD of "),
            std::string::npos)
      << report;
  // A single row stands for all six keys, because without SpitfirePath there is no directory in
  // which to look for their files.
  EXPECT_NE(report.find("  C H N O U P       not known: SFNODE.DAT gives no SpitfirePath\n"),
            std::string::npos)
      << report;
  // facts.Logs still holds C.LOG at this point, so its absence shows that the unknown system
  // directory suppresses the file rows, not a lack of facts.
  EXPECT_EQ(report.find("C.LOG"), std::string::npos) << report;
}

TEST(CheckReport, UserRecordsAndAPartialOneAreCounted) {
  struct Case {
    std::uint64_t records;
    std::uint64_t extra;
    const char* says;
  };
  const Case cases[] = {
      {0, 0, ": 0 user records\n"},
      {1, 0, ": 1 user record\n"},
      {3, 5, ": 3 user records and 5 bytes of a partial one (never read)\n"},
  };
  for (const Case& each : cases) {
    CheckFacts facts = Board();
    facts.UsersOpened = true;
    // The size is built from the record layout: 3 records and 5 bytes make 3 * kRecordSize + 5,
    // which must come back as 3 whole records and a remainder of 5.
    facts.UsersSize = each.records * UserLayout::kRecordSize + each.extra;
    const std::string report = CheckReport(facts);
    // The path is part of the match, so the count must stand on the same line as the file, and the
    // line feed in says shows that nothing follows it.
    EXPECT_NE(report.find("/sf/SFUSERS.DAT" + std::string(each.says)), std::string::npos) << report;
  }
}

// Nothing set: the configuration found in DOSBox's own places is named as
// found; several are listed, each with the line that sets it; a set one
// that mounts nothing, where drives are set, is a note.
TEST(CheckReport, TheDrivesSayWhichDosboxConfigurationWasFoundOrWhichToSet) {
  CheckFacts facts = Board();
  facts.DosboxPath = "/home/sysop/.dosbox/dosbox-0.74-3.conf";
  // The path alone does not tell how it was obtained; this flag brings the "found, not set" line
  // under it.
  facts.DosboxFound = true;
  std::string report = CheckReport(facts);
  EXPECT_NE(report.find("  DOSBox            /home/sysop/.dosbox/dosbox-0.74-3.conf\n"
                        "                    found, not set: DOSBox's own configuration"),
            std::string::npos)
      << report;

  facts = Board();
  // DosboxPath stays unset: with two candidates none is chosen, and the report must offer a ready
  // export line for both, in this order, with the path in single quotes for the shell.
  facts.DosboxSeveral = {"/home/sysop/.dosbox/dosbox-0.74-3.conf",
                         "/home/sysop/.config/dosbox/dosbox-staging.conf"};
  report = CheckReport(facts);
  EXPECT_NE(report.find("  DOSBox            2 configurations in DOSBox's own places mount the "
                        "current\n                    directory, and none is used; set the one "
                        "DOSBox runs:\n"
                        "                      export "
                        "ORVANTIS_DOSBOX_CONF='/home/sysop/.dosbox/dosbox-0.74-3.conf'\n"
                        "                      export "
                        "ORVANTIS_DOSBOX_CONF='/home/sysop/.config/dosbox/dosbox-staging.conf'\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(report.find("found, not set"), std::string::npos) << report;

  facts = Board();
  facts.DosboxPath = "/srv/serial.conf";
  // The note arrives as a finished phrase; the report adds the ending about the drives that are
  // set.
  facts.DosboxNote = "the DOSBox configuration /srv/serial.conf mounts no directory";
  report = CheckReport(facts);
  EXPECT_NE(report.find("  NOTE              the DOSBox configuration /srv/serial.conf mounts no "
                        "directory; the drives set stand for the board\n"),
            std::string::npos)
      << report;
}

// The Front Door log: the one ORVANTIS_FD_LOG names says where it came from.
TEST(CheckReport, TheFrontDoorLogSaysWhereItsNameCameFrom) {
  CheckFacts facts = Board();
  facts.FrontDoorLog = "D:\\FD\\FD.LOG";
  // Without this flag the name would count as the default. With it the report names
  // ORVANTIS_FD_LOG as the source and drops the "(no path given" remark.
  facts.FrontDoorFromSetting = true;
  facts.FrontDoor = Found("D:\\FD\\FD.LOG", "/fd/FD.LOG");
  const std::string report = CheckReport(facts);
  EXPECT_NE(report.find("                    /fd/FD.LOG\n"
                        "                    (from ORVANTIS_FD_LOG, for --check and --follow;"),
            std::string::npos)
      << report;
  // Read on from the match above: the setting serves --check and --follow, while Enter still means
  // FD.LOG in the current directory. The words between the two matches are not pinned.
  EXPECT_NE(report.find(" still takes Enter as FD.LOG in the current directory)\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(report.find("(no path given"), std::string::npos) << report;
  // The plain board, where the setting is not used, must instead point the reader to it.
  EXPECT_NE(CheckReport(Board()).find("ORVANTIS_FD_LOG names the board's"), std::string::npos);
}

TEST(CheckReport, EachPortSaysWhereItsDeviceCameFromAndWhetherItMayBeUsed) {
  CheckFacts facts = Board();
  // The four ports take four outcomes: writable, not writable, not a device, and not to be looked
  // at. The source in brackets follows the second value, so Ports[0] shows ORVANTIS_COM1 and
  // Ports[1] shows default.
  facts.Ports[0] = {"/dev/ttyUSB0", true, EntryKind::kCharacterDevice, true, ""};
  facts.Ports[1] = {"/dev/ttyS1", false, EntryKind::kCharacterDevice, false, ""};
  facts.Ports[2] = {"/tmp/modem", true, EntryKind::kRegularFile, false, ""};
  facts.Ports[3] = {"/dev/ttyS3", false, EntryKind::kNoPermission, false, ""};
  const std::string report = CheckReport(facts);
  // One unbroken match, so COM4 must follow COM3 directly. The group advice therefore belongs to
  // COM2, a real device that lacks write permission, and not to COM3, where joining a group would
  // not help.
  EXPECT_NE(
      report.find(
          "  COM1              /dev/ttyUSB0  (ORVANTIS_COM1): character device, writable by this "
          "user\n"
          "  COM2              /dev/ttyS1  (default): character device, NOT WRITABLE by this user\n"
          "                    add yourself to its group: sudo usermod -aG dialout $USER, then log "
          "in again\n"
          "  COM3              /tmp/modem  (ORVANTIS_COM3): a regular file, NOT A CHARACTER "
          "DEVICE\n"
          "  COM4              /dev/ttyS3  (default): cannot be looked at by this user\n"),
      std::string::npos)
      << report;
}

TEST(CheckReport, APathCutShortSaysWhatTheShellNeverSees) {
  CheckFacts facts = Board();
  facts.HostList = true;
  // This is the first 16 characters of WholePath: 8 for /usr/bin, 1 for the colon and 7 for
  // /opt/to. The cut falls inside /opt/tools, so that entry is searched under a shortened name,
  // and /bin and /sbin are the 2 entries lost.
  facts.Path = "/usr/bin:/opt/to";
  facts.WholePath = "/usr/bin:/opt/tools:/bin:/sbin";
  facts.PathEntries = {Found("/usr/bin", "/usr/bin"), Found("/opt/to", "/opt/to")};
  // Found marks whatever it is given as a regular file, so a PATH entry that is to pass as a
  // directory has to be changed afterwards.
  facts.PathEntries[0].Trace.Kind = EntryKind::kDirectory;
  const std::string report = CheckReport(facts);
  EXPECT_NE(report.find("                    /usr/bin\n"
                        "                    PATH IS CUT here at 16 characters, as the shell "
                        "reads it:\n"
                        "                    its last entry is searched as \"/opt/to\", and 2 more "
                        "entries not at all\n"),
            std::string::npos)
      << report;
}

TEST(CheckReport, NoByteOfANameReachesTheTerminalAsAControl) {
  // The same names are checked for a UTF-8 terminal and for one that is not, since bytes from 0x80
  // up may pass through on the first alone.
  for (const bool utf8 : {true, false}) {
    CheckFacts facts = Board();
    facts.Utf8 = utf8;
    // An escape sequence that would clear the screen, then a byte that is not valid UTF-8 by
    // itself. Both must be written out as visible \x text, whichever the terminal.
    facts.SpitfirePath = "C:\\S\x1b[2J\xe9";
    // The bytes C3 A9 are one letter in UTF-8 and 07 is the bell, so this name mixes a character
    // that may pass with a control that may not.
    facts.Working = "/bbs/caf\xc3\xa9\x07";
    facts.CurrentDirectory = "C:\\BBS\\CAF\x82";
    const std::string report = CheckReport(facts);
    EXPECT_NE(report.find("  SpitfirePath      \"C:\\S\\x1B[2J\\xE9\"\n"), std::string::npos)
        << report;
    // A host name's UTF-8 passes to a UTF-8 terminal only; a board's code
    // page 437 byte never does.
    EXPECT_NE(report.find(utf8 ? "/bbs/caf\xc3\xa9\\x07\n" : "/bbs/caf\\xC3\\xA9\\x07\n"),
              std::string::npos)
        << report;
    for (const char byte : report) {
      // Where char is signed, a byte such as 0xC3 is negative and would fail the comparison with
      // 0x20, so it is made unsigned first.
      const auto code = static_cast<unsigned char>(byte);
      // The line feed is the one control allowed. 0x7F needs its own test because it lies above
      // 0x20 and is still a control.
      EXPECT_TRUE(byte == '\n' || (code >= 0x20 && code != 0x7F && (utf8 || code < 0x80)))
          << "byte " << static_cast<int>(code);
    }
  }
}

TEST(CheckReport, ALabelAsWideAsItsColumnStandsOnALineOfItsOwn) {
  CheckFacts facts = Board();
  facts.Working = "/srv/a-rather-long-directory";
  facts.CurrentDirectory = "C:\\A-RATHER-LONG-DIRECTORY";
  // The label becomes "C VeryLongName.Log", 18 characters, which with the indent of 2 reaches
  // column 20, where values begin. No space would separate the two, so the value moves to the next
  // line. FileName changes the label alone; the value still shows the name Board resolved,
  // C:\SF\C.LOG.
  facts.Logs[0].FileName = "VeryLongName.Log";
  const std::string report = CheckReport(facts);
  EXPECT_NE(report.find("\n  C:\\A-RATHER-LONG-DIRECTORY\n                    "
                        "/srv/a-rather-long-directory\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("\n  C VeryLongName.Log\n                    C:\\SF\\C.LOG\n"),
            std::string::npos)
      << report;
  // 17 columns still share their line.
  EXPECT_NE(report.find("\n  F Front Door log  FD.LOG\n"), std::string::npos) << report;
}

}  // namespace
