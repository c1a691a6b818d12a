// Files and directories on a real host tree, made by each test in a temporary
// directory and removed after it.

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dos/FakeDos.h"
#include "posix/PosixDos.h"

using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

// A temporary tree and a clean slate: no drive variable set, the working
// directory and the variables given back at the end.
class PosixFilesTest : public ::testing::Test {
 protected:
  // The tests compare host paths as plain strings, so everything hangs on top_ being the spelling
  // the system itself would report. Drive variables set in the caller's environment are taken away
  // first, since a stray one would change which root a DOS name starts from.
  void SetUp() override {
    char pattern[] = "/tmp/orvantis-dos-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // mkdtemp has replaced the X's in pattern by now. Where /tmp is itself a symbolic link, the
    // working directory is reported with the link resolved, so comparing fs::current_path() with
    // Host(...) would fail unless top_ is resolved too. Given nullptr, realpath allocates the
    // result, hence the free below.
    char* real = realpath(pattern, nullptr);
    ASSERT_NE(real, nullptr);
    top_ = real;
    std::free(real);
    savedWorking_ = fs::current_path();
    for (char drive = 'A'; drive <= 'Z'; ++drive) {
      const std::string variable = "ORVANTIS_DRIVE_"s + drive;
      // The value is copied into a std::string before unsetenv, because the pointer from getenv
      // need not outlive a change to the environment. Variables that were not set leave no entry,
      // so TearDown leaves them unset.
      if (const char* value = std::getenv(variable.c_str())) saved_.emplace_back(variable, value);
      unsetenv(variable.c_str());
    }
  }

  void TearDown() override {
    // This comes before remove_all: otherwise the process could be left standing in a deleted
    // directory, and the next test's fs::current_path() in SetUp would throw.
    fs::current_path(savedWorking_);
    // Clears whatever the test mapped, then puts back only what was set before it. Restoring alone
    // would leak a drive that the test added into the next one.
    for (char drive = 'A'; drive <= 'Z'; ++drive) {
      unsetenv(("ORVANTIS_DRIVE_"s + drive).c_str());
    }
    for (const auto& [variable, value] : saved_) setenv(variable.c_str(), value.c_str(), 1);
    fs::remove_all(top_);
  }

  // An empty name gives the top itself with no slash after it, which is what chmod(Host(""))
  // relies on; "c/sf" gives top_ + "/c/sf".
  std::string Host(const std::string& relative) const {
    return relative.empty() ? top_ : top_ + "/" + relative;
  }
  // The file holds its own relative name, so a read shows which one opened.
  void MakeFile(const std::string& relative) {
    // Missing parent directories are made on the way, so MakeFile("c/sf/node1/SFNODE.DAT") also
    // makes c, c/sf and c/sf/node1.
    fs::create_directories(fs::path(Host(relative)).parent_path());
    std::ofstream(Host(relative)) << relative;
  }
  // The directory is neither made nor checked, so a drive can be pointed at a missing one, as the
  // tests do with R:. Each test here sets its drives before it makes its PosixDos.
  void MapDrive(char drive, const std::string& relative) {
    setenv(("ORVANTIS_DRIVE_"s + drive).c_str(), Host(relative).c_str(), 1);
  }
  // The top directory as a DOS path below the host root ("\tmp\orvantis-dos-...").
  std::string DosTop() const {
    std::string dos = top_;
    for (char& c : dos) c = c == '/' ? '\\' : c;
    return dos;
  }
  // Holds the names only, not the contents, and as a set, so that two listings compare equal
  // whatever order the host walks the tree in.
  std::set<std::string> TreeListing() const {
    std::set<std::string> listing;
    for (const auto& entry : fs::recursive_directory_iterator(top_)) {
      listing.insert(entry.path().string());
    }
    return listing;
  }

  // Reads from the current position until a read gives zero bytes, and leaves the file open with
  // its position at the end. With full reads the 13 bytes of "c/SFUSERS.DAT" come as 7, 6 and then
  // 0. A failed read marks the test as failed and returns what was gathered so far, so the loop
  // cannot spin on an error.
  static std::string ReadAll(Dos& dos, FileHandle file) {
    std::string contents;
    char buffer[7];  // small, so that reads come in several pieces
    for (;;) {
      const DosResult<std::size_t> got = dos.Read(file, buffer, sizeof buffer);
      EXPECT_TRUE(got.Ok());
      if (!got.Ok() || got.Value == 0) return contents;
      contents.append(buffer, got.Value);
    }
  }
  // The contents of the file the name opens, or nothing with the error.
  static std::optional<std::string> Open(Dos& dos, std::string_view name, DosError& error) {
    // Sets error on both paths, so callers may leave theirs uninitialised. The handle is closed
    // here in every case where it was opened. An empty file would give an empty string, not
    // nullopt; callers that use value_or("") can tell the two apart because the files they expect
    // are never empty.
    const DosResult<FileHandle> file = dos.OpenRead(name);
    error = file.Error;
    if (!file.Ok()) return std::nullopt;
    std::string contents = ReadAll(dos, file.Value);
    EXPECT_EQ(dos.Close(file.Value), DosErrors::kNone);
    return contents;
  }

  // The tree most tests share. C: is c/, D: is c/d/ inside it, E: is e/.
  void MakeBoard() {
    // Several names differ only in case, so the host file system must be case-sensitive; on
    // another one they would fall together and the Listed counts would not hold.
    for (const char* file :
         {"Callers.log", "CALLERS.LOG", "callers.log", "SFnewu.ans", "SfNewu.Ans",
          "sf/node1/SFNODE.DAT", "Logs/fd.log", "LOGS/fd.log", "d/Callers.log", "d/logs/fd.log"}) {
      MakeFile("c/"s + file);
    }
    MakeFile("e/Callers.log");
    MakeFile("Callers.log");  // above C:'s root: never reached through C:
    MapDrive('C', "c");
    // D: lies inside C:, so a path under c/d belongs to two mappings. The tests use it to show
    // that ".." stops at D:'s own root and that the longest mapping names the directory.
    MapDrive('D', "c/d");
    MapDrive('E', "e");
  }

