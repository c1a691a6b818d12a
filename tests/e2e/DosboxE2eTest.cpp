// A real DOS writes the board: DOSBox, headless, makes the board's folders on
// a host folder it mounts as C: and writes and appends its logs with DOS
// commands, as a board does. The program, given that DOSBox configuration,
// finds the files through the drive map it mounts, lists today's entries and
// sees a line DOS appends while the file is open: the names, line ends and
// dates a real DOS writes are what the program reads. --follow shows the
// lines DOS appends while it follows them.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/AsciiCase.h"
#include "dos/DosNames.h"
#include "tests/bbsfiles/NodeRecordBytes.h"
#include "tests/e2e/Harness.h"
#include "tests/e2e/RunCommand.h"

namespace {

// DOSBox takes a second or so to start and run its batch; far less than this.
constexpr int kDosboxTimeoutSeconds = 60;

// Saturday 11 January 1992, the day the logs below end on.
const std::vector<std::string> kOnTheDay = {"faketime", "1992-01-11 14:05:00"};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

class DosboxBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvantis-dosbox-XXXXXX";
    root_ = mkdtemp(pattern);
    std::filesystem::create_directories(Drive());
    std::filesystem::create_directories(root_ + "/home");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::string Drive() const { return root_ + "/c"; }
  std::string NodeDirectory() const { return Drive() + "/SF/NODE1"; }

  // Writes a configuration whose [autoexec] mounts the folder as C:, runs
  // `commands` there and ends DOSBox; returns its path.
  std::string Configuration(const std::string& name, const std::string& commands) const {
    std::string path = root_ + "/" + name;
    std::ofstream(path) << "# made by the test: no window, no sound, DOSBox ends by itself\n"
                           "[sdl]\nfullscreen=false\noutput=surface\n"
                           "[mixer]\nnosound=true\n"
                           "[speaker]\npcspeaker=false\n"
                           "[cpu]\ncycles=max\n"
                           "[autoexec]\n"
                           "@echo off\n"
                           "mount c \""
                        << Drive() << "\" -t dir\nc:\n"
                        << commands << "exit\n";
    return path;
  }

  // Runs DOSBox on `configuration` ("": the one in its own place) to its end. False, with the test
  // skipped, when there is no DOSBox to run.
  bool RunDosbox(const std::string& configuration) {
    const Environment environment = {
        {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}, {"HOME", root_ + "/home"}};
    // No configuration named: DOSBox reads its own, in its own place.
    std::vector<std::string> command = {"dosbox", "-exit"};
    if (!configuration.empty()) command.insert(command.begin() + 1, {"-conf", configuration});
    const Finished run = RunCommand(command, environment, root_, kDosboxTimeoutSeconds);
    if (run.ExitCode == 127) return false;  // not found on PATH
    EXPECT_FALSE(run.TimedOut) << "DOSBox did not end within " << kDosboxTimeoutSeconds << " s";
    EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    return true;
  }

  // Each probe of C:\\RULES opened by the program, against what DOS typed of
  // it into C:\\OUT\\P<n>.
  void ExpectTheProgramOpensWhatDosTyped(const std::vector<std::string>& probes) const {
    std::size_t found = 0;
    std::size_t longNames = 0;
    for (std::size_t i = 0; i < probes.size(); ++i) {
      const std::string typed = ReadAll(Drive() + "/OUT/P" + std::to_string(i));
      const std::size_t id = typed.find("ID:");
      const std::string dosOpened = id == std::string::npos ? "" : typed.substr(id);
      if (!dosOpened.empty()) ++found;
      const Finished shown =
          RunCommand({OrvantisBinary(), "--show", "C:\\RULES\\" + probes[i]},
                     {{"ORVANTIS_DRIVE_C", Drive()}, {"ORVANTIS_DOSBOX_CONF", ""}}, Drive());
      const std::size_t at = shown.Out.find("ID:");
      std::string opened = at == std::string::npos ? "" : shown.Out.substr(at);
      while (!opened.empty() && (opened.back() == '\n' || opened.back() == '\r')) opened.pop_back();
      // Where DOS opens nothing, the program may still open the long name
      // exactly as typed (in any case): a name DOS cannot cut to anything.
      std::string asTyped = "ID:" + probes[i];
      std::replace(asTyped.begin(), asTyped.end(), '\\', '/');
      const bool longName = dosOpened.empty() && EqualIgnoringCase(opened, asTyped);
      if (longName) ++longNames;
      EXPECT_TRUE(opened == dosOpened || longName)
          << "C:\\RULES\\" << probes[i] << ": DOS typed \"" << typed
          << "\"; the program: " << shown.Out << shown.Err;
      EXPECT_EQ(shown.ExitCode == 0, !opened.empty()) << probes[i] << shown.Err;
    }
    // Most probes reach something; the rest are names DOS answers with nothing.
    EXPECT_GT(found, probes.size() / 2) << found << " of " << probes.size();
    EXPECT_GE(longNames, 4U) << "the long names typed in full";
  }

