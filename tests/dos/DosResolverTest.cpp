// The resolver's answers, rule by rule, on trees listed in a set order: the
// entry DOSBox opens for each name (as its drive cache numbers the listing),
// or none.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dos/DosNames.h"
#include "dos/DosResolver.h"

namespace {

// Entries in the order they are given, which is the order each directory
// lists them in; a path ending in "/" is a directory.
class ListedTree final : public DirectoryListing {
 public:
  explicit ListedTree(std::vector<std::string> paths) {
    entries_.emplace_back("/c", true);
    for (std::string& path : paths) {
      const bool directory = path.ends_with('/');
      if (directory) path.pop_back();
      entries_.emplace_back("/c/" + path, directory);
    }
  }
  EntryKind Kind(const std::string& path) override {
    for (const auto& [name, directory] : entries_) {
      if (name == path) return directory ? EntryKind::kDirectory : EntryKind::kRegularFile;
    }
    // Below a file: not a directory on the way.
    for (const auto& [name, directory] : entries_) {
      if (!directory && path.starts_with(name + "/")) return EntryKind::kNotADirectory;
    }
    return EntryKind::kMissing;
  }
  bool List(const std::string& path, const std::function<void(std::string_view)>& each) override {
    if (Kind(path) != EntryKind::kDirectory) return false;
    for (const auto& [name, directory] : entries_) {
      if (name.size() > path.size() + 1 && name.starts_with(path + "/") &&
          name.find('/', path.size() + 1) == std::string::npos) {
        each(std::string_view(name).substr(path.size() + 1));
      }
    }
    return true;
  }

