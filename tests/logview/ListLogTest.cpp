/*
 * Runs ListLog on a fake DOS file and a test console and compares the transcript, prompts
 * included. Listing builds that setting around a log, SearchFor turns on a search before the
 * listing, and Run schedules the keys, lists and returns what was written. Key times are counted
 * in looks at the keyboard, so a test can place a key at a chosen line or prompt.
 */
#include "logview/ListLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/TestConsole.h"
#include "dos/FakeDos.h"

namespace {

// The prompts end in a carriage return with no line feed, so the cursor goes back to column 0 of
// the same row and the next output can take the prompt's place.
const std::string kMore = "MORE: <S>top, <N>onstop, < ENTER > to continue?\r";
const std::string kEnd = "END: <Any KEY To Continue>\r";
const std::string kSearching = "Searching! Please stand by...";

// "L01" to "L<count>": numbered lines, so that a missing or doubled one shows.
std::string Name(int number) {
  return (number < 10 ? "L0" : "L") + std::to_string(number);
}
std::string LogOf(int count) {
  std::string bytes;
  for (int i = 1; i <= count; ++i) bytes += Name(i) + "\r\n";
  return bytes;
}
// Lines `first` to `last` as the listing writes them.
std::string Listed(int first, int last) {
  // Cuts the lines before `first` off the front: Listed(23, 30) takes the 150 bytes of LogOf(30)
  // and drops the 110 of LogOf(22). With `first` 1, LogOf(0) is empty and nothing is dropped.
  return LogOf(last).substr(LogOf(first - 1).size());
}

// Members are built in the order declared: the clock has to come before the console and the fake
// DOS that take it, and both before the program.
struct Listing {
  // Must stay well above the looks spent on listed lines, one a line and 4000 lines in the longest
  // listing here. With too small a gap a key could arrive while lines are still being written and
  // stop the listing.
  static constexpr std::uint64_t kLooksBetweenKeys = 1'000'000;
  FakeClock clock;
  TestConsole console{clock};
  FakeDos dos{clock};
  Program program{console, dos};

  explicit Listing(std::string contents) {
    dos.AddFile("C:\\SF\\CALLERS.LOG", std::move(contents));
    program.LogFile = dos.OpenRead("C:\\SF\\CALLERS.LOG").Value;
  }
  Listing& SearchFor(std::string_view text) {
    program.SearchFirst = true;
    program.SearchText = text;
    return *this;
  }
  // Lists and returns what was written. Each key arrives while a prompt waits
  // for it (a key typed ahead would stop the listing), and each must be used.
  std::string Run(std::string_view keys) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      console.TypeAfterLooks((i + 1) * kLooksBetweenKeys, keys.substr(i, 1));
    }
    ListLog(program);
    EXPECT_EQ(console.KeysLeft(), 0u) << "keys left over";
    return console.Transcript();
  }
};

TEST(ListLog, PagesOf22WithEachAnswerAtTheMorePrompt) {
  struct Case {
    const char* What;
    int Lines;
    std::string Keys;
    std::string Output;
  } cases[] = {
      {"5 lines: no MORE prompt", 5, "x", "\r\n" + Listed(1, 5) + kEnd},
      {"22 lines, Enter", 22, "\r ", "\r\n" + Listed(1, 22) + kMore + kEnd},
      {"22 lines, S: END still follows", 22, "sx", "\r\n" + Listed(1, 22) + kMore + kEnd},
      {"22 lines, N", 22, "N ", "\r\n" + Listed(1, 22) + kMore + kEnd},
      {"23 lines, Enter", 23, "\rx", "\r\n" + Listed(1, 22) + kMore + Name(23) + "\r\n" + kEnd},
      {"23 lines, S stops at once", 23, "S", "\r\n" + Listed(1, 22) + kMore},
      {"23 lines, N", 23, "nx", "\r\n" + Listed(1, 22) + kMore + Name(23) + "\r\n" + kEnd},
      {"45 lines, Enter twice", 45, "\r\rx",
       "\r\n" + Listed(1, 22) + kMore + Listed(23, 44) + kMore + Name(45) + "\r\n" + kEnd},
      {"45 lines, any other key is Enter", 45, std::string("q\0x", 3),
       "\r\n" + Listed(1, 22) + kMore + Listed(23, 44) + kMore + Name(45) + "\r\n" + kEnd},
      {"45 lines, N: no more pages", 45, "Nx",
       "\r\n" + Listed(1, 22) + kMore + Listed(23, 45) + kEnd},
      {"45 lines, Enter then S", 45, "\rS",
       "\r\n" + Listed(1, 22) + kMore + Listed(23, 44) + kMore},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Listing listing(LogOf(c.Lines));
    EXPECT_EQ(listing.Run(c.Keys), c.Output);
  }
}

