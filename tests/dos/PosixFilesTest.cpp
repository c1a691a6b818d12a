// Files and directories on a real host tree, made by each test in a temporary
// directory and removed after it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dos/PosixDos.h"

using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

// A temporary tree and a clean slate: no drive variable set, the working
// directory and the variables given back at the end.
class PosixFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/orvantis-dos-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // Resolves symbolic links, for example where /tmp is one itself. The tests compare top_ with
    // the working directory the system reports, which has its links resolved, so an unresolved
    // path would not match.
    char* real = realpath(pattern, nullptr);
    ASSERT_NE(real, nullptr);
    top_ = real;
    // Given a null buffer, realpath allocates the result with malloc, so it is released with free
    // once top_ holds a copy.
    std::free(real);
    savedWorking_ = fs::current_path();
    for (char drive = 'A'; drive <= 'Z'; ++drive) {
      const std::string variable = "ORVANTIS_DRIVE_"s + drive;
      // The value is copied into a string before unsetenv, which may leave the pointer from getenv
      // dangling.
      if (const char* value = std::getenv(variable.c_str())) saved_.push_back({variable, value});
      unsetenv(variable.c_str());
    }
  }

  void TearDown() override {
    // Leaves the tree before it is removed, so that the process is not left in a deleted working
    // directory.
    fs::current_path(savedWorking_);
    for (char drive = 'A'; drive <= 'Z'; ++drive) {
      // All 26 are cleared before the saved ones return; otherwise a drive that a test mapped, but
      // that was unset at the start, would leak into later tests.
      unsetenv(("ORVANTIS_DRIVE_"s + drive).c_str());
    }
    for (const auto& [variable, value] : saved_) setenv(variable.c_str(), value.c_str(), 1);
    // Works for files of mode 0 or 0444 as well: deleting a file needs write permission on its
    // directory, not on the file.
    fs::remove_all(top_);
  }

  // An empty name gives the top itself, without a trailing slash, so the result can be compared
  // with a reported working directory.
  std::string Host(const std::string& relative) const {
    return relative.empty() ? top_ : top_ + "/" + relative;
  }
  // The file holds its own relative name, so a read shows which one opened.
  void MakeFile(const std::string& relative) {
    fs::create_directories(fs::path(Host(relative)).parent_path());
    // The temporary stream closes at the end of the statement, so the contents are written out
    // before a test opens the file.
    std::ofstream(Host(relative)) << relative;
  }
  // Sets only the environment, and the directory need not exist; one test maps R: to a missing one
  // on purpose. Each test maps its drives before it makes its PosixDos. Keep that order, since no
  // test covers a mapping changed later.
  void MapDrive(char drive, const std::string& relative) {
    setenv(("ORVANTIS_DRIVE_"s + drive).c_str(), Host(relative).c_str(), 1);
  }
  // The top directory as a DOS path below the host root ("\tmp\orvantis-dos-...").
  std::string DosTop() const {
    std::string dos = top_;
    for (char& c : dos) c = c == '/' ? '\\' : c;
    return dos;
  }
  // Collects paths, not contents: comparing two listings shows entries that were added, removed or
  // renamed, but not a changed file.
  std::set<std::string> TreeListing() const {
    std::set<std::string> listing;
    for (const auto& entry : fs::recursive_directory_iterator(top_)) {
      listing.insert(entry.path().string());
    }
    return listing;
  }

  // Reads from the current position until a read returns 0 bytes, and leaves the file open and at
  // its end. The 13 characters of "c/SFUSERS.DAT" arrive as 7, then 6, then 0. A failed read is
  // reported and ends the loop with what was read so far.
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
    const DosResult<FileHandle> file = dos.OpenRead(name);
    // Set on success too, because callers print it in their failure message whether or not the
    // open worked.
    error = file.Error;
    if (!file.Ok()) return std::nullopt;
    std::string contents = ReadAll(dos, file.Value);
    EXPECT_EQ(dos.Close(file.Value), DosErrors::kNone);
    return contents;
  }

  // The tree most tests share. C: is c/, D: is c/d/ inside it, E: is e/.
  void MakeBoard() {
    // Needs a case-sensitive file system: elsewhere Callers.log, CALLERS.LOG and callers.log would
    // be one file holding whichever name was written last. Because D: lies inside C:, c/d/logs can
    // be reached both as C:\d\logs and as D:\logs.
    for (const char* file :
         {"Callers.log", "CALLERS.LOG", "callers.log", "SFnewu.ans", "SfNewu.Ans",
          "sf/node1/SFNODE.DAT", "Logs/fd.log", "LOGS/fd.log", "d/Callers.log", "d/logs/fd.log"}) {
      MakeFile("c/"s + file);
    }
    MakeFile("e/Callers.log");
    MakeFile("Callers.log");  // above C:'s root: never reached through C:
    MapDrive('C', "c");
    MapDrive('D', "c/d");
    MapDrive('E', "e");
  }

  std::string top_;

 private:
  fs::path savedWorking_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(PosixFilesTest, ResolvesNamesThroughTheDriveMap) {
  MakeBoard();
  const std::string longName = std::string(72, 'x') + ".LOG";  // "C:\" + it is 79 characters
  MakeFile("c/" + longName);
  struct Case {
    // A std::string and not a char pointer, so that the case with an embedded NUL reaches OpenRead
    // at its full length.
    std::string name;
    std::string working;  // relative to the top
    std::string opens;    // the file's relative name
    const char* shows;
  } cases[] = {
      {"C:\\Callers.log", "c", "c/Callers.log", "exact match first"},
      {"C:\\CALLERS.LOG", "c", "c/CALLERS.LOG", "exact match first, other case"},
      {"C:\\callers.LOG", "c", "c/CALLERS.LOG", "no exact match: the first in byte order"},
      {"C:\\sfnewu.ANS", "c", "c/SFnewu.ans", "byte order, not the most capitals"},
      {"c:/SF/Node1\\sfnode.dat", "c", "c/sf/node1/SFNODE.DAT", "both separators, any case"},
      {"C:\\logs\\FD.LOG", "c", "c/LOGS/fd.log", "a directory chosen among case variants"},
      {"C:\\SF\\.\\NODE1\\..\\..\\CALLERS.LOG", "c", "c/CALLERS.LOG", "\".\" and \"..\""},
      {"C:\\..\\..\\Callers.log", "c", "c/Callers.log", "\"..\" stops at the drive's root"},
      {"SFNODE.DAT", "c/sf/node1", "c/sf/node1/SFNODE.DAT", "relative to the working directory"},
      {"C:SFNODE.DAT", "c/sf/node1", "c/sf/node1/SFNODE.DAT", "drive-relative, current drive"},
      {"..\\..\\Callers.log", "c/sf/node1", "c/Callers.log", "relative climb"},
      {"..\\..\\..\\Callers.log", "c/sf/node1", "c/Callers.log", "never above the root"},
      {"\\Callers.log", "c/sf/node1", "c/Callers.log", "the current drive's root"},
      {"..\\..\\Callers.log", "c/d/logs", "c/d/Callers.log", "a nested drive has its own root"},
      {"E:Callers.log", "c/sf", "e/Callers.log", "another drive: from its root"},
      {"D:logs\\fd.log", "c/d", "c/d/logs/fd.log", "another drive holding the working directory"},
      {"Q:" + DosTop() + "\\c\\sf\\node1\\SFNODE.DAT", "c", "c/sf/node1/SFNODE.DAT",
       "an unmapped drive is the host root"},
      {"C:\\" + longName + ".BAK", "c", "c/" + longName, "cut to 79 characters"},
      {"C:\\Callers.log\0.BAK"s, "c", "c/Callers.log", "a NUL ends the name"},
  };
  // One object serves all cases while the host's working directory changes under it, so it has to
  // follow that directory and not keep the one it started in.
  PosixDos dos;
  for (const Case& c : cases) {
    fs::current_path(Host(c.working));
    DosError error;
    // A file's contents are its own relative name, so this comparison tells which of several case
    // variants was opened. A failed open gives nullopt, which equals no name.
    EXPECT_EQ(Open(dos, c.name, error), c.opens) << c.shows << " (error " << error << ")";
  }
}

