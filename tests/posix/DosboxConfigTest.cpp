// The drives that a DOSBox configuration's [autoexec] section mounts, read as
// DOSBox runs its mount lines; and the reading of ORVANTIS_DOSBOX_CONF.
#include "posix/DosboxConfig.h"

#include "posix/DosPath.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Answers the parser's questions about home directories with fixed paths, so the cases do not
// depend on the accounts of the host. An empty user is the bare ~, and an empty answer means there
// is no such user: the parser then keeps the word as written, as the ~nobody/c case shows.
std::string HomeOf(std::string_view user) {
  if (user.empty()) return "/home/sysop";
  if (user == "bbs") return "/srv/bbs";
  return "";
}

using Drives = std::vector<std::pair<char, std::string>>;

// Keeps only the letter and the directory of each mount, in the order the parser gave them, so
// comparing with an expected list checks the order too. The line numbers dropped here are checked
// in EachMountKnowsItsLine.
Drives Parsed(std::string_view configuration) {
  Drives drives;
  for (const DosboxMount& mount : ParseDosboxMounts(configuration, HomeOf)) {
    drives.emplace_back(mount.Drive, mount.Directory);
  }
  return drives;
}

struct MountCase {
  const char* Shows;
  std::string Configuration;
  // The whole result in letter order with capital letters, not a part of it: a line that should
  // have been skipped fails its case as an extra entry. An empty list means that no drive is
  // mounted.
  Drives Expected;
};

// The cases about mounting twice depend on the state left by earlier lines. After "mount c /first"
// the letter is taken, so "mount c /second" changes nothing; with "mount -u c" between them the
// letter is free again and /second takes it.
const MountCase kMountCases[] = {
    // What a sysop's configuration holds.
    {"home directory expanded", "[autoexec]\nmount c ~/dos\n", {{'C', "/home/sysop/dos"}}},
    {"another user's home", "[autoexec]\nmount c ~bbs/c\n", {{'C', "/srv/bbs/c"}}},
    {"home alone", "[autoexec]\nmount c ~\n", {{'C', "/home/sysop"}}},
    {"an unknown user's home is left as written",
     "[autoexec]\nmount c ~nobody/c\n",
     {{'C', "~nobody/c"}}},
    {"quoted path with blanks",
     "[autoexec]\nmount d \"/srv/my board\"\n",
     {{'D', "/srv/my board"}}},
    {"quoted path with a blank for C:",
     "[autoexec]\nmount c \"/srv/my bbs\"\n",
     {{'C', "/srv/my bbs"}}},
    {"quoted path in the home",
     "[autoexec]\nmount c \"~/dos games\"\n",
     {{'C', "/home/sysop/dos games"}}},
    {"relative path left relative", "[autoexec]\nmount c dos\n", {{'C', "dos"}}},
    {"drive with colon, command in capitals", "[AUTOEXEC]\nMOUNT C: /bbs\n", {{'C', "/bbs"}}},
    {"echo off marker before the command", "[autoexec]\n@mount c /bbs\n", {{'C', "/bbs"}}},
    {"mount called by its place on Z:", "[autoexec]\nZ:\\MOUNT.COM c /bbs\n", {{'C', "/bbs"}}},
    {"CR LF line ends and indentation", "[autoexec]\r\n  mount c /bbs  \r\n", {{'C', "/bbs"}}},
    {"output redirected", "[autoexec]\nmount c /bbs > nul\n", {{'C', "/bbs"}}},

    // Options.
    {"-t dir is a directory mount", "[autoexec]\nmount c /bbs -t dir\n", {{'C', "/bbs"}}},
    {"options before the drive", "[autoexec]\nmount -t dir c /bbs\n", {{'C', "/bbs"}}},
    {"options with values ignored",
     "[autoexec]\nmount c /bbs -freesize 1024 -label BBS -size 512,127,16513,1700\n",
     {{'C', "/bbs"}}},
    {"flags ignored", "[autoexec]\nmount c /bbs -ioctl -ro\n", {{'C', "/bbs"}}},

    // What is not a directory mounted as a drive.
    {"cdrom skipped", "[autoexec]\nmount d /media/cdrom -t cdrom\nmount c /bbs\n", {{'C', "/bbs"}}},
    {"floppy skipped", "[autoexec]\nmount a /floppy -t floppy\n", {}},
    {"overlay skipped", "[autoexec]\nmount d /over -t overlay\n", {}},
    {"image mounts skipped", "[autoexec]\nimgmount d /cd.iso -t iso\nimgmount c /hd.img\n", {}},
    {"a drive of two letters", "[autoexec]\nmount cd /bbs\n", {}},
    {"no directory", "[autoexec]\nmount c\nmount\n", {}},
    {"a digit for a drive", "[autoexec]\nmount 1 /bbs\n", {}},
    {"comments skipped",
     "[autoexec]\n# mount c /old\n%mount d /old\nmount c /bbs\n",
     {{'C', "/bbs"}}},
    {"a word that only starts like mount", "[autoexec]\nmounter c /bbs\n", {}},

    // Sections.
    {"mount outside [autoexec] is not run",
     "[dosbox]\nmount c /nothere\n[autoexec]\nmount c /bbs\n",
     {{'C', "/bbs"}}},
    {"[autoexec] ends at the next section",
     "[autoexec]\nmount c /bbs\n[serial]\nmount d /x\n",
     {{'C', "/bbs"}}},
    {"no [autoexec] at all", "[sdl]\nfullscreen=false\n", {}},

    // As DOSBox runs the lines one after the other.
    {"a drive keeps its first mount",
     "[autoexec]\nmount c /first\nmount c /second\n",
     {{'C', "/first"}}},
    {"until it is unmounted",
     "[autoexec]\nmount c /first\nmount -u c\nmount c /second\n",
     {{'C', "/second"}}},
    {"unmounted for good", "[autoexec]\nmount c /first\nmount -u c:\n", {}},
    {"Z: is DOSBox's own drive, which it refuses to mount",
     "[autoexec]\nmount z /z\nmount c /c\n",
     {{'C', "/c"}}},
    {"drives in letter order",
     "[autoexec]\nmount e /e\nmount c /c\nmount d /d\n",
     {{'C', "/c"}, {'D', "/d"}, {'E', "/e"}}},
};

