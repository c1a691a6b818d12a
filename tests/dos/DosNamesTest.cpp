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
  const std::string longName = std::string(79, 'a') + "TAIL";
  EXPECT_EQ(ExpandDosName(longName, "C:\\"), "C:\\" + std::string(79, 'A'));
}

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
  EXPECT_EQ(JoinDirectory("C:", "X.COM"), "C:X.COM");
  EXPECT_EQ(JoinDirectory("/usr/bin", "X.COM"), "/usr/bin\\X.COM");
}

TEST(DosNamesTest, ShortNamesAreMadeAsEmulatorsMakeThem) {
  struct Case {
    const char* host;
    const char* base;
    const char* extension;
    const char* shows;
  } cases[] = {
      {"Spitfire BBS", "SPITFI", "", "upper case, blank dropped, six characters"},
      {"Newuser Screen.ansi", "NEWUSE", "ANS", "three characters of the extension"},
      {"read.me.first.txt", "README", "TXT", "every dot but the last dropped"},
      {"a+b c[1].log", "ABC1", "LOG", "characters DOS forbids dropped"},
      {"x", "X", "", "a short name stays as it is"},
      {".profile", "", "PRO", "a leading dot starts the extension"},
      {"caf\xe9 au lait",
       "CAF\xe9"
       "AU",
       "", "bytes above 127 kept, as the host spells them"},
  };
  for (const Case& c : cases) {
    const ShortName name = ShortNameOf(c.host);
    EXPECT_EQ(name.Base, c.base) << c.shows;
    EXPECT_EQ(name.Extension, c.extension) << c.shows;
  }
}

// A directory of the given names, for the matching rules alone.
class NamesOnly final : public DirectoryListing {
 public:
  explicit NamesOnly(std::vector<std::string> names) : names_(std::move(names)) {}
  EntryKind Kind(const std::string& path) override {
    if (path == "/d") return EntryKind::kDirectory;
    for (const std::string& name : names_) {
      if (path == "/d/" + name) return EntryKind::kFile;
    }
    return EntryKind::kMissing;
  }
  bool List(const std::string& path, const std::function<void(std::string_view)>& each) override {
    if (path != "/d") return false;
    for (const std::string& name : names_) each(name);
    return true;
  }

 private:
  std::vector<std::string> names_;
};

TEST(DosNamesTest, MatchesAComponentExactlyThenInAnyCaseThenByItsShortName) {
  std::vector<std::string> names = {"fd.log", "FD.Log", "Fd.log", "SFUSERS", "FD~1.LOG"};
  for (int i = 12; i >= 1; --i) names.push_back("Frontdoor " + std::to_string(i));
  NamesOnly directory(names);
  struct Case {
    const char* part;
    const char* match;
    const char* shows;
  } cases[] = {
      {"Fd.log", "Fd.log", "exact"},
      {"FD.LOG", "FD.Log", "in any case: the first in byte order"},
      {"fd~1.log", "FD~1.LOG", "a name that looks short is matched in any case first"},
      {"sfusers", "SFUSERS", "no extension"},
      {"FRONTD~3", "Frontdoor 11", "the third in byte order: 1, 10, 11"},
      {"FRONTD~1", "Frontdoor 1", "the first"},
      {"FRONT~10", "Frontdoor 7", "two digits leave five characters of the base"},
      {"FRONT~12", "Frontdoor 9", "the last in byte order"},
      {"FRONTD~10", "", "BASE~N longer than eight characters"},
      {"FRONT~13", "", "no thirteenth"},
      {"FRONTD~0", "", "no number 0"},
      {"~1", "", "no base"},
      {"FRONTD~1.X", "", "an extension that none has"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchComponent(directory, "/d", c.part), c.match) << c.part << ": " << c.shows;
  }
}

}  // namespace
