// The shell in the real program, on a board in a temporary directory: what
// children print staying on the screen, a CD shown at the next prompt and
// undone by EXIT, Ctrl-C ending the child and not the program, and the
// terminal modes handed to the child and taken back.
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "bbsrecords/RecordLayout.h"
#include "tests/e2e/Harness.h"
#include "tests/e2e/TempBoard.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMenuPrompt = "Choice [C:H:N:O:U:P:F:S:Q]:";
constexpr std::string_view kBanner = "Shelled to DOS (";
constexpr std::string_view kBannerEnd = "K Free) ... Type EXIT to return to ORVANTIS";

// The board of the end-to-end tests, with a Logs folder in the node directory.
struct Board : TempBoard {
  Board() { fs::create_directories(Node / "Logs"); }

  RunOptions Options() const {
    RunOptions options;
    options.Arguments = {"FD.LOG"};
    options.Environment = {{"ORVANTIS_DRIVE_C", Root()}, {"COMSPEC", "/bin/sh"}};
    options.WorkingDirectory = NodeDirectory();
    return options;
  }

  const fs::path Node = NodeDirectory();
};

// Start-up as far as the view menu, the modem left alone, then "S".
void EnterShell(TerminalSession& session) {
  ASSERT_TRUE(session.WaitForText("Set Com Port Off Hook [Y/n]?")) << session.ScreenText();
  session.Type("n");
  ASSERT_TRUE(session.WaitForText(kMenuPrompt)) << session.ScreenText();
  session.Type("S");
  ASSERT_TRUE(session.WaitForText("C:\\SF\\NODE1>")) << session.ScreenText();
}

bool IsBanner(const std::string& row) {
  return row.rfind(kBanner, 0) == 0 && row.size() > kBanner.size() + kBannerEnd.size() &&
         row.substr(row.size() - kBannerEnd.size()) == kBannerEnd;
}

int Banners(TerminalSession& session) {
  int banners = 0;
  for (int row = 0; row < 25; ++row) banners += IsBanner(session.Row(row)) ? 1 : 0;
  return banners;
}

std::string LastRow(TerminalSession& session) {
  for (int row = 24; row >= 0; --row) {
    if (!session.Row(row).empty()) return session.Row(row);
  }
  return {};
}

// Waits until the shell asks again: a banner more than `banners`, and
// `prompt` on the last row.
bool WaitForPrompt(TerminalSession& session, int banners, std::string_view prompt,
                   int timeoutMs = 5000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    session.Settle(50, 500);
    if (Banners(session) > banners && LastRow(session) == prompt) return true;
  }
  return false;
}

// Types a line and waits until the shell asks for the next one.
void RunLine(TerminalSession& session, std::string_view line, std::string_view nextPrompt) {
  const int banners = Banners(session);
  session.Type(std::string(line) + "\r");
  ASSERT_TRUE(WaitForPrompt(session, banners, nextPrompt)) << session.ScreenText();
}

TEST(ShellE2e, WhatAChildPrintsStaysBelowTheBannerAndTheNextPromptFollows) {
  Board board;
  TerminalSession session(board.Options());
  EnterShell(session);
  EXPECT_TRUE(IsBanner(session.Row(0))) << session.Row(0);
  EXPECT_EQ(session.Row(1), "C:\\SF\\NODE1>");
  EXPECT_EQ(session.Cursor(), (std::pair<int, int>{1, 12}));

  RunLine(session, "printf 'One\\nTwo\\n'; echo MiXed Case", "C:\\SF\\NODE1>");
  EXPECT_EQ(session.Row(1), "C:\\SF\\NODE1>printf 'One\\nTwo\\n'; echo MiXed Case");
  EXPECT_EQ(session.Row(2), "One");
  EXPECT_EQ(session.Row(3), "Two");
  EXPECT_EQ(session.Row(4), "MiXed Case");
  EXPECT_EQ(session.Row(5), "");
  EXPECT_TRUE(IsBanner(session.Row(6))) << session.Row(6);
  EXPECT_EQ(session.Row(7), "C:\\SF\\NODE1>");
}

