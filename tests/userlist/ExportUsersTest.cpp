// orvantis --users through the fake DOS: its arguments, the file it reads
// (named, or where SFNODE.DAT says), files cut short or not there, --sort and
// --limit, and a write that fails.
#include "userlist/ExportUsers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/FakeDos.h"
#include "tests/bbsfiles/NodeRecordBytes.h"
#include "tests/users/UserRecordWriter.h"

namespace {

namespace L = UserLayout;

// Builds the bytes of one user record. Tests append several results with nothing between them to
// make a user file, so a record's number is simply its place in the string, counted from 1.
std::string UserWith(std::string_view name, std::int32_t uploads, std::int16_t security = 10,
                     bool lockedOut = false) {
  return UserRecordWriter()
      .String(L::UserName, name)
      .Integer(L::Uploads, uploads)
      .Integer(L::Security, security)
      .Flag(L::LockedOut, lockedOut ? 1 : 0)
      .Bytes();
}

// What one run left behind. ExitCode starts at -1, which no test here expects, so a run that never
// got past its arguments can't pass for one that ended with 0 or 1.
struct Exported {
  int ExitCode = -1;
  std::string Out;
  std::vector<std::string> Notes;
  bool WriteFailed = false;
};

class ExportUsersTest : public ::testing::Test {
 protected:
  // Must stay declared before dos: members are built in the order they are declared, and dos is
  // constructed from the clock.
  FakeClock clock;
  FakeDos dos{clock};

  // Parses the arguments, runs the export and gathers its output and notes. Arguments that are
  // refused fail the test but don't stop it, so the result then comes back with its defaults.
  Exported Export(const std::vector<std::string>& arguments) {
    const ParsedUsers parsed = ParseUsersArguments(arguments);
    EXPECT_TRUE(parsed.Request) << parsed.Error;
    Exported result;
    // EXPECT_TRUE above lets the code run on, and dereferencing an empty Request would be
    // undefined.
    if (!parsed.Request) return result;
    result.ExitCode = ExportUsers(
        dos, *parsed.Request, Charset::Utf8(),
        [&](std::string_view text) {
          result.Out += text;
          // True means the text was taken. AFailedWriteStopsTheList has its own callback that
          // answers false.
          return true;
        },
        [&](std::string_view line) { result.Notes.emplace_back(line); }, result.WriteFailed);
    // Checked here so that every test going through Export also covers it, on the runs that end in
    // an error too.
    EXPECT_EQ(dos.OpenFiles(), 0) << "every file closed";
    return result;
  }