TEST(DosboxMounts, AsDosboxRunsTheAutoexecSection) {
  for (const MountCase& test : kMountCases) {
    // EXPECT rather than ASSERT, so that one failing case does not hide those after it; Shows
    // tells which one failed.
    EXPECT_EQ(Parsed(test.Configuration), test.Expected) << test.Shows;
  }
}

TEST(DosboxMounts, EachMountKnowsItsLine) {
  const std::vector<DosboxMount> mounts =
      ParseDosboxMounts("[sdl]\n\n[autoexec]\nmount d /d\n# note\nmount c /c\n", HomeOf);
  // ASSERT, because the checks below index both entries and would read past the end of a shorter
  // vector.
  ASSERT_EQ(mounts.size(), 2U);
  EXPECT_EQ(mounts[0].Drive, 'C');
  EXPECT_EQ(mounts[0].Line, 6U);
  EXPECT_EQ(mounts[1].Drive, 'D');
  EXPECT_EQ(mounts[1].Line, 4U);
}

// ORVANTIS_DOSBOX_CONF read from the disk.
class DosboxDrivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, not a pointer to a literal: mkdtemp puts the name it chose over the six X
    // characters in place.
    char pattern[] = "/tmp/orvantis-dosbox-XXXXXX";
    folder_ = mkdtemp(pattern);
  }
  // The environment belongs to the process and outlives each test, so a setting left behind would
  // steer the next one. Drive settings are not cleared here; the tests that set one unset it
  // themselves.
  void TearDown() override {
    unsetenv("ORVANTIS_DOSBOX_CONF");
    std::filesystem::remove_all(folder_);
  }
  // The name may lead through subfolders, but these must exist already, since opening a stream
  // creates the file and not its folders.
  std::string Write(const std::string& name, const std::string& text) const {
    std::string path = folder_ + "/" + name;
    // The stream is a temporary, closed at the end of this statement, so the text is on the file
    // before the path is handed out. Binary mode keeps the line ends as given.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string folder_;
};

