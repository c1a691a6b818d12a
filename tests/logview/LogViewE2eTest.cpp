// The log viewer in the real binary on a pseudo-terminal: opening the chosen
// file, the start-point menu, the search for today's date, and what of a
// file's bytes reaches the terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/Harness.h"
#include "tests/e2e/TempBoard.h"

namespace {

constexpr std::string_view kChoice = "Choice [C:H:N:O:U:P:F:S:Q]:";
constexpr std::string_view kOption = "Option [B:T:S:P:Q]:";
constexpr std::string_view kEnd = "END: <Any KEY To Continue>";

const std::string kFrontDoorLog =
    "  Fri 10 Jan 92, FD 2.02 start\r\n"
    "+ 23:58:10 Connect 2400\r\n"
    "  Sat 11 Jan 92, FD 2.02 start\r\n"
    "+ 00:07:12 Connect 9600\r\n";
const std::string kCallersLog =
    "01-10-92 22:15 Ada Quillby logged on\r\n"
    "01-11-92 08:02 Bo Marsh logged on\r\n"
    "01-11-92 09:40 Cy Node paged the sysop\r\n";

// Saturday 11 January 1992, the day the logs above end on.
const std::vector<std::string> kOnTheDay = {"faketime", "1992-01-11 14:05:00"};

// The board's node directory is the working directory; its Spitfire directory
// is C:\SF, and the Front Door log lies in C:\FD.
class LogViewE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(board.Root() + "/FD");
    board.Write("FD/FD.LOG", kFrontDoorLog);
    board.Write("SF/CALLERS.LOG", kCallersLog);
  }

  // Runs the program up to its first menu.
  std::unique_ptr<TerminalSession> AtMenu(
      std::string frontDoorLog, std::vector<std::string> wrapper = {},
      std::vector<std::pair<std::string, std::string>> more = {}) {
    RunOptions options;
    options.Arguments = {std::move(frontDoorLog)};
    options.Environment = {{"ORVANTIS_DRIVE_C", board.Root()}};
    options.Environment.insert(options.Environment.end(), more.begin(), more.end());
    options.WorkingDirectory = board.NodeDirectory();
    options.Wrapper = std::move(wrapper);
    auto session = std::make_unique<TerminalSession>(options);
    EXPECT_TRUE(session->WaitForText("[Y/n]?")) << session->ScreenText();
    session->Type("n");
    EXPECT_TRUE(session->WaitForText(kChoice)) << session->ScreenText();
    session->Settle();
    return session;
  }

  // The screen's rows from the last one that starts with `text` on.
  static std::vector<std::string> RowsFrom(TerminalSession& session, std::string_view text) {
    std::vector<std::string> rows;
    for (int row = 0; row < 25; ++row) {
      if (session.Row(row).starts_with(text)) rows.clear();
      rows.push_back(session.Row(row));
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }

  // Waits until the screen's last line is `text`: the screen may show older
  // copies of it further up.
  static bool WaitForLastRow(TerminalSession& session, std::string_view text) {
    for (int tries = 0; tries < 50; ++tries) {
      session.Settle(50, 1000);
      if (session.ScreenText().ends_with(std::string(text) + "\n")) return true;
    }
    return false;
  }

  // Whether the program holds a descriptor open on a file under the board.
  bool HoldsBoardFileOpen(TerminalSession& session) const {
    const std::string fds = "/proc/" + std::to_string(session.Pid()) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(fds)) {
      std::error_code error;
      const auto target = std::filesystem::read_symlink(entry.path(), error);
      if (!error && target.string().starts_with(board.Root())) return true;
    }
    return false;
  }

  TempBoard board;
};