  std::string root_;
};

#define RUN_DOSBOX(configuration)                                                    \
  do {                                                                               \
    if (!RunDosbox(configuration)) {                                                 \
      GTEST_SKIP() << "dosbox cannot be run here (not on PATH): install the Debian " \
                      "package dosbox (scripts/test does)";                          \
    }                                                                                \
  } while (false)

TEST_F(DosboxBoard, TheProgramReadsWhatDosWroteAndSeesWhatItAppends) {
  // The board as DOS makes it: its folders, and its logs line by line, each
  // name in the letter case DOS gives it.
  const std::string board =
      Configuration("board.conf",
                    "md \\SF\n"
                    "md \\SF\\NODE1\n"
                    "echo 01-10-92 22:15 Ada Quillby logged on> C:\\SF\\Callers.Log\n"
                    "echo 01-11-92 08:02 Bo Marsh logged on>> C:\\SF\\Callers.Log\n"
                    "echo 01-11-92 09:40 Cy Node logged on>> C:\\SF\\Callers.Log\n"
                    "echo   Fri 10 Jan 92, FD 2.02 start> C:\\SF\\NODE1\\FD.LOG\n"
                    "echo + 23:58:10 Connect 2400>> C:\\SF\\NODE1\\FD.LOG\n"
                    "echo   Sat 11 Jan 92, FD 2.02 start>> C:\\SF\\NODE1\\FD.LOG\n"
                    "echo + 00:07:12 Connect 9600>> C:\\SF\\NODE1\\FD.LOG\n");
  RUN_DOSBOX(board);
  ASSERT_TRUE(std::filesystem::is_directory(NodeDirectory())) << "DOS made C:\\SF\\NODE1";
  const std::string callers = ReadAll(Drive() + "/SF/CALLERS.LOG");
  ASSERT_NE(callers.find("08:02 Bo Marsh logged on\r\n01-11-92"), std::string::npos)
      << "DOS ends its lines with CR LF: " << callers;
  // SFNODE.DAT is a binary record, which DOS's commands cannot write.
  std::ofstream(NodeDirectory() + "/SFNODE.DAT", std::ios::binary)
      << NodeRecordBytes("C:\\SF", "ATZ");

  // The drive map comes from DOSBox's configuration alone.
  const Environment settings = {{"ORVANTIS_DOSBOX_CONF", board}, {"ORVANTIS_DRIVE_C", ""}};
  const Finished check =
      RunCommand({OrvantisBinary(), "--check", "C:\\SF\\NODE1\\FD.LOG"}, settings, NodeDirectory());
  EXPECT_EQ(check.ExitCode, 0) << check.Out << check.Err;
  EXPECT_NE(check.Out.find("(DOSBox configuration " + board + ", line 13)"), std::string::npos)
      << check.Out;

  RunOptions options;
  options.Arguments = {"C:\\SF\\NODE1\\FD.LOG"};
  options.Environment = settings;
  options.WorkingDirectory = NodeDirectory();
  options.Wrapper = kOnTheDay;
  TerminalSession session(options);
  ASSERT_TRUE(session.WaitForText("[Y/n]?")) << session.ScreenText();
  session.Type("n");
  ASSERT_TRUE(session.WaitForText("Choice [C:H:N:O:U:P:F:S:Q]:")) << session.ScreenText();

  // Today's Front Door entries, by the date form Front Door writes.
  session.Type("ft");
  ASSERT_TRUE(session.WaitForText("END: <Any KEY To Continue>")) << session.ScreenText();
  std::string screen = session.ScreenText();
  EXPECT_NE(screen.find("  Sat 11 Jan 92, FD 2.02 start\n\n+ 00:07:12 Connect 9600\n"),
            std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("Connect 2400"), std::string::npos) << "yesterday's entries skipped";
  session.Type("x");
  ASSERT_TRUE(session.WaitForText("Choice [C:H:N:O:U:P:F:S:Q]:"));

  // Callers.Log open at the start-point menu while DOS appends to it.
  session.Type("c");
  ASSERT_TRUE(session.WaitForText("Option [B:T:S:P:Q]:")) << session.ScreenText();
  const std::string append = Configuration(
      "append.conf", "echo 01-11-92 14:01 Di Appended logged on>> C:\\SF\\CALLERS.LOG\n");
  RUN_DOSBOX(append);
  session.Type("t");
  ASSERT_TRUE(session.WaitForText("01-11-92 14:01 Di Appended logged on")) << session.ScreenText();
  ASSERT_TRUE(session.WaitForText("END: <Any KEY To Continue>")) << session.ScreenText();
  screen = session.ScreenText();
  EXPECT_NE(screen.find("01-11-92 08:02 Bo Marsh logged on\n\n"
                        "01-11-92 09:40 Cy Node logged on\n"
                        "01-11-92 14:01 Di Appended logged on\n"),
            std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("Ada Quillby"), std::string::npos) << "yesterday's caller skipped";
  session.Type("xq");
  session.Settle();
  EXPECT_EQ(session.WaitForExit(), 0);
}

