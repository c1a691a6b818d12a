/*
 * Runs the DOS name functions over tables of input and expected answer. The first tests work on
 * strings alone: expanding a typed name to a full one, splitting a search list, and joining a
 * directory to a file name. The next two build a DosboxDirectory from a fixed listing and go from
 * entry to short name, then from short name back to entry. The last reaches the same numbering
 * through MatchComponent, which reads its names from an in-memory DirectoryListing. The order of a
 * listing is part of the input there, since it decides the numbers.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dos/DosNames.h"
#include "dos/DosResolver.h"

namespace {

TEST(DosNamesTest, ExpandDosNameMakesAFullUpperCaseName) {
  struct Case {
    const char* name;
    // The directory the name is relative to, drive included. It may be in any case, because the
    // whole answer is folded: an empty name in C:\BBS\Node1 gives C:\BBS\NODE1.
    const char* current;
    const char* full;
  } cases[] = {
      {"foo.com", "C:\\BBS", "C:\\BBS\\FOO.COM"},
      {"foo.com", "C:\\", "C:\\FOO.COM"},
      {"\\dos\\foo.com", "C:\\BBS", "C:\\DOS\\FOO.COM"},
      {"d:foo", "C:\\BBS", "D:\\FOO"},       // another drive starts at its root
      {"c:foo", "C:\\BBS", "C:\\BBS\\FOO"},  // the current drive at its directory
      {"e:", "C:\\BBS", "E:\\"},             // a bare drive ends in "\"
      {"", "C:\\BBS\\Node1", "C:\\BBS\\NODE1"},
      {".\\a\\.\\b", "C:\\BBS", "C:\\BBS\\A\\B"},
      {"..\\tmp/x", "C:\\BBS", "C:\\TMP\\X"},   // "/" separates as "\" does
      {"..\\..\\..", "C:\\BBS\\NODE", "C:\\"},  // ".." never takes the drive
      {"c:\\bbs\\..\\..\\x", "D:\\", "C:\\X"},
      {"a\\\\b", "C:\\", "C:\\A\\B"},
      {"/usr/bin\\ls.COM", "C:\\", "C:\\USR\\BIN\\LS.COM"},
      {"sfusers.", "C:\\SF", "C:\\SF\\SFUSERS"},  // a trailing dot: an empty extension
      {"sf.\\node1..\\x", "C:\\", "C:\\SF\\NODE1\\X"},
      {"fd\\fd.log\\", "D:\\", "D:\\FD\\FD.LOG"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExpandDosName(c.name, c.current), c.full) << c.name << " in " << c.current;
  }
}

TEST(DosNamesTest, ExpandDosNameTakesNoMoreThanDosDoes) {
  // The limit of 79 counts the name as typed, not the answer. Of these 83 characters the last
  // four, TAIL, are dropped, and the drive and root then bring the result to 82.
  const std::string longName = std::string(79, 'a') + "TAIL";
  EXPECT_EQ(ExpandDosName(longName, "C:\\"), "C:\\" + std::string(79, 'A'));
}

// A ":" separates entries only when the list has no ";" and does not start with a drive. Empty
// entries vanish, so a list of nothing but separators gives none.
TEST(DosNamesTest, SearchListEntriesTakesBothListForms) {
  using Entries = std::vector<std::string_view>;
  struct Case {
    const char* list;
    Entries entries;
  } cases[] = {
      {"C:\\DOS;C:\\BIN", {"C:\\DOS", "C:\\BIN"}},
      {"C:\\DOS", {"C:\\DOS"}},  // one entry with a drive: not split at its colon
      {"D:", {"D:"}},
      {"/usr/bin:/bin", {"/usr/bin", "/bin"}},
      {"/usr/bin", {"/usr/bin"}},
      {"/a;/b:c", {"/a", "/b:c"}},  // any ";" makes it a DOS list
      {";;C:\\X;", {"C:\\X"}},
      {"::", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SearchListEntries(c.list), c.entries) << c.list;
}

TEST(DosNamesTest, JoinDirectoryAddsABackslashOnlyWhereNeeded) {
  EXPECT_EQ(JoinDirectory("C:\\DOS", "X.COM"), "C:\\DOS\\X.COM");
  EXPECT_EQ(JoinDirectory("C:\\", "X.COM"), "C:\\X.COM");
  // Adding a backslash here would change the meaning: C:X.COM is relative to the current directory
  // of C:, while C:\X.COM is in its root.
  EXPECT_EQ(JoinDirectory("C:", "X.COM"), "C:X.COM");
  EXPECT_EQ(JoinDirectory("/usr/bin", "X.COM"), "/usr/bin\\X.COM");
}

// Each listing in the order a host directory gave it, and the short names
// DOSBox 0.74 showed for it (DIR, and TYPE of each to tell them apart).
TEST(DosboxNames, AsDosboxNamesTheEntriesOfADirectory) {
  struct Case {
    const char* Shows;
    // Short[i] is the name expected for Listing[i]. Reordering a listing changes the numbers: in
    // the second one "ABC" gets ~2, not ~1, because "abc.de f" has already taken ABC~1.
    std::vector<std::string> Listing;
    std::vector<std::string> Short;
  };
  // A number is fitted into eight characters, so SPITFI~9 has six letters and SPITF~10 five. In
  // the third listing the tenth to the thirteenth long name of that base all show as SPITF~10.LOG.
  const Case kCases[] = {
      {"long bases, extensions from the last dot, DOS's forbidden characters kept",
       {"g[h].txt", ".hidden", "ab+cd.txt", "a.b.c", "Spitfire Old", "Spitfire BBS", "x,y.txt",
        "..dots.long", "abc def", "e=f.txt", "readme.html", "p;q.txt", "Spitfire Backup",
        "lower.txt", "ABCDEFGHIJ.TXT", "my.board.files"},
       {"G[H].TXT", "HIDDEN~1", "AB+CD.TXT", "A.B.C", "SPITFI~1", "SPITFI~2", "X,Y.TXT",
        "DOTS~1.LON", "ABCDEF~1", "E=F.TXT", "README~1.HTM", "P;Q.TXT", "SPITFI~3", "LOWER.TXT",
        "ABCDEF~2.TXT", "MY~1.FIL"}},
      {"blanks, a case variant of a name before it, one counter whatever the extension",
       {"Spitfire Old.txt", "x y.z", "abc.de f", "Spitfire BBS", "abcd efgh", ".ab", "ab cd",
        "abcdefghij.", "Spitfire Backup", "abc", "ABC"},
       {"SPITFI~1.TXT", "XY~1.Z", "ABC~1.DEF", "SPITFI~2", "ABCDEF~1", ".AB", "ABCD~1", "ABCDEF~2",
        "SPITFI~3", "ABC", "ABC~2"}},
      {"past ~9 the base is cut to five, and DOSBox's search repeats ~10",
       {"Spitfire11.log", "Spitfire2.log", "spitfzzzz.log", "Spitfire13.log", "Spitfire5.log",
        "Spitfire9.log", "Spitfire6.log", "Spitfire10.log", "Spitfire7.log", "Spitfire3.log",
        "Spitfire4.log", "Spitfire8.log", "Spitfire1.log", "Spitfire12.log"},
       {"SPITFI~1.LOG", "SPITFI~2.LOG", "SPITFZ~1.LOG", "SPITFI~3.LOG", "SPITFI~4.LOG",
        "SPITFI~5.LOG", "SPITFI~6.LOG", "SPITFI~7.LOG", "SPITFI~8.LOG", "SPITFI~9.LOG",
        "SPITF~10.LOG", "SPITF~10.LOG", "SPITF~10.LOG", "SPITF~10.LOG"}},
      {"a name that already looks numbered",
       {"fd.log", "FD.Log", "Fd.log", "FD~1.LOG"},
       {"FD.LOG", "FD~1.LOG", "FD~2.LOG", "FD~1~3.LOG"}},
  };
  for (const Case& test : kCases) {
    const DosboxDirectory directory(test.Listing);
    std::vector<std::string> shown;
    // Asked by position, not by name, since short names need not be unique within a directory.
    for (std::size_t i = 0; i < test.Listing.size(); ++i) shown.push_back(directory.ShortName(i));
    EXPECT_EQ(shown, test.Short) << test.Shows;
  }
}

TEST(DosboxNames, FindsTheEntryDosboxOpens) {
  // The first fourteen entries repeat the third listing above in the same order, so they carry the
  // short names expected there. ABC is ~1 this time, as no other entry has used up that number.
  const std::vector<std::string> listing = {
      "Spitfire11.log", "Spitfire2.log",  "spitfzzzz.log", "Spitfire13.log",
      "Spitfire5.log",  "Spitfire9.log",  "Spitfire6.log", "Spitfire10.log",
      "Spitfire7.log",  "Spitfire3.log",  "Spitfire4.log", "Spitfire8.log",
      "Spitfire1.log",  "Spitfire12.log", "abc",           "ABC",
      "Spitfire BBS"};
  const DosboxDirectory directory(listing);
  const struct {
    const char* Name;
    const char* Finds;  // "" for none
  } kCases[] = {
      {"SPITFI~2.LOG", "Spitfire2.log"},
      {"SPITF~10.LOG", "Spitfire8.log"},  // of the four, the one DOSBox's search meets
      {"ABC", "abc"},                     // the first listed keeps its own name
      {"ABC~1", "ABC"},
      {"SPITF~10", "Spitfire BBS"},  // numbered with them, though it has no extension
      {"SPITFI~1.TXT", ""},
      {"SPITF~11.LOG", ""},
      {".", ""},  // DOSBox's own entries are no host file
  };
  for (const auto& test : kCases) {
    // Find does not fully undo ShortName: four entries share SPITF~10.LOG, and only Spitfire8.log,
    // the second of them, is found by it.
    const std::size_t found = directory.Find(test.Name);
    // npos is tested first so that it is never used as an index into the listing.
    EXPECT_EQ(found == std::string::npos ? "" : listing[found], test.Finds) << test.Name;
  }
}

// A directory of the given names, for the matching rules alone.
class NamesOnly final : public DirectoryListing {
 public:
  explicit NamesOnly(std::vector<std::string> names) : names_(std::move(names)) {}
  // Compares exactly, case included, as a case-sensitive host would. Folding case is thus left to
  // the code under test.
  EntryKind Kind(const std::string& path) override {
    if (path == "/d") return EntryKind::kDirectory;
    for (const std::string& name : names_) {
      if (path == "/d/" + name) return EntryKind::kRegularFile;
    }
    return EntryKind::kMissing;
  }
  // Passes the names on in the order given, as views into names_ that stay valid while this object
  // lives. False means there is no such directory, which differs from an empty one, where the
  // result is true and nothing is passed.
  bool List(const std::string& path, const std::function<void(std::string_view)>& each) override {
    if (path != "/d") return false;
    for (const std::string& name : names_) each(name);
    return true;
  }

 private:
  std::vector<std::string> names_;
};

TEST(DosNamesTest, MatchesAComponentByTheShortNameDosboxGivesItInListingOrder) {
  std::vector<std::string> names = {"fd.log",   "FD.Log",       "Fd.log",     "SFUSERS",
                                    "FD~1.LOG", "\xC3\xA9.log", "Caf\xC3\xA9"};
  // Counts down so that listing order and name order disagree. Frontdoor n is listed in place 13 -
  // n of its group: Frontdoor 12 is ~1, Frontdoor 3 is ~10 and Frontdoor 1 is ~12.
  for (int i = 12; i >= 1; --i) names.push_back("Frontdoor " + std::to_string(i));
  NamesOnly directory(names);
  struct Case {
    // One component as typed, in DOS bytes or host spelling. A hex escape takes in any hex digits
    // after it, so a letter from a to f right behind one needs a split literal.
    const char* part;
    // The host's own spelling of the entry, or "" when none answers.
    const char* match;
    const char* shows;
  } cases[] = {
      {"Fd.log", "fd.log", "no exact spelling first: the first listed in any case"},
      {"FD.LOG", "fd.log", "whatever the case typed"},
      {"fd~1.log", "FD.Log", "the second listed is numbered, before a name spelt so"},
      {"FD~2.LOG", "Fd.log", "the third"},
      {"FD~1~3.LOG", "FD~1.LOG", "the name spelt like a number gets one of its own"},
      {"sfusers", "SFUSERS", "no extension"},
      {"FRONTD~1", "Frontdoor 12", "numbered in the directory's order, not by name"},
      {"FRONTD~3", "Frontdoor 10", "the third listed"},
      {"FRONT~10", "Frontdoor 3", "two digits leave five characters of the base"},
      {"front~12", "Frontdoor 1", "the last listed, typed in any case"},
      {"FRONTD~10", "Frontdoor 12", "cut to eight characters: FRONTD~1"},
      {"FRONT~13", "", "no thirteenth"},
      {"FRONTD~0", "", "no number 0"},
      {"~1", "", "no base"},
      {"FRONTD~1.X", "", "an extension that none has"},
      {"\x82.log", "\xC3\xA9.log", "code page 437 130 is the host's UTF-8 \xC3\xA9"},
      {"CAF\x82", "Caf\xC3\xA9", "and in any case"},
      {"\xC3\xA9.LOG", "\xC3\xA9.log", "the host's own spelling still answers"},
      {"\x90.log", "", "\xC3\x89 is not \xC3\xA9: DOS folds no letter above 127"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchComponent(directory, "/d", c.part), c.match) << c.part << ": " << c.shows;
  }
}

}  // namespace
