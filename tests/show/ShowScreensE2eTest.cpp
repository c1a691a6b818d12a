// orvantis --show in a pseudo-terminal: a screen of the demo board as the
// terminal shows it, cell by cell, and a hostile file that gets nothing of
// its own to the terminal.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/BoardRun.h"
#include "tests/e2e/Harness.h"
#include "tests/e2e/RunCommand.h"
#include "tests/e2e/TempBoard.h"
#include "tools/DemoScreens.h"

namespace {

// The main menu of the demo board as a caller sees it.
const std::vector<std::string> kMainMenu = {
    "╔════════════════════════════════════════════╗",
    "║             ▒██████    ▒██████             ║",
    "║             ▒██  ▒██  ▒██                  ║",
    "║             ▒██████    ▒█████              ║",
    "║             ▒██  ▒██       ▒██             ║",
    "║             ▒██████   ▒██████              ║",
    "║             ▒▒▒▒▒▒    ▒▒▒▒▒▒               ║",
    "║        ░▒▓ BRINDLEWICK STATION ▓▒░         ║",
    "║            Main Menu  -  Node 1            ║",
    "╠════════════════════════════════════════════╣",
    "║  [M] Messages         [F] File Areas       ║",
    "║  [D] Doors & Games    [B] Bulletins        ║",
    "║  [Q] QWK Mail         [W] Who Is On        ║",
    "║  [P] Page Sysop       [C] Comment          ║",
    "║  [S] Settings         [G] Goodbye          ║",
    "║ ▄▀▄▀▄▀▄▀▄▀▄▀▄▀▄▀▄▀▄▀▄▀▄▀▄▀▄▀▄▀▄▀▄▀▄▀▄▀▄▀▄▀ ║",
    "╚════════════════════════════════════════════╝",
    "Main Menu Choice:",
};

// Terminal palette numbers of the picture's colours: all bright, as every
// row of the screen starts bold.
constexpr int kBlue = 12;
constexpr int kCyan = 14;
constexpr int kWhite = 15;
constexpr int kYellow = 11;
constexpr int kGreen = 10;

// The foreground the picture has at a cell that shows a glyph.
int ExpectedForeground(int row, int column, char32_t glyph) {
  if (row == 17) return kGreen;  // the prompt line
  if (row == 0 || row == 9 || row == 15 || row == 16 || column == 0 || column == 45) return kBlue;
  if (row >= 1 && row <= 6) return kCyan;                                    // the logo
  if (row == 7) return glyph >= 0x2591 && glyph <= 0x2593 ? kBlue : kWhite;  // shades, name
  if (row == 8) return kCyan;
  // Entries: "[M]" at columns 3-5 and 24-26, then their labels.
  const bool key = (column >= 3 && column <= 5) || (column >= 24 && column <= 26);
  return key ? kYellow : kWhite;
}

std::u32string Decode(const std::string& utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? byte : byte & (0x7F >> length);
    for (int k = 1; k < length; ++k) c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out.push_back(c);
    i += static_cast<std::size_t>(length);
  }
  return out;
}