// Long host names as DOS sees them: DOSBox lists a folder of awkward names
// (DIR /B shows each by its short name), then types each one it listed. The
// program, given every short name DOS printed, reaches the very file DOS
// typed: the same rule, the same numbers, in the folder's own order.
TEST_F(DosboxBoard, EachShortNameDosShowsReachesTheFileDosOpens) {
  const std::string folder = Drive() + "/NAMES";
  std::filesystem::create_directories(Drive() + "/OUT");
  // Each file holds its own long name; each folder an ID.TXT that does.
  const std::vector<std::string> folders = {"Spitfire Old", "Spitfire BBS", "Spitfire Backup"};
  std::vector<std::string> files = {
      "my.board.files", "readme.html",         ".hidden",     "abc def.txt", "ABC", "abc", "x y.z",
      "lower.txt",      "Newuser Screen.ansi", "..dots.long", "nodot."};
  for (int i = 1; i <= 12; ++i) files.push_back("Caller Log " + std::to_string(i) + ".txt");
  for (const std::string& name : folders) {
    std::filesystem::create_directories(folder + "/" + name);
    std::ofstream(folder + "/" + name + "/ID.TXT") << name;
  }
  for (const std::string& name : files) std::ofstream(folder + "/" + name) << name;

  RUN_DOSBOX(Configuration("list.conf", "dir /b C:\\NAMES > C:\\DIR.TXT\n"));
  std::vector<std::string> shown;
  std::istringstream listing(ReadAll(Drive() + "/DIR.TXT"));
  for (std::string line; std::getline(listing, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) shown.push_back(line);
  }
  ASSERT_EQ(shown.size(), folders.size() + files.size()) << ReadAll(Drive() + "/DIR.TXT");

  // What DOS opens by each name it showed: the file, or the folder's ID.TXT.
  const auto dosName = [](const std::string& name, bool isFolder) {
    return "C:\\NAMES\\" + name + (isFolder ? "\\ID.TXT" : "");
  };
  std::string commands;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const std::string number = std::to_string(i);
    commands += "type " + dosName(shown[i], false) + " > C:\\OUT\\F" + number + "\n";
    commands += "type " + dosName(shown[i], true) + " > C:\\OUT\\D" + number + "\n";
  }
  RUN_DOSBOX(Configuration("type.conf", commands));
  const auto isOne = [](const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };

  std::set<std::string> reached;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const std::string asFile = ReadAll(Drive() + "/OUT/F" + std::to_string(i));
    const std::string asFolder = ReadAll(Drive() + "/OUT/D" + std::to_string(i));
    const bool isFolder = isOne(folders, asFolder);
    const std::string& longName = isFolder ? asFolder : asFile;
    ASSERT_TRUE(isFolder || isOne(files, asFile))
        << shown[i] << ": DOS typed \"" << asFile << "\" and \"" << asFolder << "\"";
    reached.insert(longName);
    const Finished check = RunCommand({OrvantisBinary(), "--check", dosName(shown[i], isFolder)},
                                      {{"ORVANTIS_DRIVE_C", Drive()}}, Drive());
    const std::string hostPath = folder + "/" + longName + (isFolder ? "/ID.TXT" : "");
    EXPECT_NE(check.Out.find("  " + hostPath + "\n"), std::string::npos)
        << shown[i] << " is \"" << longName << "\" to DOS\n"
        << check.Out;
  }
  EXPECT_EQ(reached.size(), shown.size()) << "DOS reached every entry by one name";
}