TEST_F(PosixFilesTest, FailsOpensWithDosCodesAndCreatesNothing) {
  MakeBoard();
  // Opening a FIFO for reading normally waits until a writer appears. It is made before the
  // listing is taken, so it belongs to both listings.
  ASSERT_EQ(mkfifo(Host("c/pipe").c_str(), 0600), 0);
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
  // If nothing cancels it within ten seconds, SIGALRM ends the process by default.
  alarm(10);  // a hanging open ends the test run instead of stalling it
  for (const Case& c : cases) {
    const DosResult<FileHandle> file = dos.OpenRead(c.name);
    EXPECT_EQ(file.Error, c.error) << c.shows;
    // A failed open must return kNoHandle along with the error, so that a caller who looks only at
    // the value gets no usable handle.
    EXPECT_EQ(file.Value, kNoHandle) << c.shows;
  }
  alarm(0);
  EXPECT_EQ(TreeListing(), before);
}

TEST_F(PosixFilesTest, OpensReadOnlyWithoutBlockingOrInheritance) {
  MakeFile("c/SFUSERS.DAT");
  // Without write permission, an open that asked for read and write would already fail for an
  // ordinary user. The check of the access mode below holds for the superuser too.
  ASSERT_EQ(chmod(Host("c/SFUSERS.DAT").c_str(), 0444), 0);
  MapDrive('C', "c");
  PosixDos dos;
  const DosResult<FileHandle> file = dos.OpenRead("C:\\SFUSERS.DAT");
  ASSERT_TRUE(file.Ok()) << file.Error;
  // Relies on FileHandle being the host's file descriptor, since fcntl is called on it directly.
  const int flags = fcntl(file.Value, F_GETFL);
  EXPECT_EQ(flags & O_ACCMODE, O_RDONLY);
  // Belongs with the FIFO case above: an implementation may open with O_NONBLOCK to avoid waiting,
  // but must clear the flag before it returns the handle.
  EXPECT_EQ(flags & O_NONBLOCK, 0) << "reads must wait for the disk as usual";
  // Close-on-exec is a flag of the descriptor, read with F_GETFD, not one of the status flags from
  // F_GETFL. With it set, a program started by exec does not inherit the open file.
  EXPECT_NE(fcntl(file.Value, F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_EQ(ReadAll(dos, file.Value), "c/SFUSERS.DAT");
  EXPECT_EQ(dos.Close(file.Value), DosErrors::kNone);
}

TEST_F(PosixFilesTest, RefusesAFileThatMayNotBeRead) {
  // Permission bits do not stop the superuser from reading, so as root the open below would
  // succeed and the test would fail for no reason.
  if (geteuid() == 0) GTEST_SKIP() << "the superuser reads every file";
  MakeFile("c/SECRET.LOG");
  ASSERT_EQ(chmod(Host("c/SECRET.LOG").c_str(), 0), 0);
  MapDrive('C', "c");
  PosixDos dos;
  EXPECT_EQ(dos.OpenRead("C:\\SECRET.LOG").Error, DosErrors::kAccessDenied);
}

TEST_F(PosixFilesTest, ReadsSeeksAndSizesAnOpenFile) {
  std::string contents;
  // The alphabet repeats every 26 bytes, so a read from a slightly wrong offset gives different
  // text. 10000 is also no multiple of ReadAll's 7-byte buffer, so the last piece is short: 1428
  // full reads and then 4 bytes.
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
  // Getting the contents from the first byte also shows that FileSize left the position where it
  // was.
  EXPECT_EQ(ReadAll(dos, file), contents);

  char buffer[16];
  // Offsets count from the start of the file: the position is at 10000 after ReadAll and has to
  // move back. 315 is 12 * 26 + 3, so the 16 bytes run from D to S.
  ASSERT_EQ(dos.Seek(file, 315), DosErrors::kNone);
  const DosResult<std::size_t> got = dos.Read(file, buffer, sizeof buffer);
  ASSERT_TRUE(got.Ok());
  EXPECT_EQ(std::string(buffer, got.Value), contents.substr(315, 16));

  ASSERT_EQ(dos.Seek(file, 20000), DosErrors::kNone)
      << "DOS lets a file be positioned past its end";
  // Past the end a read returns 0 bytes, the same answer as at the end.
  EXPECT_EQ(dos.Read(file, buffer, sizeof buffer).Value, 0u);

  EXPECT_EQ(dos.Close(file), DosErrors::kNone);
  // Nothing may be opened between the first close and these calls. The system gives out the lowest
  // free descriptor number, so a new file could take the old one and make the stale handle valid
  // again.
  EXPECT_EQ(dos.Close(file), DosErrors::kInvalidHandle);
  EXPECT_EQ(dos.Read(file, buffer, sizeof buffer).Error, DosErrors::kInvalidHandle);
  EXPECT_EQ(dos.Seek(file, 0), DosErrors::kInvalidHandle);
  EXPECT_EQ(dos.FileSize(file).Error, DosErrors::kInvalidHandle);
}

// When several mapped directories contain the working directory, the deepest one names it:
// c/d/logs lies under both C: and D: and shows as D:\logs. Below the drive the host's spelling
// stays, so sf remains in lower case and LOGS in capitals.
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
    fs::current_path(Host(c.working));
    EXPECT_EQ(dos.CurrentDirectory(), c.dos) << c.working;
  }
}

