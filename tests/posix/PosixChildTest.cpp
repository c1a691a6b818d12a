#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "posix/PosixDos.h"

namespace {

namespace fs = std::filesystem;

class RecordingTerminal : public ChildTerminal {
 public:
  void BeforeChild() override { calls += "B"; }
  void AfterChild() override { calls += "A"; }
  std::string calls;
};

std::string WorkingDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

void WriteFile(const fs::path& path, const std::string& text, bool executable = false) {
  std::ofstream(path) << text;
  if (executable) fs::permissions(path, fs::perms::owner_all);
}

// Each test in a fresh temporary directory, every drive standing for the host
// root, and the interpreter the host's own.
class PosixChildTest : public ::testing::Test {
 protected:
  PosixChildTest() {
    for (char drive = 'A'; drive <= 'Z'; ++drive) {
      unsetenv((std::string("ORVANTIS_DRIVE_") + drive).c_str());
    }
    unsetenv("COMSPEC");
    char pattern[] = "/tmp/orvantis-child-XXXXXX";
    root_ = fs::canonical(mkdtemp(pattern));
    start_ = WorkingDirectory();
    fs::current_path(root_);
    dos.SetChildTerminal(&terminal);
  }
  ~PosixChildTest() override {
    fs::current_path(start_);
    fs::remove_all(root_);
  }

  // Runs the line through the interpreter, as the shell does.
  std::uint16_t Line(const std::string& line) {
    dos.RunProgram(dos.EnvironmentValue("COMSPEC"), "/C " + line);
    return dos.LastExitCode();
  }