// Folders made for the corners of DOS names: names alike but for case, in
// both listing orders (a file and a folder among them), an entry spelt like
// a short name, bases of nine letters, long extensions, blanks, hashed
// names. DOS types each probe; the program opens the same name; both must
// reach the same file, or neither any.
TEST_F(DosboxBoard, EveryCornerOfANameReachesWhatDosOpens) {
  const std::string rules = Drive() + "/RULES";
  std::filesystem::create_directories(Drive() + "/OUT");
  // Each file holds its own path below RULES, in ASCII ("?" for a byte
  // above 127), which DOS and the program show alike.
  const auto file = [&](const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(rules + "/" + path).parent_path());
    std::string id = "ID:" + path;
    for (char& c : id) c = static_cast<unsigned char>(c) > 127 ? '?' : c;
    std::ofstream(rules + "/" + path) << id;
  };
  const auto firstListed = [](const std::string& directory, const std::string& a,
                              const std::string& b) {
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
      std::string name = entry.path().filename().string();
      if (name == a || name == b) return name;
    }
    return std::string();
  };
  std::vector<std::string> probes;  // DOS names below C:\RULES

  // A pair in a folder of its own until each order has been listed: the
  // order is the file system's (a hash of the names), not the order made.
  const auto bothOrders = [&](const std::string& family, const auto& make) {
    bool seen[2] = {false, false};
    for (int k = 0; k < 64 && !(seen[0] && seen[1]); ++k) {
      const std::string folder = family + std::to_string(k);
      const auto [first, second] = make(folder, std::to_string(k));
      const bool madeFirst = firstListed(rules + "/" + folder, first, second) == first;
      if (seen[madeFirst ? 0 : 1]) {
        std::filesystem::remove_all(rules + "/" + folder);
        continue;
      }
      seen[madeFirst ? 0 : 1] = true;
    }
    ASSERT_TRUE(seen[0] && seen[1]) << family << ": one listing order only";
  };
  bothOrders("CASE", [&](const std::string& folder, const std::string& k) {
    file(folder + "/fd" + k + ".log");
    file(folder + "/FD" + k + ".LOG");
    for (const std::string& name :
         {"FD" + k + ".LOG", "fd" + k + ".log", "FD" + k + "~1.LOG", "FD" + k + "~2.LOG"}) {
      probes.push_back(folder + "\\" + name);
    }
    return std::pair{"fd" + k + ".log", "FD" + k + ".LOG"};
  });
  bothOrders("NODE", [&](const std::string& folder, const std::string& k) {
    file(folder + "/node" + k + "/ID.TXT");
    file(folder + "/NODE" + k);
    for (const std::string& name :
         {"NODE" + k, "NODE" + k + "\\ID.TXT", "NODE" + k + "~1", "NODE" + k + "~1\\ID.TXT"}) {
      probes.push_back(folder + "\\" + name);
    }
    return std::pair{"node" + k, "NODE" + k};
  });
  bothOrders("TILDE", [&](const std::string& folder, const std::string& k) {
    const std::string base = "BOARD" + k;  // BOARDk~1: the folder's number or the file's name
    file(folder + "/Board" + k + " Files/ID.TXT");
    file(folder + "/" + base + "~1");
    for (const std::string& name : {base + "~1", base + "~1\\ID.TXT", base + "~2",
                                    base + "~2\\ID.TXT", "Board" + k + " Files\\ID.TXT"}) {
      probes.push_back(folder + "\\" + name);
    }
    return std::pair{"Board" + k + " Files", base + "~1"};
  });
  for (const char* path :
       {"LONG/spitfire/ID.TXT", "LONG/spitfire2/ID.TXT", "LONG/Spitfire Old/ID.TXT",
        "LONG/newuser.ans", "LONG/NEWUSER.ANSI", "LONG/readme.html", "LONG/Callers.Logfile"}) {
    file(path);
  }
  for (const char* name :
       {"SPITFIRE\\ID.TXT", "SPITFIRE2\\ID.TXT", "SPITFI~1\\ID.TXT", "SPITFI~2\\ID.TXT",
        "SPITFI~10\\ID.TXT", "SPITFI~20\\ID.TXT", "NEWUSER.ANSI", "NEWUSER.ANS", "NEWUSE~1.ANS",
        "README.HTML", "README.HTM", "README~1.HTM", "CALLERS.LOGFILE", "CALLERS.LOG",
        "CALLER~1.LOG"}) {
    probes.push_back(std::string("LONG\\") + name);
  }
  const std::vector<std::string> blanks = {"myboard.txt", "my board files.txt", "Front Door/ID.TXT",
                                           "Spitfire New York.txt", "Caf\xC3\xA9 Menu.txt"};
  for (const std::string& path : blanks) file("BLANKS/" + path);
  for (const char* name : {"MY BOARD.TXT", "MYBOARD .TXT", "MYBOAR~1.TXT", "FRONTD~1\\ID.TXT",
                           "FRONT DOOR\\ID.TXT", "SPITFI~1.TXT", "SPIT~V5I.TXT"}) {
    probes.push_back(std::string("BLANKS\\") + name);
  }
  for (const std::string& path : blanks) {
    const std::string entry = path.substr(0, path.find('/'));
    probes.push_back("BLANKS\\" + HashedShortName(entry) + (entry == path ? "" : "\\ID.TXT"));
  }
  probes.emplace_back("BLANKS\\MY_B~F4C.TXT");  // a hash that none has

  // DOS first: each probe typed into a file of its own (quoted, so that a
  // name with blanks is one name; DOS drops the blanks itself).
  std::string commands;
  for (std::size_t i = 0; i < probes.size(); ++i) {
    commands += "type \"C:\\RULES\\" + probes[i] + "\" > C:\\OUT\\P" + std::to_string(i) + "\n";
  }
  RUN_DOSBOX(Configuration("probes.conf", commands));

  ExpectTheProgramOpensWhatDosTyped(probes);
}

