// The real program against a pseudo-terminal pair standing for the modem:
// the test holds the master side and reads what the modem would receive.

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/Harness.h"
#include "tests/e2e/TempBoard.h"
#include "tests/posix/ModemLine.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A board on drive C: its node directory holds SFNODE.DAT with the modem's
// initialisation string.
struct Board : TempBoard {
  explicit Board(std::string_view modemInit) : TempBoard(modemInit) {}
  // Only COM2 is mapped to a device, so the tests that go on to choose a port answer 2.
  RunOptions Options(const std::string& modemDevice) const {
    RunOptions options;
    options.Arguments = {"FD.LOG"};
    options.Environment = {{"ORVANTIS_DRIVE_C", Root()}, {"ORVANTIS_COM2", modemDevice}};
    options.WorkingDirectory = NodeDirectory();
    return options;
  }
};

// Start-up as far as the off-hook question.
void ReachOffHookQuestion(TerminalSession& session) {
  // ASSERT macros compile only in a function that returns void, so this helper cannot hand back a
  // result.
  ASSERT_TRUE(session.WaitForText("Set Com Port Off Hook [Y/n]?")) << session.ScreenText();
}

TEST(ModemE2e, TheModemReceivesEachLineInOrderAndThePortIsPutBack) {
  ModemLine modem;
  // Taken before the program starts, as the baseline for the comparison at the end.
  const termios before = modem.Modes();
  Board board("ATS0=1 V1 X4");
  TerminalSession session(board.Options(modem.SlavePath));
  ReachOffHookQuestion(session);
  session.Type("Y");
  ASSERT_TRUE(session.WaitForText("Com Port [1-4]?"));
  session.Type("2");
  ASSERT_TRUE(session.WaitForText("Accomplished!")) << session.ScreenText();
  // Received hands over what has arrived since it was last asked: the check after the exit does
  // not list this line again.
  EXPECT_EQ(modem.Received(), "ATH1M0\r\n");

  ASSERT_TRUE(session.WaitForText("Choice [C:H:N:O:U:P:F:S:Q]:")) << session.ScreenText();
  session.Type("Q");
  ASSERT_TRUE(session.WaitForText("Set Port 2 On Hook [y/N]?")) << session.ScreenText();
  session.Type("Y");
  ASSERT_TRUE(session.WaitForText("Initialize Modem [y/N]?")) << session.ScreenText();
  session.Type("Y");
  ASSERT_EQ(session.WaitForExit(), 0) << session.ScreenText();
  // The screen text has bare line feeds and no trailing blanks, so the row the program writes as
  // "Initializing Modem .. " is matched here without its last space.
  EXPECT_NE(session.ScreenText().find("Initializing Modem ..\nATS0=1 V1 X4\nDone!\nAccomplished!"),
            std::string::npos)
      << session.ScreenText();
  EXPECT_EQ(modem.Received(), "ATZ\r\nATH0M0\r\nATS0=1 V1 X4\r\n");

  const termios after = modem.Modes();
  // HUPCL makes the terminal driver drop the modem control lines at the last close, which could
  // hang up a modem just told how to stay.
  EXPECT_EQ(after.c_cflag & HUPCL, 0u) << "DTR stays up, so the modem stays as put";
  EXPECT_EQ(after.c_oflag, before.c_oflag) << "output translation as it was";
  EXPECT_EQ(after.c_lflag, before.c_lflag) << "echo as it was";
  // Everything in the control word except HUPCL must match the baseline, so a changed character
  // size or parity would fail here too.
  EXPECT_EQ(after.c_cflag, before.c_cflag & ~tcflag_t(HUPCL));
}

// The program ended while the port is open for the shut-down dialogue: by
// Ctrl-Break, or by a signal from outside. The port gets its settings back.
TEST(ModemE2e, AnEndWithThePortOpenPutsThePortBack) {
  // A signal's exit code is 128 plus its number, as shells report it: SIGTERM, 15, gives 143 and
  // SIGHUP, 1, gives 129.
  struct Case {
    const char* Shows;
    int Signal;  // 0: Ctrl-C typed
    int ExitCode;
  } cases[] = {
      {"Ctrl-Break", 0, 255},
      {"SIGTERM", SIGTERM, 128 + SIGTERM},
      {"SIGHUP", SIGHUP, 128 + SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Shows);
    ModemLine modem;
    const termios before = modem.Modes();
    Board board("ATZ");
    TerminalSession session(board.Options(modem.SlavePath));
    ReachOffHookQuestion(session);
    session.Type("Y2");
    ASSERT_TRUE(session.WaitForText("Choice [C:H:N:O:U:P:F:S:Q]:")) << session.ScreenText();
    // Q leaves the menu and Y agrees to put the port on hook. The program then waits at the
    // initialisation question with the port still open, which is the moment this test needs.
    session.Type("QY");
    ASSERT_TRUE(session.WaitForText("Initialize Modem [y/N]?")) << session.ScreenText();
    // Proves that the settings differ from normal at this point. Without it the comparisons after
    // the exit could pass on a port that had never been changed.
    EXPECT_EQ(modem.Modes().c_oflag & OPOST, 0u) << "the port is open, translation off";
    if (c.Signal == 0) {
      session.Type("\x03");
    } else {
      kill(session.Pid(), c.Signal);
    }
    // The exit is awaited before the modes are read, because the program puts them back on its way
    // out.
    EXPECT_EQ(session.WaitForExit(), c.ExitCode) << session.ScreenText();
    EXPECT_EQ(modem.Modes().c_oflag, before.c_oflag);
    EXPECT_EQ(modem.Modes().c_lflag, before.c_lflag);
    EXPECT_EQ(modem.Modes().c_cflag, before.c_cflag & ~tcflag_t(HUPCL)) << "DTR stays up";
  }
}

