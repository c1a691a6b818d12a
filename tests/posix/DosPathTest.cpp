// The lexical side of DOS names and the errno table: no disk involved.

#include "posix/DosPath.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

using namespace std::string_literals;

namespace {

// Writes the components in one string with a bar between them, so that SF|X cannot be mistaken for
// SFX. A name without components gives an empty string.
std::string JoinedParts(const DosName& name) {
  std::string joined;
  for (const std::string_view part : name.Components()) {
    if (!joined.empty()) joined += '|';
    joined += part;
  }
  return joined;
}

TEST(DosPathTest, ParsesNamesAsDosDoes) {
  // 76 characters, chosen for the limit: "C:\" and this part make 3 + 76 = 79, so the cut falls
  // just before the "\B" that follows in the table.
  const std::string longPart(76, 'a');
  // The field ups counts the ".." that are left after each one has first taken back a component
  // before it. In A\..\..\B the first ".." removes A and the second is counted, which gives 1.
  struct Case {
    std::string name;
    char drive;
    bool fromRoot;
    std::size_t ups;
    std::string parts;
    const char* shows;
  } cases[] = {
      {"C:\\SF\\CALLERS.LOG", 'C', true, 0, "SF|CALLERS.LOG", "drive and root"},
      {"c:sf/node1", 'C', false, 0, "sf|node1", "lower-case drive, relative, forward slash"},
      {"\\\\SF\\\\/X\\", '\0', true, 0, "SF|X", "doubled and trailing separators add nothing"},
      {".\\.\\A\\.", '\0', false, 0, "A", "\".\" is dropped"},
      {"..\\..\\A", '\0', false, 2, "A", "\"..\" climbing above a relative start is counted"},
      {"A\\..\\..\\B", '\0', false, 1, "B", "\"..\" takes back the component before it first"},
      {"\\..\\..\\A", '\0', true, 0, "A", "\"..\" at the root stays at the root"},
      {"D:..", 'D', false, 1, "", "drive-relative climb"},
      {"...\\x", '\0', false, 0, "...|x", "three dots are an ordinary name"},
      {"C:\\A:B", 'C', true, 0, "A:B", "a later colon belongs to the component"},
      {"C:", 'C', false, 0, "", "a drive alone"},
      {"C:\\" + longPart + "\\B", 'C', true, 0, longPart, "cut to 79 characters first"},
      {"A\\B\0\\C"s, '\0', false, 0, "A|B", "a NUL ends the name"},
      {"", '\0', false, 0, "", "empty"},
      {"C:\\SF\\SFUSERS.", 'C', true, 0, "SF|SFUSERS", "a trailing dot is an empty extension"},
      {"SF.\\B.C..\\..", '\0', false, 0, "SF", "trailing dots go, and \"..\" still counts"},
  };
  for (const Case& c : cases) {
    const DosName name = ParseDosName(c.name);
    EXPECT_EQ(name.Drive, c.drive) << c.shows;
    // Holds for every row, C:\A:B included: only a colon in the second position is judged as the
    // end of a drive.
    EXPECT_FALSE(name.BadDrive) << c.shows;
    EXPECT_EQ(name.FromRoot, c.fromRoot) << c.shows;
    EXPECT_EQ(name.Ups, c.ups) << c.shows;
    EXPECT_EQ(JoinedParts(name), c.parts) << c.shows;
  }
  EXPECT_TRUE(ParseDosName("C:").DriveOnly());
  EXPECT_FALSE(ParseDosName("C:\\").DriveOnly());
  // The full name has 3 + 76 + 3 = 82 characters, and the length reported is the one after the
  // cut.
  EXPECT_EQ(ParseDosName("C:\\" + longPart + "xyz").Length, 79u);
}

TEST(DosPathTest, NotesANameThatEndsInASeparator) {
  struct Case {
    const char* name;
    bool directoryOnly;
  } cases[] = {
      {"C:\\FD\\FD.LOG\\", true},
      {"C:\\FD\\FD.LOG", false},
      {"fd/", true},
      {"C:\\", true},
      {"C:", false},
      {"..\\", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseDosName(c.name).DirectoryOnly, c.directoryOnly) << c.name;
  }
}

TEST(DosPathTest, RefusesAColonAfterSomethingOtherThanALetter) {
  // The bracket is the character right after Z in ASCII, so "[:" catches a letter test that
  // reaches one too far.
  for (const char* name : {"1:\\A", "::", "\\:X", "[:"}) {
    const DosName parsed = ParseDosName(name);
    EXPECT_TRUE(parsed.BadDrive) << name;
    EXPECT_EQ(parsed.Drive, '\0') << name;
  }
}

TEST(DosPathTest, DropsComponentsNeverAboveTheStart) {
  EXPECT_EQ(DropLastComponents("/a/b/c", 1), "/a/b");
  EXPECT_EQ(DropLastComponents("/a/b/c", 3), "");
  // A count larger than the number of components stops at the empty string, which stands for the
  // host's root written without a trailing slash.
  EXPECT_EQ(DropLastComponents("/a/b", 9), "");
  EXPECT_EQ(DropLastComponents("", 2), "");
  EXPECT_EQ(DropLastComponents("/a/b", 0), "/a/b");
}

TEST(DosPathTest, ShowsAHostDirectoryOnTheDriveWithTheLongestMapping) {
  // Directories that do not exist are taken as written.
  DriveMap drives;
  // C: and E: share one directory to make a tie, and D: lies inside both. The slash at the end of
  // D:'s directory must not change the result.
  drives.Set('C', "/no-such-orvantis/c");
  drives.Set('D', "/no-such-orvantis/c/d/");
  drives.Set('E', "/no-such-orvantis/c");
  struct Case {
    const char* host;
    char preferred;
    const char* dos;
    const char* shows;
  } cases[] = {
      {"/no-such-orvantis/c", '\0', "C:\\", "the drive's root"},
      {"/no-such-orvantis/c/sf/Node1", '\0', "C:\\sf\\Node1", "names as the host spells them"},
      {"/no-such-orvantis/c/d/logs", '\0', "D:\\logs", "the longer mapping wins"},
      {"/no-such-orvantis/c/sf", 'E', "E:\\sf", "among equals the drive last made current"},
      {"/no-such-orvantis/c/sf", 'Z', "C:\\sf", "else C: among equals"},
      {"/no-such-orvantis/cd", '\0', "F:\\no-such-orvantis\\cd",
       "a common prefix is not containment: the first hard-disk letter left at the host root"},
  };
  for (const Case& c : cases) {
    // Two steps: DriveOf chooses the letter, then DosDirectory writes the path below that drive's
    // root. /no-such-orvantis/c/d/logs lies on C:, D: and E:, and D: wins with the longest root,
    // which leaves only "logs" to show.
    const char drive = drives.DriveOf(c.host, c.preferred);
    EXPECT_EQ(DosDirectory(drives, drive, c.host), c.dos) << c.shows;
  }

  DriveMap unset;
  // With no mapping at all the host's root acts as the root of C:, so the whole host path appears
  // behind the letter.
  EXPECT_EQ(unset.DriveOf("/srv/x", '\0'), 'C') << "no drive set: C:";
  EXPECT_EQ(DosDirectory(unset, 'C', "/srv/x"), "C:\\srv\\x");
  EXPECT_EQ(DosDirectory(unset, 'C', "/"), "C:\\");
  EXPECT_EQ(DosDirectory(unset, 'C', ""), "C:\\") << "working directory unknown";
}

TEST(DosPathTest, MapsHostErrorsToDosCodes) {
  struct Case {
    int error;
    DosError dos;
  } cases[] = {
      {0, DosErrors::kNone},
      {ENOENT, DosErrors::kFileNotFound},
      {ENOTDIR, DosErrors::kPathNotFound},
      {ENAMETOOLONG, DosErrors::kPathNotFound},
      {ELOOP, DosErrors::kPathNotFound},
      {EMFILE, DosErrors::kNoFreeHandle},
      {ENFILE, DosErrors::kNoFreeHandle},
      {EACCES, DosErrors::kAccessDenied},
      {EPERM, DosErrors::kAccessDenied},
      {EISDIR, DosErrors::kAccessDenied},
      {EROFS, DosErrors::kAccessDenied},
      {EBADF, DosErrors::kInvalidHandle},
      {EIO, DosErrors::kReadFault},
      {EINVAL, DosErrors::kGeneralFailure},
      {ENOMEM, DosErrors::kGeneralFailure},
  };
  // The number goes into the message because the table has no description of its own for a row.
  for (const Case& c : cases) EXPECT_EQ(DosErrorFromErrno(c.error), c.dos) << "errno " << c.error;
}

// Where a name starts: the working directory while it lies on the drive,
// the drive's root otherwise, and never a root for the current drive when
// the working directory cannot be named.
TEST(DosPathTest, StartsANameWhereDosWould) {
  // Two drives with separate roots, and C: is passed as the current one below. A name on D:
  // therefore never starts in the working directory.
  DriveMap drives;
  drives.SetRoot('C', "/srv/c");
  drives.SetRoot('D', "/srv/d");
  struct Case {
    const char* name;
    std::string_view working;
    const char* start;
    const char* shows;
  } cases[] = {
      {"SFNODE.DAT", "/srv/c/sf/node1", "/srv/c/sf/node1", "the working directory"},
      {"..\\..\\X", "/srv/c/sf/node1", "/srv/c", "less the leading \"..\""},
      {"..\\..\\..\\X", "/srv/c/sf", "/srv/c", "never above the drive's root"},
      {"\\X", "/srv/c/sf", "/srv/c", "the root"},
      {"D:X", "/srv/c/sf", "/srv/d", "another drive: its root"},
      {"SFNODE.DAT", kUnnamedDirectory, ".", "unnamed: the working directory all the same"},
      {"C:SFNODE.DAT", kUnnamedDirectory, ".", "the current drive named"},
      {"..\\X", kUnnamedDirectory, "./..", "a climb from it"},
      {"\\X", kUnnamedDirectory, "/srv/c", "the root is still the root"},
      {"D:X", kUnnamedDirectory, "/srv/d", "another drive is still its root"},
  };
  for (const Case& c : cases) {
    // The result is only the directory to start from; the name's own components are not appended.
    // For ..\..\X in /srv/c/sf/node1 the two climbs remove node1 and sf, which leaves /srv/c, and
    // X is still to be looked up there.
    EXPECT_EQ(StartDirectory(drives, c.working, 'C', ParseDosName(c.name)), c.start) << c.shows;
  }
}

}  // namespace
