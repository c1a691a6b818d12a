/*
 * Runs OpenLogAndChooseStart on a fake console and a fake DOS and compares the whole transcript
 * with the expected screen. A test builds a fresh Board, puts the menu's choice into Program with
 * Chose, and lets Run feed the keys, make the call and check what is left: no unread keys, no open
 * file, no handle in Program. The test of a failed close makes the call itself, because there the
 * call ends by an exception and Run's checks come after a normal return.
 */
#include "logview/OpenLog.h"

#include <gtest/gtest.h>

#include <string>

#include "console/TestConsole.h"
#include "dos/FakeDos.h"

namespace {

// The prompt has no line end: the word echoed for the key, such as "Beginning", follows on the
// same line, so an expected screen is this text plus the case's output.
const std::string kStartMenu =
    "    \r\n"
    ">>> Show Data Since <<<\r\n"
    "    \r\n"
    "<B> . Beginning Of File\r\n"
    "<T> ....... Todays Date\r\n"
    "<S> ...... Specify Date\r\n"
    "<P> ... Particular Text\r\n"
    "<Q> .............. Quit\r\n"
    "   \r\n"
    "Option [B:T:S:P:Q]: ";
// Ends in a bare carriage return with no line feed, and the transcript stops there. The last key
// of a listing case, the x in "Bx", answers this prompt.
const std::string kEnd = "END: <Any KEY To Continue>\r";
const std::string kSearching = "Searching! Please stand by....\r\n";

// Only the second and third lines hold today's date, 01-11-92, so a search for it must skip the
// first line and start the listing at the second.
const std::string kCallers =
    "01-10-92 09:12 Ada Quillby\r\n"
    "01-11-92 10:02 Bo Marsh\r\n"
    "01-11-92 11:30 Cy Node\r\n";
// The first line is 30 characters plus CR LF, 32 bytes in all, which is why a case below takes the
// remainder with substr(32). Change that line and the 32 has to follow.
const std::string kFrontDoor =
    "  Fri 10 Jan 92, FD 1.99 start\r\n"
    "+ 23:59:01 Connect 2400\r\n"
    "  Sat 11 Jan 92, FD 1.99 start\r\n"
    "+ 00:07:12 Connect 9600\r\n";

// The order of the members matters: console and dos are built from clock, and program from those
// two, so each must be declared after what it uses.
struct Board {
  FakeClock clock;
  TestConsole console{clock};
  FakeDos dos{clock};
  Program program{console, dos};