  // `directory` + "/" + the first of `names` that the host lists there: of
  // names alike but for case, the one that takes the plain DOS name.
  std::string FirstListed(const std::string& directory, const std::vector<std::string>& names) {
    // directory_iterator gives the directory's own order, which the standard leaves open. The
    // expected file is therefore found at run time, and the directory must not change between this
    // listing and the open it is compared with.
    for (const auto& entry : fs::directory_iterator(Host(directory))) {
      const std::string name = entry.path().filename().string();
      if (std::find(names.begin(), names.end(), name) != names.end()) return directory + "/" + name;
    }
    return {};
  }
  // The names in the order the host lists them.
  std::vector<std::string> Listed(const std::string& directory,
                                  const std::vector<std::string>& names) {
    // Names that the directory lacks are left out without an error, so callers check the size of
    // the result before they index it.
    std::vector<std::string> listed;
    for (const auto& entry : fs::directory_iterator(Host(directory))) {
      const std::string name = entry.path().filename().string();
      if (std::find(names.begin(), names.end(), name) != names.end()) listed.push_back(name);
    }
    return listed;
  }

  // Absolute, free of symbolic links and without a slash at the end. Host and DosTop build on all
  // three.
  std::string top_;

 private:
  fs::path savedWorking_;
  // Variable name and value, for the drive variables that were set when the test began.
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(PosixFilesTest, ResolvesNamesThroughTheDriveMap) {
  MakeBoard();
  // With ".BAK" added, the last long case is 83 characters, and cutting it to 79 drops just those
  // four, which leaves the name of the file made here.
  const std::string longName = std::string(72, 'x') + ".LOG";  // "C:\" + it is 79 characters
  MakeFile("c/" + longName);
  // Which variant owns the plain name depends on the host's listing order, so it is looked up and
  // not written down. The first listed answers to CALLERS.LOG, the second to CALLER~1.LOG and the
  // third to CALLER~2.LOG.
  const std::vector<std::string> listed =
      Listed("c", {"Callers.log", "CALLERS.LOG", "callers.log"});
  ASSERT_EQ(listed.size(), 3U);
  const std::vector<std::string> callers = {"c/" + listed[0]};
  struct Case {
    // A std::string and not a char pointer, because one case has a NUL in its middle. Its literal
    // needs the s suffix too: built from a plain pointer, the string would end at the NUL and the
    // case would test nothing.
    std::string name;
    std::string working;  // relative to the top
    std::string opens;    // the file's relative name
    const char* shows;
  } cases[] = {
      {"C:\\Callers.log", "c", callers[0], "of names alike but for case, the first listed"},
      {"C:\\CALLERS.LOG", "c", callers[0], "whatever the case typed, the exact one too"},
      {"C:\\CALLER~1.LOG", "c", "c/" + listed[1], "the second listed by its number"},
      {"C:\\caller~2.log", "c", "c/" + listed[2], "the third"},
      {"C:\\sfnewu.ANS", "c", FirstListed("c", {"SFnewu.ans", "SfNewu.Ans"}), "two alike"},
      {"c:/SF/Node1\\sfnode.dat", "c", "c/sf/node1/SFNODE.DAT", "both separators, any case"},
      {"C:\\logs\\FD.LOG", "c", FirstListed("c", {"Logs", "LOGS"}) + "/fd.log",
       "a directory chosen among case variants"},
      {"C:\\SF\\.\\NODE1\\..\\..\\CALLERS.LOG", "c", callers[0], "\".\" and \"..\""},
      {"C:\\..\\..\\Callers.log", "c", callers[0], "\"..\" stops at the drive's root"},
      {"SFNODE.DAT", "c/sf/node1", "c/sf/node1/SFNODE.DAT", "relative to the working directory"},
      {"C:SFNODE.DAT", "c/sf/node1", "c/sf/node1/SFNODE.DAT", "drive-relative, current drive"},
      {"..\\..\\Callers.log", "c/sf/node1", callers[0], "relative climb"},
      {"..\\..\\..\\Callers.log", "c/sf/node1", callers[0], "never above the root"},
      {"\\Callers.log", "c/sf/node1", callers[0], "the current drive's root"},
      {"..\\..\\Callers.log", "c/d/logs", "c/d/Callers.log", "a nested drive has its own root"},
      {"E:Callers.log", "c/sf", "e/Callers.log", "another drive: from its root"},
      {"D:logs\\fd.log", "c/d", "c/d/logs/fd.log", "another drive holding the working directory"},
      {"Q:" + DosTop() + "\\c\\sf\\node1\\SFNODE.DAT", "c", "c/sf/node1/SFNODE.DAT",
       "an unmapped drive is the host root"},
      {"C:\\" + longName + ".BAK", "c", "c/" + longName, "cut to 79 characters"},
      {"C:\\Callers.log\0.BAK"s, "c", callers[0], "a NUL ends the name"},
  };
  PosixDos dos;
  for (const Case& c : cases) {
    // Set anew for each case, as it decides both the current drive and the directory that relative
    // names start from. The one PosixDos serves all the cases, so it has to follow changes made
    // behind its back.
    fs::current_path(Host(c.working));
    DosError error;
    EXPECT_EQ(Open(dos, c.name, error), c.opens) << c.shows << " (error " << error << ")";
  }
}

TEST_F(PosixFilesTest, FailsOpensWithDosCodesAndCreatesNothing) {
  MakeBoard();
  ASSERT_EQ(mkfifo(Host("c/pipe").c_str(), 0600), 0);
  // Taken after the FIFO is made, so that the comparison at the end sees only what the failed
  // opens might have added.
  const auto before = TreeListing();
  struct Case {
    std::string name;
    DosError error;
    const char* shows;
  } cases[] = {
      {"C:\\NoSuch.log", DosErrors::kFileNotFound, "missing file"},
      {"C:\\NoDir\\Callers.log", DosErrors::kPathNotFound, "missing directory on the way"},
      {"C:\\Callers.log\\x", DosErrors::kPathNotFound, "a file used as a directory"},
      {"1:\\Callers.log", DosErrors::kPathNotFound, "no such drive"},
      {"C:\\sf", DosErrors::kAccessDenied, "a directory"},
      {"C:\\", DosErrors::kAccessDenied, "the root directory"},
      {"C:\\pipe", DosErrors::kAccessDenied, "a FIFO, with no writer: must not wait"},
      {"Q:\\dev\\zero", DosErrors::kAccessDenied, "a character device"},
  };
  PosixDos dos;
  fs::current_path(Host("c"));
  // SIGALRM ends the process by default. Opening a FIFO for reading normally waits until a writer
  // comes, and here none ever does.
  alarm(10);  // a hanging open ends the test run instead of stalling it
  for (const Case& c : cases) {
    const DosResult<FileHandle> file = dos.OpenRead(c.name);
    EXPECT_EQ(file.Error, c.error) << c.shows;
    // A failed open must also hand back no handle, so that a caller who looks only at Value cannot
    // read from a descriptor by mistake.
    EXPECT_EQ(file.Value, kNoHandle) << c.shows;
  }
  alarm(0);
  EXPECT_EQ(TreeListing(), before);
}

TEST_F(PosixFilesTest, OpensReadOnlyWithoutBlockingOrInheritance) {
  MakeFile("c/SFUSERS.DAT");
  // With no write permission on the file, an open that asked for more than reading would fail for
  // an ordinary user. The superuser passes such checks, so the access mode is also read from the
  // descriptor below.
  ASSERT_EQ(chmod(Host("c/SFUSERS.DAT").c_str(), 0444), 0);
  MapDrive('C', "c");
  PosixDos dos;
  const DosResult<FileHandle> file = dos.OpenRead("C:\\SFUSERS.DAT");
  ASSERT_TRUE(file.Ok()) << file.Error;
  // Works because a PosixDos handle is the host's descriptor number itself. O_NONBLOCK is a flag
  // of the open file, while close-on-exec belongs to the descriptor, hence the two different fcntl
  // queries.
  const int flags = fcntl(file.Value, F_GETFL);
  EXPECT_EQ(flags & O_ACCMODE, O_RDONLY);
  EXPECT_EQ(flags & O_NONBLOCK, 0) << "reads must wait for the disk as usual";
  EXPECT_NE(fcntl(file.Value, F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_EQ(ReadAll(dos, file.Value), "c/SFUSERS.DAT");
  EXPECT_EQ(dos.Close(file.Value), DosErrors::kNone);
}

// Runs `probe` in a child process and hands back the numbers it gives. Run
// as the superuser (as CI runs), the child first gives up its rights for
// those of an ordinary user (nobody, 65534), who may not read every file.
std::vector<int> AsOrdinaryUser(const std::function<std::vector<int>()>& probe) {
  // The numbers travel from the child to the parent through this pipe. A failed pipe or fork gives
  // an empty vector, so callers check how many numbers came back.
  int channel[2];
  if (pipe(channel) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    constexpr uid_t kNobody = 65534;
    std::vector<int> numbers;
    // The order matters: groups first, the user last, because once the user ID is given up the
    // process may no longer change its groups. The three-ID calls also replace the saved IDs, so
    // the rights cannot be taken back. If any step fails the probe does not run and numbers stays
    // empty.
    if (geteuid() != 0 ||
        (setgroups(0, nullptr) == 0 && setresgid(kNobody, kNobody, kNobody) == 0 &&
         setresuid(kNobody, kNobody, kNobody) == 0)) {
      numbers = probe();
    }
    const auto size = static_cast<ssize_t>(numbers.size() * sizeof(int));
    const bool sent = write(channel[1], numbers.data(), static_cast<std::size_t>(size)) == size;
    // _exit leaves at once, without the exit handlers or a flush of the stdio buffers copied from
    // the parent. Returning instead would carry on with the test in the child, and its TearDown
    // would work on the tree the parent still uses.
    _exit(sent ? 0 : 1);
  }
  // The parent's own copy of the write end must go before it reads: while any write end is open,
  // read waits for more and never reports the end.
  close(channel[1]);
  std::vector<int> numbers;
  int number;
  // Ends at the first read that does not give a whole int, which includes the end of the pipe.
  // Reading comes before waitpid, so a child with much to write is not left blocked on a full pipe
  // while the parent waits for it.
  while (child > 0 && read(channel[0], &number, sizeof number) == sizeof number) {
    numbers.push_back(number);
  }
  close(channel[0]);
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child did not report";
  return numbers;
}

TEST_F(PosixFilesTest, RefusesAFileThatMayNotBeRead) {
  MakeFile("c/SECRET.LOG");
  MakeFile("c/PUBLIC.LOG");
  ASSERT_EQ(chmod(Host("c/SECRET.LOG").c_str(), 0), 0);
  // mkdtemp makes the directory with mode 0700, so without this the ordinary user could not even
  // reach c/, and both files would be refused for the wrong reason.
  ASSERT_EQ(chmod(Host("").c_str(), 0755), 0);  // the way there is open to everyone
  MapDrive('C', "c");
  // The child inherits the environment across the fork, so the drive set just above holds there as
  // well. The PosixDos is made inside the probe, after the rights are given up.
  const std::vector<int> errors = AsOrdinaryUser([] {
    PosixDos dos;
    std::vector<int> found;
    for (const char* name : {"C:\\SECRET.LOG", "C:\\PUBLIC.LOG"}) {
      const DosResult<FileHandle> file = dos.OpenRead(name);
      found.push_back(file.Error);
      if (file.Ok()) dos.Close(file.Value);
    }
    return found;
  });
  ASSERT_EQ(errors.size(), 2u) << "the ordinary user's probe did not run";
  EXPECT_EQ(errors[0], DosErrors::kAccessDenied);
  EXPECT_EQ(errors[1], DosErrors::kNone) << "the file beside it opens: the refusal is the file's";
}

TEST_F(PosixFilesTest, ExplainsWhereANameStops) {
  MakeBoard();
  ASSERT_EQ(mkfifo(Host("c/pipe").c_str(), 0600), 0);
  MapDrive('R', "missing");
  // Expected where no component is to blame: the name was found, the drive letter is bad, or the
  // drive's own directory is missing.
  constexpr std::size_t kNone = NameTrace::kNoIndex;
  struct Case {
    std::string name;
    NameProblem problem;
    // Counts the components after the drive from zero: in "C:\sf\node1\SFNODE.DAT\" the file is
    // number 2.
    std::size_t index;
    std::string component;
    std::string hostPath;  // relative to the top
    // The error of resolving the name, not of opening it. "C:\NoSuch.log" is kMissing with kNone,
    // since everything up to the last component was found and only the open then fails;
    // "C:\NoDir\Callers.log" already fails on the way, with kPathNotFound.
    DosError error;
    const char* shows;
  } cases[] = {
      {"C:\\callers.LOG", NameProblem::kNone, kNone, "",
       FirstListed("c", {"Callers.log", "CALLERS.LOG", "callers.log"}), DosErrors::kNone, "found"},
      {"C:\\NoSuch.log", NameProblem::kMissing, 0, "NoSuch.log", "c/NoSuch.log", DosErrors::kNone,
       "a missing file: the open says file not found"},
      {"C:\\NoDir\\Callers.log", NameProblem::kMissing, 0, "NoDir", "c/NoDir",
       DosErrors::kPathNotFound, "a missing directory on the way"},
      {"C:\\Callers.log\\x", NameProblem::kNotADirectory, 0, "Callers.log",
       FirstListed("c", {"Callers.log", "CALLERS.LOG", "callers.log"}), DosErrors::kPathNotFound,
       "a file used as a directory"},
      {"C:\\sf\\node1\\SFNODE.DAT\\", NameProblem::kNotADirectory, 2, "SFNODE.DAT",
       "c/sf/node1/SFNODE.DAT", DosErrors::kPathNotFound, "a backslash after a file"},
      {"C:\\sf", NameProblem::kNotAFile, 0, "sf", "c/sf", DosErrors::kNone, "a directory"},
      {"C:\\pipe", NameProblem::kNotAFile, 0, "pipe", "c/pipe", DosErrors::kNone, "a FIFO"},
      {"R:\\x", NameProblem::kMissing, kNone, "", "missing", DosErrors::kPathNotFound,
       "the drive's own directory is missing"},
      {"1:\\x", NameProblem::kBadDrive, kNone, "", "", DosErrors::kPathNotFound, "no drive"},
  };
  PosixDos dos;
  fs::current_path(Host("c"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    const NameTrace trace = dos.ExplainName(c.name);
    EXPECT_EQ(trace.Problem, c.problem);
    EXPECT_EQ(trace.FailedIndex, c.index);
    EXPECT_EQ(trace.FailedComponent, c.component);
    // Without a drive there is no host path to expect, and the empty hostPath of that case would
    // turn into top_ itself.
    if (c.problem != NameProblem::kBadDrive) {
      EXPECT_EQ(trace.HostPath, Host(c.hostPath));
    }
    EXPECT_EQ(trace.Error, c.error);
    // The same name opens, or fails, as the explanation says.
    const DosResult<FileHandle> file = dos.OpenRead(c.name);
    EXPECT_EQ(file.Ok(), c.problem == NameProblem::kNone);
    // Where resolving gave no error but the open still fails, the table does not hold the open's
    // code, so only the failure itself is checked above.
    if (c.error != DosErrors::kNone) {
      EXPECT_EQ(file.Error, c.error);
    }
    if (file.Ok()) dos.Close(file.Value);
  }
}

TEST_F(PosixFilesTest, ExplainsWhatMayNotBeRead) {
  MakeFile("c/SECRET.LOG");
  MakeFile("c/LOCKED/x.log");
  ASSERT_EQ(chmod(Host("c/SECRET.LOG").c_str(), 0), 0);
  ASSERT_EQ(chmod(Host("c/LOCKED").c_str(), 0), 0);
  ASSERT_EQ(chmod(Host("").c_str(), 0755), 0);
  MapDrive('C', "c");
  const std::vector<int> found = AsOrdinaryUser([] {
    PosixDos dos;
    std::vector<int> numbers;
    for (const char* name : {"C:\\SECRET.LOG", "C:\\LOCKED\\x.log"}) {
      const NameTrace trace = dos.ExplainName(name);
      // The pipe carries only ints, so each name sends its problem and its index as two numbers,
      // four in all.
      numbers.push_back(static_cast<int>(trace.Problem));
      numbers.push_back(static_cast<int>(trace.FailedIndex));
    }
    return numbers;
  });
  ASSERT_EQ(chmod(Host("c/LOCKED").c_str(), 0755), 0);  // for the clean-up
  // For LOCKED\x.log the index is 1, the file and not the directory: LOCKED itself can be found
  // from c/, but nothing can be looked up inside it.
  EXPECT_EQ(found, (std::vector<int>{static_cast<int>(NameProblem::kNoPermission), 0,
                                     static_cast<int>(NameProblem::kNoPermission), 1}));
}

TEST_F(PosixFilesTest, OpensAnAbsoluteHostPathThatNoDosNameReaches) {
  MakeBoard();  // C: is c/
  MakeFile("host/FD.LOG");
  MakeFile("host/dir/x");
  PosixDos dos;
  fs::current_path(Host("c"));
  struct Case {
    std::string name;
    std::string opens;
    DosError error;
    const char* shows;
  } cases[] = {
      {Host("host/FD.LOG"), "host/FD.LOG", DosErrors::kNone, "a host path outside every drive"},
      {Host("host/fd.log"), "", DosErrors::kPathNotFound,
       "as the host spells it, or the DOS error"},
      {Host("host/dir"), "", DosErrors::kPathNotFound, "only a regular file"},
      {"C:" + DosTop() + "\\host\\FD.LOG", "", DosErrors::kPathNotFound,
       "a DOS name is never a host path"},
  };
  for (const Case& c : cases) {
    DosError error;
    // The made files are never empty, so "" stands for an open that failed.
    EXPECT_EQ(Open(dos, c.name, error).value_or(""), c.opens) << c.shows;
    EXPECT_EQ(error, c.error) << c.shows;
  }
  const NameTrace trace = dos.ExplainName(Host("host/FD.LOG"));
  EXPECT_EQ(trace.Problem, NameProblem::kNone);
  EXPECT_EQ(trace.HostPath, Host("host/FD.LOG"));

  // Where the same name reaches a file through the drive map, that is the file.
  MakeFile("c" + top_ + "/host/FD.LOG");
  DosError error;
  // top_ starts with a slash, so "c" + top_ is the same path repeated below C:'s root. With C:
  // current, the slashes also read as DOS separators from that root, and now that a file exists
  // there it wins over the host path that opened above.
  EXPECT_EQ(Open(dos, Host("host/FD.LOG"), error), "c" + top_ + "/host/FD.LOG");
}

// On a drive that is the host root, an absolute host path is the file it
// spells, though its DOS name would reach the case variant listed first.
TEST_F(PosixFilesTest, AnAbsoluteHostPathStaysExactWhereTheDriveIsTheHostRoot) {
  // The two variants are both opened by exact path below. Whichever the host lists first, the
  // other one proves that the spelling counts and not the listing order.
  MakeFile("host/fd.log");
  MakeFile("host/FD.LOG");
  MakeFile("host/newuser.ans");
  MakeFile("host/NEWUSER.ANSI");
  fs::current_path(Host("host"));
  PosixDos dos;
  const std::string first = FirstListed("host", {"fd.log", "FD.LOG"});
  for (const char* name : {"host/fd.log", "host/FD.LOG", "host/NEWUSER.ANSI"}) {
    DosError error;
    EXPECT_EQ(Open(dos, Host(name), error), name);
    EXPECT_EQ(dos.ExplainName(Host(name)).HostPath, Host(name));
  }
  DosError error;
  EXPECT_EQ(Open(dos, "C:" + DosTop() + "\\host\\fd.log", error), first)
      << "a DOS name is matched as DOSBox matches it";
  // The DOS form must reach newuser.ans, whose extension is the first three letters of the typed
  // one, and not NEWUSER.ANSI, though that is spelt just the same. The host path in the loop above
  // opens the latter.
  EXPECT_EQ(Open(dos, "C:" + DosTop() + "\\host\\NEWUSER.ANSI", error), "host/newuser.ans");
}

// The same tree on the host and in the fake: each name opens the same file,
// or fails with the same code, because both go through the one resolver.
TEST_F(PosixFilesTest, TheFakeResolvesNamesAsTheHostDoes) {
  FakeClock clock;
  FakeDos fake(clock);
  // Takes its argument by value because it changes it in place. An empty string gives "C:\", the
  // form that cases with an empty working directory need.
  const auto dosForm = [](std::string relative) {
    for (char& c : relative) c = c == '/' ? '\\' : c;
    return "C:\\" + relative;
  };
  for (const std::string file :
       {"Callers.log", "SFUSERS", "sf/node1/SFNODE.DAT", "Spitfire BBS/SFUSERS.DAT",
        "Newuser Screen.ansi", "read.me.first.txt", "\xC3\xA9.log", "Caf\xC3\xA9/Menu.txt"}) {
    MakeFile("c/" + file);
    // Each directory made as spelt, so that case variants stay apart.
    for (std::size_t slash = file.find('/'); slash != std::string::npos;
         slash = file.find('/', slash + 1)) {
      fake.AddDirectory(dosForm(file.substr(0, slash)));
    }
    // The fake's file holds the same text that MakeFile wrote on the host, so one expected value
    // serves both sides.
    fake.AddFile(dosForm(file), "c/" + file);
  }
  MapDrive('C', "c");
  struct Case {
    std::string name;
    std::string working;  // below c/
    std::string opens;    // the file's relative name
    DosError error;
    const char* shows;
  } cases[] = {
      {"SFNODE.DAT", "sf/node1", "c/sf/node1/SFNODE.DAT", DosErrors::kNone, "relative"},
      {"..\\..\\..\\Callers.log", "sf/node1", "c/Callers.log", DosErrors::kNone,
       "never above the root"},
      {"C:\\SFUSERS.", "", "c/SFUSERS", DosErrors::kNone, "a trailing dot: no extension"},
      {"C:\\SF.\\NODE1..\\SFNODE.DAT.", "", "c/sf/node1/SFNODE.DAT", DosErrors::kNone,
       "trailing dots dropped from every component"},
      {"C:\\Callers.log\\", "", "", DosErrors::kPathNotFound, "a backslash after a file"},
      {"C:\\NoSuch\\", "", "", DosErrors::kPathNotFound, "a backslash after nothing"},
      {"C:\\sf\\", "", "", DosErrors::kAccessDenied, "a directory is no file"},
      {"C:\\NoSuch.log", "", "", DosErrors::kFileNotFound, "missing file"},
      {"C:\\NoDir\\Callers.log", "", "", DosErrors::kPathNotFound, "missing directory"},
      {"C:\\Callers.log\\x", "", "", DosErrors::kPathNotFound, "a file as a directory"},
      {"1:\\Callers.log", "", "", DosErrors::kPathNotFound, "no such drive"},
      {"C:\\SPITFI~1\\SFUSERS.DAT", "", "c/Spitfire BBS/SFUSERS.DAT", DosErrors::kNone,
       "a short name: the only long name that makes it"},
      {"c:\\spitfi~2\\sfusers.dat", "", "", DosErrors::kPathNotFound,
       "the one long name is ~1, whatever is typed"},
      {"C:\\NEWUSE~1.ANS", "", "c/Newuser Screen.ansi", DosErrors::kNone, "with its extension"},
      {"C:\\NEWUSE~1", "", "", DosErrors::kFileNotFound, "the extension must answer too"},
      {"C:\\READ~1.TXT", "", "c/read.me.first.txt", DosErrors::kNone,
       "the base ends at the first dot, the extension starts at the last"},
      {"C:\\README~1.TXT", "", "", DosErrors::kFileNotFound, "no base across dots"},
      {"C:\\\x82.LOG", "", "c/\xC3\xA9.log", DosErrors::kNone,
       "code page 437 \xC3\xA9 is the host's UTF-8 \xC3\xA9"},
      {"C:\\CAF\x82\\MENU.TXT", "", "c/Caf\xC3\xA9/Menu.txt", DosErrors::kNone,
       "in a directory's name too, in any case"},
      {"C:\\SPITFIR~1\\SFUSERS.DAT", "", "", DosErrors::kPathNotFound, "BASE is six at most"},
  };
  PosixDos host;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    fs::current_path(Host("c/" + c.working));
    fake.SetCurrentDirectory(dosForm(c.working));
    // Both sides must start from the same place, or the relative cases would compare two different
    // questions.
    ASSERT_EQ(fake.CurrentDirectory(), host.CurrentDirectory());
    // The casts give both elements the one type Dos*, without which the braces would have no
    // common element type to loop over.
    for (Dos* dos : {static_cast<Dos*>(&host), static_cast<Dos*>(&fake)}) {
      DosError error;
      EXPECT_EQ(Open(*dos, c.name, error).value_or(""), c.opens) << c.name;
      EXPECT_EQ(error, c.error) << c.name << (dos == &host ? " on the host" : " in the fake");
    }
  }
}

// Names alike but for case: each takes the plain DOS name in the order its
// directory lists them, readdir's on the host, the order made in the fake.
TEST_F(PosixFilesTest, TheFakeNumbersCaseVariantsInItsOwnOrderAsTheHostDoesInIts) {
  FakeClock clock;
  FakeDos fake(clock);
  const std::vector<std::string> made = {"Callers.log", "CALLERS.LOG", "callers.log"};
  for (const std::string& file : made) {
    MakeFile("c/" + file);
    fake.AddFile("C:\\" + file, "c/" + file);
  }
  MapDrive('C', "c");
  fs::current_path(Host("c"));
  const std::vector<std::string> listed = Listed("c", made);
  ASSERT_EQ(listed.size(), made.size());
  PosixDos host;
  // In numbering order: the first listed takes the plain name, the second ~1 and the third ~2, so
  // names[i] belongs to entry i of either list.
  const char* const names[] = {"C:\\callers.LOG", "C:\\CALLER~1.LOG", "C:\\CALLER~2.LOG"};
  for (std::size_t i = 0; i < made.size(); ++i) {
    DosError error;
    // The two sides may open different files for one name: the host follows listed, the fake
    // follows made. What they share is the rule, not the order.
    EXPECT_EQ(Open(host, names[i], error).value_or(""), "c/" + listed[i]) << names[i];
    EXPECT_EQ(Open(fake, names[i], error).value_or(""), "c/" + made[i]) << names[i];
  }
}

// Several long names of one base are numbered in the order their directory
// lists them, as DOSBox numbers them: readdir's order on the host (a hash
// order on most file systems, whatever the names), the order they were made
// in the fake.
TEST_F(PosixFilesTest, ShortNamesAreNumberedInTheDirectorysOwnOrder) {
  FakeClock clock;
  FakeDos fake(clock);
  // All four share the base FRONTD, and a space keeps each from being a plain DOS name.
  const std::vector<std::string> made = {"Frontdoor Mail", "Frontdoor Logs", "Frontdoor Old",
                                         "Frontdoor New"};
  for (const std::string& folder : made) {
    MakeFile("c/" + folder + "/FD.LOG");
    fake.AddFile("C:\\" + folder + "\\FD.LOG", "c/" + folder + "/FD.LOG");
  }
  MapDrive('C', "c");
  fs::current_path(Host("c"));
  std::vector<std::string> listed;
  // Nothing else lives in c/, so the whole listing can be taken without picking names out of it.
  for (const auto& entry : fs::directory_iterator(Host("c"))) {
    listed.push_back(entry.path().filename().string());
  }
  PosixDos host;
  for (std::size_t i = 0; i < made.size(); ++i) {
    // Numbers start at 1 for the first folder, unlike case variants, where the first takes the
    // plain name and has no number.
    const std::string name = "C:\\FRONTD~" + std::to_string(i + 1) + "\\FD.LOG";
    DosError error;
    EXPECT_EQ(Open(host, name, error).value_or(""), "c/" + listed[i] + "/FD.LOG") << name;
    EXPECT_EQ(Open(fake, name, error).value_or(""), "c/" + made[i] + "/FD.LOG") << name;
  }
}

// A working directory removed under the program: relative names are looked
// for in it (and are not there), never at the drive's root or the host's.
TEST_F(PosixFilesTest, ARemovedWorkingDirectoryIsNeverARoot) {
  MakeFile("c/SFNODE.DAT");
  MakeFile("c/FD.LOG");
  MapDrive('C', "c");
  fs::create_directories(Host("c/node/gone"));
  fs::current_path(Host("c/node/gone"));
  // Linux lets an empty directory be removed while a process stands in it. The process stays
  // there, but the directory no longer has a path and asking for one fails.
  ASSERT_EQ(rmdir(Host("c/node/gone").c_str()), 0);
  PosixDos dos;
  // Both relative names exist at C:'s root, so a lookup that fell back to the root would open a
  // file and show itself. Opens is nullopt where nothing may open.
  const struct {
    const char* Name;
    std::optional<std::string> Opens;
    DosError Error;
  } kCases[] = {
      {"SFNODE.DAT", std::nullopt, DosErrors::kFileNotFound},
      {"C:FD.LOG", std::nullopt, DosErrors::kFileNotFound},
      {"C:\\SFNODE.DAT", "c/SFNODE.DAT", DosErrors::kNone},  // a full name as before
  };
  for (const auto& test : kCases) {
    DosError error;
    EXPECT_EQ(Open(dos, test.Name, error), test.Opens) << test.Name;
    EXPECT_EQ(error, test.Error) << test.Name;
  }
  const NameTrace trace = dos.ExplainName("SFNODE.DAT");
  EXPECT_EQ(trace.Problem, NameProblem::kMissing);
  // With no absolute path to build on, the host path is given relative to the working directory.
  EXPECT_EQ(trace.HostPath, "./SFNODE.DAT");
  EXPECT_EQ(dos.FullPathName("FOO.EXE"), "FOO.EXE") << "relative, so it still leads there";

  // Shown as having no name; and that text leads back to it, as the shell's
  // return needs.
  const std::string shown = dos.CurrentDirectory();
  EXPECT_EQ(shown, "C:\\(unnameable)");
  ASSERT_EQ(dos.ChangeDirectory("C:\\"), DosErrors::kNone);
  EXPECT_EQ(dos.CurrentDirectory(), "C:\\");
  // No path on the host has this name, so the change works only if the text that CurrentDirectory
  // gave is recognised as the directory that was left.
  ASSERT_EQ(dos.ChangeDirectory(shown), DosErrors::kNone);
  EXPECT_EQ(dos.CurrentDirectory(), shown);
  DosError error;
  EXPECT_EQ(Open(dos, "SFNODE.DAT", error), std::nullopt) << "back in the removed directory";
  EXPECT_EQ(dos.ChangeDirectory("C:"), DosErrors::kNone) << "the current drive holds it";
  EXPECT_EQ(dos.CurrentDirectory(), shown);
}

// A working directory deeper than the host can name: its files are found
// all the same, by relative paths.
TEST_F(PosixFilesTest, AWorkingDirectoryTooDeepToNameStillHoldsItsFiles) {
  MapDrive('C', "c");
  fs::create_directories(Host("c"));
  fs::current_path(Host("c"));
  // Long, to need few levels, yet under the usual 255-byte limit for one name.
  const std::string level(200, 'd');
  std::size_t depth = 0;
  // Goes down by one relative step at a time, since a single path of this length would be refused.
  // With a top of 24 characters and a PATH_MAX of 4096, each pass adds 201 and the loop ends after
  // 21 levels, at 4245.
  for (std::size_t length = top_.size(); length <= PATH_MAX; length += level.size() + 1) {
    ASSERT_EQ(mkdir(level.c_str(), 0700), 0);
    ASSERT_EQ(chdir(level.c_str()), 0);
    ++depth;
  }
  std::ofstream("SFNODE.DAT") << "deep";
  std::ofstream("../UP.LOG") << "up";
  {
    PosixDos dos;
    EXPECT_EQ(dos.CurrentDirectory(), "C:\\(unnameable)");
    DosError error;
    EXPECT_EQ(Open(dos, "sfnode.dat", error), "deep") << error;
    EXPECT_EQ(Open(dos, "..\\UP.LOG", error), "up") << error;
    // A drive set relative to it stays relative to it, not to the host root.
    DriveMap drives;
    drives.Set('D', "sub");
    EXPECT_EQ(drives.Root('D'), "sub");
  }
  // Taken down level by level: no path to it can be named.
  unlink("SFNODE.DAT");
  unlink("../UP.LOG");
  // Steps out of a level and then removes it, which needs it empty; that is why the two files go
  // first. depth counts the levels really made, so the loop ends back in c/.
  for (; depth > 0; --depth) {
    ASSERT_EQ(chdir(".."), 0);
    ASSERT_EQ(rmdir(level.c_str()), 0);
  }
}

TEST_F(PosixFilesTest, ADriveMappedToALinkShowsItsDosNames) {
  MakeBoard();
  fs::create_directory_symlink(Host("c"), Host("board"));
  MapDrive('C', "board");  // the host reports the link's target, c/, as the working directory
  PosixDos dos;
  fs::current_path(Host("board/sf/node1"));
  // The drive's root is spelt through the link while the host reports the path below c/, so the
  // two share a prefix only once the link is resolved.
  EXPECT_EQ(dos.CurrentDirectory(), "C:\\sf\\node1");
  EXPECT_EQ(dos.ChangeDirectory("C:\\LOGS"), DosErrors::kNone);
  EXPECT_EQ(dos.CurrentDirectory(), "C:\\LOGS");
  EXPECT_EQ(dos.ChangeDirectory("\\"), DosErrors::kNone);
  EXPECT_EQ(dos.CurrentDirectory(), "C:\\");
  DosError error;
  EXPECT_EQ(Open(dos, "sf\\node1\\SFNODE.DAT", error), "c/sf/node1/SFNODE.DAT");
}

TEST_F(PosixFilesTest, ReadsSeeksAndSizesAnOpenFile) {
  std::string contents;
  // The letters repeat every 26 bytes, so neighbouring positions differ and a read that starts one
  // byte off shows. Byte 315 is 'D', since 315 is 12 * 26 + 3.
  for (int i = 0; i < 10000; ++i) contents += static_cast<char>('A' + i % 26);
  fs::create_directories(Host("c"));
  std::ofstream(Host("c/SFUSERS.DAT")) << contents;
  MapDrive('C', "c");
  PosixDos dos;
  const FileHandle file = dos.OpenRead("C:\\SFUSERS.DAT").Value;
  ASSERT_NE(file, kNoHandle);

  const DosResult<std::uint64_t> size = dos.FileSize(file);
  EXPECT_TRUE(size.Ok());
  EXPECT_EQ(size.Value, 10000u);
  // Asked for after the size on purpose: had FileSize moved the position, the contents would come
  // back short.
  EXPECT_EQ(ReadAll(dos, file), contents);

  char buffer[16];
  // The position is at the end after ReadAll, so this also shows that Seek counts from the start
  // of the file and that an earlier end does not stick.
  ASSERT_EQ(dos.Seek(file, 315), DosErrors::kNone);
  const DosResult<std::size_t> got = dos.Read(file, buffer, sizeof buffer);
  ASSERT_TRUE(got.Ok());
  EXPECT_EQ(std::string(buffer, got.Value), contents.substr(315, 16));

  ASSERT_EQ(dos.Seek(file, 20000), DosErrors::kNone)
      << "DOS lets a file be positioned past its end";
  EXPECT_EQ(dos.Read(file, buffer, sizeof buffer).Value, 0u);

  EXPECT_EQ(dos.Close(file), DosErrors::kNone);
  EXPECT_EQ(dos.Close(file), DosErrors::kInvalidHandle);
  EXPECT_EQ(dos.Read(file, buffer, sizeof buffer).Error, DosErrors::kInvalidHandle);
  EXPECT_EQ(dos.Seek(file, 0), DosErrors::kInvalidHandle);
  EXPECT_EQ(dos.FileSize(file).Error, DosErrors::kInvalidHandle);
  // Standard input is a descriptor the host knows, but this PosixDos never opened it. Handles are
  // checked against its own, so a stray number cannot reach a file of the rest of the program.
  EXPECT_EQ(dos.FileSize(STDIN_FILENO).Error, DosErrors::kInvalidHandle) << "no handle of ours";
}

TEST_F(PosixFilesTest, ShowsTheWorkingDirectoryOnTheLongestMapping) {
  MakeBoard();
  struct Case {
    std::string working;
    std::string dos;
  } cases[] = {
      {"c", "C:\\"},   {"c/sf/node1", "C:\\sf\\node1"}, {"c/LOGS", "C:\\LOGS"},
      {"c/d", "D:\\"}, {"c/d/logs", "D:\\logs"},        {"e", "E:\\"},
  };
  PosixDos dos;
  for (const Case& c : cases) {
    // c/d/logs could be shown as C:\d\logs as well; D: wins because its root covers more of the
    // path.
    fs::current_path(Host(c.working));
    EXPECT_EQ(dos.CurrentDirectory(), c.dos) << c.working;
  }
}

TEST_F(PosixFilesTest, ShowsTheWholeHostPathOnCWhenNoDriveIsSet) {
  fs::create_directories(Host("c/sf"));
  PosixDos dos;
  fs::current_path(Host("c/sf"));
  EXPECT_EQ(dos.CurrentDirectory(), "C:" + DosTop() + "\\c\\sf");
  // The root is the edge case: its own slash must not be doubled into "C:\\" with two backslashes.
  fs::current_path("/");
  EXPECT_EQ(dos.CurrentDirectory(), "C:\\");
}

TEST_F(PosixFilesTest, ChangesDirectoryAndDriveAndBackAgain) {
  MakeBoard();
  PosixDos dos;
  fs::current_path(Host("c/sf/node1"));
  // Kept as a caller would keep it, to be handed back as the last step after the drive has changed
  // several times.
  const std::string returnDir = dos.CurrentDirectory();
  ASSERT_EQ(returnDir, "C:\\sf\\node1");

  // The steps build on each other: each starts in the directory the one before it left, so none
  // can be moved or dropped alone. "c:sf" comes while E: is current and therefore starts at C:'s
  // root.
  struct Step {
    std::string path;
    std::string shows;    // CurrentDirectory after it
    std::string working;  // the host's working directory after it
  } steps[] = {
      {"E:", "E:\\", "e"},
      {"C:\\D\\LOGS", "D:\\logs", "c/d/logs"},  // found on C:, shown on the longer D:
      {"..", "D:\\", "c/d"},
      {"..", "D:\\", "c/d"},  // never above the drive's root
      {"\\logs", "D:\\logs", "c/d/logs"},
      {"E:", "E:\\", "e"},
      {"E:", "E:\\", "e"},  // the drive already current: nothing moves
      {"c:sf", "C:\\sf", "c/sf"},
      {"NODE1\\.", "C:\\sf\\node1", "c/sf/node1"},
      {"D:", "D:\\", "c/d"},
      {returnDir, returnDir, "c/sf/node1"},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(dos.ChangeDirectory(step.path), DosErrors::kNone) << step.path;
    EXPECT_EQ(dos.CurrentDirectory(), step.shows) << step.path;
    EXPECT_EQ(fs::current_path(), Host(step.working)) << step.path;
  }
}

TEST_F(PosixFilesTest, KeepsTheDirectoryWhenAChangeFails) {
  MakeBoard();
  MapDrive('R', "missing");
  PosixDos dos;
  fs::current_path(Host("c/sf"));
  // A bad or missing drive gives kInvalidDrive here, even for "R:\x", whereas opening a file on
  // such a drive gives kPathNotFound.
  struct Case {
    std::string path;
    DosError error;
  } cases[] = {
      {"C:\\Callers.log", DosErrors::kPathNotFound},
      {"C:\\NoSuch", DosErrors::kPathNotFound},
      {"C:\\NoSuch\\Deeper", DosErrors::kPathNotFound},
      {"", DosErrors::kPathNotFound},
      {"1:", DosErrors::kInvalidDrive},
      {"R:", DosErrors::kInvalidDrive},
      {"R:\\x", DosErrors::kInvalidDrive},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos.ChangeDirectory(c.path), c.error) << c.path;
    EXPECT_EQ(dos.CurrentDirectory(), "C:\\sf") << c.path;
    EXPECT_EQ(fs::current_path(), Host("c/sf")) << c.path;
  }
}

TEST_F(PosixFilesTest, ShowsTheDriveMadeCurrentAmongEqualMappings) {
  fs::create_directories(Host("c/sf"));
  MapDrive('C', "c");
  MapDrive('D', "c");
  PosixDos dos;
  fs::current_path(Host("c/sf"));
  EXPECT_EQ(dos.CurrentDirectory(), "C:\\sf");
  // The working directory already lies under D:'s root, so only the letter changes and sf is kept.
  // Equal mappings cannot be told apart by length, so the drive chosen last has to be remembered;
  // before any choice, C: is shown.
  EXPECT_EQ(dos.ChangeDirectory("D:"), DosErrors::kNone);
  EXPECT_EQ(dos.CurrentDirectory(), "D:\\sf");
  EXPECT_EQ(dos.ChangeDirectory("C:\\"), DosErrors::kNone);
  EXPECT_EQ(dos.CurrentDirectory(), "C:\\");
}

}  // namespace
