/*
 * Runs one pass of ViewLogMenu at a time on a fake console and a fake DOS, with the keys queued
 * before the call. Each test builds a fresh Board, so no state passes from one choice to the next.
 * The checks take the transcript after the menu text, then the state the choice left in Program:
 * the key, the flags, the log name or the colour. A choice that ends the program shows up as a
 * ProgramEnded exception.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/TestConsole.h"
#include "dos/FakeDos.h"
#include "menu/ViewLogMenu.h"

namespace {

// The second line is Board's HeaderLine, so the two must be changed together. The text stops right
// after the prompt with no line end, because the echo of the choice follows on the same row.
const std::string kMenu =
    " \r\n"
    "              Saturday 01-11-92 At 14:5 \r\n"
    " \r\n"
    ">> View Log File Menu <<\r\n"
    "\r\n"
    "<C> ....... CALLERS.LOG\r\n"
    "<H> ...... HEYSYSOP.LOG\r\n"
    "<N> ....... NEWUSER.ANS\r\n"
    "<O> ....... SFMAINx.ANS\r\n"
    "<U> ....... SFUSERS.DAT\r\n"
    "<P> ...... SFPURGED.DAT\r\n"
    "<F> .... FRONT DOOR LOG\r\n"
    "<S> ...... SHELL To DOS\r\n"
    "<Q> .............. Quit\r\n"
    "                            \r\n"
    "Choice [C:H:N:O:U:P:F:S:Q]: ";

// Members are built in the order declared: the clock comes first because the console and the DOS
// take it, and Program comes last because it takes both of them.
struct Board {
  FakeClock clock;
  TestConsole console{clock};
  FakeDos dos{clock};
  Program program{console, dos};
  Board() {
    program.HeaderLine = "              Saturday 01-11-92 At 14:5 ";
    program.SpitfirePath = "C:\\SF";
    program.FdLogPath = "d:\\fd\\Fd.Log";
    program.FrontDoorChosen = true;  // left over from an earlier pass
  }
  // What the choice wrote after the menu.
  std::string AfterMenu() const {
    // When the transcript is shorter than the menu, the min makes substr return an empty string
    // instead of throwing, so the failed expectation above it is what gets reported.
    const std::string& all = console.Transcript();
    EXPECT_TRUE(all.starts_with(kMenu));
    return all.substr(std::min(all.size(), kMenu.size()));
  }
};

// The files chosen are missing from the fake board, so each choice shows the
// name it opened in the not-found line: that is what the menu handed over.
TEST(ViewLogMenu, EachFileChoiceEchoesAndOpensItsName) {
  // The O choice reads a second key and puts it into the name as typed: "Oa" opens SFMAINa.ANS,
  // with the letter left in lower case.
  struct Case {
    const char* Keys;
    const char* Output;
    bool FrontDoor;
  } cases[] = {
      {"C", "Callers\r\nC:\\SF\\Callers.Log not Found !!\r\n", false},
      {"h", "Heysysop\r\nC:\\SF\\Heysysop.Log not Found !!\r\n", false},
      {"N", "Newuser\r\nC:\\SF\\SFNewu.Ans not Found !!\r\n", false},
      {"P", "Purged\r\nC:\\SF\\SFPURGED.USR not Found !!\r\n", false},
      {"F", "FD Log\r\nd:\\fd\\Fd.Log not Found !!\r\n", true},
      {"f", "FD Log\r\nd:\\fd\\Fd.Log not Found !!\r\n", true},
      {"O1", "Order\r\n \r\nView SFMAINx.ANS - SFMAIN1.ANS\r\nC:\\SF\\SFMAIN1.ANS not Found !!\r\n",
       false},
      {"Oa", "Order\r\n \r\nView SFMAINx.ANS - SFMAINa.ANS\r\nC:\\SF\\SFMAINa.ANS not Found !!\r\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys);
    Board board;
    board.console.Type(c.Keys);
    ViewLogMenu(board.program);
    EXPECT_EQ(board.AfterMenu(), c.Output);
    // For "O1" this is still 'O': the second key must not replace the menu key.
    EXPECT_EQ(board.program.MenuKey, c.Keys[0]) << "the key as typed, not upper-cased";
    EXPECT_EQ(board.program.FrontDoorChosen, c.FrontDoor);
    EXPECT_FALSE(board.program.QuitRequested);
    EXPECT_EQ(board.console.KeysLeft(), 0u);
  }
}

TEST(ViewLogMenu, QuitSetsTheFlagAndEchoesLast) {
  Board board;
  board.console.Type("q");
  ViewLogMenu(board.program);
  EXPECT_EQ(board.AfterMenu(), "Quit\r\n");
  EXPECT_TRUE(board.program.QuitRequested);
  EXPECT_TRUE(board.program.FrontDoorChosen) << "Q leaves the flag as it was";
}

TEST(ViewLogMenu, UnlistedKeysWriteNothingAtAll) {
  for (const char* key : {" ", "\r", "7", "X", "\x1b"}) {
    // Shown as a number because some of these keys do not print: Enter appears as 13, Escape as
    // 27.
    SCOPED_TRACE(static_cast<int>(key[0]));
    Board board;
    board.program.LogName = "untouched";
    board.console.Type(key);
    ViewLogMenu(board.program);
    EXPECT_EQ(board.AfterMenu(), "");
    EXPECT_EQ(board.program.LogName, "untouched");
    EXPECT_TRUE(board.program.FrontDoorChosen);
    EXPECT_FALSE(board.program.QuitRequested);
  }
}

TEST(ViewLogMenu, AnExtendedKeyIsTwoChoices) {
  // The 0 is unlisted; PgDn's scan code 81 is "Q" and answers the next menu.
  Board board;
  board.console.TypeExtended(81);
  ViewLogMenu(board.program);
  EXPECT_FALSE(board.program.QuitRequested);
  ViewLogMenu(board.program);
  EXPECT_TRUE(board.program.QuitRequested);
}

TEST(ViewLogMenu, UsersChoiceGoesToTheBrowser) {
  Board board;
  board.console.Type("u");
  try {
    ViewLogMenu(board.program);
    // FAIL returns from the test, so the checks after the catch run only when ProgramEnded was
    // thrown.
    FAIL() << "a board without SFUSERS.DAT ends the program";
  } catch (const ProgramEnded& ended) {
    EXPECT_EQ(ended.ExitCode, 1);
  }
  EXPECT_EQ(board.AfterMenu(), "Users\r\nSFUSERS.DAT not found! ... Halting !!!!\a\r\n");
  // Board starts with this flag set, so false shows that the choice cleared it although the call
  // ended in an exception.
  EXPECT_FALSE(board.program.FrontDoorChosen);
}

TEST(ViewLogMenu, ShellChoiceRunsInWhiteAndRestoresTheColour) {
  Board board;
  // Any attribute other than 15 would serve: it lets the shell's white and the restored colour be
  // told apart.
  board.console.SetTextColour(0x1E);
  board.console.Type("Sexit\r");
  ViewLogMenu(board.program);
  EXPECT_EQ(board.AfterMenu().substr(0, 5), "DOS\r\n");
  // The shell clears the screen on its way out in the colour it was entered
  // with, which the wrapper made bright white; then the menu's colour is back.
  EXPECT_EQ(board.console.Screen().At(0, 0).Attribute, 15);
  EXPECT_EQ(board.console.TextColour(), 0x1E);
}

TEST(ViewLogMenu, ShellWithTooLittleMemoryShowsNothing) {
  Board board;
  // 5 * 64 + 63 is 383, one below 6 * 64: the most that still holds only five whole units of 64.
  board.dos.SetLargestFreeBlock(5 * 64 + 63);
  board.console.Type("S");
  ViewLogMenu(board.program);
  EXPECT_EQ(board.AfterMenu(), "DOS\r\n");
}

}  // namespace