TEST_F(DosboxDrivesTest, WithoutTheSettingNothingAndNoProblem) {
  setenv("HOME", folder_.c_str(), 1);  // DOSBox's own places hold nothing
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("ORVANTIS_DOSBOX_CONF");
  const DosboxDrives unset = DosboxDrivesFromEnvironment();
  EXPECT_TRUE(unset.Mounts.empty());
  EXPECT_TRUE(unset.Problem.empty());
  // Set but empty is a different state from not set: it asks for no configuration at all, and that
  // is no problem to report either.
  setenv("ORVANTIS_DOSBOX_CONF", "", 1);
  EXPECT_TRUE(DosboxDrivesFromEnvironment().Problem.empty());
}

TEST_F(DosboxDrivesTest, TheFileNamedGivesTheMounts) {
  setenv("HOME", "/home/tester", 1);
  // Both temporaries live until the end of the statement, and setenv copies the text, so nothing
  // dangles afterwards.
  setenv("ORVANTIS_DOSBOX_CONF", Write("dosbox.conf", "[autoexec]\nmount c ~/dos\n").c_str(), 1);
  const DosboxDrives drives = DosboxDrivesFromEnvironment();
  EXPECT_EQ(drives.Problem, "");
  ASSERT_EQ(drives.Mounts.size(), 1U);
  // The ~ was expanded from HOME. The test creates no such folder: a mount's directory is text at
  // this stage and need not exist.
  EXPECT_EQ(drives.Mounts[0].Directory, "/home/tester/dos");
}