TEST(ModemE2e, AMissingDeviceAtStartUpIsARuntimeError) {
  Board board("ATZ");
  // A path inside the board's own temporary directory, so the name is sure to be absent and a file
  // created by mistake would be found by the check below.
  TerminalSession session(board.Options((fs::path(board.Root()) / "ttyNONE").string()));
  ReachOffHookQuestion(session);
  session.Type("Y2");
  EXPECT_EQ(session.WaitForExit(), 2);
  const std::string screen = session.ScreenText();
  EXPECT_NE(screen.find("Setting Port 2 Off Hook...\nRuntime error 002 at "), std::string::npos)
      << screen;
  EXPECT_FALSE(fs::exists(fs::path(board.Root()) / "ttyNONE")) << "a device is never created";
  // Once the terminal is restored: which device, by which setting.
  const std::string& raw = session.RawOutput();
  // Searched in the raw output rather than on the screen, since the note is written after the
  // terminal has been restored.
  const std::size_t note = raw.find("orvantis: COM2 is " + board.Root() +
                                    "/ttyNONE (ORVANTIS_COM2), which could not be opened: No "
                                    "such file or directory\r\n");
  ASSERT_NE(note, std::string::npos) << raw;
  // The order matters: the runtime error first, the note after it. If the error text were missing,
  // find would return npos, the largest value, and this would fail as well.
  EXPECT_LT(raw.find("Runtime error 002 at "), note) << raw;
}

// The device went away while the sysop worked: the screen says so, claims
// nothing more, and ends with the open's runtime error, not the closing
// lines; standard error then names the device and its setting.
TEST(ModemE2e, ADeviceGoneAtShutDownEndsWithItsRuntimeError) {
  ModemLine modem;
  Board board("ATZ");
  const fs::path link = fs::path(board.Root()) / "modem";
  // The program is given a link rather than the terminal itself, so the test can make the device's
  // name vanish while it still holds the master side.
  fs::create_symlink(modem.SlavePath, link);
  TerminalSession session(board.Options(link.string()));
  ReachOffHookQuestion(session);
  session.Type("Y2");
  ASSERT_TRUE(session.WaitForText("Accomplished!")) << session.ScreenText();
  ASSERT_TRUE(session.WaitForText("Choice [C:H:N:O:U:P:F:S:Q]:"));
  // Start-up has already sent its line through this name. Shut-down opens the port by name again,
  // and that open is the one that fails.
  fs::remove(link);
  session.Type("Q");
  ASSERT_TRUE(session.WaitForText("Set Port 2 On Hook [y/N]?"));
  // The second Y is typed ahead for an initialisation question that must not come.
  session.Type("YY");
  EXPECT_EQ(session.WaitForExit(), 2);
  const std::string screen = session.ScreenText();
  const std::size_t failure =
      screen.find("Set Port 2 On Hook [y/N]?  Yes\nDevice Failure..\nRuntime error 002 at ");
  ASSERT_NE(failure, std::string::npos) << screen;
  // Cut at the failure because start-up has already put its own "Accomplished!" on the screen.
  const std::string after = screen.substr(failure);
  EXPECT_EQ(after.find("ATZ"), std::string::npos) << after;
  EXPECT_EQ(after.find("Accomplished!"), std::string::npos) << after;
  EXPECT_NE(session.RawOutput().find("orvantis: COM2 is " + link.string() +
                                     " (ORVANTIS_COM2), which could not be opened: No such file"),
            std::string::npos)
      << session.RawOutput();
  // Just the start-up line: nothing from shut-down reached the modem.
  EXPECT_EQ(modem.Received(), "ATH1M0\r\n");
}

TEST(ModemE2e, APortThatTakesNothingIsAWriteFaultNotAHang) {
  ModemLine modem;
  Board board("ATZ");
  TerminalSession session(board.Options(modem.SlavePath));
  ReachOffHookQuestion(session);
  // Filled while the program waits at its first question, before it opens the port, so its very
  // first line finds no room.
  modem.FillUntilFull();
  // Read after the filling, so that anything the filling changed belongs to the baseline.
  const termios before = modem.Modes();
  const auto start = std::chrono::steady_clock::now();
  session.Type("Y2");
  // The wait of 20 s is longer than the 15 s allowed below, so a program that ends late fails on
  // its time and not on a cut-off wait.
  EXPECT_EQ(session.WaitForExit(20'000), 160) << session.ScreenText();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 4500ms) << "the port is given its time";
  EXPECT_LT(took, 15s);
  EXPECT_NE(session.ScreenText().find("Setting Port 2 Off Hook...\nRuntime error 160 at "),
            std::string::npos)
      << session.ScreenText();
  const termios after = modem.Modes();
  EXPECT_EQ(after.c_cflag & HUPCL, 0u);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
}

}  // namespace