  // The records' numbers, in the order a CSV lists them.
  static std::vector<int> Numbers(const std::string& csv) {
    std::vector<int> numbers;
    // Skips the header line. A CSV with a header alone leaves at equal to the size, and the result
    // is empty.
    std::size_t at = csv.find("\r\n") + 2;
    while (at < csv.size()) {
      // The record number is the text before a row's first comma: a row starting "2,Bob," gives 2.
      // This counts on each row ending in CR LF and on no field holding a line break.
      numbers.push_back(std::stoi(csv.substr(at, csv.find(',', at) - at)));
      at = csv.find("\r\n", at) + 2;
    }
    return numbers;
  }
};

TEST_F(ExportUsersTest, WithoutAFileReadsSfusersWhereSfnodeSays) {
  // No file is named in the arguments, so the folder has to come from this record: C:\BBS, where
  // SFUSERS.DAT is added next.
  dos.AddFile("SFNODE.DAT", NodeRecordBytes("C:\\BBS", "ATZ"));
  dos.AddFile("C:\\BBS\\SFUSERS.DAT", UserWith("Ann", 1) + UserWith("Bob", 2));
  const Exported run = Export({"--csv"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_TRUE(run.Notes.empty());
  EXPECT_EQ(Numbers(run.Out), (std::vector<int>{1, 2}));
  // The line break in front ties the number and the name to the start of the same row.
  EXPECT_NE(run.Out.find("\r\n2,Bob,"), std::string::npos);
}

// A file that opens ends with 0 and still gets its header, even with no whole record in it; one
// that can't be opened ends with 1 and writes nothing. Either way there is exactly one note.
TEST_F(ExportUsersTest, FilesThatCannotBeListedWholeSayWhy) {
  const std::string two = UserWith("Ann", 1) + UserWith("Bob", 2);
  struct Case {
    const char* Name;
    std::vector<std::string> Arguments;
    int ExitCode;
    std::vector<int> Rows;
    std::string Note;
  } const cases[] = {
      {"a partial last record",
       {"--csv", "PART.DAT"},
       0,
       {1, 2},
       "PART.DAT: its last 70 bytes are no whole record of 315 and are left out"},
      {"no whole record",
       {"--csv", "SHORT.DAT"},
       0,
       {},
       "SHORT.DAT: its last 314 bytes are no whole record of 315 and are left out"},
      {"empty", {"--csv", "EMPTY.DAT"}, 0, {}, "EMPTY.DAT holds no user records"},
      {"missing", {"--csv", "NONE.DAT"}, 1, {}, "NONE.DAT: file not found"},
      {"missing folder",
       {"--csv", "C:\\NOPE\\SFUSERS.DAT"},
       1,
       {},
       "C:\\NOPE\\SFUSERS.DAT: path not found"},
      {"a directory", {"--csv", "C:\\SF"}, 1, {}, "C:\\SF: access denied"},
      {"no SFNODE.DAT",
       {"--csv"},
       1,
       {},
       "SFNODE.DAT is not in the current directory: name the user file (orvantis --users FILE)"},
  };
  // Two records of 315 and 70 more bytes make 700, so rows 1 and 2 are listed and 70 bytes are
  // left over. SHORT.DAT below is one byte short of a single record.
  dos.AddFile("PART.DAT", two + std::string(70, 'x'));
  dos.AddFile("SHORT.DAT", std::string(314, 'x'));
  dos.AddFile("EMPTY.DAT", "");
  dos.AddDirectory("C:\\SF");
  // The cases share one fake DOS, and SFNODE.DAT is never added to it, which is what the last case
  // relies on.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const Exported run = Export(c.Arguments);
    EXPECT_EQ(run.ExitCode, c.ExitCode);
    EXPECT_EQ(run.Notes, std::vector<std::string>{c.Note});
    if (c.ExitCode == 0) {
      // rfind with position 0 can match only at the very start, so this asks whether the output
      // begins with the header.
      EXPECT_EQ(run.Out.rfind("Record,UserName,PasswordSet,", 0), 0U) << run.Out;
      EXPECT_EQ(Numbers(run.Out), c.Rows);
    } else {
      EXPECT_EQ(run.Out, "");
    }
  }
}

// The board cuts the file short while it is read: the rows that arrived are
// listed, the form is closed, and the line says where it stopped.
class ShrinkingDos : public FakeDos {
 public:
  using FakeDos::FakeDos;
  // The file to cut. Empty means no cut is waiting, and reads pass straight through.
  std::string Name;
  std::size_t CutTo = 0;
  DosResult<std::size_t> Read(FileHandle file, char* buffer, std::size_t size) override {
    // Waits for a read of at least two records, 630 bytes, so smaller reads don't set off the cut.
    if (!Name.empty() && size >= L::kRecordSize * 2) {
      // Cuts before the real read, so this same read already meets the shorter file. The name is
      // cleared afterwards, which makes the cut happen once.
      Contents(Name).resize(CutTo);
      Name.clear();
    }
    return FakeDos::Read(file, buffer, size);
  }
};

TEST(ExportUsersShrinking, AFileCutShortWhileReadListsWhatArrivedAndSaysWhere) {
  FakeClock clock;
  ShrinkingDos dos(clock);
  std::string file;
  for (int i = 1; i <= 5; ++i) file += UserWith("User " + std::to_string(i), i);
  dos.AddFile("SFUSERS.DAT", file);
  dos.Name = "SFUSERS.DAT";
  // 3 * 315 + 10 = 955 bytes: three whole records and ten bytes of the fourth. The note therefore
  // names record 4, while its "of 5" is the count from before the cut.
  dos.CutTo = 3 * L::kRecordSize + 10;
  const ParsedUsers parsed = ParseUsersArguments({"--html", "SFUSERS.DAT"});
  ASSERT_TRUE(parsed.Request);
  std::string out;
  std::vector<std::string> notes;
  bool failed = false;
  const int code = ExportUsers(
      dos, *parsed.Request, Charset::Utf8(),
      [&](std::string_view text) {
        out += text;
        return true;
      },
      [&](std::string_view line) { notes.emplace_back(line); }, failed);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(notes, std::vector<std::string>{"SFUSERS.DAT: record 4 of 5 could not be read: the "
                                            "file is shorter than when it was opened"});
  EXPECT_NE(out.find("<td>User 3</td>"), std::string::npos);
  EXPECT_EQ(out.find("<td>User 4</td>"), std::string::npos);
  // The two closing lines are 8 characters each with their line breaks, hence 16.
  EXPECT_EQ(out.substr(out.size() - 16), "</body>\n</html>\n") << "the page is closed";
  EXPECT_EQ(dos.OpenFiles(), 0);
}

// Ties go to the lower record number, also at the limit: by Security, records 1 and 3 have 30, 4
// and 5 have 20, and a limit of 3 keeps 4. "alice" and "Alice" count as equal, so 3 comes before
// 5.
TEST_F(ExportUsersTest, SortAndLimitPickTheRows) {
  // Uploads 5, 9, 9, -3, 7 and names in mixed case; record 3 locked out.
  dos.AddFile("U.DAT", UserWith("carol", 5, 30) + UserWith("Bob", 9, 10) +
                           UserWith("alice", 9, 30, true) + UserWith("Dave", -3, 20) +
                           UserWith("Alice", 7, 20));
  struct Case {
    std::vector<std::string> Options;
    std::vector<int> Rows;
  } const cases[] = {
      {{}, {1, 2, 3, 4, 5}},
      // Numbers from the highest; alike ones by their record.
      {{"--sort", "Uploads"}, {2, 3, 5, 1, 4}},
      {{"--sort", "Uploads", "--limit", "2"}, {2, 3}},
      {{"--sort", "Security", "--limit", "3"}, {1, 3, 4}},
      // Texts A-Z, case aside.
      {{"--sort", "UserName"}, {3, 5, 2, 1, 4}},
      // Flags true first.
      {{"--sort", "LockedOut", "--limit", "1"}, {3}},
      // The record's own number, from the highest.
      {{"--sort", "Record", "--limit", "2"}, {5, 4}},
      // Without a sort, the first N.
      {{"--limit", "3"}, {1, 2, 3}},
      {{"--limit", "99"}, {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.Options;
    // The form goes in front and the file name last, so an option and its value stay side by side.
    arguments.insert(arguments.begin(), "--csv");
    arguments.emplace_back("U.DAT");
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const Exported run = Export(arguments);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(Numbers(run.Out), c.Rows);
  }
}

TEST_F(ExportUsersTest, ALimitBelowTheRowsKeepsTheTopOnesOfAManyBlockFile) {
  // Uploads run through 0..2999 in a scrambled order (37 has no factor in
  // common with 3000), over more than one read block and many cut-backs.
  std::string file;
  // Each upload count from 0 to 2999 occurs exactly once, so no ties blur the expected order.
  for (int i = 0; i < 3000; ++i) file += UserWith("U", (i * 37) % 3000);
  dos.AddFile("MANY.DAT", file);
  std::vector<int> expected;
  // Works out the expected records by search, highest count first: 2999 is at i = 2027, 2998 at
  // 1054 and 2997 at 81, which gives records 2028, 1055 and 82.
  for (const int uploads : {2999, 2998, 2997}) {
    for (int i = 0; i < 3000; ++i) {
      if ((i * 37) % 3000 == uploads) expected.push_back(i + 1);
    }
  }
  const Exported run = Export({"--csv", "--sort", "Uploads", "--limit", "3", "MANY.DAT"});
  EXPECT_EQ(Numbers(run.Out), expected);
  // The same file without sort or limit must give all 3000 rows, ending with the last record.
  const Exported all = Export({"--csv", "MANY.DAT"});
  EXPECT_EQ(Numbers(all.Out).size(), 3000U);
  EXPECT_EQ(Numbers(all.Out).back(), 3000);
}

TEST_F(ExportUsersTest, AFailedWriteStopsTheList) {
  std::string file;
  for (int i = 0; i < 2000; ++i) file += UserWith("User", i);
  dos.AddFile("U.DAT", file);
  const ParsedUsers parsed = ParseUsersArguments({"--json", "U.DAT"});
  ASSERT_TRUE(parsed.Request);
  int writes = 0;
  bool failed = false;
  // Called directly because Export's callback always accepts the text. The exit code is not looked
  // at; the failure is read from the flag passed last.
  ExportUsers(
      dos, *parsed.Request, Charset::Utf8(),
      [&](std::string_view) {
        ++writes;
        return false;
      },
      [](std::string_view) {}, failed);
  EXPECT_TRUE(failed);
  EXPECT_EQ(writes, 1) << "nothing more after the write that failed";
  EXPECT_EQ(dos.OpenFiles(), 0);
}

// A list of arguments yields either a request or an error text, not both. The field list in a
// --sort error depends on --private even when that comes after --sort, as the "Password" case
// shows. Field names must match in case, and a control character in a name is shown escaped.
TEST(UsersArguments, FormsOptionsAndMistakes) {
  struct Case {
    std::vector<std::string> Arguments;
    std::string Error;  // empty: accepted
  } const cases[] = {
      {{}, ""},
      {{"--csv", "--private", "--sort", "Phone", "--limit", "10", "C:\\SF\\SFPURGED.DAT"}, ""},
      {{"--", "--csv"}, ""},
      {{"--ansi", "--ansi"}, ""},
      {{"--csv", "--json"}, "one form at a time"},
      {{"A.DAT", "B.DAT"}, "one FILE at a time"},
      {{"--sort"}, "--sort needs a value"},
      {{"--limit", "0"}, "--limit takes a whole number from 1 up, not \"0\""},
      {{"--limit", "1x"}, "--limit takes a whole number from 1 up, not \"1x\""},
      {{"--limit", "-3"}, "--limit takes a whole number from 1 up, not \"-3\""},
      {{"--limit", "99999999999999999999"},
       "--limit takes a whole number from 1 up, not \"99999999999999999999\""},
      {{"--color"}, "no option --color"},
      {{"--sort", "uploads"},
       "--sort: no field \"uploads\"; the fields: Record, UserName, PasswordSet, Security, "
       "Uploads, Downloads, TimesOn, TimeLeft, LastConf, LastFileArea, XferProtocol, "
       "FirstLoggedOn, AllowPurge, BadLogOff, ScrollBack, ExpertMode, LockedOut, Deleted, "
       "TimesOnToday, IllegalLogOns, DownloadsToday, NewFileCheck, OrigSecurity, ChatsToday"},
      {{"--sort", "Password", "--private"},
       "--sort: no field \"Password\"; the fields: Record, UserName, Address, PasswordSet, Phone, "
       "Birthdate, Security, Uploads, Downloads, TimesOn, TimeLeft, LastConf, LastFileArea, "
       "XferProtocol, FirstLoggedOn, AllowPurge, BadLogOff, ScrollBack, ExpertMode, LockedOut, "
       "Deleted, TimesOnToday, IllegalLogOns, DownloadsToday, NewFileCheck, OrigSecurity, "
       "ChatsToday"},
      {{"--sort", "Birthdate"},
       "--sort: no field \"Birthdate\" without --private; the fields: Record, UserName, "
       "PasswordSet, Security, Uploads, Downloads, TimesOn, TimeLeft, LastConf, LastFileArea, "
       "XferProtocol, FirstLoggedOn, AllowPurge, BadLogOff, ScrollBack, ExpertMode, LockedOut, "
       "Deleted, TimesOnToday, IllegalLogOns, DownloadsToday, NewFileCheck, OrigSecurity, "
       "ChatsToday"},
      {{"--sort", "\x1b[2J"},
       "--sort: no field \"\\x1B[2J\"; the fields: Record, UserName, PasswordSet, Security, "
       "Uploads, Downloads, TimesOn, TimeLeft, LastConf, LastFileArea, XferProtocol, "
       "FirstLoggedOn, AllowPurge, BadLogOff, ScrollBack, ExpertMode, LockedOut, Deleted, "
       "TimesOnToday, IllegalLogOns, DownloadsToday, NewFileCheck, OrigSecurity, ChatsToday"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Arguments));
    const ParsedUsers parsed = ParseUsersArguments(c.Arguments);
    EXPECT_EQ(parsed.Error, c.Error);
    // A request must be there exactly when no error is expected.
    EXPECT_EQ(parsed.Request.has_value(), c.Error.empty());
  }
  // Options may come in any order around the form, and after "--" a name that starts with a dash
  // is taken as the file.
  const ParsedUsers full = ParseUsersArguments(
      {"--private", "--sort", "Phone", "--json", "--limit", "10", "--", "-NAME.DAT"});
  ASSERT_TRUE(full.Request);
  EXPECT_EQ(full.Request->File, "-NAME.DAT");
  EXPECT_EQ(full.Request->Layout.Form, ListForm::Json);
  EXPECT_TRUE(full.Request->Layout.WithPrivate);
  EXPECT_EQ(full.Request->Layout.SortField, FindUserField("Phone"));
  EXPECT_EQ(full.Request->Layout.Limit, 10U);
}

}  // namespace