TEST(ShellE2e, ACdShowsAtTheNextPromptAndExitGoesBackToWhereTheShellStarted) {
  Board board;
  TerminalSession session(board.Options());
  EnterShell(session);
  RunLine(session, "cd Logs", "C:\\SF\\NODE1\\Logs>");
  RunLine(session, "cd .. && cd .. && exit 3", "C:\\SF>");

  session.Type("exit\r");
  ASSERT_TRUE(session.WaitForText(kMenuPrompt)) << session.ScreenText();
  session.Settle();
  // The screen was cleared: the menu stands at the top, the shell is gone.
  EXPECT_EQ(session.ScreenText().find("Shelled to DOS"), std::string::npos);
  EXPECT_EQ(session.Row(3), ">> View Log File Menu <<") << session.ScreenText();

  session.Type("S");
  ASSERT_TRUE(session.WaitForText("C:\\SF\\NODE1>")) << session.ScreenText();
  RunLine(session, "pwd", "C:\\SF\\NODE1>");
  EXPECT_EQ(session.Row(2), board.Node.string());
}

TEST(ShellE2e, CtrlCEndsTheChildButNotTheProgram) {
  Board board;
  TerminalSession session(board.Options());
  EnterShell(session);
  session.Type("echo started; sleep 30\r");
  ASSERT_TRUE(session.WaitForText("started\n")) << session.ScreenText();
  session.Settle();
  session.Type("\x03");
  ASSERT_TRUE(WaitForPrompt(session, 1, "C:\\SF\\NODE1>")) << session.ScreenText();
  // Ctrl-C at the shell's own prompt passes too.
  session.Type("\x03");
  RunLine(session, "echo alive", "C:\\SF\\NODE1>");
  EXPECT_NE(session.ScreenText().find("alive\n"), std::string::npos) << session.ScreenText();
  EXPECT_EQ(session.WaitForExit(200), -1) << "the program ended";

  session.Type("exit\r");
  ASSERT_TRUE(session.WaitForText(kMenuPrompt)) << session.ScreenText();
  session.Type("Q");
  EXPECT_EQ(session.WaitForExit(), 0) << session.ScreenText();
}

TEST(ShellE2e, TheChildHasTheTerminalModesOfTheStartAndTheProgramGetsItsOwnBack) {
  Board board;
  TerminalSession session(board.Options());
  EnterShell(session);
  const termios program = session.Modes();
  EXPECT_EQ(program.c_lflag & (ICANON | ECHO), 0u);

  RunLine(session, "stty -a | grep -ow -e -icanon -e icanon -e -echo -e echo | xargs",
          "C:\\SF\\NODE1>");
  EXPECT_EQ(session.Row(2), "icanon echo") << session.ScreenText();

  const termios back = session.Modes();
  EXPECT_EQ(back.c_lflag, program.c_lflag);
  EXPECT_EQ(back.c_iflag, program.c_iflag);
}

TEST(ShellE2e, AnInterpreterThatIsNoShellGetsTheLineAsTyped) {
  Board board;
  RunOptions options = board.Options();
  options.Environment.emplace_back("COMSPEC", "/bin/echo");
  TerminalSession session(options);
  EnterShell(session);
  RunLine(session, "it's $HOME; cd ..", "C:\\SF\\NODE1>");
  EXPECT_EQ(session.Row(2), "-c it's $HOME; cd ..") << session.ScreenText();
}

TEST(ShellE2e, AFoundBatchFileRunsWhateverItsDirectoryIsNamed) {
  // Not executable, in a directory whose name holds a blank and shell
  // characters: read by the interpreter, and its CD shows at the prompt.
  Board board;
  fs::create_directories(board.Root() + "/BAT/A B;>0");
  board.Write("BAT/A B;>0/RUNME.BAT", "echo ran \"$1\"; cd ..\n");
  TerminalSession session(board.Options());
  EnterShell(session);
  RunLine(session, "cd '" + board.Root() + "/BAT/A B;>0'", "C:\\BAT\\A B;>0>");
  RunLine(session, "runme x 2>/dev/null", "C:\\BAT>");
  EXPECT_NE(session.ScreenText().find("\nran x\n"), std::string::npos) << session.ScreenText();
  EXPECT_FALSE(fs::exists(board.Root() + "/BAT/A B;>0/0RUNME.BAT"));
}

}  // namespace
