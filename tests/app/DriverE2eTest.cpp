/*
 * Drives the program through a terminal session over a temporary board and checks the screen text,
 * the cursor, the raw output and the exit code. A test makes its TempBoard first, so that the
 * board outlives the session using it, then passes the options from OnBoard to a TerminalSession.
 * From there it alternates WaitForText and Type, since a key's meaning depends on the prompt that
 * reads it. Settle comes before a whole screen or the cursor is compared, and WaitForExit ends a
 * run. OnBoard fixes the clock, which lets the menu's date be compared as plain text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/BoardRun.h"
#include "tests/e2e/Harness.h"
#include "tests/e2e/TempBoard.h"

namespace {

// The title screen's logo in UTF-8, as the session reports it. The screen is compared whole, so
// the leading blanks count.
const std::vector<std::string> kLogo = {
    "                ██        ██    ██        ██    ████████████",
    "              ▒▒██      ▒▒██  ▒▒██      ▒▒██  ▒▒██▒▒▒▒▒▒▒▒██",
    "              ▒▒██      ▒▒██  ▒▒██      ▒▒██  ▒▒██      ▒▒██",
    "              ▒▒████████████  ▒▒██      ▒▒██  ▒▒████████████",
    "              ▒▒██▒▒▒▒▒▒▒▒██  ▒▒██      ▒▒██  ▒▒██▒▒▒▒▒▒▒▒██",
    "              ▒▒██      ▒▒██  ▒▒██      ▒▒██  ▒▒██      ▒▒██",
    "              ▒▒██      ▒▒██  ▒▒████████████  ▒▒████████████",
    "              ▒▒        ▒▒    ▒▒▒▒▒▒▒▒▒▒▒▒    ▒▒▒▒▒▒▒▒▒▒▒▒",
};

// Puts rows in the form they are compared in with ScreenText: a line feed after each row, and a
// run of line feeds at the end cut down to one. Rows "a", "", "" first give "a\n\n\n" and then
// "a\n", so empty rows at the bottom of a screen need not be listed exactly.
std::string Join(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) text += row + "\n";
  while (text.ends_with("\n\n")) text.pop_back();
  return text;
}

// Options for a run on this board under faketime. The fixed time is what makes the menu show
// "Tuesday 12-22-26 At 9:30" whenever the test runs; change one and the other must follow.
RunOptions OnBoard(const TempBoard& board, std::vector<std::string> arguments = {}) {
  RunOptions options = RunOnBoard(board, std::move(arguments));
  options.Wrapper = {"faketime", "2026-12-22 09:30:00"};
  return options;
}

// The menu from its heading to its prompt, thirteen rows with the empty ones counted. Whatever
// stands above it differs with the answers given earlier, so the test adds those rows itself.
const std::vector<std::string> kMenu = {
    ">> View Log File Menu <<",    "",
    "<C> ....... CALLERS.LOG",     "<H> ...... HEYSYSOP.LOG",
    "<N> ....... NEWUSER.ANS",     "<O> ....... SFMAINx.ANS",
    "<U> ....... SFUSERS.DAT",     "<P> ...... SFPURGED.DAT",
    "<F> .... FRONT DOOR LOG",     "<S> ...... SHELL To DOS",
    "<Q> .............. Quit",     "",
    "Choice [C:H:N:O:U:P:F:S:Q]:",
};

// Compares the whole screen at the title, the modem question and the menu, so a row too many or a
// shifted column fails here even where the words are right.
TEST(DriverEndToEnd, WalksFromTheTitleScreenToQuit) {
  TempBoard board;
  TerminalSession session(OnBoard(board));

  ASSERT_TRUE(session.WaitForText("Current Directory:"));
  session.Settle();
  // Twenty-seven lines so far: the first two have scrolled away.
  std::vector<std::string> title = {""};
  // One empty row, eight of logo and the sixteen below make 25 rows, which is what remains of the
  // 27 lines after two have scrolled off.
  title.insert(title.end(), kLogo.begin(), kLogo.end());
  for (const char* row :
       {"", "", "", "", "            << Front Door : Spitfire : Quillmere >>",
        "        ORVANTIS 1.0 - log viewer, user browser and modem control", "",
        "                 for the sysop of a Spitfire board", "", "", "", "",
        "FD Log File Can Be Specified On Command Line: IE: ORVANTIS D:\\FD\\FD.LOG", "",
        "Enter Path And File Name Of Front Door Log File Or",
        "<ENTER> For Default FD.LOG In Current Directory:"}) {
    title.emplace_back(row);
  }
  EXPECT_EQ(session.ScreenText(), Join(title));
  // Row and column count from 0: row 24 is the 25th, and the prompt's 48 characters and one blank
  // put the cursor in column 49.
  EXPECT_EQ(session.Cursor(), (std::pair<int, int>{24, 49}));

  session.Type("\r");
  ASSERT_TRUE(session.WaitForText("Set Com Port Off Hook [Y/n]?"));
  session.Settle();
  // Enter alone accepts the default path. The title is gone by now, and the question stands alone
  // on the second row.
  EXPECT_EQ(session.ScreenText(), "\nSet Com Port Off Hook [Y/n]?\n");

  session.Type("n");
  ASSERT_TRUE(session.WaitForText("Choice [C:H:N:O:U:P:F:S:Q]:"));
  session.Settle();
  // The single key n is echoed as the word "No". These five rows and the thirteen of kMenu make
  // 18, so the prompt is on row 17; its 27 characters and a blank give column 28.
  std::vector<std::string> menu = {"", "Set Com Port Off Hook [Y/n]? No", "",
                                   "              Tuesday 12-22-26 At 9:30", ""};
  menu.insert(menu.end(), kMenu.begin(), kMenu.end());
  EXPECT_EQ(session.ScreenText(), Join(menu));
  EXPECT_EQ(session.Cursor(), (std::pair<int, int>{17, 28}));

  session.Type("Q");
  EXPECT_EQ(session.WaitForExit(), 0);
  session.Settle();
  const std::string screen = session.ScreenText();
  EXPECT_NE(screen.find("Choice [C:H:N:O:U:P:F:S:Q]: Quit\n\n"
                        "              Thank you for using ORVANTIS 1.0\n"
                        "           Logs read, modem minded: back to the board.\n"),
            std::string::npos)
      << screen;
}

// Shows the typed path through the message for a log that is not there. Enter alone gives FD.LOG,
// and so does a lone "x", so an answer that is not empty may still lead to the default; "Q:" is
// kept as typed.
TEST(DriverEndToEnd, PathAnswerDecidesWhatTheFrontDoorChoiceOpens) {
  struct Case {
    const char* Typed;
    const char* NotFound;
  } cases[] = {
      {"\r", "FD.LOG not Found !!"},
      {"x\r", "FD.LOG not Found !!"},
      {"Q:\r", "Q: not Found !!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Typed);
    TempBoard board;
    TerminalSession session(OnBoard(board));
    ASSERT_TRUE(session.WaitForText("Current Directory:"));
    session.Type(c.Typed);
    ASSERT_TRUE(session.WaitForText("[Y/n]?"));
    // Two answers in one go: n for the modem question, then f for the menu's Front Door log.
    session.Type("nf");
    EXPECT_TRUE(session.WaitForText(c.NotFound)) << session.ScreenText();
    session.Type("q");
    EXPECT_EQ(session.WaitForExit(), 0);
  }
}

// A log named with an accented letter: typed at the prompt it is code page
// 437 (130 for \xC3\xA9), given on the command line it is the host's UTF-8;
// either way it is the host file spelt in UTF-8.
TEST(DriverEndToEnd, AnAccentedNameTypedOrGivenFindsTheHostsUtf8Name) {
  for (const bool typed : {true, false}) {
    SCOPED_TRACE(typed ? "typed" : "given");
    TempBoard board;
    board.Write("SF/NODE1/\xC3\xA9t\xC3\xA9.log",
                "  Tue 22 Dec 26, FrontDoor\r\n+ 09:00:10 Connect 9600\r\n");
    // Neither run names a folder, so the bare name has to lead to the log in SF/NODE1.
    RunOptions options = OnBoard(board, typed ? std::vector<std::string>{}
                                              : std::vector<std::string>{"\xC3\xA9t\xC3\xA9.log"});
    TerminalSession session(options);
    // A path on the command line takes the place of the path prompt, so only the typed run waits
    // for it.
    if (typed) {
      ASSERT_TRUE(session.WaitForText("Current Directory:"));
      session.Type("\xC3\xA9t\xC3\xA9.log\r");
    }
    ASSERT_TRUE(session.WaitForText("[Y/n]?")) << session.ScreenText();
    // The keys answer three prompts in turn: n the modem question, f the menu, t the way to list
    // the log. Below, x leaves the listing and q quits from the menu.
    session.Type("nft");
    EXPECT_TRUE(session.WaitForText("+ 09:00:10 Connect 9600")) << session.ScreenText();
    session.Type("xq");
    EXPECT_EQ(session.WaitForExit(), 0);
  }
}

// Keys sent before the program asks must be kept and handed out one to a prompt. If a prompt threw
// waiting input away, the run would stop at a later question and WaitForExit would not return 0.
TEST(DriverEndToEnd, OneArgumentAndKeysTypedAheadAnswerEachPromptInTurn) {
  TempBoard board;
  TerminalSession session(OnBoard(board, {"D:\\FD\\FD.LOG"}));
  session.Type("nfq");  // all at once, before the first prompt is up
  EXPECT_EQ(session.WaitForExit(), 0);
  session.Settle();
  const std::string screen = session.ScreenText();
  EXPECT_EQ(screen.find("Current Directory:"), std::string::npos) << "no path prompt";
  EXPECT_NE(screen.find("FD Log\nD:\\FD\\FD.LOG not Found !!\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Quit"), std::string::npos);
}

// Pins the exit codes, 2 for a mistake and 0 for help and version, and that the program ends
// without a key being typed.
TEST(DriverEndToEnd, CommandLineMistakesAreRefusedBeforeTheScreen) {
  TempBoard board;
  {
    TerminalSession session(OnBoard(board, {"a", "b"}));
    EXPECT_EQ(session.WaitForExit(), 2);
    EXPECT_NE(session.RawOutput().find("usage: orvantis [FD-LOG-PATH]"), std::string::npos);
    EXPECT_EQ(session.RawOutput().find("Front Door"), std::string::npos);
  }
  {
    TerminalSession session(OnBoard(board, {"--version"}));
    EXPECT_EQ(session.WaitForExit(), 0);
    EXPECT_NE(session.RawOutput().find("ORVANTIS 1.0"), std::string::npos);
  }
  // Help and version, long and short; an unknown option is a mistake, never
  // a log name: the title screen and the modem question never come up.
  const struct {
    std::vector<std::string> Arguments;
    int ExitCode;
    const char* Shown;
  } rows[] = {
      {{"--help"}, 0, "ORVANTIS_DRIVE_<L>"},
      {{"-h"}, 0, "ORVANTIS_DRIVE_<L>"},
      {{"-V"}, 0, "ORVANTIS 1.0.0"},
      {{"-x"}, 2, "usage: orvantis [FD-LOG-PATH]"},
      {{"--offhook"}, 2, "usage: orvantis [FD-LOG-PATH]"},
      {{"-h", "FD.LOG"}, 2, "usage: orvantis [FD-LOG-PATH]"},
      {{"FD.LOG", "NODE2.LOG"}, 2, "orvantis: one log path only: NODE2.LOG"},
  };
  for (const auto& row : rows) {
    // The trace takes the first argument, so a row added to the table needs at least one.
    SCOPED_TRACE(row.Arguments[0]);
    TerminalSession session(OnBoard(board, row.Arguments));
    EXPECT_EQ(session.WaitForExit(), row.ExitCode);
    EXPECT_NE(session.RawOutput().find(row.Shown), std::string::npos) << session.RawOutput();
    // "Quillmere" is a word of the title screen, so its absence from the raw output shows that the
    // title was never drawn, not even for a moment.
    EXPECT_EQ(session.RawOutput().find("Quillmere"), std::string::npos) << "no title screen";
  }
}

// The shell split the line: one argument with blanks is one host path,
// never the usage, for the program and for --check alike.
TEST(DriverEndToEnd, AnArgumentWithBlanksIsOneHostPath) {
  TempBoard board;
  std::filesystem::create_directories(board.Root() + "/Front Door");
  board.Write("Front Door/FD.LOG", "+ 09:12:00 Connect 2400 from the folder with a blank\r\n");
  const std::string log = board.Root() + "/Front Door/FD.LOG";
  {
    TerminalSession session(OnBoard(board, {log}));
    ASSERT_TRUE(session.WaitForText("[Y/n]?")) << session.RawOutput();
    session.Type("nf");
    ASSERT_TRUE(session.WaitForText("Option [B:T:S:P:Q]:")) << session.ScreenText();
    session.Type("b");
    ASSERT_TRUE(session.WaitForText("Connect 2400 from the folder with a blank"))
        << session.ScreenText();
    // The x must reach the prompt at the end of the listing; only then is the q read by the menu.
    ASSERT_TRUE(session.WaitForText("END: <Any KEY To Continue>")) << session.ScreenText();
    session.Type("xq");
    EXPECT_EQ(session.WaitForExit(), 0);
  }
  {
    // With --check no key is typed: the run reports the path and exits by itself.
    TerminalSession session(OnBoard(board, {"--check", log}));
    EXPECT_EQ(session.WaitForExit(), 0) << session.RawOutput();
    EXPECT_NE(session.RawOutput().find(log), std::string::npos) << session.RawOutput();
    EXPECT_EQ(session.RawOutput().find("usage:"), std::string::npos) << session.RawOutput();
  }
}

// The board has no log of this name. The message repeating it with its dash is the proof that the
// word was taken as a path and not refused as an option.
TEST(DriverEndToEnd, ALogNamedWithALeadingDashFollowsTheEndOfTheOptions) {
  TempBoard board;
  TerminalSession session(OnBoard(board, {"--", "-NODE1.LOG"}));
  session.Type("nf");
  EXPECT_TRUE(session.WaitForText("-NODE1.LOG not Found !!")) << session.ScreenText();
  session.Type("q");
  EXPECT_EQ(session.WaitForExit(), 0);
}

}  // namespace