  Board() {
    program.SpitfirePath = "C:\\SF";
    // Spelled in another case than the file added below as D:\FD\FD.LOG. The listings still find
    // it, as they find Callers.Log under CALLERS.LOG, so the fake matches names without regard to
    // case.
    program.FdLogPath = "d:\\fd\\Fd.Log";
    program.TodayNumeric = "01-11-92";
    program.TodayFrontDoor = "Sat 11 Jan 92,";
    dos.AddFile("C:\\SF\\CALLERS.LOG", kCallers);
    dos.AddFile("D:\\FD\\FD.LOG", kFrontDoor);
  }
  // As the view menu leaves things for a choice.
  Board& Chose(char menuKey, std::string_view logName) {
    program.MenuKey = menuKey;
    program.LogName = logName;
    // The flag, not the name, tells the call which kind of log it has. It has to agree with the
    // key here, and both F and f count.
    program.FrontDoorChosen = UpperCaseChar(menuKey) == 'F';
    return *this;
  }
  // Runs the call and returns what it wrote. Each key arrives while the
  // program waits for one (a key typed ahead would stop a listing).
  std::string Run(std::string_view keys) {
    // For "Bx" the B comes at look 1,000,000 and the x at 2,000,000. Taking substr(i, 1) also lets
    // a zero byte through as a key, which the extended-key case needs.
    for (std::size_t i = 0; i < keys.size(); ++i) {
      console.TypeAfterLooks((i + 1) * 1'000'000, keys.substr(i, 1));
    }
    OpenLogAndChooseStart(program);
    EXPECT_EQ(console.KeysLeft(), 0u) << "keys left over";
    EXPECT_EQ(dos.OpenFiles(), 0) << "the file was left open";
    EXPECT_EQ(program.LogFile, kNoHandle);
    return console.Transcript();
  }
};

// Without the Front Door flag the name becomes directory, backslash, log name. The backslash is
// added without a look at the directory's end, so "C:\SF\" gives two in a row and an empty
// directory gives "\SFMAIN1.ANS".
TEST(OpenLog, CompletesTheNameUnlessTheFrontDoorLogWasChosen) {
  struct Case {
    const char* What;
    const char* SpitfirePath;
    char MenuKey;
    const char* LogName;
    const char* Opened;
  } cases[] = {
      {"a Spitfire log", "C:\\SF", 'C', "Callers.Log", "C:\\SF\\Callers.Log"},
      {"the key as typed", "C:\\SF", 'h', "Heysysop.Log", "C:\\SF\\Heysysop.Log"},
      {"a backslash always", "C:\\SF\\", 'N', "SFNewu.Ans", "C:\\SF\\\\SFNewu.Ans"},
      {"an empty directory", "", 'O', "SFMAIN1.ANS", "\\SFMAIN1.ANS"},
      {"the Front Door log as it is", "C:\\SF", 'F', "d:\\fd\\Fd.Log", "d:\\fd\\Fd.Log"},
      {"f too", "C:\\SF", 'f', "d:\\fd\\Fd.Log", "d:\\fd\\Fd.Log"},
      {"in the current directory", "C:\\SF", 'F', "FD.LOG", "FD.LOG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Board board;
    board.program.SpitfirePath = c.SpitfirePath;
    board.dos.SetCurrentDirectory("C:\\EMPTY");
    // Missing files, so that the not-found line shows the name as completed.
    board.dos.FailOpen(c.Opened, DosErrors::kFileNotFound);
    // No keys are supplied and the start menu is absent from the expected text: a failed open
    // returns before any question is asked.
    EXPECT_EQ(board.Chose(c.MenuKey, c.LogName).Run(""),
              std::string(c.Opened) + " not Found !!\r\n");
    // Exactly one open, with the name spelled as completed: no second attempt, and a relative name
    // such as FD.LOG is not expanded with the current directory.
    EXPECT_EQ(board.dos.OpenedNames(), std::vector<std::string>{c.Opened});
    EXPECT_EQ(board.program.LogName.View(), c.Opened);
  }
}

TEST(OpenLog, AnyFailedOpenGivesTheNotFoundLine) {
  for (const DosError error : {DosErrors::kFileNotFound, DosErrors::kPathNotFound,
                               DosErrors::kNoFreeHandle, DosErrors::kAccessDenied}) {
    SCOPED_TRACE(error);
    Board board;
    // Set beforehand so that the check at the end proves the flag is cleared even when the open
    // fails.
    board.program.SearchFirst = true;
    // The file does exist on this board, so only the error planted here can make the open fail.
    board.dos.FailOpen("C:\\SF\\CALLERS.LOG", error);
    EXPECT_EQ(board.Chose('C', "Callers.Log").Run(""), "C:\\SF\\Callers.Log not Found !!\r\n");
    EXPECT_FALSE(board.program.SearchFirst);
  }
}

// A search writes the matching line, an empty line, then the rest of the log. When the match is
// the last line, as with "Cy", the rest is one empty line, hence the third \r\n before the end
// prompt.
TEST(OpenLog, EachOptionStartsTheListingWhereItSays) {
  struct Case {
    const char* What;
    char MenuKey;
    const char* LogName;
    std::string Keys;
    std::string Output;
    bool SearchFirst;
    // "left over" is the value set before the call. Options that do not search leave it alone, so
    // the text means something only while SearchFirst is true.
    std::string SearchText;
  } cases[] = {
      {"B", 'C', "Callers.Log", "Bx", "Beginning\r\n\r\n" + kCallers + kEnd, false, "left over"},
      {"b", 'C', "Callers.Log", "bx", "Beginning\r\n\r\n" + kCallers + kEnd, false, "left over"},
      {"T in a Spitfire log: the numeric date", 'C', "Callers.Log", "tx",
       "Today\r\n" + kSearching + "01-11-92 10:02 Bo Marsh\r\n\r\n01-11-92 11:30 Cy Node\r\n" +
           kEnd,
       true, "01-11-92"},
      {"T in the Front Door log: its own form", 'F', "d:\\fd\\Fd.Log", "Tx",
       "Today\r\n" + kSearching +
           "  Sat 11 Jan 92, FD 1.99 start\r\n\r\n+ 00:07:12 Connect 9600\r\n" + kEnd,
       true, "Sat 11 Jan 92,"},
      {"S in a Spitfire log", 'C', "Callers.Log", "S01-10-92\rx",
       "Specific Date\r\n \r\nDate [01-01-92]: 01-10-92\r\n" + kSearching +
           "01-10-92 09:12 Ada Quillby\r\n\r\n01-11-92 10:02 Bo Marsh\r\n01-11-92 11:30 Cy "
           "Node\r\n" +
           kEnd,
       true, "01-10-92"},
      {"S in the Front Door log", 'F', "d:\\fd\\Fd.Log", "sFri 10 Jan\rx",
       "Specific Date\r\n \r\nDate [11 Jan 92]: Fri 10 Jan\r\n" + kSearching +
           "  Fri 10 Jan 92, FD 1.99 start\r\n\r\n" + kFrontDoor.substr(32) + kEnd,
       true, "Fri 10 Jan"},
      {"P", 'C', "Callers.Log", "PCy\rx",
       "Particular Text\r\n \r\nText To Search For To Start Listing [Case Sensitive]: Cy\r\n" +
           kSearching + "01-11-92 11:30 Cy Node\r\n\r\n\r\n" + kEnd,
       true, "Cy"},
      {"P with an empty answer", 'C', "Callers.Log", "P\rx",
       "Particular Text\r\n \r\nText To Search For To Start Listing [Case Sensitive]: \r\n" +
           kSearching +
           "01-10-92 09:12 Ada Quillby\r\n\r\n01-11-92 10:02 Bo Marsh\r\n01-11-92 11:30 Cy "
           "Node\r\n" +
           kEnd,
       true, ""},
      {"Q: no listing", 'C', "Callers.Log", "q", "Quit\r\n", false, "left over"},
      {"an unlisted key: nothing at all", 'C', "Callers.Log", "x", "", false, "left over"},
      {"an extended key is unlisted", 'C', "Callers.Log", std::string("\0", 1), "", false,
       "left over"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Board board;
    board.program.SearchFirst = true;
    board.program.SearchText = "left over";
    EXPECT_EQ(board.Chose(c.MenuKey, c.LogName).Run(c.Keys), kStartMenu + c.Output);
    EXPECT_EQ(board.program.SearchFirst, c.SearchFirst);
    EXPECT_EQ(board.program.SearchText.View(), c.SearchText);
  }
}

// The typed text is 45 characters, 40 digits and then ABCDE, so a correct cut drops just the
// letters. No log line holds it, so the search runs to the end and x answers the end prompt.
TEST(OpenLog, TheTypedDateOrTextIsCutTo40) {
  const std::string typed = "0123456789012345678901234567890123456789ABCDE";
  {
    Board board;
    board.Chose('C', "Callers.Log").Run("S" + typed + "\rx");
    // In a Spitfire log the typed date also replaces Program's numeric date, cut to the same 40
    // characters.
    EXPECT_EQ(board.program.TodayNumeric.View(), typed.substr(0, 40));
    EXPECT_EQ(board.program.SearchText.View(), typed.substr(0, 40));
  }
  {
    Board board;
    board.Chose('C', "Callers.Log").Run("P" + typed + "\rx");
    EXPECT_EQ(board.program.SearchText.View(), typed.substr(0, 40));
  }
  {
    SCOPED_TRACE("today's Front Door date is cut as well");
    Board board;
    board.program.TodayFrontDoor = typed + typed;
    board.Chose('F', "d:\\fd\\Fd.Log").Run("Tx");
    EXPECT_EQ(board.program.SearchText.View(), typed.substr(0, 40));
  }
}

TEST(OpenLog, AFailedCloseEndsTheProgram) {
  Board board;
  board.Chose('C', "Callers.Log");
  // Typing ahead does no harm here, since Q starts no listing that a waiting key could stop.
  board.console.Type("Q");
  // The transcript checked below has "Quit" before the error, so the planted failure hits the
  // close, after the open and the menu have gone through.
  board.dos.FailNextFileOperation(DosErrors::kInvalidHandle);
  try {
    OpenLogAndChooseStart(board.program);
    FAIL() << "the call returned";
  } catch (const ProgramEnded& ended) {
    EXPECT_EQ(ended.ExitCode, 6);
  }
  // Searched for rather than compared whole, because what follows "at " is left open.
  EXPECT_NE(board.console.Transcript().find("Quit\r\nRuntime error 006 at "), std::string::npos);
}

}  // namespace
