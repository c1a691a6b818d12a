#include "users/BrowseUsers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bbsfiles/UserFile.h"
#include "console/TestConsole.h"
#include "dos/FakeDos.h"
#include "tests/users/UserRecordWriter.h"

namespace {

using namespace std::string_literals;
namespace L = UserLayout;

// Lets a test act, as another program would, between two key reads.
class HookedConsole : public TestConsole {
 public:
  using TestConsole::TestConsole;
  char GetKey() override {
    if (BeforeKey) BeforeKey(keysRead_);
    ++keysRead_;
    return TestConsole::GetKey();
  }
  std::function<void(int keysReadBefore)> BeforeKey;

 private:
  int keysRead_ = 0;
};

constexpr const char* kUserFile = "C:\\SF\\SFUSERS.DAT";

// A board with its user file, and the console and DOS the browser works on.
struct Board {
  Board() {
    program.SpitfirePath = "C:\\SF";
    dos.AddDirectory("C:\\SF");
  }

  void AddUsers(const std::vector<std::string>& records) {
    std::string contents;
    for (const std::string& record : records) contents += record;
    dos.AddFile(kUserFile, contents);
  }

  // The record numbers of the screens shown, in order.
  std::vector<int> RecordsShown() const {
    std::vector<int> shown;
    const std::string& transcript = console.Transcript();
    for (std::size_t at = transcript.find("Record #"); at != std::string::npos;
         at = transcript.find("Record #", at + 1)) {
      shown.push_back(std::stoi(transcript.substr(at + 8)));
    }
    return shown;
  }