TEST_F(LogViewE2eTest, FrontDoorLogIsOpenedByItsPathAsGiven) {
  for (const char* key : {"F", "f"}) {
    SCOPED_TRACE(key);
    auto session = AtMenu("C:\\fd\\Fd.Log");
    session->Type(key);
    ASSERT_TRUE(session->WaitForText(kOption)) << session->ScreenText();
    session->Type("B");
    ASSERT_TRUE(session->WaitForText(kEnd)) << session->ScreenText();
    session->Settle();
    EXPECT_EQ(RowsFrom(*session, "Choice"),
              (std::vector<std::string>{
                  "Choice [C:H:N:O:U:P:F:S:Q]: FD Log", "", ">>> Show Data Since <<<", "",
                  "<B> . Beginning Of File", "<T> ....... Todays Date", "<S> ...... Specify Date",
                  "<P> ... Particular Text", "<Q> .............. Quit", "",
                  "Option [B:T:S:P:Q]: Beginning", "", "  Fri 10 Jan 92, FD 2.02 start",
                  "+ 23:58:10 Connect 2400", "  Sat 11 Jan 92, FD 2.02 start",
                  "+ 00:07:12 Connect 9600", std::string(kEnd)}));
    session->Type("x");
    ASSERT_TRUE(WaitForLastRow(*session, kChoice)) << session->ScreenText();
    session->Type("Q");
    EXPECT_EQ(session->WaitForExit(), 0) << session->ScreenText();
  }
}

