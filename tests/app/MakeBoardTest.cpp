/*
 * Checks the demo board that WriteDemoBoard puts on disk and DemoBoardFiles builds in memory. The
 * day is handed in and never read from the clock, so the expected dates can be written out in
 * kDays. The tests of the written board go through those days with a new TempFolder for each, read
 * files back with ReadAll, and then decode them as fixed-size records or split them with
 * CrLfLines. The remaining tests look at the bytes in memory and at the parsing of the date.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bbsrecords/RecordCodec.h"
#include "bbsrecords/RecordLayout.h"
#include "bbsrecords/UserRecord.h"
#include "tools/DemoBoard.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary directory, removed afterwards.
struct TempFolder {
  fs::path path;
  TempFolder() {
    // mkdtemp overwrites the six X's in place with the name it chose, so the pattern has to be a
    // writable string and is copied to path only afterwards. A constructor cannot use the ASSERT
    // macros, hence ADD_FAILURE.
    std::string pattern = (fs::temp_directory_path() / "makeboard-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path = pattern;
  }
  ~TempFolder() {
    // With an error code remove_all reports a failure there instead of throwing, which a
    // destructor must not do.
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

// Reads in binary so that CR LF and 0x1A arrive unchanged. A file that cannot be opened records a
// failure and gives an empty string, so the caller carries on.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), {}};
}

// The lines of a DOS text file; also checks that every line ends in CR LF
// and that no CR or LF stands alone.
std::vector<std::string> CrLfLines(const std::string& text, const std::string& name) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  // 0x1A is the DOS end-of-file mark: the lines end there, and what follows it is not looked at.
  while (at < text.size() && text[at] != '\x1a') {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      ADD_FAILURE() << name << ": last line without CR LF";
      break;
    }
    std::string line = text.substr(at, end - at);
    // The cut was made at the first CR LF, so a CR or LF still in the line stands alone:
    // "a\nb\r\n" gives "a\nb" and fails.
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << name << ": " << line;
    lines.push_back(std::move(line));
    at = end + 2;
  }
  return lines;
}

CalendarDay Day(int year, unsigned month, unsigned day) {
  return CalendarDay{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}};
}

bool HasLineStarting(const std::vector<std::string>& lines, const std::string& start) {
  return std::ranges::any_of(lines,
                             [&start](const std::string& line) { return line.starts_with(start); });
}

// A day to build the board for, with the texts its files must contain. They are written by hand,
// not formatted from today, so that the generator's date code is not checked against itself; a new
// row needs all of them worked out.
struct BoardDay {
  CalendarDay today;
  const char* numeric;    // today as the Spitfire logs date it
  const char* frontDoor;  // today as the Front Door log heads a day
  const char* firstDay;   // 59 days earlier: the logs' first day
};

// Counting back 59 days from 12-22-26: 22 lead to November 30, 30 more to October 31 and the last
// 7 to October 24. With today included the logs span sixty days.
const BoardDay kDays[] = {
    {Day(2026, 12, 22), "12-22-26", "Tue 22 Dec 26,", "10-24-26"},
    {Day(2024, 2, 29), "02-29-24", "Thu 29 Feb 24,", "01-01-24"},  // a leap day
    {Day(2000, 1, 1), "01-01-00", "Sat 01 Jan 00,", "11-03-99"},   // the logs span two centuries
};

TEST(MakeBoard, WritesRecordsThatDecodeByTheLayout) {
  for (const BoardDay& day : kDays) {
    SCOPED_TRACE(day.numeric);
    TempFolder folder;
    ASSERT_EQ(WriteDemoBoard(folder.path, day.today), std::nullopt);

    const std::string node = ReadAll(folder.path / BoardPaths::NodeFile);
    ASSERT_EQ(node.size(), NodeLayout::kRecordSize);
    EXPECT_EQ(FieldText(node.data(), NodeLayout::SystemPath), "C:\\SF");
    EXPECT_EQ(FieldText(node.data(), NodeLayout::ModemInit), "ATZ S0=1 M1 L2 &C1 &D2");

    const std::string users = ReadAll(folder.path / BoardPaths::UserFile);
    // The loop steps through the file by whole records, so a size with a remainder stops the test
    // here.
    ASSERT_EQ(users.size() % UserLayout::kRecordSize, 0u);
    const std::size_t count = users.size() / UserLayout::kRecordSize;
    EXPECT_GE(count, 20u);
    EXPECT_LE(count, 30u);
    // Names are gathered over the whole file and compared as lists, so a second locked-out or
    // deleted user fails as surely as a missing one.
    std::vector<std::string> lockedOut;
    std::vector<std::string> deleted;
    bool emptyPassword = false;
    bool fullName = false;
    bool negativeCount = false;
    for (std::size_t i = 0; i < count; ++i) {
      const UserRecord user = DecodeUserRecord(
          UserRecordBytes(users.data() + i * UserLayout::kRecordSize, UserLayout::kRecordSize));
      const std::string name(user.UserName.View());
      if (user.LockedOut) {
        lockedOut.push_back(name);
        EXPECT_GT(user.IllegalLogOns, 0);
      }
      if (user.Deleted) deleted.push_back(name);
      // These flags ask for at least one user of each awkward kind: no password, a name that fills
      // its field to the last character, and a count below zero. They keep such records on the
      // demo board.
      emptyPassword |= user.Password.Length() == 0;
      fullName |= user.UserName.Length() == UserLayout::UserName.Room;
      negativeCount |= user.Uploads < 0 || user.Downloads < 0 || user.TimeLeft < 0;
      EXPECT_EQ(user.Birthdate.Length(), 8u) << name;
    }
    EXPECT_EQ(lockedOut, std::vector<std::string>{"Cyrus Maddock"});
    EXPECT_EQ(deleted, std::vector<std::string>{"Dorian Flatt"});
    EXPECT_TRUE(emptyPassword);
    EXPECT_TRUE(fullName);
    EXPECT_TRUE(negativeCount);
  }
}

TEST(MakeBoard, LogsRunFromSixtyDaysAgoToTodayInShortCrLfLines) {
  for (const BoardDay& day : kDays) {
    SCOPED_TRACE(day.numeric);
    TempFolder folder;
    ASSERT_EQ(WriteDemoBoard(folder.path, day.today), std::nullopt);

    const std::vector<std::string> callers =
        CrLfLines(ReadAll(folder.path / BoardPaths::CallersLog), "CALLERS.LOG");
    EXPECT_TRUE(HasLineStarting(callers, day.firstDay));
    EXPECT_TRUE(HasLineStarting(callers, day.numeric));
    // Today's new user pages the sysop, so there is always a page today.
    const std::vector<std::string> heysysop =
        CrLfLines(ReadAll(folder.path / BoardPaths::HeysysopLog), "HEYSYSOP.LOG");
    EXPECT_TRUE(HasLineStarting(heysysop, day.numeric));
    const std::vector<std::string> frontDoor =
        CrLfLines(ReadAll(folder.path / BoardPaths::FrontDoorLog), "FD.LOG");
    EXPECT_TRUE(HasLineStarting(frontDoor, std::string("----------  ") + day.frontDoor));
    // The mailer's layout: a session header of ten dashes, two blanks and
    // the date; else the line's kind, a blank, the hour right-aligned in two
    // columns and two blanks before the text.
    const std::regex header("----------  [A-Z][a-z]{2} [0-9]{2} [A-Z][a-z]{2} [0-9]{2}, .+");
    // The hour is either a blank and one digit or a number from 10 to 23, so "09:12:00" is refused
    // where " 9:12:00" passes. One character of text must follow the two blanks, and it may not be
    // a third blank.
    const std::regex entry("[ *$+%] ( [0-9]|1[0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]  [^ ].*");
    std::set<char> marks;
    bool morning = false;
    for (const std::string& line : frontDoor) {
      if (line.starts_with("-")) {
        EXPECT_TRUE(std::regex_match(line, header)) << line;
        continue;
      }
      EXPECT_TRUE(std::regex_match(line, entry)) << line;
      // Session headers were passed over above, so only the marks of entries are gathered. The
      // comparison after the loop wants all five kinds to occur.
      marks.insert(line[0]);
      morning = morning || line.substr(1, 3) == "  0";
    }
    EXPECT_TRUE(morning) << "no hour below 10, written with its blank";
    EXPECT_EQ(marks, (std::set<char>{' ', '$', '%', '*', '+'}));

    // Every text file, the screens and the purged list too: lines the
    // listing shows whole.
    for (const BoardFile& file : DemoBoardFiles(day.today)) {
      // The .DAT files hold records, not lines, so CR LF rules do not apply to them.
      if (file.path.ends_with(".DAT")) continue;
      const std::vector<std::string> lines = CrLfLines(ReadAll(folder.path / file.path), file.path);
      EXPECT_FALSE(lines.empty()) << file.path;
      for (const std::string& line : lines) {
        // At most 79 bytes. In the screens the bytes of the colour sequences count too.
        EXPECT_LT(line.size(), 80u) << file.path << ": " << line;
      }
    }
  }
}

TEST(MakeBoard, ScreensAreCodePage437ArtWithColourSequences) {
  for (const BoardFile& file : DemoBoardFiles(kDays[0].today)) {
    if (!file.path.ends_with(".ANS")) continue;
    // Escape and "[" begin an ANSI control sequence. The two checks after it look for single code
    // page 437 bytes, so art written in UTF-8 would not do.
    EXPECT_NE(file.bytes.find("\x1b["), std::string::npos) << file.path;
    EXPECT_NE(file.bytes.find("\xc9\xcd\xcd"), std::string::npos) << file.path;  // frame corner
    EXPECT_NE(file.bytes.find('\xb1'), std::string::npos) << file.path;          // medium shade
  }
}

TEST(MakeBoard, SameDayGivesTheSameBoard) {
  const auto first = DemoBoardFiles(kDays[0].today);
  const auto again = DemoBoardFiles(kDays[0].today);
  const auto dayAfter = DemoBoardFiles(kDays[0].today + std::chrono::days{1});
  // The loop indexes both lists by the same number, so unequal lengths must stop the test first.
  ASSERT_EQ(first.size(), again.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].path, again[i].path);
    // Compared inside EXPECT_TRUE so that a difference prints the file's path and not two whole
    // files.
    EXPECT_TRUE(first[i].bytes == again[i].bytes) << first[i].path;
  }
  // Relies on the order of the list: the second file has to be one whose contents depend on the
  // day.
  EXPECT_FALSE(first[1].bytes == dayAfter[1].bytes);  // the logs move with the day
}

TEST(MakeBoard, TodayIsGivenAsAnIsoDate) {
  EXPECT_EQ(ParseIsoDate("2026-12-22"), Day(2026, 12, 22));
  EXPECT_EQ(ParseIsoDate("2024-02-29"), Day(2024, 2, 29));
  // In turn: a February 29 outside a leap year, a thirteenth month, a one-digit month, a two-digit
  // year, slashes for dashes, and nothing.
  for (const char* bad : {"2026-02-29", "2026-13-01", "2026-1-01", "26-12-22", "2026/12/22", ""}) {
    EXPECT_EQ(ParseIsoDate(bad), std::nullopt) << bad;
  }
}

}  // namespace