// Not set: DOSBox's own configuration, where exactly one in its places
// mounts a folder that holds the current directory.
TEST_F(DosboxDrivesTest, DosboxsOwnConfigurationIsFoundWhereItMountsTheCurrentDirectory) {
  const std::string home = folder_ + "/home";
  std::filesystem::create_directories(home + "/.dosbox");
  std::filesystem::create_directories(home + "/.config/dosbox");
  std::filesystem::create_directories(folder_ + "/xdg/dosbox");
  std::filesystem::create_directories(folder_ + "/bbs/SF/NODE1");
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folder_ + "/xdg").c_str(), 1);
  unsetenv("ORVANTIS_DOSBOX_CONF");
  // With HOME at folder_/home, ~/../bbs leads to folder_/bbs, which holds the working directory
  // bbs/SF/NODE1 entered below. That makes this configuration the one to be found.
  const std::string board = Write("home/.dosbox/dosbox-0.74-3.conf",
                                  "[serial]\nserial1=modem\n[autoexec]\nmount c ~/../bbs\n");
  Write("home/.dosbox/notes.conf", "[autoexec]\nmount c ~/../bbs\n");  // no dosbox- name
  // Under .config/dosbox a name without the dosbox- prefix is accepted, so this file is among the
  // candidates. It is still not the one chosen, because /srv/games does not hold the current
  // directory.
  Write("home/.config/dosbox/games.conf", "[autoexec]\nmount c /srv/games\n");
  // Its name fits the pattern for .dosbox, so only its kind can keep it off the list.
  ASSERT_EQ(mkfifo((home + "/.dosbox/dosbox-fifo.conf").c_str(), 0600), 0);
  EXPECT_EQ(DosboxDefaultConfigurations(home, folder_ + "/xdg"),
            (std::vector<std::string>{board, home + "/.config/dosbox/games.conf"}))
      << "regular files only, and 0.74's only by its own name";

  char working[4096];
  // The current directory belongs to the whole process, so it is saved here and put back before
  // the results are checked.
  ASSERT_NE(getcwd(working, sizeof working), nullptr);
  ASSERT_EQ(chdir((folder_ + "/bbs/SF/NODE1").c_str()), 0);
  const DosboxDrives found = DosboxDrivesFromEnvironment();
  // The map has to be built while exactly one configuration qualifies and the current directory is
  // still NODE1; the file written next would change what it finds.
  const DriveMap drives = DriveMap::FromEnvironment();
  // A second one that also mounts the board: none is taken.
  Write("xdg/dosbox/dosbox-staging.conf", "[autoexec]\nmount d ~/../bbs/SF\n");
  // bbs/SF holds NODE1 just as bbs does, so two configurations qualify now. The choice is left
  // open: both paths are listed in Several, and no mounts are given.
  const DosboxDrives several = DosboxDrivesFromEnvironment();
  setenv("ORVANTIS_DOSBOX_CONF", "", 1);
  const DosboxDrives none = DosboxDrivesFromEnvironment();
  ASSERT_EQ(chdir(working), 0);
  const DosboxDrives elsewhere = DosboxDrivesFromEnvironment();

  EXPECT_TRUE(found.Found);
  EXPECT_EQ(found.Path, board);
  EXPECT_EQ(found.Problem, "");
  ASSERT_EQ(found.Mounts.size(), 1U);
  EXPECT_EQ(found.Serial[0].What, DosboxSerialPort::Kind::kModem) << "its [serial] too";
  // The mount was spelled with "..", while the map's root is the resolved path. canonical also
  // resolves any link on the way to the temporary folder, so both sides are spelled alike.
  EXPECT_EQ(drives.Root('C'), std::filesystem::canonical(folder_ + "/bbs").string());
  EXPECT_EQ(drives.Origin('C'), DriveOrigin::kDosbox);

  EXPECT_FALSE(several.Found);
  EXPECT_TRUE(several.Mounts.empty());
  EXPECT_EQ(several.Several,
            (std::vector<std::string>{board, folder_ + "/xdg/dosbox/dosbox-staging.conf"}));
  EXPECT_TRUE(none.Mounts.empty() && none.Several.empty() && none.Path.empty())
      << "set empty: no configuration";
  EXPECT_TRUE(elsewhere.Mounts.empty()) << "the board's folder is not the current directory's";
  EXPECT_EQ(elsewhere.Problem, "");
}

TEST_F(DosboxDrivesTest, AConfigurationWithoutMountsIsANoteWhereDrivesAreSet) {
  setenv("ORVANTIS_DOSBOX_CONF", Write("serial.conf", "[serial]\nserial1=modem\n").c_str(), 1);
  const DosboxDrives alone = DosboxDrivesFromEnvironment();
  EXPECT_NE(alone.Problem.find("mounts no directory"), std::string::npos) << alone.Problem;
  // With a drive set by hand there are drives to work with even though the configuration mounts
  // none, so the same message moves from Problem to Note.
  setenv("ORVANTIS_DRIVE_C", folder_.c_str(), 1);
  const DosboxDrives covered = DosboxDrivesFromEnvironment();
  unsetenv("ORVANTIS_DRIVE_C");
  EXPECT_EQ(covered.Problem, "");
  EXPECT_NE(covered.Note.find("mounts no directory"), std::string::npos) << covered.Note;
  EXPECT_EQ(covered.Serial[0].What, DosboxSerialPort::Kind::kModem) << "its [serial] still read";
}

TEST_F(DosboxDrivesTest, OnlyADriveSetToSomethingCoversAConfigurationWithoutMounts) {
  setenv("ORVANTIS_DOSBOX_CONF", Write("serial.conf", "[serial]\nserial1=modem\n").c_str(), 1);
  setenv("ORVANTIS_DRIVE_C", "", 1);  // empty: as good as not set
  // The variable exists but has no value. Testing only whether it exists would wrongly turn the
  // problem into a note.
  const DosboxDrives empty = DosboxDrivesFromEnvironment();
  unsetenv("ORVANTIS_DRIVE_C");
  EXPECT_NE(empty.Problem.find("mounts no directory"), std::string::npos) << empty.Problem;
  EXPECT_EQ(empty.Note, "");
  setenv("ORVANTIS_DRIVE_Z", folder_.c_str(), 1);  // the last letter counts too
  const DosboxDrives last = DosboxDrivesFromEnvironment();
  unsetenv("ORVANTIS_DRIVE_Z");
  // Z: cannot be mounted from [autoexec], yet a setting for it counts like any other letter's, so
  // a search through the letters has to include the last one.
  EXPECT_EQ(last.Problem, "");
  EXPECT_NE(last.Note.find("mounts no directory"), std::string::npos) << last.Note;
}