// A sysop who runs DOSBox and sets nothing: the configuration in DOSBox's
// own place, which mounts the board, is the drive map;
// ORVANTIS_FD_LOG names the Front Door log that Front Door keeps elsewhere,
// for --check and for a bare --follow.
TEST_F(DosboxBoard, ABoardWithNothingSetIsFoundThroughDosboxsOwnConfiguration) {
  // The sysop's own configuration, where DOSBox 0.74 looks for it: DOSBox,
  // started without naming one, makes the board through its mount.
  const std::string own = root_ + "/home/.dosbox/dosbox-0.74-3.conf";
  std::filesystem::create_directories(root_ + "/home/.dosbox");
  Configuration("home/.dosbox/dosbox-0.74-3.conf",
                "md \\SF\nmd \\SF\\NODE1\nmd \\FD\n"
                "echo 01-11-92 08:02 Bo Marsh logged on> C:\\SF\\Callers.Log\n"
                "echo + 00:07:12 Connect 9600> C:\\FD\\FD.LOG\n");
  RUN_DOSBOX("");
  ASSERT_TRUE(std::filesystem::is_directory(NodeDirectory())) << "DOSBox read " << own;
  std::ofstream(NodeDirectory() + "/SFNODE.DAT", std::ios::binary)
      << NodeRecordBytes("C:\\SF", "ATZ");

  unsetenv("ORVANTIS_DOSBOX_CONF");
  const Environment nothingSet = {{"HOME", root_ + "/home"},
                                  {"XDG_CONFIG_HOME", root_ + "/home/.config"},
                                  {"ORVANTIS_DRIVE_C", ""},
                                  {"ORVANTIS_FD_LOG", "C:\\FD\\FD.LOG"}};
  const Finished check = RunCommand({OrvantisBinary(), "--check"}, nothingSet, NodeDirectory());
  EXPECT_EQ(check.ExitCode, 0) << check.Out << check.Err;
  EXPECT_NE(check.Out.find("DOSBox            " + own +
                           "\n"
                           "                    found, not set"),
            std::string::npos)
      << check.Out;
  EXPECT_NE(check.Out.find("  " + Drive() +
                           "/FD/FD.LOG\n"
                           "                    (from ORVANTIS_FD_LOG"),
            std::string::npos)
      << check.Out;
  EXPECT_NE(check.Out.find(Drive() + "/SF/CALLERS.LOG"), std::string::npos) << check.Out;

  RunOptions options;
  options.Arguments = {"--follow"};
  options.Environment = nothingSet;
  options.WorkingDirectory = NodeDirectory();
  TerminalSession session(options);
  ASSERT_TRUE(session.WaitForText("CALLERS:  01-11-92 08:02 Bo Marsh logged on"))
      << session.ScreenText();
  ASSERT_TRUE(session.WaitForText("FD:       + 00:07:12 Connect 9600")) << session.ScreenText();
  session.Type("q");
  EXPECT_EQ(session.WaitForExit(), 0);
}

