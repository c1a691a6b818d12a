// The user browser in the real program, on a board in a temporary directory:
// the record screen as a terminal shows it, a record rewritten by another
// process between two screens, PgDn leaving, and the missing user file.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "bbsrecords/RecordLayout.h"
#include "tests/e2e/Harness.h"
#include "tests/e2e/TempBoard.h"
#include "tests/users/UserRecordWriter.h"

namespace {

namespace fs = std::filesystem;
namespace L = UserLayout;

// The board of the end-to-end tests, with its user file.
struct Board : TempBoard {
  fs::path UserFile() const { return fs::path(Root()) / "SF" / "SFUSERS.DAT"; }
  void WriteUsers(const std::string& contents) const { Write("SF/SFUSERS.DAT", contents); }
  // Overwrites one record in place, as the board does while it runs.
  void RewriteRecord(int index, const std::string& record) const {
    std::fstream file(UserFile(), std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(index * L::kRecordSize));
    file << record;
  }

  RunOptions Options() const {
    RunOptions options;
    options.Arguments = {"FD.LOG"};
    options.Environment = {{"ORVANTIS_DRIVE_C", Root()}};
    options.WorkingDirectory = NodeDirectory();
    return options;
  }
};

constexpr std::string_view kMenuPrompt = "Choice [C:H:N:O:U:P:F:S:Q]:";
constexpr std::string_view kBrowserPrompt =
    "[+] Next [-] Previous [F]ind User [Q]uit - Your Choice:";

// Start-up as far as the view menu, the modem left alone.
void ReachMenu(TerminalSession& session) {
  ASSERT_TRUE(session.WaitForText("Set Com Port Off Hook [Y/n]?")) << session.ScreenText();
  session.Type("n");
  ASSERT_TRUE(session.WaitForText(kMenuPrompt)) << session.ScreenText();
}

std::string Rows(TerminalSession& session, int count) {
  std::string rows;
  for (int row = 0; row < count; ++row) rows += session.Row(row) + "\n";
  return rows;
}

TEST(UsersE2e, ShowsTheRecordAsOnDiskAndLeavesOnPgDn) {
  Board board;
  const std::string first = EveryFieldRecord('\x01', "Zq9#kW");
  board.WriteUsers(first + UserNamed("Ann Able"));
  TerminalSession session(board.Options());
  ReachMenu(session);

  session.Type("U");
  ASSERT_TRUE(session.WaitForText(kBrowserPrompt)) << session.ScreenText();
  session.Settle();
  EXPECT_EQ(Rows(session, 21), "Record #1 Of 2\n" + kEveryFieldRows + "\n");
  EXPECT_EQ(session.Cursor(), std::make_pair(19, static_cast<int>(kBrowserPrompt.size()) + 1));

  // Another process rewrites the record on screen; any key draws it anew.
  board.RewriteRecord(0, UserRecordWriter().String(L::UserName, "Ann Baker").Bytes());
  session.Type(" ");
  ASSERT_TRUE(session.WaitForText("User Name......: Ann Baker")) << session.ScreenText();
  EXPECT_EQ(session.Row(0), "Record #1 Of 2");
  EXPECT_EQ(session.Row(3), "Password.......:");

  // PgDn: its 0 redraws the record and its scan code, that of "Q", leaves.
  session.Type("\x1b[6~");
  ASSERT_TRUE(session.WaitForText(kMenuPrompt)) << session.ScreenText();
  session.Type("Q");
  EXPECT_EQ(session.WaitForExit(), 0) << session.ScreenText();
  EXPECT_EQ(session.RawOutput().find("Zq9#kW"), std::string::npos);
}

TEST(UsersE2e, AMissingUserFileHaltsWithExitCodeOne) {
  Board board;
  TerminalSession session(board.Options());
  ReachMenu(session);
  session.Type("U");
  EXPECT_EQ(session.WaitForExit(), 1) << session.ScreenText();
  const std::string screen = session.ScreenText();
  EXPECT_NE(screen.find("Users\nSFUSERS.DAT not found! ... Halting !!!!"), std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("Thank you for using"), std::string::npos) << "no closing lines";
  EXPECT_NE(session.RawOutput().find('\a'), std::string::npos) << "the bell";
}

}  // namespace