// Lines go to the console many at a time where they are shown as they
// stand, and one by one where not (longer than 80 characters, a carriage
// return alone, a block's end): every line comes out as reading it alone
// writes it, in pages and non-stop, across the reader's blocks.
TEST(ListLog, ListsEveryLineAsReadingItAloneWritesIt) {
  std::string log;
  std::vector<std::string> lines;
  for (int i = 0; i < 4000; ++i) {
    std::string text = Name(i) + std::string(static_cast<std::size_t>(i * 37 % 95), '.');
    if (i % 11 == 0) text += '\n';
    if (i % 13 == 0) text += '\a';
    log += text + (i % 97 == 0 ? "\r" : "\r\n");
    text.resize(std::min<std::size_t>(text.size(), 80));
    lines.push_back(text + "\r\n");
  }
  std::string pages = "\r\n";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    pages += lines[i];
    if (i % 22 == 21) pages += kMore;
  }
  std::string nonStop = "\r\n";
  for (std::size_t i = 0; i < lines.size(); ++i) nonStop += lines[i] + (i == 21 ? kMore : "");
  {
    SCOPED_TRACE("pages");
    Listing listing(log);
    // 4000 lines make 181 full pages and 18 lines over, so 181 Enters answer the MORE prompts and
    // x the END prompt.
    EXPECT_EQ(listing.Run(std::string(lines.size() / 22, '\r') + "x"), pages + kEnd);
  }
  {
    SCOPED_TRACE("non-stop");
    Listing listing(log);
    EXPECT_EQ(listing.Run("Nx"), nonStop + kEnd);
  }
}

// Each prompt is erased and the next output takes its place.
TEST(ListLog, ALineAfterThePromptTakesItsPlace) {
  Listing listing(LogOf(23));
  listing.Run("\rx");
  const std::string screen = listing.console.ScreenText();
  EXPECT_EQ(screen.find("MORE"), std::string::npos);
  EXPECT_EQ(screen.find("END"), std::string::npos);
  EXPECT_TRUE(screen.ends_with("L22\nL23\n")) << screen;
  EXPECT_EQ(listing.console.Screen().CursorColumn(), 0);
}

TEST(ListLog, AnEmptyFileGivesTheEmptyReadAndTheEndPrompt) {
  Listing listing("");
  // The first line end opens the listing; the second belongs to the one empty line read, since a
  // read comes before the first end test.
  EXPECT_EQ(listing.Run("x"), "\r\n\r\n" + kEnd);
}

TEST(ListLog, WritesEveryByteOfALineUnchanged) {
  const std::string bytes("\0\x1b[31mRED\x01\xfe", 11);
  Listing listing(bytes + "\r\n");
  EXPECT_EQ(listing.Run("x"), "\r\n" + bytes + "\r\n" + kEnd);
  EXPECT_EQ(listing.console.Screen().RowText(1), bytes.substr(0, 1) + "\x1b[31mRED\x01\xfe");
}

// A key typed while lines are listed stops the listing after the line being
// read, and answers the next prompt that reads a key.
TEST(ListLog, AKeyTypedDuringTheListingStopsIt) {
  {
    SCOPED_TRACE("mid-page: the key stays for the menu");
    Listing listing(LogOf(30));
    // One look falls to each listed line, so the key is seen at the third and the listing ends
    // there, without an END prompt.
    listing.console.TypeAfterLooks(3, "c");
    ListLog(listing.program);
    EXPECT_EQ(listing.console.Transcript(), "\r\n" + Listed(1, 3));
    EXPECT_EQ(listing.console.KeysLeft(), 1u);
    EXPECT_EQ(listing.console.GetKey(), 'c');
  }
  {
    SCOPED_TRACE("at a page end: the MORE prompt takes it");
    Listing listing(LogOf(30));
    listing.console.TypeAfterLooks(22, "\r");
    ListLog(listing.program);
    EXPECT_EQ(listing.console.Transcript(), "\r\n" + Listed(1, 22) + kMore);
    EXPECT_EQ(listing.console.KeysLeft(), 0u);
  }
  {
    SCOPED_TRACE("at the end: the END prompt takes it");
    Listing listing(LogOf(5));
    listing.console.TypeAfterLooks(5, "c");
    ListLog(listing.program);
    EXPECT_EQ(listing.console.Transcript(), "\r\n" + Listed(1, 5) + kEnd);
    EXPECT_EQ(listing.console.KeysLeft(), 0u);
  }
  {
    SCOPED_TRACE("in non-stop listing");
    Listing listing(LogOf(60));
    listing.console.TypeAfterLooks(23, "N");  // while the MORE prompt waits
    listing.console.TypeAfterLooks(40, "c");  // the prompt's look was the 23rd
    ListLog(listing.program);
    EXPECT_EQ(listing.console.Transcript(), "\r\n" + Listed(1, 22) + kMore + Listed(23, 39));
    EXPECT_EQ(listing.console.KeysLeft(), 1u);
  }
}