TEST(ShowScreensEndToEnd, ADemoScreenShowsCellByCellAsACallerSeesIt) {
  TempBoard board;
  board.Write("SF/SFMAIN1.ANS", MainScreen(1));
  TerminalSession session(ShowOnBoard(board, {"C:\\SF\\SFMAIN1.ANS"}));
  ASSERT_TRUE(session.WaitForText("-- End --")) << session.ScreenText();
  session.Settle();

  std::vector<std::string> expected = kMainMenu;
  expected.resize(24);
  expected.emplace_back(" -- End --  Enter, Space, Q or Esc: end   C:\\SF\\SFMAIN1.ANS");
  for (int row = 0; row < 25; ++row) {
    SCOPED_TRACE(row);
    ASSERT_EQ(session.Row(row), expected[static_cast<std::size_t>(row)]);
    const std::u32string glyphs = Decode(expected[static_cast<std::size_t>(row)]);
    for (int column = 0; column < 80; ++column) {
      const char32_t glyph =
          static_cast<std::size_t>(column) < glyphs.size() ? glyphs[column] : U' ';
      const CellColours colours = session.ColoursAt(row, column);
      if (row == 24) {
        // The prompt: black on white across the row.
        EXPECT_EQ(colours.Foreground, 0) << column;
        EXPECT_EQ(colours.Background, 7) << column;
      } else if (glyph != U' ') {
        EXPECT_EQ(colours.Foreground, ExpectedForeground(row, column, glyph)) << column;
        EXPECT_EQ(colours.Background, 0) << column;
      }
    }
  }
  EXPECT_EQ(session.Cursor(),
            (std::pair<int, int>{24, static_cast<int>(Decode(expected[24]).size())}));

  // Enter ends it; the prompt is gone and the picture stays.
  session.Type("\r");
  EXPECT_EQ(session.WaitForExit(), 0);
  session.Settle();
  EXPECT_EQ(session.Row(17), "Main Menu Choice:");
  EXPECT_EQ(session.Row(24), "");
  EXPECT_EQ(session.ColoursAt(10, 4).Foreground, kYellow);
}

// A screen file that tries to act on the terminal: title, clipboard, the
// alternate screen, a status query, hyperlinks and device control strings.
constexpr std::string_view kTitles = "\x1b]0;PWNED-TITLE\x07\x1b]2;PWNED-AGAIN\x1b\\";
std::string HostileScreen() {
  return std::string(kTitles) +
         "\x1b]52;c;UFdORUQtQ0xJUA==\x07"
         "\x1bP$qPWNED-DCS\x1b\\"
         "\x1bP+q544e\x1b\\"
         "\x1b_PWNED-APC\x1b\\"
         "\x1b[?1049h\x1b[6n\x1b[?25l\x1b[1;32mSafe and sound\x1b[0m\r\n"
         "\x1b]8;;http://pwned.invalid/\x1b\\a link\x1b]8;;\x1b\\\r\n";
}

TEST(ShowScreensEndToEnd, OscAndDcsReachNothingOfTheTerminal) {
  TempBoard board;
  board.Write("SF/HOSTILE.ANS", HostileScreen());
  TerminalSession session(ShowOnBoard(board, {"C:\\SF\\HOSTILE.ANS"}));
  ASSERT_TRUE(session.WaitForText("-- End --")) << session.ScreenText();
  session.Type("q");
  EXPECT_EQ(session.WaitForExit(), 0);
  session.Settle();

  EXPECT_EQ(session.Title(), "");
  const std::string& raw = session.RawOutput();
  for (const char* piece : {"PWNED", "UFdORUQ", "544e", "\x1b]", "\x1bP", "\x1b_", "\x1b^",
                            "\x1b[6n", "\x1b[?1049h", "pwned.invalid"}) {
    EXPECT_EQ(raw.find(piece), std::string::npos) << ::testing::PrintToString(std::string(piece));
  }
  EXPECT_EQ(session.Row(0), "Safe and sound");
  EXPECT_EQ(session.ColoursAt(0, 0).Foreground, kGreen);
  EXPECT_EQ(session.Row(1), "a link");
}

// Its title sequences through cat: the harness does see what a raw copy
// lets through, so the test above can fail. (The whole file through cat
// crashes the test's own terminal emulator on its DCS query.)
TEST(ShowScreensEndToEnd, ARawCopyOfItsTitlesChangesTheTitle) {
  TempBoard board;
  board.Write("SF/HOSTILE.ANS", std::string(kTitles));
  RunOptions options = ShowOnBoard(board, {board.Root() + "/SF/HOSTILE.ANS"});
  options.Wrapper = {"sh", "-c", "cat \"$3\"", "sh"};  // $1 the program, $2 --show
  TerminalSession session(options);
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(session.Title(), "PWNED-AGAIN");
}