TEST_F(DosboxBoard, FollowShowsWhatDosAppendsWhileItRuns) {
  const std::string board =
      Configuration("board.conf",
                    "md \\SF\n"
                    "md \\SF\\NODE1\n"
                    "echo 01-11-92 08:02 Bo Marsh logged on> C:\\SF\\Callers.Log\n"
                    "echo + 00:07:12 Connect 9600> C:\\SF\\NODE1\\FD.LOG\n");
  RUN_DOSBOX(board);
  std::ofstream(NodeDirectory() + "/SFNODE.DAT", std::ios::binary)
      << NodeRecordBytes("C:\\SF", "ATZ");

  // No names: the board's logs as the menus find them, through the drive
  // map of DOSBox's configuration.
  RunOptions options;
  options.Arguments = {"--follow"};
  options.Environment = {{"ORVANTIS_DOSBOX_CONF", board}, {"ORVANTIS_DRIVE_C", ""}};
  options.WorkingDirectory = NodeDirectory();
  TerminalSession session(options);
  ASSERT_TRUE(session.WaitForText("CALLERS:  01-11-92 08:02 Bo Marsh logged on"))
      << session.ScreenText();
  ASSERT_TRUE(session.WaitForText("FD:       + 00:07:12 Connect 9600")) << session.ScreenText();

  // DOS appends while the program follows: each line once, as DOS wrote it.
  const std::string append =
      Configuration("append.conf",
                    "echo 01-11-92 14:01 Di Appended logged on>> C:\\SF\\CALLERS.LOG\n"
                    "echo + 14:01:30 Connect 14400>> C:\\SF\\NODE1\\FD.LOG\n");
  RUN_DOSBOX(append);
  ASSERT_TRUE(session.WaitForText("FD:       + 14:01:30 Connect 14400")) << session.ScreenText();
  session.Settle();
  const std::string screen = session.ScreenText();
  EXPECT_NE(screen.find("CALLERS:  01-11-92 14:01 Di Appended logged on\n"), std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("Bo Marsh"), screen.rfind("Bo Marsh")) << "shown once: " << screen;
  EXPECT_EQ(screen.find("Heysysop.Log: not there yet"), screen.rfind("Heysysop.Log: not there"))
      << screen;
  session.Type("q");
  EXPECT_EQ(session.WaitForExit(), 0);
}

}  // namespace
