#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/DosNames.h"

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

}  // namespace
