// The real binary in windows of other sizes than 80 x 25, in other character
// sets and with other TERMs: what the window shows, what bytes reach it, and
// that no key is lost on the way.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/Harness.h"
#include "tests/e2e/RunCommand.h"
#include "tests/e2e/TempBoard.h"
#include "tests/users/UserRecordWriter.h"

namespace {

constexpr std::string_view kModemQuestion = "[Y/n]?";
constexpr std::string_view kMenu = ">> View Log File Menu <<";
constexpr std::string_view kChoice = "Choice [C:H:N:O:U:P:F:S:Q]:";
constexpr std::string_view kOption = "Option [B:T:S:P:Q]:";
constexpr std::string_view kMore = "MORE: <S>top, <N>onstop, < ENTER > to continue?";
constexpr std::string_view kEnd = "END: <Any KEY To Continue>";
constexpr std::string_view kNotFound = "SFNODE.DAT.Dat Not Found!!";
constexpr std::string_view kBrowserPrompt =
    "[+] Next [-] Previous [F]ind User [Q]uit - Your Choice:";

std::string Numbered(int count) {
  std::string log;
  for (int line = 1; line <= count; ++line) log += "log line " + std::to_string(line) + "\r\n";
  return log;
}

// The bytes a terminal would take as data, once its own sequences (CSI, OSC,
// charset and keypad selections) are taken out.
std::string DataBytes(const std::string& raw) {
  std::string data;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\x1b') {
      data.push_back(raw[i]);
      continue;
    }
    if (i + 1 >= raw.size()) break;
    const char introducer = raw[++i];
    if (introducer == '[') {
      while (++i < raw.size() && !(raw[i] >= 0x40 && raw[i] <= 0x7E)) {
      }
    } else if (introducer == ']') {
      while (++i < raw.size() && raw[i] != '\x07' && !(raw[i] == '\\' && raw[i - 1] == '\x1b')) {
      }
    } else {
      while (i < raw.size() && raw[i] >= 0x20 && raw[i] <= 0x2F) ++i;  // intermediates, final
    }
  }
  return data;
}

// Every byte that would reach the terminal as something other than text:
// controls but CR, LF, BS and BEL; with `below`, any byte from it up; with
// `noC1`, the C1 bytes an 8-bit terminal acts on.
std::vector<int> BadBytes(const std::string& data, int below, bool noC1) {
  std::vector<int> bad;
  for (const char c : data) {
    const auto byte = static_cast<unsigned char>(c);
    const bool control =
        (byte < 0x20 && byte != '\r' && byte != '\n' && byte != '\b' && byte != '\a') ||
        byte == 0x7F;
    if (control || byte >= below || (noC1 && byte >= 0x80 && byte < 0xA0)) bad.push_back(byte);
  }
  return bad;
}

class TerminalSizeE2eTest : public ::testing::Test {
 protected:
  RunOptions Options(int rows = 24, int columns = 80) const {
    RunOptions options;
    options.WorkingDirectory = board.NodeDirectory();
    options.Environment.emplace_back("ORVANTIS_DRIVE_C", board.Root());
    options.Arguments = {"C:\\FD.LOG"};
    options.Rows = rows;
    options.Columns = columns;
    return options;
  }

  static std::unique_ptr<TerminalSession> AtMenu(const RunOptions& options) {
    auto session = std::make_unique<TerminalSession>(options);
    EXPECT_TRUE(session->WaitForText(kModemQuestion)) << session->ScreenText();
    session->Type("n");
    EXPECT_TRUE(session->WaitForText(kChoice)) << session->ScreenText();
    session->Settle();
    return session;
  }

  // The last row that shows anything.
  static int LastRow(TerminalSession& session, int rows) {
    for (int row = rows - 1; row >= 0; --row) {
      if (!session.Row(row).empty()) return row;
    }
    return -1;
  }

  static void Capture(const char* what, TerminalSession& session) {
    std::printf("---- %s ----\n%s----\n", what, session.ScreenText().c_str());
  }

  TempBoard board;
};