// The matching line does not count towards the page: after L01 the first page runs from L02 to
// L23, 22 lines.
TEST(ListLog, SearchShowsTheMatchingLineThenListsFromTheNext) {
  struct Case {
    const char* What;
    int Lines;
    std::string Text;
    const char* Keys;
    std::string Output;
  } cases[] = {
      {"on line 1", 30, "L01", "\rx",
       kSearching + ".\r\nL01\r\n\r\n" + Listed(2, 23) + kMore + Listed(24, 30) + kEnd},
      {"on the last line: the empty read, then END", 30, "L30", "x",
       kSearching + ".\r\nL30\r\n\r\n\r\n" + kEnd},
      {"nowhere", 30, "Zed", "x", kSearching + ".\r\nZed Not Found!\r\n\r\n\r\n" + kEnd},
      {"case counts", 3, "l02", "x", kSearching + ".\r\nl02 Not Found!\r\n\r\n\r\n" + kEnd},
      {"empty text: the first line with a character", 3, "", "x",
       kSearching + ".\r\nL01\r\n\r\n" + Listed(2, 3) + kEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Listing listing(LogOf(c.Lines));
    EXPECT_EQ(listing.SearchFor(c.Text).Run(c.Keys), c.Output);
  }
}

TEST(ListLog, SearchWritesADotBeforeLines1And51And101) {
  struct Case {
    int Lines;
    const char* Dots;
  } cases[] = {{1, "."},    {49, "."},    {50, "."},      {51, ".."},
               {100, ".."}, {101, "..."}, {5000, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Lines);
    const std::string dots = c.Dots != nullptr ? c.Dots : std::string(100, '.');
    {
      Listing listing(LogOf(c.Lines));
      EXPECT_EQ(listing.SearchFor("Zed").Run("x"),
                kSearching + dots + "\r\nZed Not Found!\r\n\r\n\r\n" + kEnd);
    }
    {
      Listing listing(LogOf(c.Lines));
      EXPECT_EQ(listing.SearchFor(Name(c.Lines)).Run("x"),
                kSearching + dots + "\r\n" + Name(c.Lines) + "\r\n\r\n\r\n" + kEnd);
    }
  }
}

// The search does not look at the keyboard: a key typed meanwhile is seen at
// the first listed line.
TEST(ListLog, AKeyTypedDuringTheSearchStopsAtTheFirstListedLine) {
  Listing listing(LogOf(10));
  listing.SearchFor("L05");
  listing.console.Type("c");
  ListLog(listing.program);
  EXPECT_EQ(listing.console.Transcript(), kSearching + ".\r\nL05\r\n\r\nL06\r\n");
  EXPECT_EQ(listing.console.KeysLeft(), 1u);
}

TEST(ListLog, AFailedReadEndsTheProgram) {
  Listing listing(LogOf(3));
  // The log was opened when the Listing was built, so the failure falls on a read and not on the
  // open.
  listing.dos.FailNextFileOperation(DosErrors::kReadFault);
  try {
    ListLog(listing.program);
    FAIL() << "the listing went on";
  } catch (const ProgramEnded& ended) {
    EXPECT_EQ(ended.ExitCode, 161);
  }
  EXPECT_TRUE(listing.console.Transcript().starts_with("\r\nRuntime error 161 at "))
      << listing.console.Transcript();
}

TEST(ListLog, StartsEachListingAfresh) {
  Listing listing(LogOf(30));
  // A count of 21 carried over from an earlier listing would bring the MORE prompt too early.
  listing.program.LineCount = 21;
  EXPECT_EQ(listing.Run("\rx"), "\r\n" + Listed(1, 22) + kMore + Listed(23, 30) + kEnd);
}

}  // namespace
