// A short name beside the name of its own that it was cut from: NODELI~1.TXT
// is nodelist.old.txt, never NODELIST.TXT, whichever of them the directory
// lists first and whatever else of the same base lies beside them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dos/DosNames.h"
#include "posix/PosixDos.h"
#include "tests/e2e/TempFolder.h"

namespace {

TEST(ShortNameNeighbours, ANumberedNameOpensTheLongNameNotTheNameItLooksLike) {
  struct Typed {
    const char* Name;
    const char* Opens;  // "" for none
  };
  const struct {
    const char* Shows;
    std::vector<std::string> Listing;
    std::vector<Typed> Cases;
  } kListings[] = {
      {"the 8.3 name first",
       {"NODELIST.TXT", "nodelist.old.txt"},
       {{"NODELI~1.TXT", "nodelist.old.txt"},
        {"NODELIST.TXT", "NODELIST.TXT"},
        {"NODELI~2.TXT", ""},
        {"NODELIST", ""}}},
      {"the long name first",
       {"nodelist.old.txt", "NODELIST.TXT"},
       {{"NODELI~1.TXT", "nodelist.old.txt"},
        {"NODELIST.TXT", "NODELIST.TXT"},
        {"NODELI~2.TXT", ""}}},
      {"among names of the same base",
       {"NODELIST.BAK", "nodelist.old.txt", "NODELIST.TXT", "nodelist.new.txt", "NODELIST.001",
        "nodelists"},
       {{"NODELI~1.TXT", "nodelist.old.txt"},
        {"NODELI~2.TXT", "nodelist.new.txt"},
        {"NODELIST.TXT", "NODELIST.TXT"},
        {"NODELIST.BAK", "NODELIST.BAK"},
        {"NODELI~3", "nodelists"},
        {"NODELI~1", ""}}},
  };
  for (const auto& listing : kListings) {
    SCOPED_TRACE(listing.Shows);
    const DosboxDirectory directory(listing.Listing);
    for (const Typed& typed : listing.Cases) {
      const std::size_t found = directory.Find(typed.Name);
      EXPECT_EQ(found == std::string::npos ? "" : listing.Listing[found], typed.Opens)
          << typed.Name;
    }
  }
}

// The same on the host, through the drive map: each name opens the file
// whose bytes say which it is.
TEST(ShortNameNeighbours, TheHostOpensTheFileTheShortNameStandsFor) {
  const TempFolder folder("names");
  ASSERT_FALSE(folder.Path().empty());
  const std::string& root = folder.Path();
  std::filesystem::create_directories(root + "/D");
  std::ofstream(root + "/D/NODELIST.TXT") << "this week's";
  std::ofstream(root + "/D/nodelist.old.txt") << "last week's";
  setenv("ORVANTIS_DRIVE_C", root.c_str(), 1);
  const struct {
    const char* Name;
    const char* Holds;
  } kCases[] = {
      {"C:\\D\\NODELI~1.TXT", "last week's"},
      {"C:\\D\\NODELIST.TXT", "this week's"},
      {"c:\\d\\nodelist.txt", "this week's"},
      {"C:\\D\\nodeli~1.txt", "last week's"},
  };
  {
    PosixDos dos;
    for (const auto& test : kCases) {
      const DosResult<FileHandle> file = dos.OpenRead(test.Name);
      ASSERT_TRUE(file.Ok()) << test.Name << ": DOS error " << file.Error;
      char bytes[32] = {};
      const DosResult<std::size_t> got = dos.Read(file.Value, bytes, sizeof bytes);
      EXPECT_EQ(std::string(bytes, got.Value), test.Holds) << test.Name;
      dos.Close(file.Value);
    }
  }
  unsetenv("ORVANTIS_DRIVE_C");
}

}  // namespace