// With no mapping, C: stands for the host root and the whole path follows it. The root itself must
// still end in a single backslash.
TEST_F(PosixFilesTest, ShowsTheWholeHostPathOnCWhenNoDriveIsSet) {
  fs::create_directories(Host("c/sf"));
  PosixDos dos;
  fs::current_path(Host("c/sf"));
  EXPECT_EQ(dos.CurrentDirectory(), "C:" + DosTop() + "\\c\\sf");
  fs::current_path("/");
  EXPECT_EQ(dos.CurrentDirectory(), "C:\\");
}

TEST_F(PosixFilesTest, ChangesDirectoryAndDriveAndBackAgain) {
  MakeBoard();
  PosixDos dos;
  fs::current_path(Host("c/sf/node1"));
  // Kept as a program would keep it to find its way back; the last step passes it in again, so
  // what CurrentDirectory shows must also be accepted by ChangeDirectory.
  const std::string returnDir = dos.CurrentDirectory();
  ASSERT_EQ(returnDir, "C:\\sf\\node1");

  // The steps form a chain, each starting where the one before it ended, so they cannot be
  // reordered. "c:sf" is given while E: is current and is therefore taken from C:'s root, although
  // C: had been left in a deeper directory.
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
    // Checks the host's own directory as well, since a wrong move could still show a plausible DOS
    // path.
    EXPECT_EQ(fs::current_path(), Host(step.working)) << step.path;
  }
}

