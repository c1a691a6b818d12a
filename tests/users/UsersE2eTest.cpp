// The user browser in the real program, on a board in a temporary directory:
// the record screen as a terminal shows it, a record rewritten by another
// process between two screens, PgDn leaving, and the missing user file.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "bbsfiles/RecordLayout.h"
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
  const std::string first = UserRecordWriter('\x01')
                                .String(L::UserName, "John Smith")
                                .String(L::Address, "12 High St, Ely")
                                .String(L::Password, "Zq9#kW")
                                .String(L::Phone, "555-0123")
                                .String(L::Birthdate, "03/14/61")
                                .Integer(L::Security, 100)
                                .Integer(L::OrigSecurity, -1)
                                .Integer(L::Uploads, 123456)
                                .Integer(L::Downloads, -7)
                                .Integer(L::TimesOn, 42)
                                .Integer(L::TimeLeft, -60)
                                .Integer(L::LastConf, 3)
                                .Integer(L::LastFileArea, 12)
                                .String(L::FirstLoggedOn, "01/11/92 14:05")
                                .Integer(L::XferProtocol, 2)
                                .String(L::NewFileCheck, "01/10/92")
                                .Flag(L::AllowPurge, 1)
                                .Flag(L::BadLogOff, 0)
                                .Flag(L::ScrollBack, 255)
                                .Flag(L::ExpertMode, 0)
                                .Flag(L::LockedOut, 2)
                                .Flag(L::Deleted, 0)
                                .Integer(L::TimesOnToday, 3)
                                .Integer(L::DownloadsToday, 255)
                                .Integer(L::ChatsToday, 258)
                                .Integer(L::IllegalLogOns, 9);
  board.WriteUsers(first + UserNamed("Ann Able"));
  TerminalSession session(board.Options());
  ReachMenu(session);

  session.Type("U");
  ASSERT_TRUE(session.WaitForText(kBrowserPrompt)) << session.ScreenText();
  session.Settle();
  EXPECT_EQ(Rows(session, 21),
            "Record #1 Of 2\n"
            "User Name......: John Smith\n"
            "Address........: 12 High St, Ely\n"
            "Password.......: ******\n"
            "Phone #........: 555-0123\n"
            "Birthdate......: 03/14/61\n"
            "Security.......: 100 : Origional Security: -1\n"
            "Uploads........: 123456\n"
            "Downloads......: -7\n"
            "Times On.......: 42\n"
            "Time Left......: -60\n"
            "Last Conf......: 3 : Last File Area: 12\n"
            "First Logged On: 01/11/92 14:05\n"
            "X-Fer Protocol.: 2\n"
            "New File Check.: 01/10/92\n"
            "Allow Purge: TRUE : Bad Log Off: FALSE : Scroll Back: TRUE\n"
            "Expert Mode: FALSE : Locked Out: TRUE : Deleted: FALSE\n"
            "Times On Today: 3 : Downloads Today: 255 : Chats Today:258 : Illegal Log Ons: 9\n"
            "\n"
            "[+] Next [-] Previous [F]ind User [Q]uit - Your Choice:\n"
            "\n");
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