// At 80 x 24 the menu and a page of a listing read whole: the prompt on the
// last row, and above it the lines that lead to it.
TEST_F(TerminalSizeE2eTest, At80x24TheMenuAndAListingPageReadWhole) {
  board.Write("FD.LOG", Numbered(60));
  auto session = AtMenu(Options());
  Capture("menu at 80 x 24", *session);
  const std::string screen = session->ScreenText();
  EXPECT_NE(screen.find(kMenu), std::string::npos) << screen;
  const int choice = LastRow(*session, 24);
  EXPECT_EQ(session->Row(choice), std::string(kChoice)) << screen;
  // The screen's first 24 rows, as a window of 25 shows them: a blank row
  // left out below the prompt, none above it.
  EXPECT_EQ(session->Row(0), "") << "the screen's first row";
  EXPECT_EQ(session->Row(1), "Set Com Port Off Hook [Y/n]? No");
  EXPECT_EQ(session->Cursor(), std::make_pair(choice, static_cast<int>(kChoice.size()) + 1));

  session->Type("F");
  ASSERT_TRUE(session->WaitForText(kOption)) << session->ScreenText();
  session->Type("B");
  ASSERT_TRUE(session->WaitForText(kMore)) << session->ScreenText();
  session->Settle();
  Capture("listing page at 80 x 24", *session);
  EXPECT_EQ(session->Row(23), std::string(kMore));
  EXPECT_EQ(session->Row(22), "log line 22") << "the line before the prompt";
  EXPECT_EQ(session->Row(1), "log line 1") << session->ScreenText();

  // The next page, then the end, then the menu below it all.
  session->Type("\r");
  ASSERT_TRUE(session->WaitForText("log line 44")) << session->ScreenText();
  session->Settle();
  EXPECT_EQ(session->Row(22), "log line 44");
  EXPECT_EQ(session->Row(23), std::string(kMore));
  session->Type("N");
  ASSERT_TRUE(session->WaitForText(kEnd)) << session->ScreenText();
  session->Settle();
  EXPECT_EQ(session->Row(22), "log line 60");
  EXPECT_EQ(session->Row(23), std::string(kEnd));
  session->Type("x");
  ASSERT_TRUE(session->WaitForText(kMenu)) << session->ScreenText();
  session->Settle();
  Capture("menu below the listing at 80 x 24", *session);
  EXPECT_EQ(session->Row(23), std::string(kChoice));
  session->Type("Q");
  EXPECT_EQ(session->WaitForExit(), 0) << session->ScreenText();
}

// At 80 x 24 a search's screen is the line found, the blank line under it,
// a page of 22 lines and MORE: the blank line is the row left out, so the
// line found stays in view above its page. The next page, and a non-stop
// run to the END prompt, read as on 25 rows.
TEST_F(TerminalSizeE2eTest, At80x24TheLineASearchFoundShowsAboveItsPage) {
  constexpr int kLines = 100;
  const auto callers = [](int line) {
    return "caller " + std::to_string(line) + (line <= 30 ? " 01-10-92" : " 01-11-92");
  };
  const auto frontDoor = [](int line) {
    return std::string(line <= 30 ? "Fri 10 Jan 92," : "Sat 11 Jan 92,") + " fd line " +
           std::to_string(line);
  };
  std::string callersLog;
  std::string frontDoorLog;
  for (int line = 1; line <= kLines; ++line) {
    callersLog += callers(line) + "\r\n";
    frontDoorLog += frontDoor(line) + "\r\n";
  }
  board.Write("SF/CALLERS.LOG", callersLog);
  board.Write("FD.LOG", frontDoorLog);
  const struct {
    const char* keys;  // at the menu, then at the start-point menu
    const char* text;  // typed at the text dialogue, if any
    std::function<std::string(int)> line;
    int found;  // the line the search finds
  } cases[] = {
      {"CT", nullptr, callers, 31},       // today's date in the Spitfire form
      {"CP", "caller 40 ", callers, 40},  // a text
      {"FT", nullptr, frontDoor, 31},     // today's date in the Front Door form
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    RunOptions options = Options();
    options.Wrapper = {"faketime", "1992-01-11 14:05:00"};
    auto session = AtMenu(options);
    session->Type(std::string(1, c.keys[0]));
    ASSERT_TRUE(session->WaitForText(kOption)) << session->ScreenText();
    session->Type(std::string(1, c.keys[1]));
    if (c.text != nullptr) {
      ASSERT_TRUE(session->WaitForText("[Case Sensitive]:")) << session->ScreenText();
      session->Type(std::string(c.text) + "\r");
    }
    ASSERT_TRUE(session->WaitForText(kMore)) << session->ScreenText();
    session->Settle();
    Capture("a search's first page at 80 x 24", *session);
    EXPECT_EQ(session->Row(0), c.line(c.found)) << "the line found";
    EXPECT_EQ(session->Row(1), c.line(c.found + 1)) << "the page's first line";
    EXPECT_EQ(session->Row(22), c.line(c.found + 22));
    EXPECT_EQ(session->Row(23), std::string(kMore));
    EXPECT_EQ(session->Cursor(), std::make_pair(23, static_cast<int>(kMore.size())));

    // Enter: the next page scrolls the line found away, as on 25 rows.
    session->Type("\r");
    ASSERT_TRUE(session->WaitForText(c.line(c.found + 44))) << session->ScreenText();
    session->Settle();
    EXPECT_EQ(session->Row(0), c.line(c.found + 22)) << "rows 2-25";
    EXPECT_EQ(session->Row(22), c.line(c.found + 44));
    EXPECT_EQ(session->Row(23), std::string(kMore));

    // Non-stop to the end: the last lines and the END prompt.
    session->Type("N");
    ASSERT_TRUE(session->WaitForText(kEnd)) << session->ScreenText();
    session->Settle();
    EXPECT_EQ(session->Row(21), c.line(kLines - 1));
    EXPECT_EQ(session->Row(22), c.line(kLines));
    EXPECT_EQ(session->Row(23), std::string(kEnd));
    session->Type("x");
    ASSERT_TRUE(session->WaitForText(kMenu)) << session->ScreenText();
    session->Settle();
    EXPECT_EQ(session->Row(23), std::string(kChoice)) << "the menu below the listing";
    session->Type("Q");
    EXPECT_EQ(session->WaitForExit(), 0) << session->ScreenText();
  }
}