  fs::path root_;
  std::string start_;
  RecordingTerminal terminal;
  PosixDos dos;
};

TEST_F(PosixChildTest, TheInterpreterRunsTheLineAndGivesItsExitCode) {
  EXPECT_EQ(dos.EnvironmentValue("COMSPEC"), "/bin/sh");
  EXPECT_EQ(Line("true"), 0);
  EXPECT_EQ(Line("exit 3"), 3);
  EXPECT_EQ(Line("test \"$0 $#\" = \"/bin/sh 0\" && exit 7"), 7);  // the line as given, no more
  EXPECT_EQ(Line("no-such-command-here 2>/dev/null"), 127);
  EXPECT_EQ(Line(""), 0);
  dos.RunProgram("/bin/sh", "/C");
  EXPECT_EQ(dos.LastExitCode(), 0);
  EXPECT_EQ(terminal.calls, "BABABABABABA");
}

TEST_F(PosixChildTest, AChildKilledBySignalGives128PlusItsNumber) {
  EXPECT_EQ(Line("kill -KILL $$"), 128 + SIGKILL);
  EXPECT_EQ(Line("kill -TERM $$"), 128 + SIGTERM);
}

TEST_F(PosixChildTest, TheKeyboardSignalsPassTheProgramByAndReachTheChild) {
  struct sigaction before {};
  sigaction(SIGINT, nullptr, &before);
  // The program would die of SIGINT's default; the child does die of it.
  EXPECT_EQ(Line("kill -INT $PPID; kill -QUIT $PPID; sleep 0.1; kill -INT $$"), 128 + SIGINT);
  struct sigaction after {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST_F(PosixChildTest, ExchangeInterruptVectorsSwapsTheProgramsHandlersOutAndBack) {
  struct sigaction own {};
  own.sa_handler = [](int) {};
  sigemptyset(&own.sa_mask);
  struct sigaction old {};
  sigaction(SIGINT, &own, &old);

  dos.ExchangeInterruptVectors();
  struct sigaction during {};
  sigaction(SIGINT, nullptr, &during);
  EXPECT_EQ(during.sa_handler, SIG_IGN);
  EXPECT_EQ(Line("kill -INT $$"), 128 + SIGINT);  // children still get the default
  sigaction(SIGQUIT, nullptr, &during);
  EXPECT_EQ(during.sa_handler, SIG_IGN);

  dos.ExchangeInterruptVectors();
  struct sigaction back {};
  sigaction(SIGINT, nullptr, &back);
  EXPECT_EQ(back.sa_handler, own.sa_handler);
  sigaction(SIGINT, &old, nullptr);
}

TEST_F(PosixChildTest, TheInterpretersLastDirectoryBecomesTheProgramsOwn) {
  fs::create_directories(root_ / "logs" / "old");
  EXPECT_EQ(Line("cd logs"), 0);
  EXPECT_EQ(WorkingDirectory(), root_ / "logs");
  EXPECT_EQ(Line("cd old && exit 4"), 4);  // an exit in the line still reports
  EXPECT_EQ(WorkingDirectory(), root_ / "logs" / "old");
  Line("cd /no/such/place 2>/dev/null");
  EXPECT_EQ(WorkingDirectory(), root_ / "logs" / "old");
  Line("cd " + root_.string() + " && echo /etc >&9");  // the last report counts
  EXPECT_EQ(WorkingDirectory(), root_);
}

TEST_F(PosixChildTest, AProgramLeftRunningDoesNotHoldTheShell) {
  fs::create_directories(root_ / "sub");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Line("sleep 20 >/dev/null 2>&1 & echo $! >sleep.pid; cd sub"), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_EQ(WorkingDirectory(), root_ / "sub");
  pid_t sleeper = 0;
  std::ifstream(root_ / "sleep.pid") >> sleeper;
  ASSERT_GT(sleeper, 0);
  kill(sleeper, SIGTERM);
}

TEST_F(PosixChildTest, AnyOtherProgramGetsItsTailSplitAtBlanks) {
  // The script fails unless it got exactly these arguments.
  WriteFile(root_ / "Args.Exe",
            "#!/bin/sh\n[ \"$#\" = 3 ] && [ \"$1\" = one ] && [ \"$2\" = /X ] && [ \"$3\" = "
            "'/C' ] || exit 9\nexit 0\n",
            true);
  dos.RunProgram(dos.FullPathName("args.exe"), " one  /X /C");
  EXPECT_EQ(dos.LastExitCode(), 0);
  dos.RunProgram("ARGS.EXE", "one /X");
  EXPECT_EQ(dos.LastExitCode(), 9);
  dos.RunProgram("C:\\NO\\SUCH.EXE", "");
  EXPECT_EQ(dos.LastExitCode(), 127);
}

TEST_F(PosixChildTest, ABatchFileNamedInDosFormRunsThroughTheInterpreter) {
  WriteFile(root_ / "go.bat", "#!/bin/sh\n[ \"$*\" = \"a /b\" ] || exit 9\nexit 5\n", true);
  const std::string name = dos.FullPathName("go.bat");
  ASSERT_EQ(name, dos.FullPathName(root_.string() + "/GO.BAT"));
  EXPECT_EQ(Line(name + " a /b"), 5);
  EXPECT_EQ(Line(name + "/b"), 9);  // the switch is split off as an argument of its own
}

TEST_F(PosixChildTest, SearchPathListTakesBothListFormsAndOnlyFiles) {
  fs::create_directories(root_ / "one" / "tool.com");  // a directory: never a hit
  fs::create_directories(root_ / "two");
  WriteFile(root_ / "two" / "TOOL.COM", "");
  const std::string one = (root_ / "one").string();
  const std::string two = (root_ / "two").string();

  EXPECT_EQ(dos.SearchPathList("tool.com", one + ":" + two), two + "\\tool.com");
  EXPECT_EQ(dos.SearchPathList("tool.com", one + ";" + two + "\\"), two + "\\tool.com");
  EXPECT_EQ(dos.SearchPathList("two/tool.com", one), "two/tool.com");  // unchanged first
  EXPECT_EQ(dos.SearchPathList("tool.com", one), "");
  EXPECT_EQ(dos.SearchPathList("tool.exe", one + ":" + two), "");

  const std::string found = dos.SearchPathList("tool.com", one + ":" + two);
  const std::string full = dos.FullPathName(found);
  EXPECT_EQ(full, dos.FullPathName("TWO\\TOOL.COM"));
  EXPECT_EQ(full.substr(0, 3), "C:\\");
  EXPECT_EQ(full.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos);
}

// A host PATH names host directories as the host spells them: no DOS cut
// makes "toolbox2000" the "toolbox2" beside it.
TEST_F(PosixChildTest, AHostPathEntryIsTheDirectoryItSpells) {
  fs::create_directories(root_ / "toolbox2");
  fs::create_directories(root_ / "toolbox2000");
  WriteFile(root_ / "toolbox2" / "run", "");
  WriteFile(root_ / "toolbox2000" / "run", "");
  const std::string wanted = (root_ / "toolbox2000").string();
  const std::string found = dos.SearchPathList("run", wanted);
  EXPECT_EQ(found, wanted + "\\run");
  const std::string full = dos.FullPathName(found);
  EXPECT_NE(full.find("TOOLBOX2000\\RUN"), std::string::npos) << full;
}

TEST_F(PosixChildTest, EnvironmentValueUpperCasesTheNameAskedAndKeepsAtMost255) {
  setenv("ORVANTIS_TEST_VALUE", "Mixed Case=Value", 1);
  setenv("ORVANTIS_TEST_LONG", std::string(300, 'x').c_str(), 1);
  EXPECT_EQ(dos.EnvironmentValue("orvantis_test_value"), "Mixed Case=Value");
  EXPECT_EQ(dos.EnvironmentValue("ORVANTIS_TEST_LONG"), std::string(255, 'x'));
  EXPECT_EQ(dos.EnvironmentValue("ORVANTIS_TEST"), "");
  EXPECT_EQ(dos.EnvironmentValue("ORVANTIS_NOT_SET"), "");
  setenv("COMSPEC", "/bin/dash", 1);
  EXPECT_EQ(dos.EnvironmentValue("comspec"), "/bin/dash");
  unsetenv("ORVANTIS_TEST_VALUE");
  unsetenv("ORVANTIS_TEST_LONG");
}

TEST_F(PosixChildTest, EnvironmentValueMatchesOnlyAnEntryNamedInUpperCase) {
  // An entry in another case is another variable: "comspec" is no COMSPEC,
  // and the host's interpreter stands in for the COMSPEC that is not set.
  setenv("comspec", "/bin/false", 1);
  setenv("orvantis_lower", "lower", 1);
  EXPECT_EQ(dos.EnvironmentValue("COMSPEC"), "/bin/sh");
  EXPECT_EQ(dos.EnvironmentValue("comspec"), "/bin/sh");
  EXPECT_EQ(dos.EnvironmentValue("orvantis_lower"), "");
  EXPECT_EQ(Line("exit 4"), 4);  // run by /bin/sh, not /bin/false
  unsetenv("comspec");
  unsetenv("orvantis_lower");
}

TEST_F(PosixChildTest, LargestFreeBlockCountsParagraphsWithoutA16BitCap) {
  const std::uint64_t paragraphs = dos.LargestFreeBlock();
  EXPECT_GT(paragraphs, 0xFFFFu);  // any host today has more than a megabyte free
  EXPECT_EQ(paragraphs % 64, 0u);  // whole kilobytes, as the host counts them
}

// Writes an interpreter that records each argument it gets, NUL-ended, in
// `record`, and exits 0.
void WriteRecordingInterpreter(const fs::path& path, const fs::path& record) {
  WriteFile(path, "#!/bin/sh\nfor a; do printf '%s\\0' \"$a\"; done >'" + record.string() + "'\n",
            true);
}

std::vector<std::string> RecordedArguments(const fs::path& record) {
  std::ifstream in(record, std::ios::binary);
  std::vector<std::string> arguments;
  std::string argument;
  while (std::getline(in, argument, '\0')) arguments.push_back(argument);
  return arguments;
}

TEST_F(PosixChildTest, AnInterpreterThatIsNoPosixShellGetsTheLineVerbatim) {
  fs::create_directories(root_ / "sub");
  const fs::path record = root_ / "record";
  // Named as no POSIX shell is: neither the name nor the file it is.
  WriteRecordingInterpreter(root_ / "python3", record);
  setenv("COMSPEC", (root_ / "python3").c_str(), 1);
  const std::string line = "print('it''s'); cd sub; echo $HOME >&9";
  EXPECT_EQ(Line(line), 0);
  EXPECT_EQ(RecordedArguments(record), (std::vector<std::string>{"-c", line}));
  EXPECT_EQ(WorkingDirectory(), root_.string());  // no directory is learnt

  // A found batch file: the file to read, then its arguments.
  WriteFile(root_ / "go.bat", "");
  EXPECT_EQ(Line(dos.FullPathName("go.bat") + " one  two/x"), 0);
  EXPECT_EQ(RecordedArguments(record),
            (std::vector<std::string>{(root_ / "go.bat").string(), "one", "two/x"}));
}

TEST_F(PosixChildTest, APosixShellIsKnownByItsNameOrByTheFileItsLinkLeadsTo) {
  fs::create_directories(root_ / "sub" / "deeper");
  const fs::path record = root_ / "record";
  // A link named as no shell is, to the host's shell: asked for its directory.
  fs::create_symlink(fs::canonical("/bin/sh"), root_ / "interpreter");
  setenv("COMSPEC", (root_ / "interpreter").c_str(), 1);
  EXPECT_EQ(Line("cd sub"), 0);
  EXPECT_EQ(WorkingDirectory(), (root_ / "sub").string());

  // Named as a shell: the reporting script, its $0, and the line.
  WriteRecordingInterpreter(root_ / "bash5", record);
  setenv("COMSPEC", (root_ / "bash5").c_str(), 1);
  EXPECT_EQ(Line("cd deeper"), 0);
  const std::vector<std::string> arguments = RecordedArguments(record);
  ASSERT_EQ(arguments.size(), 4u);
  EXPECT_EQ(arguments[0], "-c");
  EXPECT_NE(arguments[1].find("trap "), std::string::npos) << arguments[1];
  EXPECT_EQ(arguments[2], (root_ / "bash5").string());
  EXPECT_EQ(arguments[3], "cd deeper");
  EXPECT_EQ(WorkingDirectory(), (root_ / "sub").string());  // it reported nothing
}

TEST_F(PosixChildTest, TheLastDirectoryIsTakenWholeWhateverItsNameHolds) {
  // A line end inside a name, and at its end: never "/etc", never cut.
  fs::create_directories(root_ / "x\n" / "etc");
  fs::create_directories(root_ / "y\n");
  EXPECT_EQ(Line("cd \"$(printf 'x\\n/etc')\""), 0);
  EXPECT_EQ(WorkingDirectory(), (root_ / "x\n" / "etc").string());
  EXPECT_EQ(Line("cd " + root_.string() + " && cd \"$(printf 'y\\n/.')\""), 0);
  EXPECT_EQ(WorkingDirectory(), (root_ / "y\n").string());
  // A line that puts its own file on descriptor 9 gets nothing written to it.
  EXPECT_EQ(Line("cd " + root_.string() + "; exec 9>own.txt"), 0);
  EXPECT_EQ(fs::file_size(root_ / "own.txt"), 0u);
}

TEST_F(PosixChildTest, ALineKeepsItsDirectoryWhateverItDoesWithTheTrapOrDescriptor9) {
  // Each line ends in sub; a trap of its own still runs, and its status is
  // the line's.
  fs::create_directories(root_ / "sub");
  const std::string ran = (root_ / "trap.ran").string();
  const struct {
    std::string Line;
    std::uint16_t ExitCode;
    bool TrapRuns;
  } rows[] = {
      {"trap 'echo >" + ran + "' EXIT; cd sub", 0, true},          // its own trap, set first
      {"cd sub; trap 'echo >" + ran + "; exit 5' EXIT", 5, true},  // its trap's exit counts
      {"trap - EXIT; cd sub", 0, false},                           // the trap reset
      {"cd sub; trap '' EXIT; false", 1, false},                   // an empty trap
      {"exec 9>&-; cd sub", 0, false},                             // descriptor 9 closed
      {"exec 9>/dev/null; cd sub && exit 3", 3, false},            // ... or taken, then exit
      {"cd sub; set -e; false; echo not reached", 1, false},       // an error ends it
      {"exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-; cd sub", 0, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Line);
    fs::current_path(root_);
    fs::remove(ran);
    EXPECT_EQ(Line(row.Line), row.ExitCode);
    EXPECT_EQ(WorkingDirectory(), (root_ / "sub").string());
    EXPECT_EQ(fs::exists(ran), row.TrapRuns);
  }

  // A batch file that resets the trap, read by the shell: its CD still counts.
  fs::current_path(root_);
  WriteFile(root_ / "RESET.BAT", "trap - EXIT\ncd sub\n");
  EXPECT_EQ(Line(dos.FullPathName("reset.bat")), 0);
  EXPECT_EQ(WorkingDirectory(), (root_ / "sub").string());
}

// The directory is reported on a descriptor of its own (10), which a line
// may take for a file of its own: the report then goes nowhere, and never
// into the line's file.
TEST_F(PosixChildTest, ALineThatTakesTheReportDescriptorGetsNothingWrittenIntoItsFile) {
  setenv("COMSPEC", "/bin/bash", 1);
  fs::create_directories(root_ / "sub");
  const std::string file = (root_ / "f").string();
  for (const std::string& line :
       {"exec 10>" + file + "; cd sub", "cd sub; exec 10>" + file, "exec 10>>" + file + "; cd sub",
        "exec 10<>" + file + "; cd sub; exit 4"}) {
    SCOPED_TRACE(line);
    fs::current_path(root_);
    WriteFile(file, "");
    Line(line);
    EXPECT_EQ(fs::file_size(file), 0U) << "the report went into the line's file";
  }
  EXPECT_EQ(Line("exec 10<>" + file + "; cd sub; exit 4"), 4) << "the line's status still";
}

TEST_F(PosixChildTest, ALineThatReplacesOrKillsTheInterpreterLeavesTheDirectory) {
  // The cases the manual names: nothing is left to report.
  fs::create_directories(root_ / "sub");
  EXPECT_EQ(Line("exec /bin/sh -c 'cd sub'"), 0);
  EXPECT_EQ(WorkingDirectory(), root_.string());
  EXPECT_EQ(Line("cd sub; kill -KILL $$"), 128 + SIGKILL);
  EXPECT_EQ(WorkingDirectory(), root_.string());
}

TEST_F(PosixChildTest, TheTailIsCutAt126Characters) {
  // As arguments: 63 of the 100 words " a" are left.
  WriteFile(root_ / "COUNT.EXE", "#!/bin/sh\nexit $#\n", true);
  std::string words;
  for (int i = 0; i < 100; ++i) words += " a";
  dos.RunProgram(dos.FullPathName("count.exe"), words);
  EXPECT_EQ(dos.LastExitCode(), 63);
  // As a line: "/C " and 123 characters; what follows never runs.
  EXPECT_EQ(Line("true" + std::string(119, ' ') + "; exit 9"), 0);
}

TEST_F(PosixChildTest, ABatchFileIsReadByTheInterpreterWhateverItsDirectoryIsNamed) {
  // No execute bit; blanks, shell characters and an apostrophe in the
  // directory's name; its CD is the program's directory after it.
  const char* directories[] = {"A B;>0", "it's", "$(touch made)"};
  fs::create_directories(root_ / "target");
  for (const char* directory : directories) {
    SCOPED_TRACE(directory);
    fs::create_directories(root_ / directory);
    WriteFile(root_ / directory / "RUNME.BAT",
              "[ \"$*\" = \"one two\" ] || exit 9\ncd target\nexit 5\n");
    const std::string name = dos.FullPathName(std::string(directory) + "\\runme.bat");
    EXPECT_EQ(Line(name + " one two"), 5);
    EXPECT_EQ(WorkingDirectory(), (root_ / "target").string());
    fs::current_path(root_);
  }
  EXPECT_FALSE(fs::exists(root_ / "0RUNME.BAT"));
  EXPECT_FALSE(fs::exists(root_ / "made"));
}

TEST_F(PosixChildTest, AProgramNamedAtTheStartOfTheLineRunsWhateverItsDirectoryIsNamed) {
  // The host path reaches the interpreter quoted, an apostrophe included;
  // a ".BAT" in a directory's name does not make the program a batch file.
  WriteFile(root_ / "TOOL.SH", "#!/bin/sh\n[ \"$*\" = \"x /y\" ] || exit 9\nexit 6\n", true);
  const char* directories[] = {"it's", "A B;>0", "X.BAT"};
  for (const char* directory : directories) {
    SCOPED_TRACE(directory);
    fs::create_directories(root_ / directory);
    fs::copy_file(root_ / "TOOL.SH", root_ / directory / "TOOL.COM");
    const std::string name = dos.FullPathName(std::string(directory) + "\\tool.com");
    EXPECT_EQ(Line(name + " x /y"), 6);
    EXPECT_EQ(Line(name), 9);       // run, without arguments
    dos.RunProgram(name, " x /y");  // found and run directly
    EXPECT_EQ(dos.LastExitCode(), 6);
  }
  // Not executable: a program, so it cannot run, though sh could read it.
  fs::permissions(root_ / "X.BAT" / "TOOL.COM", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Line(dos.FullPathName("X.BAT\\TOOL.COM") + " x /y"), 126);
  EXPECT_FALSE(fs::exists(root_ / "0"));
}

TEST_F(PosixChildTest, AHostPathListNamesHostDirectoriesWhateverTheDrivesStandFor) {
  fs::create_directories(root_ / "c");
  fs::create_directories(root_ / "bin");
  WriteFile(root_ / "bin" / "Tool.Com", "#!/bin/sh\nexit 6\n", true);
  setenv("ORVANTIS_DRIVE_C", (root_ / "c").c_str(), 1);
  const std::string bin = (root_ / "bin").string();
  const std::string found = dos.SearchPathList("TOOL.COM", "/no/such:" + bin);
  EXPECT_EQ(found, bin + "\\TOOL.COM");
  EXPECT_EQ(dos.SearchPathList("TOOL.COM", bin), found);  // one entry, from the root
  const std::string full = dos.FullPathName(found);
  EXPECT_EQ(full.substr(1), ":" + dos.FullPathName(bin).substr(2) + "\\TOOL.COM");
  EXPECT_NE(full[0], 'C');  // drive C: is elsewhere
  dos.RunProgram(full, "");
  EXPECT_EQ(dos.LastExitCode(), 6);

  // Every drive elsewhere: the program keeps its host path.
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    setenv((std::string("ORVANTIS_DRIVE_") + drive).c_str(), (root_ / "c").c_str(), 1);
  }
  PosixDos mapped;
  const std::string hostFound = mapped.SearchPathList("tool.com", "/no/such:" + bin);
  EXPECT_EQ(mapped.FullPathName(hostFound), (root_ / "bin" / "Tool.Com").string());
  mapped.RunProgram(mapped.FullPathName(hostFound), "");
  EXPECT_EQ(mapped.LastExitCode(), 6);
  // A DOS list is still read on the drives.
  EXPECT_EQ(mapped.SearchPathList("tool.com", "C:\\BIN;" + bin), "");
}

}  // namespace