TEST_F(DosboxDrivesTest, EveryFileThatGivesNoMountIsAProblem) {
  // Nobody writes to this FIFO, so a plain blocking open for reading would hang the test here
  // instead of failing it.
  mkfifo((folder_ + "/fifo").c_str(), 0600);
  const std::string unreadable = Write("locked.conf", "[autoexec]\nmount c /bbs\n");
  chmod(unreadable.c_str(), 0);
  struct Case {
    std::string Path;
    std::string Problem;
  };
  std::vector<Case> cases = {
      {folder_ + "/missing.conf", "No such file or directory"},
      {folder_, "not a regular file"},
      {folder_ + "/fifo", "not a regular file"},
      {Write("empty.conf", "[autoexec]\n@echo off\nimgmount d /cd.iso -t iso\n"),
       "mounts no directory as a drive in its [autoexec] section"},
      {folder_ + "/\x1b]0;x\x07.conf", "No such file or directory"},
  };
  // Root reads every file whatever its mode.
  if (geteuid() != 0) cases.push_back({unreadable, "Permission denied"});
  for (const Case& test : cases) {
    setenv("ORVANTIS_DOSBOX_CONF", test.Path.c_str(), 1);
    const DosboxDrives drives = DosboxDrivesFromEnvironment();
    EXPECT_TRUE(drives.Mounts.empty()) << test.Path;
    // The path as the message should show it, with control bytes spelled out so that a file name
    // cannot send an escape sequence to the terminal. The six bytes ESC ] 0 ; x BEL become the
    // twelve characters \x1B]0;x\x07; the rest of the path stays as it is.
    std::string shown = test.Path;
    if (const std::size_t control = shown.find('\x1b'); control != std::string::npos) {
      shown.replace(control, std::string_view("\x1b]0;x\x07").size(), "\\x1B]0;x\\x07");
    }
    EXPECT_NE(drives.Problem.find(shown), std::string::npos) << drives.Problem;
    // The cast matters where char is signed: a byte of 0x80 or more would be negative there and
    // fail the comparison although it is no control character below 0x20.
    for (const char c : drives.Problem) EXPECT_GE(static_cast<unsigned char>(c), 0x20);
    EXPECT_NE(drives.Problem.find(test.Problem), std::string::npos) << drives.Problem;
  }
}