  FakeClock clock;
  HookedConsole console{clock};
  FakeDos dos{clock};
  Program program{console, dos};
};

TEST(BrowseUsers, ShowsEveryFieldOfARecordOnAClearedScreen) {
  Board board;
  const std::string record = EveryFieldRecord('\xEE', "secret");
  board.AddUsers({record, UserNamed("Ann Able"), UserNamed("Bob Baker")});
  board.console.WriteText("what the menu left on the screen");
  board.console.WriteLine();
  board.console.Type("Q");
  BrowseUsers(board.program);

  EXPECT_EQ(board.console.ScreenText(), "Record #1 Of 3\n" + kEveryFieldRows);
  // Leaving ends the prompt row and closes the file.
  EXPECT_TRUE(board.console.Transcript().ends_with("Your Choice: \r\n"));
  EXPECT_EQ(board.dos.OpenFiles(), 0);
  EXPECT_EQ(board.program.MenuKey, 'Q');
}

TEST(BrowseUsers, PasswordShowsOneStarPerCharacterAndNeverItsCharacters) {
  Board board;
  board.AddUsers(
      {UserRecordWriter().String(L::Password, "Zq9#kW").Bytes(),
       UserRecordWriter().String(L::Password, "").Bytes(),
       // Longer than its room: as many stars as the room holds.
       UserRecordWriter().String(L::Password, std::string(29, 'Y')).LengthByte(L::Password, 200)});
  // Every screen, and a search, so that all the output there is gets looked at.
  board.console.Type("+ +Fzq9#\rkw\r-Q");
  BrowseUsers(board.program);
  const std::string& transcript = board.console.Transcript();
  EXPECT_NE(transcript.find("Password.......: ******\r\n"), std::string::npos);
  EXPECT_NE(transcript.find("Password.......: \r\n"), std::string::npos);
  EXPECT_NE(transcript.find("Password.......: " + std::string(29, '*') + "\r\n"),
            std::string::npos);
  // The characters typed for the search are echoed; the stored ones never are.
  EXPECT_EQ(transcript.find("Zq9#kW"), std::string::npos);
  EXPECT_EQ(transcript.find("YYY"), std::string::npos);
}

TEST(BrowseUsers, PagesWithWrapAroundAndRedrawsOnAnyOtherKey) {
  const struct {
    const char* What;
    int Records;
    std::string Keys;
    std::vector<int> Shown;
  } kCases[] = {
      {"after the last record comes the first", 3, "+++Q", {1, 2, 3, 1}},
      {"before the first record comes the last", 3, "-Q", {1, 3}},
      {"back and forth", 3, "--+Q", {1, 3, 2, 3}},
      {"a single record is its own neighbour", 1, "+-Q", {1, 1, 1}},
      {"other keys show the same record again", 3, "+ x\r5Q", {1, 2, 2, 2, 2, 2}},
      {"lower-case q leaves", 3, "+q", {1, 2}},
      {"PgDn: its 0 redraws, its scan code 81 is a Q", 3, "+\0Q"s, {1, 2, 2}},
      {"cursor keys redraw twice", 3, "\0H\0P\0IQ"s, {1, 1, 1, 1, 1, 1, 1}},
  };
  for (const auto& c : kCases) {
    Board board;
    std::vector<std::string> users;
    for (int i = 1; i <= c.Records; ++i) users.push_back(UserNamed("User " + std::to_string(i)));
    board.AddUsers(users);
    board.console.Type(c.Keys);
    BrowseUsers(board.program);

    EXPECT_EQ(board.RecordsShown(), c.Shown) << c.What;
    // Each screen shows the record that its number names.
    std::string names;
    for (const int number : c.Shown) {
      names += "User Name......: User " + std::to_string(number) + "\r\n";
    }
    std::string shownNames;
    const std::string& transcript = board.console.Transcript();
    for (std::size_t at = transcript.find("User Name"); at != std::string::npos;
         at = transcript.find("User Name", at + 1)) {
      shownNames += transcript.substr(at, transcript.find('\n', at) + 1 - at);
    }
    EXPECT_EQ(shownNames, names) << c.What;
    EXPECT_EQ(board.console.KeysLeft(), 0u) << c.What;
    EXPECT_EQ(board.program.MenuKey, 'Q') << c.What;
    EXPECT_EQ(board.dos.OpenFiles(), 0) << c.What;
  }
}

TEST(BrowseUsers, EveryScreenShowsTheRecordAsItIsOnDiskThen) {
  Board board;
  board.AddUsers({UserNamed("Ann Able"), UserNamed("Bob Baker")});
  board.console.BeforeKey = [&](int keysRead) {
    // The board rewrites the record on screen while the browser waits.
    if (keysRead == 1) {
      board.dos.Contents(kUserFile).replace(0, L::kRecordSize, UserNamed("Ann Baker"));
    }
  };
  board.console.Type("  Q");
  BrowseUsers(board.program);
  const std::string& transcript = board.console.Transcript();
  const std::size_t before = transcript.find("User Name......: Ann Able\r\n");
  const std::size_t after = transcript.find("User Name......: Ann Baker\r\n");
  ASSERT_NE(before, std::string::npos);
  ASSERT_NE(after, std::string::npos);
  EXPECT_LT(before, after);
  EXPECT_EQ(board.RecordsShown(), (std::vector<int>{1, 1, 1}));
}

// The file every search case looks through; record numbers (1-based) in the
// comments.
const std::vector<std::string> kSearchedUsers = {
    UserNamed("JOHN SMITH"),   // 1
    UserNamed("John  Smith"),  // 2
    UserNamed("john smith"),   // 3
    UserNamed("JOHN"),         // 4
    UserNamed("John Smith"),   // 5
    UserNamed(" Smith"),       // 6
    UserNamed(""),             // 7
    UserNamed("John Smith"),   // 8
    UserNamed("Ann Able"),     // 9
};

TEST(BrowseUsers, FindsTheFirstRecordOfExactlyTheCapitalisedName) {
  const struct {
    const char* What;
    std::string KeysBefore;  // to move off the first record
    std::string First;
    std::string Last;
    std::string Line;  // from "Searching For " to the next screen's first row
  } kCases[] = {
      {"initials capitalised; other cases and double blanks are not it", "", "john", "smith",
       "Searching For John Smith......Found John Smith\r\nRecord #5 Of 9"},
      {"a first name alone is the whole name", "", "JOHN", "",
       "Searching For JOHN.....Found JOHN\r\nRecord #4 Of 9"},
      {"an empty first name leaves the blank before the last", "", "", "smith",
       "Searching For  Smith.......Found  Smith\r\nRecord #6 Of 9"},
      {"two empty names find an empty user name", "", "", "",
       "Searching For ........Found \r\nRecord #7 Of 9"},
      {"a blank typed after the first name makes a double blank", "", "john ", "smith",
       "Searching For John  Smith...Found John  Smith\r\nRecord #2 Of 9"},
      {"only the initial changes", "", "jOHN", "sMITH",
       "Searching For JOHN SMITH..Found JOHN SMITH\r\nRecord #1 Of 9"},
      {"the earlier of two equal names, with the later on screen", "--", "john", "smith",
       "Searching For John Smith......Found John Smith\r\nRecord #5 Of 9"},
      {"the last record is searched too", "", "ann", "able",
       "Searching For Ann Able..........Found Ann Able\r\nRecord #9 Of 9"},
      {"no match: a dot for each record, then the same record again", "--", "nobody", "here",
       "Searching For Nobody Here..........Record #8 Of 9"},
      {"no match on the first record", "", "x", "", "Searching For X..........Record #1 Of 9"},
  };
  for (const auto& c : kCases) {
    Board board;
    board.AddUsers(kSearchedUsers);
    board.console.Type(c.KeysBefore + "F" + c.First + "\r" + c.Last + "\rQ");
    BrowseUsers(board.program);

    const std::string dialogue = "Your Choice: \r\nEnter Users First Name: " + c.First +
                                 "\r\nEnter Users Last Name: " + c.Last + "\r\n" + c.Line;
    EXPECT_NE(board.console.Transcript().find(dialogue), std::string::npos)
        << c.What << "\n"
        << board.console.Transcript();
    EXPECT_EQ(board.console.KeysLeft(), 0u) << c.What;
  }
}

TEST(BrowseUsers, LowerCaseFStartsASearch) {
  Board board;
  board.AddUsers({UserNamed("Ann Able"), UserNamed("Bob Baker")});
  board.console.Type("fbob\rbaker\rq");
  BrowseUsers(board.program);
  EXPECT_NE(board.console.Transcript().find("Searching For Bob Baker...Found Bob Baker\r\n"),
            std::string::npos);
  EXPECT_EQ(board.RecordsShown(), (std::vector<int>{1, 2}));
}

TEST(BrowseUsers, ReachesEveryRecordOfAFileBeyondSixteenBits) {
  Board board;
  std::vector<std::string> users;
  for (int i = 1; i <= 40000; ++i) users.push_back(UserNamed("User " + std::to_string(i)));
  board.AddUsers(users);
  board.console.Type("-Fuser\r39999\rQ");
  BrowseUsers(board.program);
  EXPECT_EQ(board.RecordsShown(), (std::vector<int>{1, 40000, 39999}));
  const std::string& transcript = board.console.Transcript();
  EXPECT_NE(transcript.find("Record #40000 Of 40000\r\nUser Name......: User 40000\r\n"),
            std::string::npos);
  EXPECT_NE(transcript.find("Found User 39999\r\nRecord #39999 Of 40000\r\n"
                            "User Name......: User 39999\r\n"),
            std::string::npos);
}

TEST(BrowseUsers, AFileWithoutAWholeRecordSaysSoAndReturns) {
  for (const std::size_t size : {0, 314}) {
    Board board;
    board.dos.AddFile(kUserFile, std::string(size, 'u'));
    board.console.WriteText("Choice [C:H:N:O:U:P:F:S:Q]: Users");
    board.console.WriteLine();
    // No key is typed: reading one would fail the test, and so would a
    // record read (the file ends before its first record).
    BrowseUsers(board.program);
    EXPECT_EQ(board.console.ScreenText(),
              "Choice [C:H:N:O:U:P:F:S:Q]: Users\n"
              "SFUSERS.DAT holds no user records.\n")
        << size;
    EXPECT_EQ(board.console.Screen().CursorRow(), 2) << size;
    EXPECT_EQ(board.dos.OpenFiles(), 0) << size;
  }
}

TEST(BrowseUsers, AFileThatCannotBeOpenedHaltsTheProgram) {
  const struct {
    const char* What;
    bool Exists;
    DosError OpenError;
  } kCases[] = {
      {"no such file", false, DosErrors::kNone},
      {"access refused", true, DosErrors::kAccessDenied},
  };
  for (const auto& c : kCases) {
    Board board;
    if (c.Exists) board.dos.AddFile(kUserFile, UserNamed("Ann Able"));
    if (c.OpenError != DosErrors::kNone) board.dos.FailOpen(kUserFile, c.OpenError);
    int exitCode = -1;
    try {
      BrowseUsers(board.program);
    } catch (const ProgramEnded& ended) {
      exitCode = ended.ExitCode;
    }
    EXPECT_EQ(exitCode, 1) << c.What;
    EXPECT_EQ(board.console.Transcript(), "SFUSERS.DAT not found! ... Halting !!!!\a\r\n")
        << c.What;
    EXPECT_EQ(board.console.Screen().Bells(), 1u) << c.What;
  }
}

TEST(CapitalizeInitial, UpperCasesOnlyTheLettersAToZ) {
  const struct {
    std::string_view In;
    std::string_view Out;
  } kCases[] = {
      {"a", "A"},       {"m", "M"}, {"z", "Z"}, {"A", "A"},
      {"1", "1"},       {"", ""},   {"`", "`"},  // just before a
      {"{", "{"},                                // just after z
      {"\x84", "\x84"},                          // a-umlaut in code page 437 stays
  };
  for (const auto& c : kCases) {
    FixedString<1> initial = c.In;
    CapitalizeInitial(initial);
    EXPECT_EQ(initial.View(), c.Out) << c.In;
  }
}

// A search reads records a block at a time; what it shows must not depend on
// where the blocks begin and end: a dot for each record looked at, from the
// first on, and the first match.
TEST(BrowseUsers, SearchesAcrossBlocksAsRecordByRecord) {
  constexpr int kBlock = static_cast<int>(kUserBlockRecords);
  constexpr int kCount = 2 * kBlock + 5;  // the last block is not a whole one
  const struct {
    const char* What;
    int Record;  // 1-based; 0: no record holds the name
  } kCases[] = {
      {"the first record", 1},
      {"the last of the first block", kBlock},
      {"the first of the second block", kBlock + 1},
      {"the first of the short last block", 2 * kBlock + 1},
      {"the last record", kCount},
      {"no record", 0},
  };
  for (const auto& c : kCases) {
    Board board;
    std::vector<std::string> users;
    for (int i = 1; i <= kCount; ++i) {
      users.push_back(UserNamed(i == c.Record ? "Zed Zulu" : "User " + std::to_string(i)));
    }
    // A name that only starts like the one sought, just before it and in
    // the record after it, must not match.
    if (c.Record > 1) users[c.Record - 2] = UserNamed("Zed Zulus");
    if (c.Record > 0 && c.Record < kCount) users[c.Record] = UserNamed("Zed Zul");
    board.AddUsers(users);
    board.console.Type("Fzed\rzulu\rQ");
    BrowseUsers(board.program);

    const int looked = c.Record == 0 ? kCount : c.Record;
    const std::string expected =
        "Searching For Zed Zulu." + std::string(static_cast<std::size_t>(looked), '.') +
        (c.Record == 0 ? std::string() : "Found Zed Zulu\r\n") + "Record #" +
        std::to_string(c.Record == 0 ? 1 : c.Record) + " Of " + std::to_string(kCount) + "\r\n";
    EXPECT_NE(board.console.Transcript().find(expected), std::string::npos) << c.What;
    EXPECT_EQ(board.dos.OpenFiles(), 0) << c.What;
  }
}

// A file cut short after it was opened: the records still there are looked
// at, and the first one gone ends the program as a record read cut short,
// after its dot, as a search record by record does.
TEST(BrowseUsers, ASearchInAFileCutShortEndsAtTheFirstRecordGone) {
  constexpr int kBlock = static_cast<int>(kUserBlockRecords);
  for (const int left : {0, kBlock - 1, kBlock, kBlock + 3}) {
    Board board;
    std::vector<std::string> users;
    for (int i = 1; i <= 2 * kBlock + 5; ++i) {
      users.push_back(UserNamed("User " + std::to_string(i)));
    }
    board.AddUsers(users);
    board.console.BeforeKey = [&](int keysReadBefore) {
      // Half a record stays: it is no whole record.
      if (keysReadBefore == 1) {
        board.dos.Contents(kUserFile).resize(static_cast<std::size_t>(left) * L::kRecordSize + 100);
      }
    };
    board.console.Type("+Fnobody\rhere\rQ");
    EXPECT_THROW(BrowseUsers(board.program), ProgramEnded) << left;
    const std::string expected = "Searching For Nobody Here." +
                                 std::string(static_cast<std::size_t>(left) + 1, '.') +
                                 "Runtime error 100 at ";
    EXPECT_NE(board.console.Transcript().find(expected), std::string::npos)
        << left << "\n"
        << board.console.Transcript().substr(board.console.Transcript().find("Searching"), 80);
  }
}

}  // namespace