// At 80 x 24 the screens that are cleared and written from the top (a user
// record, the menu after the shell) show as on 25 rows: the row left out is
// a blank one below them.
TEST_F(TerminalSizeE2eTest, At80x24TheUserBrowserAndTheShellsReturnReadWhole) {
  board.Write("SF/SFUSERS.DAT", EveryFieldRecord('\x01', "Zq9#kW") + UserNamed("Ann Able"));
  RunOptions options = Options();
  options.Environment.emplace_back("COMSPEC", "/bin/sh");
  auto session = AtMenu(options);
  session->Type("U");
  ASSERT_TRUE(session->WaitForText(kBrowserPrompt)) << session->ScreenText();
  session->Settle();
  std::string rows;
  for (int row = 0; row < 21; ++row) rows += session->Row(row) + "\n";
  EXPECT_EQ(rows, "Record #1 Of 2\n" + kEveryFieldRows + "\n");
  EXPECT_EQ(session->Cursor(), std::make_pair(19, static_cast<int>(kBrowserPrompt.size()) + 1));
  session->Type("Q");
  ASSERT_TRUE(session->WaitForText(kChoice)) << session->ScreenText();

  // The shell scrolls the window as a stream; after EXIT the menu stands at
  // the top of a cleared screen, nothing of the shell left.
  session->Type("S");
  ASSERT_TRUE(session->WaitForText("C:\\SF\\NODE1>")) << session->ScreenText();
  session->Type("seq 1 40\r");
  ASSERT_TRUE(session->WaitForText("\n40\n")) << session->ScreenText();
  session->Type("EXIT\r");
  ASSERT_TRUE(session->WaitForText(kChoice)) << session->ScreenText();
  session->Settle();
  Capture("the menu after the shell at 80 x 24", *session);
  const std::string screen = session->ScreenText();
  EXPECT_EQ(screen.find("Shelled to DOS"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("\n40\n"), std::string::npos) << screen;
  EXPECT_EQ(session->Row(3), std::string(kMenu)) << screen;
  const int choice = LastRow(*session, 24);
  EXPECT_EQ(session->Row(choice), std::string(kChoice));
  EXPECT_EQ(session->Cursor(), std::make_pair(choice, static_cast<int>(kChoice.size()) + 1));
  session->Type("Q");
  EXPECT_EQ(session->WaitForExit(), 0) << session->ScreenText();
}

// A window of 120 x 40 shows the 80 x 25 screen at its top left, and nothing
// anywhere else.
TEST_F(TerminalSizeE2eTest, ALargeWindowShowsTheScreenAtTheTopLeft) {
  board.Write("FD.LOG", Numbered(60));
  auto session = AtMenu(Options(40, 120));
  session->Type("F");
  ASSERT_TRUE(session->WaitForText(kOption)) << session->ScreenText();
  session->Type("B");
  ASSERT_TRUE(session->WaitForText(kMore)) << session->ScreenText();
  session->Settle();
  EXPECT_EQ(session->Row(24), std::string(kMore)) << "the screen's last row";
  EXPECT_EQ(session->Row(23), "log line 22");
  for (int row = 25; row < 40; ++row) EXPECT_EQ(session->Row(row), "") << "row " << row;
  for (int row = 0; row < 25; ++row) EXPECT_LE(session->Row(row).size(), 80u) << "row " << row;
  EXPECT_EQ(session->Cursor(), std::make_pair(24, static_cast<int>(kMore.size())));
}

// Too small at the start: the message names both sizes, and the keys typed
// meanwhile wait unread until the window fits; then they are read in order,
// and the not-found line at the end stays readable.
TEST_F(TerminalSizeE2eTest, ATooSmallStartHoldsTheKeysUntilTheWindowFits) {
  RunOptions options = Options(20, 70);
  options.Arguments.clear();                // the program asks for the log: Enter takes FD.LOG
  options.WorkingDirectory = board.Root();  // and no SFNODE.DAT here
  TerminalSession session(options);
  ASSERT_TRUE(session.WaitForText("this window is")) << session.ScreenText();
  session.Settle();
  EXPECT_EQ(session.ScreenText(), "ORVANTIS needs 80 x 24; this window is 70 x 20.\n");

  session.Type("\rn");
  session.Settle();
  EXPECT_EQ(session.WaitForExit(300), -1) << "the keys were not read: the program holds";
  EXPECT_EQ(session.ScreenText(), "ORVANTIS needs 80 x 24; this window is 70 x 20.\n");

  session.Resize(22, 75);
  ASSERT_TRUE(session.WaitForText("this window is 75 x 22."));
  EXPECT_EQ(session.WaitForExit(300), -1) << "still too small";

  session.Resize(24, 80);
  EXPECT_EQ(session.WaitForExit(), 1) << session.ScreenText();
  const std::string screen = session.ScreenText();
  const auto modem = screen.find(kModemQuestion);
  const auto notFound = screen.find(kNotFound);
  ASSERT_NE(modem, std::string::npos) << screen;
  ASSERT_NE(notFound, std::string::npos) << screen;
  EXPECT_LT(modem, notFound) << "Enter, then n: in order";
  EXPECT_EQ(screen.find("this window is"), std::string::npos) << screen;
}

// A window that is too small when the program ends gets the screen's last
// rows in place of the message.
TEST_F(TerminalSizeE2eTest, AWindowTooSmallAtTheEndGetsTheLastRows) {
  RunOptions options = Options();
  options.Arguments.clear();
  options.WorkingDirectory = board.Root();
  TerminalSession session(options);
  ASSERT_TRUE(session.WaitForText("Default FD.LOG")) << session.ScreenText();
  session.Type("\r");
  ASSERT_TRUE(session.WaitForText(kModemQuestion)) << session.ScreenText();
  session.Settle();
  session.Resize(20, 70);
  ASSERT_TRUE(session.WaitForText("this window is 70 x 20.")) << session.ScreenText();
  session.Type("\x03");  // Ctrl-Break ends even a program that holds
  EXPECT_EQ(session.WaitForExit(), 255) << session.ScreenText();
  const std::string screen = session.ScreenText();
  EXPECT_EQ(screen.find("this window is"), std::string::npos) << screen;
  // The screen was cleared for the question: it is all there is to show.
  EXPECT_EQ(screen, "Set Com Port Off Hook " + std::string(kModemQuestion) + "^C\n");
  EXPECT_EQ(session.Cursor(), std::make_pair(1, 0));
}

// A non-stop listing while the window shrinks below the view, grows past
// the screen and comes back to 80 x 24: it holds while too small, goes on
// after, and ends with its last lines and the END prompt in view.
TEST_F(TerminalSizeE2eTest, GrowingAndShrinkingWhileAListingRuns) {
  constexpr int kLines = 20000;
  board.Write("FD.LOG", Numbered(kLines));
  auto session = AtMenu(Options());
  session->Type("F");
  ASSERT_TRUE(session->WaitForText(kOption)) << session->ScreenText();
  session->Type("B");
  ASSERT_TRUE(session->WaitForText(kMore)) << session->ScreenText();
  session->Type("N");
  session->Resize(20, 70);
  ASSERT_TRUE(session->WaitForText("this window is 70 x 20.")) << session->ScreenText();
  session->Settle();
  EXPECT_EQ(session->ScreenText(), "ORVANTIS needs 80 x 24; this window is 70 x 20.\n")
      << "the listing holds";
  session->Resize(40, 120);
  ASSERT_TRUE(session->WaitForText("log line")) << session->ScreenText();
  session->Resize(24, 80);
  ASSERT_TRUE(session->WaitForText(kEnd, 20000)) << session->ScreenText();
  session->Settle();
  EXPECT_EQ(session->Row(23), std::string(kEnd));
  EXPECT_EQ(session->Row(22), "log line " + std::to_string(kLines));
  EXPECT_EQ(session->Row(21), "log line " + std::to_string(kLines - 1));
  session->Type("x");
  ASSERT_TRUE(session->WaitForText(kMenu)) << session->ScreenText();
  session->Type("Q");
  EXPECT_EQ(session->WaitForExit(), 0) << session->ScreenText();
}

// A burst of SIGWINCH is drawn once it stops, not once a signal; a key typed
// in the middle of it is kept.
TEST_F(TerminalSizeE2eTest, AResizeBurstDrawsOnceAndLosesNoKey) {
  board.Write("FD.LOG", Numbered(10));
  auto session = AtMenu(Options());
  const std::size_t before = session->RawOutput().size();
  constexpr int kResizes = 40;
  for (int i = 0; i < kResizes; ++i) {
    session->Resize(i % 2 == 0 ? 25 : 24, 80 + i % 3);
    if (i == kResizes / 2) session->Type("F");
  }
  session->Resize(24, 80);
  ASSERT_TRUE(session->WaitForText(kOption)) << session->ScreenText();
  session->Settle();
  const std::string drawn = session->RawOutput().substr(before);
  std::size_t clears = 0;
  for (auto at = drawn.find("\x1b[2J"); at != std::string::npos;
       at = drawn.find("\x1b[2J", at + 1)) {
    ++clears;
  }
  EXPECT_LT(clears, 10u) << "at most a few whole redraws for " << kResizes << " resizes";
  EXPECT_NE(session->ScreenText().find(std::string(kChoice) + " FD Log"), std::string::npos)
      << session->ScreenText();
  EXPECT_EQ(session->Row(23), std::string(kOption));
}

// A log with control bytes, an escape sequence and code page 437 letters,
// shades and blocks; first, so that a stream run lists it whatever keys wait.
const std::string kMixedLog =
    "caf\x82 \xb1\xdb\xc4 esc:\x1b[2J\x1b[31mred\x01\x7f\x9b end\r\n"
    "last\r\n";

// An 8-bit locale of our own, made in a temporary folder for the run.
class Latin1Locale {
 public:
  Latin1Locale() {
    char pattern[] = "/tmp/orvantis-locale-XXXXXX";
    directory_ = mkdtemp(pattern);
    const std::string command =
        "localedef -i en_US -f ISO-8859-1 '" + directory_ + "/en_US.ISO-8859-1' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    made_ = WIFEXITED(status) && WEXITSTATUS(status) <= 1 &&
            std::filesystem::exists(directory_ + "/en_US.ISO-8859-1");
  }
  ~Latin1Locale() { std::filesystem::remove_all(directory_); }
  Latin1Locale(const Latin1Locale&) = delete;
  Latin1Locale& operator=(const Latin1Locale&) = delete;

  bool Made() const { return made_; }
  void Use(RunOptions& options) const {
    options.Environment.emplace_back("LOCPATH", directory_);
    options.Locale = "en_US.ISO-8859-1";
    options.Utf8Terminal = false;
  }
  const std::string& Directory() const { return directory_; }

 private:
  std::string directory_;
  bool made_ = false;
};

class CharsetE2eTest : public TerminalSizeE2eTest {
 protected:
  // Lists the mixed log from its beginning and ends at the END prompt.
  std::unique_ptr<TerminalSession> ListMixedLog(const RunOptions& options) {
    board.Write("FD.LOG", kMixedLog);
    auto session = AtMenu(options);
    session->Type("F");
    EXPECT_TRUE(session->WaitForText(kOption)) << session->ScreenText();
    session->Type("B");
    EXPECT_TRUE(session->WaitForText(kEnd)) << session->ScreenText();
    session->Settle();
    return session;
  }
  static std::string RowStarting(TerminalSession& session, std::string_view start) {
    for (int row = 0; row < 24; ++row) {
      if (session.Row(row).starts_with(start)) return session.Row(row);
    }
    return {};
  }
};

TEST_F(CharsetE2eTest, TheCLocaleGetsSevenBitStandInsAndNoControlByte) {
  RunOptions options = Options();
  options.Locale = "C";
  auto session = ListMixedLog(options);
  EXPECT_EQ(RowStarting(*session, "caf"), "cafe :#- esc:<[2J<[31mredo^c end");
  const std::string data = DataBytes(session->RawOutput());
  EXPECT_EQ(BadBytes(data, 0x80, true), std::vector<int>{});
  EXPECT_NE(data.find("caf"), std::string::npos) << "nothing listed: " << data;
}

TEST_F(CharsetE2eTest, ALatin1LocaleGetsItsOwnLettersAndNoC1Byte) {
  Latin1Locale locale;
  ASSERT_TRUE(locale.Made()) << "localedef could not make en_US.ISO-8859-1 (package locales)";
  RunOptions options = Options();
  locale.Use(options);
  auto session = ListMixedLog(options);
  EXPECT_EQ(RowStarting(*session, "caf"), "caf\u00e9 :#- esc:<[2J<[31mredo^\u00a2 end");
  const std::string data = DataBytes(session->RawOutput());
  EXPECT_EQ(BadBytes(data, 0x100, true), std::vector<int>{});
  EXPECT_NE(data.find("caf\xe9"), std::string::npos) << "e acute as Latin-1's byte";
}

TEST_F(CharsetE2eTest, ALatin1TerminalTypesItsLettersAsCodePage437) {
  Latin1Locale locale;
  ASSERT_TRUE(locale.Made()) << "localedef could not make en_US.ISO-8859-1 (package locales)";
  RunOptions options = Options();
  options.Arguments.clear();
  locale.Use(options);
  TerminalSession session(options);
  ASSERT_TRUE(session.WaitForText("Default FD.LOG")) << session.ScreenText();
  session.Type("caf\xe9 \xc7\xa7.");  // e acute, C cedilla, and the section sign CP437 types as 21
  ASSERT_TRUE(session.WaitForText("caf\u00e9 \u00c7.")) << session.ScreenText();
  session.Type("\x03");
  EXPECT_EQ(session.WaitForExit(), 255) << session.ScreenText();
}

TEST_F(CharsetE2eTest, TheSettingGoesOverTheLocale) {
  const struct {
    const char* setting;
    const char* locale;
    std::string row;
    int below;  // no data byte from this up
  } cases[] = {
      {"ascii", "C.UTF-8", "cafe :#- esc:<[2J<[31mredo^c end", 0x80},
      {"utf-8", "C",
       "caf\u00e9 \u2592\u2588\u2500 esc:\u2190[2J\u2190[31mred\u263a\u2302\u00a2 end", 0x100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    RunOptions options = Options();
    options.Locale = c.locale;
    options.Environment.emplace_back("ORVANTIS_CHARSET", c.setting);
    auto session = ListMixedLog(options);
    EXPECT_EQ(RowStarting(*session, "caf"), c.row);
    EXPECT_EQ(BadBytes(DataBytes(session->RawOutput()), c.below, false), std::vector<int>{});
  }
}

TEST_F(CharsetE2eTest, AnUnknownSettingIsOneLineAndExit2BeforeAnyScreen) {
  RunOptions options = Options();
  options.Environment.emplace_back("ORVANTIS_CHARSET", "latin1");
  TerminalSession session(options);
  EXPECT_EQ(session.WaitForExit(), 2);
  EXPECT_EQ(session.RawOutput(),
            "orvantis: ORVANTIS_CHARSET=latin1 is not a character set it knows: use utf-8, cp437 "
            "or ascii\r\n");
}

// Standard output not a terminal: the stream is UTF-8 whatever the locale,
// unless the setting says otherwise.
TEST_F(CharsetE2eTest, TheStreamFormIsUtf8UnlessTheSettingSaysOtherwise) {
  board.Write("FD.LOG", kMixedLog);
  Latin1Locale locale;
  ASSERT_TRUE(locale.Made()) << "localedef could not make en_US.ISO-8859-1 (package locales)";
  const std::string utf8 =
      "caf\u00e9 \u2592\u2588\u2500 esc:\u2190[2J\u2190[31mred\u263a\u2302\u00a2 end";
  const struct {
    std::string environment;
    std::string expected;  // the listed line as the stream has it
    int below;
    bool noC1;
  } cases[] = {
      {"LC_ALL=C", utf8, 0x100, false},
      {"LOCPATH='" + locale.Directory() + "' LC_ALL=en_US.ISO-8859-1", utf8, 0x100, false},
      {"LC_ALL=C.UTF-8", utf8, 0x100, false},
      {"LC_ALL=C.UTF-8 ORVANTIS_CHARSET=ascii", "cafe :#- esc:<[2J<[31mredo^c end", 0x80, true},
      {"LC_ALL=C ORVANTIS_CHARSET=cp437", "caf\x82 \xb1\xdb\xc4 esc:<[2J<[31mredo^\x9b end", 0x100,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.environment);
    const std::string command = "cd '" + board.NodeDirectory() + "' && printf 'nFBxQ' | env " +
                                c.environment + " ORVANTIS_DRIVE_C='" + board.Root() + "' '" +
                                OrvantisBinary() + "' 'C:\\FD.LOG'";
    const Finished run = RunCommand({"/bin/sh", "-c", command}, {}, "");
    const std::string& text = run.Out;
    EXPECT_EQ(run.ExitCode, 0) << text;
    EXPECT_NE(text.find("\r\n" + c.expected + "\r\n"), std::string::npos) << text;
    EXPECT_EQ(BadBytes(text, c.below, c.noC1), std::vector<int>{});
  }
}

// TERM without an entry, and TERM that asks for no screen.
TEST_F(CharsetE2eTest, TermWithoutAnEntryFallsBackAndSaysSoAtTheEnd) {
  const struct {
    const char* term;
    const char* note;
  } cases[] = {
      {"xterm-orvantis-test",
       "TERM=xterm-orvantis-test has no terminfo entry here; used xterm-256color"},
      {"orvantis-test", "TERM=orvantis-test has no terminfo entry here; used ansi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    RunOptions options = Options();
    options.Term = c.term;
    auto session = AtMenu(options);
    EXPECT_EQ(session->Row(1), "Set Com Port Off Hook [Y/n]? No") << "drawn as a screen";
    EXPECT_EQ(session->Row(LastRow(*session, 24)), std::string(kChoice));
    EXPECT_EQ(session->ScreenText().find(c.note), std::string::npos) << "not while it runs";
    session->Type("Q");
    EXPECT_EQ(session->WaitForExit(), 0);
    const std::string screen = session->ScreenText();
    const std::string lastRow = session->Row(LastRow(*session, 24));
    EXPECT_EQ(lastRow, c.note) << screen;
    EXPECT_EQ(std::count(screen.begin(), screen.end(), '='), 1) << "said once: " << screen;
  }
  for (const std::optional<std::string>& term :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>("dumb")}) {
    SCOPED_TRACE(term.value_or("(unset)"));
    RunOptions options = Options();
    options.Term = term;
    TerminalSession session(options);
    ASSERT_TRUE(session.WaitForText(kModemQuestion)) << session.ScreenText();
    session.Type("n");
    ASSERT_TRUE(session.WaitForText(kChoice)) << session.ScreenText();
    session.Type("Q");
    EXPECT_EQ(session.WaitForExit(), 0);
    EXPECT_EQ(session.RawOutput().find('\x1b'), std::string::npos) << "the stream form";
    EXPECT_EQ(session.ScreenText().find("terminfo"), std::string::npos);
  }
}

}  // namespace