// Anything but a regular file is refused before it is opened: opening a
// serial line raises DTR, /dev/ptmx makes a terminal, a FIFO waits for a
// writer. The kernel reports every open of a watched path (IN_OPEN).
TEST_F(DosboxDrivesTest, OnlyARegularFileIsEverOpened) {
  const std::string fifo = folder_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string regular = Write("dosbox.conf", "[autoexec]\nmount c /bbs\n");
  // A terminal of this test's own, as /dev/ttyS0 is a character device: a
  // shared one such as /dev/null is opened by other processes meanwhile.
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  // The other end of a pseudoterminal cannot be opened until it is unlocked. Unlocked, a mistaken
  // open would succeed and be seen by the watch, rather than fail unnoticed.
  ASSERT_EQ(unlockpt(terminal), 0);
  // ptsname returns a buffer that a later call may overwrite, so the name is copied into a string.
  const std::string device = ptsname(terminal);
  struct Case {
    std::string Path;
    bool Opened;
  };
  const Case kCases[] = {
      {fifo, false},
      {device, false},
      {folder_, false},
      {regular, true},  // the watch itself sees opens
  };
  for (const Case& test : kCases) {
    // A new watcher for each case, so that events of one path cannot count for the next. Without
    // IN_NONBLOCK the read below would wait for ever in the cases where nothing is opened.
    const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watcher, 0);
    // The watch has to stand before the configuration is read, as inotify reports only what
    // happens after it was added.
    ASSERT_GE(inotify_add_watch(watcher, test.Path.c_str(), IN_OPEN), 0) << test.Path;
    setenv("ORVANTIS_DOSBOX_CONF", test.Path.c_str(), 1);
    const DosboxDrives drives = DosboxDrivesFromEnvironment();
    alignas(inotify_event) char events[4096];
    const ssize_t got = read(watcher, events, sizeof events);
    close(watcher);
    // Only whether an event came matters, not what it holds: with no open the read fails and got
    // is -1. Together with the next check this ties the two outcomes: a path is either opened or
    // reported as not a regular file.
    EXPECT_EQ(got > 0, test.Opened) << test.Path;
    EXPECT_EQ(drives.Problem.find("not a regular file") != std::string::npos, !test.Opened)
        << test.Path << ": " << drives.Problem;
  }
  // Closed only after the loop, because the device's name under /dev/pts goes away with the master
  // end.
  close(terminal);
}

TEST_F(DosboxDrivesTest, TheMountsMakeTheDriveMapAndAnExplicitSettingWins) {
  std::filesystem::create_directories(folder_ + "/c");
  std::filesystem::create_directories(folder_ + "/d");
  std::filesystem::create_directories(folder_ + "/e");
  std::filesystem::create_directories(folder_ + "/mine");
  std::filesystem::create_directories(folder_ + "/my bbs");
  const std::string configuration =
      Write("dosbox.conf", "[autoexec]\nmount c " + folder_ + "/c\nmount d " + folder_ +
                               "/d\nmount e e\nmount g \"" + folder_ + "/my bbs\"\n");
  setenv("ORVANTIS_DOSBOX_CONF", configuration.c_str(), 1);
  // D: is both mounted in the configuration and set here, to different folders, so its root shows
  // which of the two wins.
  setenv("ORVANTIS_DRIVE_D", (folder_ + "/mine").c_str(), 1);
  setenv("ORVANTIS_DRIVE_C", "", 1);  // empty: as good as not set
  char working[4096];
  ASSERT_NE(getcwd(working, sizeof working), nullptr);
  // A relative mount is relative to where DOSBox starts: the current directory.
  ASSERT_EQ(chdir(folder_.c_str()), 0);
  const DriveMap drives = DriveMap::FromEnvironment();
  ASSERT_EQ(chdir(working), 0);
  // Unset before the checks, so that a failed one cannot leave a drive setting to later tests.
  unsetenv("ORVANTIS_DRIVE_D");
  unsetenv("ORVANTIS_DRIVE_C");

  const std::string real = std::filesystem::canonical(folder_).string();
  EXPECT_EQ(drives.Root('C'), real + "/c");
  EXPECT_EQ(drives.Origin('C'), DriveOrigin::kDosbox);
  EXPECT_EQ(drives.Root('D'), real + "/mine");
  EXPECT_EQ(drives.Origin('D'), DriveOrigin::kSetting);
  EXPECT_EQ(drives.Root('E'), real + "/e");
  EXPECT_EQ(drives.Origin('E'), DriveOrigin::kDosbox);
  EXPECT_EQ(drives.Root('G'), real + "/my bbs") << "the quoted path, blank and all";
  // F: is neither mounted nor set: it has an empty root, and its origin is the default.
  EXPECT_EQ(drives.Root('F'), "");
  EXPECT_EQ(drives.Origin('F'), DriveOrigin::kDefault);
}

}  // namespace