TEST_F(PosixFilesTest, KeepsTheDirectoryWhenAChangeFails) {
  MakeBoard();
  // A drive that is mapped to a missing directory is an invalid drive, even when a path follows
  // it. That differs from an unset letter, which stands for the host root.
  MapDrive('R', "missing");
  PosixDos dos;
  fs::current_path(Host("c/sf"));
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
    // Catches a change that fails halfway, after the process has already moved.
    EXPECT_EQ(fs::current_path(), Host("c/sf")) << c.path;
  }
}

// With C: and D: on the same directory the host path cannot tell them apart, so the PosixDos
// object has to remember which drive was made current. Before any change it shows C:. Selecting D:
// keeps the host in c/sf, which D: also contains, and only the letter shown changes.
TEST_F(PosixFilesTest, ShowsTheDriveMadeCurrentAmongEqualMappings) {
  fs::create_directories(Host("c/sf"));
  MapDrive('C', "c");
  MapDrive('D', "c");
  PosixDos dos;
  fs::current_path(Host("c/sf"));
  EXPECT_EQ(dos.CurrentDirectory(), "C:\\sf");
  EXPECT_EQ(dos.ChangeDirectory("D:"), DosErrors::kNone);
  EXPECT_EQ(dos.CurrentDirectory(), "D:\\sf");
  EXPECT_EQ(dos.ChangeDirectory("C:\\"), DosErrors::kNone);
  EXPECT_EQ(dos.CurrentDirectory(), "C:\\");
}

}  // namespace