 private:
  std::vector<std::pair<std::string, bool>> entries_;
};

struct Case {
  const char* Name;   // the DOS name, from C:'s root
  const char* Opens;  // the host path below /c; "" when nothing answers
  const char* Shows;
};

// Each name resolved on the tree: the path it reaches, or none where the
// trace fails or ends at nothing.
void ExpectOpens(const std::vector<std::string>& tree, const std::vector<Case>& cases) {
  ListedTree listing(tree);
  DriveMap drives;
  drives.SetRoot('C', "/c");
  for (const Case& c : cases) {
    const NameTrace trace = TraceDosName(listing, drives, "/c", 'C', ParseDosName(c.Name));
    const bool found = trace.Problem == NameProblem::kNone && trace.Error == DosErrors::kNone;
    EXPECT_EQ(found ? trace.HostPath : std::string(),
              *c.Opens == '\0' ? "" : std::string("/c/") + c.Opens)
        << c.Name << ": " << c.Shows;
  }
}

TEST(DosResolverTest, NamesAlikeButForCaseAreNumberedInListingOrder) {
  ExpectOpens({"fd.log", "FD.LOG"},
              {
                  {"FD.LOG", "fd.log", "the first listed takes the plain name"},
                  {"fd.log", "fd.log", "whatever the case typed"},
                  {"FD~1.LOG", "FD.LOG", "the next is ~1, exact spelling or not"},
                  {"fd~1.log", "FD.LOG", "in any case"},
                  {"FD~2.LOG", "", "two names, two numbers"},
              });
  ExpectOpens({"FD.LOG", "fd.log", "Fd.Log"},
              {
                  {"fd.log", "FD.LOG", "the other order: the other file"},
                  {"FD~1.LOG", "fd.log", ""},
                  {"FD~2.LOG", "Fd.Log", "a third is ~2"},
              });
  // A file listed before a folder of its name: the folder is ~1, and a path
  // through the plain name goes through the file.
  ExpectOpens({"NODE1", "node1/", "node1/FD.LOG"},
              {
                  {"NODE1\\FD.LOG", "", "the plain name is the file"},
                  {"NODE1~1\\FD.LOG", "node1/FD.LOG", "the folder by its number"},
                  {"node1", "NODE1", ""},
              });
  ExpectOpens({"node1/", "node1/FD.LOG", "NODE1"},
              {
                  {"NODE1\\FD.LOG", "node1/FD.LOG", "the folder listed first"},
                  {"NODE1~1", "NODE1", "the file by its number"},
              });
}

TEST(DosResolverTest, AGeneratedShortNameBeatsAnEntrySpeltLikeOne) {
  ExpectOpens({"Spitfire Old/", "Spitfire Old/ID.TXT", "SPITFI~1"},
              {
                  {"SPITFI~1\\ID.TXT", "Spitfire Old/ID.TXT", "the folder is SPITFI~1"},
                  {"SPITFI~2", "SPITFI~1", "the file spelt so is numbered after it"},
                  {"SPITFI~1", "Spitfire Old", "the plain short name is the folder's"},
              });
  // Listed the other way, both are SPITFI~1 and DOSBox's search meets the
  // file; the folder still answers to its long name.
  ExpectOpens({"SPITFI~1", "Spitfire Old/", "Spitfire Old/ID.TXT"},
              {
                  {"SPITFI~1", "SPITFI~1", ""},
                  {"SPITFI~2\\ID.TXT", "", "no second number"},
                  {"Spitfire Old\\ID.TXT", "Spitfire Old/ID.TXT", "the long name as typed"},
              });
  ExpectOpens({"FD.LOG", "FD~1.LOG", "fd.log"},
              {
                  {"FD~1.LOG", "FD~1.LOG", "spelt like the number DOSBox gives next"},
                  {"FD~2.LOG", "", "the case variant is FD~1.LOG too, and never met"},
              });
}

TEST(DosResolverTest, EachComponentIsCutAsDosCutsItBeforeTheLook) {
  ExpectOpens({"newuser.ans", "NEWUSER.ANSI", "spitfire/", "spitfire/ID.TXT", "spitfire2/",
               "spitfire2/ID.TXT", "Spitfire Old/", "Spitfire Old/ID.TXT", "myboard.txt",
               "Front Door/", "Front Door/FD.LOG", "my.board.files"},
              {
                  {"NEWUSER.ANSI", "newuser.ans", "the extension cut to three"},
                  {"NEWUSE~1.ANS", "NEWUSER.ANSI", "the long one by its number"},
                  {"SPITFIRE2\\ID.TXT", "spitfire/ID.TXT", "the base cut to eight"},
                  {"SPITFI~10\\ID.TXT", "spitfire2/ID.TXT",
                   "SPITFI~10 is SPITFI~1: the nine letters listed first"},
                  {"SPITFI~20\\ID.TXT", "Spitfire Old/ID.TXT", "the next long name"},
                  {"MY BOARD.TXT", "myboard.txt", "blanks dropped before the cut"},
                  {"Front Door\\FD.LOG", "Front Door/FD.LOG",
                   "nothing after the cut: the long name as typed"},
                  {"FRONT DOOR\\FD.LOG", "Front Door/FD.LOG", "... in any case"},
                  {"my.board.files", "my.board.files", "two dots, which DOS refuses"},
                  {"SPITFIRE2.TXT", "", "cut to SPITFIRE.TXT, which is not there"},
              });
  ExpectOpens({"NEWUSER.ANSI"}, {{"NEWUSER.ANSI", "NEWUSER.ANSI", "only the long one"}});
}

TEST(DosResolverTest, HashedShortNamesOpenAsDosboxOpensThem) {
  EXPECT_EQ(HashedShortName("my board files.txt"), "MY_B~F4B.TXT");
  EXPECT_EQ(HashedShortName("Spitfire New York.txt"), "SPIT~V5I.TXT");
  // Each byte of a UTF-8 name is "_" and goes into the hash unfolded.
  EXPECT_EQ(HashedShortName("Caf\xC3\xA9 Menu.txt"), "CAF_~OUH.TXT");
  const std::string shortBase = HashedShortName("a,b");
  EXPECT_EQ(shortBase.substr(0, 5), "A_B~~") << "padded with ~ to five, a comma made _";
  EXPECT_EQ(shortBase.size(), 8U);
  ExpectOpens({"my board files.txt", "Spitfire New York.txt", "ab.c.d"},
              {
                  {"MY_B~F4B.TXT", "my board files.txt", "a blank is _ in the hashed name"},
                  {"my_b~f4b.txt", "my board files.txt", "typed in any case"},
                  {"MYBOAR~1.TXT", "my board files.txt", "and the numbered one"},
                  {"SPIT~V5I.TXT", "Spitfire New York.txt", ""},
                  {"SPIT~V5I", "", "the extension belongs to it"},
                  {"SPIT~V5J.TXT", "", "another hash"},
              });
}

// A host path's directory: a bare name's is the directory it is relative
// to, never the top (a watch or a report placed at "/" would be wrong).
TEST(ParentDirectory, EachPathsDirectory) {
  const std::pair<const char*, const char*> cases[] = {
      {"/srv/bbs/FD.LOG", "/srv/bbs"},
      {"/FD.LOG", "/"},
      {"/", "/"},
      {"FD.LOG", "."},
      {"./FD.LOG", "."},
      {"logs/FD.LOG", "logs"},
      {".", "."},
  };
  for (const auto& [path, parent] : cases) EXPECT_EQ(ParentDirectory(path), parent) << path;
}

}  // namespace