namespace {

// --- the [serial] section ---------------------------------------------------

using Kind = DosboxSerialPort::Kind;

struct SerialCase {
  const char* Shows;
  std::string Configuration;
  // Counted from 1 as in COM1, so the test takes one off to index the parsed ports.
  int Port;
  Kind Expected;
  std::string RealPort;
  // The line the port was read from, counted from 1, or 0 when no line set it and DOSBox's default
  // stands.
  std::size_t Line;
};

TEST(DosboxSerial, EachPortAsDosboxReadsItsLine) {
  const std::vector<SerialCase> cases = {
      {"no section: DOSBox's defaults", "", 1, Kind::kDummy, "", 0},
      {"the defaults of COM3 and COM4", "[serial]\n", 3, Kind::kDisabled, "", 0},
      {"the emulated modem of a telnet board", "[serial]\nserial1=modem listenport:23\n", 1,
       Kind::kModem, "", 2},
      {"a null-modem cable", "[serial]\nserial2 = nullmodem server:bbs port:5000\n", 2,
       Kind::kNullModem, "", 2},
      {"a host device DOSBox opens, bare name under /dev",
       "[serial]\nserial1=directserial realport:ttyS0\n", 1, Kind::kDirectSerial, "/dev/ttyS0", 2},
      {"a host device by its whole path, options around it",
       "[serial]\nserial1=directserial rxdelay:100 realport:/dev/ttyUSB0 dtr:on\n", 1,
       Kind::kDirectSerial, "/dev/ttyUSB0", 2},
      {"DOSBox Staging's name for it", "[serial]\nserial4=direct realport:ttyS3\n", 4,
       Kind::kDirectSerial, "/dev/ttyS3", 2},
      {"upper case keys and types", "[SERIAL]\nSERIAL2=Disabled\n", 2, Kind::kDisabled, "", 2},
      {"the last line for a port wins", "[serial]\nserial1=modem\n# a comment\nserial1=dummy\n", 1,
       Kind::kDummy, "", 4},
      {"a serial mouse", "[serial]\nserial1=mouse\n", 1, Kind::kMouse, "", 2},
      {"a type unknown here", "[serial]\nserial1=printer\n", 1, Kind::kOther, "", 2},
      {"lines of another section do not count", "[dos]\nserial1=modem\n", 1, Kind::kDummy, "", 0},
      {"serial5 is no port", "[serial]\nserial5=modem\nserial1=nullmodem\n", 1, Kind::kNullModem,
       "", 3},
  };
  for (const SerialCase& c : cases) {
    // Every port has an entry even when the text is empty, so indexing needs no check of the size.
    // Unlike mounts, where the first line holds, a later line for the same port replaces the
    // earlier one.
    const auto ports = ParseDosboxSerial(c.Configuration);
    const DosboxSerialPort& port = ports[static_cast<std::size_t>(c.Port - 1)];
    EXPECT_EQ(port.Port, c.Port) << c.Shows;
    EXPECT_EQ(port.What, c.Expected) << c.Shows;
    EXPECT_EQ(port.RealPort, c.RealPort) << c.Shows;
    EXPECT_EQ(port.Line, c.Line) << c.Shows;
  }
  // Options holds what follows the type word, without the type itself.
  EXPECT_EQ(ParseDosboxSerial("[serial]\nserial1=modem listenport:23\n")[0].Options,
            "listenport:23");
  const auto ports = ParseDosboxSerial(
      "[serial]\nserial1=modem listenport:2323\nserial2=modem\nserial3=modem listenport:0\n"
      "serial4=directserial realport:/dev/ttyUSB0\n");
  EXPECT_EQ(ports[0].ListenPort, 2323);
  EXPECT_EQ(ports[1].ListenPort, 23) << "DOSBox's default";
  EXPECT_EQ(ports[2].ListenPort, 0) << "not listening";
  // Tells a path written whole from a bare name. RealPort alone cannot, since ttyS0 is given there
  // as /dev/ttyS0.
  EXPECT_TRUE(ports[3].RealPortWhole);
  EXPECT_FALSE(
      ParseDosboxSerial("[serial]\nserial1=directserial realport:ttyS0\n")[0].RealPortWhole);
}

}  // namespace