TEST_F(LogViewE2eTest, TodayFindsTheDaysFirstEntryInEachLogsOwnForm) {
  struct Case {
    const char* Key;
    std::vector<std::string> Rows;
  } cases[] = {
      {"F",
       {"Option [B:T:S:P:Q]: Today", "Searching! Please stand by....",
        "  Sat 11 Jan 92, FD 2.02 start", "", "+ 00:07:12 Connect 9600", std::string(kEnd)}},
      {"C",
       {"Option [B:T:S:P:Q]: Today", "Searching! Please stand by....",
        "01-11-92 08:02 Bo Marsh logged on", "", "01-11-92 09:40 Cy Node paged the sysop",
        std::string(kEnd)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Key);
    auto session = AtMenu("C:\\FD\\FD.LOG", kOnTheDay);
    session->Type(c.Key);
    ASSERT_TRUE(session->WaitForText(kOption)) << session->ScreenText();
    session->Type("T");
    ASSERT_TRUE(session->WaitForText(kEnd)) << session->ScreenText();
    session->Settle();
    EXPECT_EQ(RowsFrom(*session, "Option"), c.Rows);
  }
}

// Whatever keeps the file from being opened, the same line, and the menu
// again; nothing hangs on a FIFO or a device.
TEST_F(LogViewE2eTest, AFileThatCannotBeOpenedGivesTheNotFoundLine) {
  std::filesystem::remove(board.Root() + "/SF/CALLERS.LOG");
  ASSERT_EQ(mkfifo((board.Root() + "/FD/FIFO.LOG").c_str(), 0600), 0);
  struct Case {
    const char* FrontDoorLog;
    const char* Key;
    const char* Line;
  } cases[] = {
      {"C:\\FD\\FD.LOG", "c", "C:\\SF\\Callers.Log not Found !!"},
      {"C:\\FD\\NONE.LOG", "F", "C:\\FD\\NONE.LOG not Found !!"},
      {"C:\\NODIR\\FD.LOG", "F", "C:\\NODIR\\FD.LOG not Found !!"},
      {"C:\\FD", "F", "C:\\FD not Found !!"},
      {"C:\\FD\\FIFO.LOG", "F", "C:\\FD\\FIFO.LOG not Found !!"},
      {"D:\\zero", "F", "D:\\zero not Found !!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FrontDoorLog);
    auto session = AtMenu(c.FrontDoorLog, {}, {{"ORVANTIS_DRIVE_D", "/dev"}});
    session->Type(c.Key);
    ASSERT_TRUE(session->WaitForText(c.Line)) << session->ScreenText();
    ASSERT_TRUE(WaitForLastRow(*session, kChoice)) << session->ScreenText();
    const std::vector<std::string> rows = RowsFrom(*session, "Choice [C:H:N:O:U:P:F:S:Q]: ");
    ASSERT_GE(rows.size(), 3u) << session->ScreenText();
    EXPECT_EQ(rows[1], c.Line);
  }
}

TEST_F(LogViewE2eTest, QuitAndAnUnlistedKeyAtTheStartMenuCloseTheFile) {
  auto session = AtMenu("C:\\FD\\FD.LOG");
  session->Type("C");
  ASSERT_TRUE(session->WaitForText(kOption)) << session->ScreenText();
  session->Settle();
  EXPECT_TRUE(HoldsBoardFileOpen(*session)) << "the log is open at the start menu";

  session->Type("q");
  ASSERT_TRUE(session->WaitForText("Option [B:T:S:P:Q]: Quit")) << session->ScreenText();
  ASSERT_TRUE(WaitForLastRow(*session, kChoice)) << session->ScreenText();
  EXPECT_FALSE(HoldsBoardFileOpen(*session));

  session->Type("C");
  ASSERT_TRUE(session->WaitForText(kOption)) << session->ScreenText();
  session->Settle();
  session->Type("x");
  ASSERT_TRUE(WaitForLastRow(*session, kChoice)) << session->ScreenText();
  // No echo and no line end: the next menu's first line, a single space,
  // ends the prompt's line.
  const std::vector<std::string> rows = RowsFrom(*session, "Option [B:T:S:P:Q]:");
  ASSERT_GE(rows.size(), 2u) << session->ScreenText();
  EXPECT_EQ(rows[0], "Option [B:T:S:P:Q]:");
  EXPECT_EQ(rows.back(), kChoice);
  EXPECT_FALSE(HoldsBoardFileOpen(*session));
  session->Type("Q");
  EXPECT_EQ(session->WaitForExit(), 0);
}

TEST_F(LogViewE2eTest, PagesOf22WithTheMorePrompt) {
  std::string log;
  for (int i = 1; i <= 30; ++i) log += "line " + std::to_string(i) + "\r\n";
  board.Write("FD/FD.LOG", log);
  auto session = AtMenu("C:\\FD\\FD.LOG");
  session->Type("F");
  ASSERT_TRUE(session->WaitForText(kOption));
  session->Type("B");
  ASSERT_TRUE(session->WaitForText("MORE: <S>top, <N>onstop, < ENTER > to continue?"));
  session->Settle();
  EXPECT_EQ(session->Row(23), "line 22");
  EXPECT_EQ(session->Row(24), "MORE: <S>top, <N>onstop, < ENTER > to continue?");
  session->Type("\r");
  ASSERT_TRUE(session->WaitForText(kEnd));
  session->Settle();
  EXPECT_EQ(session->Row(23), "line 30");
  EXPECT_EQ(session->Row(22), "line 29");
  EXPECT_EQ(session->Row(24), kEnd);
  EXPECT_EQ(session->ScreenText().find("MORE"), std::string::npos) << "the prompt was erased";
}

// The bytes of a listed file are shown as glyphs; none of them reaches the
// terminal as a control byte, so a colour or clearing sequence in a log does
// nothing.
TEST_F(LogViewE2eTest, EscapeSequencesInAFileNeverReachTheTerminal) {
  using namespace std::string_literals;
  board.Write("FD/FD.LOG", "plain\r\n\x1b[31mRED\x1b[2J\x1b]0;t\x07\0z\r\nlast\r\n"s);
  auto session = AtMenu("C:\\FD\\FD.LOG");
  session->Type("F");
  ASSERT_TRUE(session->WaitForText(kOption));
  session->Type("B");
  ASSERT_TRUE(session->WaitForText(kEnd)) << session->ScreenText();
  session->Settle();
  // The bell rings and shows nothing; every other byte shows as its glyph.
  const std::string shown = "\u2190[31mRED\u2190[2J\u2190]0;t z";
  EXPECT_EQ(RowsFrom(*session, "plain"),
            (std::vector<std::string>{"plain", shown, "last", std::string(kEnd)}));
  const std::string& raw = session->RawOutput();
  for (const char* sequence : {"\x1b[31mRED", "RED\x1b[2J", "\x1b]0;t"}) {
    EXPECT_EQ(raw.find(sequence), std::string::npos) << "reached the terminal: " << sequence;
  }
  for (int row = 0; row < 25; ++row) {
    if (session->Row(row) == shown) {
      EXPECT_EQ(session->ColoursAt(row, 6).Foreground, 7) << "the colour sequence did nothing";
    }
  }
}

}  // namespace