TEST(ShowScreensEndToEnd, MissingFilesAreNamedAfterTheOthersAreShown) {
  TempBoard board;
  board.Write("SF/SFMAIN2.ANS", MainScreen(2));
  TerminalSession session(ShowOnBoard(board, {"C:\\SF\\SFMAIN9.ANS", "..\\SFMAIN2.ANS"}));
  ASSERT_TRUE(session.WaitForText("File Areas Choice:")) << session.ScreenText();
  EXPECT_EQ(session.ScreenText().find("SFMAIN9"), std::string::npos) << "not before the end";
  session.Type(" ");
  EXPECT_EQ(session.WaitForExit(), 1);
  session.Settle();
  EXPECT_TRUE(session.WaitForText("orvantis: C:\\SF\\SFMAIN9.ANS: file not found"))
      << session.ScreenText();
}

// Not a terminal on standard output: the screen as text, or as clean ANSI.
std::string RunToPipe(const TempBoard& board, const std::string& arguments, int& exitCode) {
  const std::string command = "cd '" + board.NodeDirectory() + "' && ORVANTIS_DRIVE_C='" +
                              board.Root() + "' '" + OrvantisBinary() + "' --show " + arguments +
                              " 2>/dev/null";
  Finished run = RunCommand({"/bin/sh", "-c", command}, {}, "");
  exitCode = run.ExitCode;
  return std::move(run.Out);
}

TEST(ShowScreensEndToEnd, ToAPipeTheScreenIsTextOrCleanAnsi) {
  TempBoard board;
  board.Write("SF/SFMAIN1.ANS", MainScreen(1));
  int exitCode = -1;
  std::string expected;
  for (const std::string& row : kMainMenu) expected += row + "\n";
  EXPECT_EQ(RunToPipe(board, "'C:\\SF\\SFMAIN1.ANS'", exitCode), expected);
  EXPECT_EQ(exitCode, 0);

  const std::string ansi = RunToPipe(board, "--ansi '..\\SFMAIN1.ANS'", exitCode);
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(ansi.starts_with("\x1b[0;1;34;40m╔═")) << ansi.substr(0, 40);
  EXPECT_NE(ansi.find("\x1b[0;1;33;40m[M] \x1b[0;1;37;40mMessages"), std::string::npos);
  EXPECT_EQ(RunToPipe(board, "", exitCode), "");
  EXPECT_EQ(exitCode, 2);
}

// --info and --html write a report or a page even on a terminal; no byte of
// a SAUCE record reaches the terminal as a control.
TEST(ShowScreensEndToEnd, InfoAndHtmlGoOutAsTextOnATerminalToo) {
  TempBoard board;
  std::string record = "SAUCE00";
  record.resize(128, ' ');
  record.replace(7, 20, "\x1b]0;PWNED-TITLE\x07Menu");
  std::fill(record.begin() + 90, record.end(), '\0');
  record[94] = 1;
  record[95] = 1;
  board.Write("SF/SAUCED.ANS", "\x1b[1;32mok\r\n\x1a" + record);
  TerminalSession session(ShowOnBoard(board, {"--info", "C:\\SF\\SAUCED.ANS", "C:\\SF\\NONE.ANS"}));
  EXPECT_EQ(session.WaitForExit(), 1) << "a file not read";
  session.Settle();
  EXPECT_EQ(session.Title(), "");
  EXPECT_EQ(session.RawOutput().find("\x1b]"), std::string::npos);
  EXPECT_TRUE(session.WaitForText("title          ←]0;PWNED-TITLE•Menu")) << session.ScreenText();
  EXPECT_TRUE(session.WaitForText("orvantis: C:\\SF\\NONE.ANS: file not found"));

  int exitCode = -1;
  const std::string page = RunToPipe(board, "--html 'C:\\SF\\SAUCED.ANS'", exitCode);
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>")) << page.substr(0, 40);
  EXPECT_NE(page.find(">ok</span>"), std::string::npos);
  const std::string info = RunToPipe(board, "--info 'C:\\SF\\SAUCED.ANS'", exitCode);
  EXPECT_EQ(info.find("no SAUCE"), std::string::npos);
  EXPECT_NE(info.find("SAUCE record, version 00"), std::string::npos) << info;
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(RunToPipe(board, "--ansi --html 'C:\\SF\\SAUCED.ANS'", exitCode), "");
  EXPECT_EQ(exitCode, 2) << "two forms";
}

}  // namespace
