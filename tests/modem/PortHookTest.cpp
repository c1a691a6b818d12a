/*
 * Checks the two modem dialogues, SetPortOffHook at start-up and SetPortOnHook at shut-down, on a
 * fake console, clock and DOS. Keys are typed ahead, the dialogue runs to its end, and then the
 * exact transcript, the lines each device received with their times, and the pauses are compared.
 * The dialogues share PortDigit and PortOffHook in Program: start-up sets them, and shut-down acts
 * on them. The tests of one dialogue set these fields by hand, and the last test runs both in
 * turn.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/TestConsole.h"
#include "dos/FakeDos.h"
#include "modem/PortHook.h"

namespace {

// The order of the members matters: the console and the DOS are built on the clock, and Program on
// both of them.
struct Board {
  FakeClock clock;
  TestConsole console{clock};
  FakeDos dos{clock};
  Program program{console, dos};
};

// What the modem received: device, line, and when, relative to the start.
struct Sent {
  std::string Device;
  std::string Bytes;
  std::uint64_t AtMs;
  // Compares all three fields, so a right line sent to the wrong port or at the wrong moment fails
  // too.
  friend bool operator==(const Sent&, const Sent&) = default;
};
// GoogleTest finds this by its name and argument type when a comparison fails. PrintToString shows
// CR and LF as escapes, so a missing line end can be seen in the message.
void PrintTo(const Sent& sent, std::ostream* out) {
  *out << sent.Device << " " << testing::PrintToString(sent.Bytes) << " at " << sent.AtMs;
}

// The exit code a dialogue ended the program with; -1 when it went on.
int EndedWith(void (*dialogue)(Program&), Board& board) {
  // Only ProgramEnded is caught. Any other exception passes through and fails the test.
  try {
    dialogue(board.program);
  } catch (const ProgramEnded& ended) {
    return ended.ExitCode;
  }
  return -1;
}

std::vector<Sent> SentLines(const Board& board) {
  std::vector<Sent> lines;
  for (const auto& write : board.dos.DeviceWrites()) {
    lines.push_back({write.Device, write.Bytes, write.AtMs});
  }
  return lines;
}

// A function key whose scan code is an answer's character: Shift-F6 is 89, "Y".
const std::string kShiftF6("\0Y", 2);
// Alt-N: scan code 49, the digit "1".
const std::string kAltN(
    "\0"
    "1",
    2);

// --- start-up --------------------------------------------------------------

TEST(SetPortOffHook, EveryAnswerPath) {
  // In "\r x?Y\r05a+3" the first four keys are passed over, Y answers, then Enter, 0, 5, a and +
  // are passed over and 3 is the port; 0 and 5 lie just outside the range 1 to 4. In the function
  // key case, a scan code read as a key of its own would let Shift-F6 answer Y and Alt-N choose
  // port 1, but the port expected is 4.
  struct Case {
    const char* Shows;
    std::string Keys;
    std::string Screen;
    std::string PortDigit;
    std::vector<Sent> Lines;
  } cases[] = {
      {"Y and port 1",
       "Y1",
       "\r\nSet Com Port Off Hook [Y/n]? Yes\r\nCom Port [1-4]? 1\r\n"
       "Setting Port 1 Off Hook...\r\n\r\nAccomplished!\r\n",
       "1",
       {{"COM1", "ATH1M0\r\n", 0}}},
      {"lower-case y and port 2",
       "y2",
       "\r\nSet Com Port Off Hook [Y/n]? Yes\r\nCom Port [1-4]? 2\r\n"
       "Setting Port 2 Off Hook...\r\n\r\nAccomplished!\r\n",
       "2",
       {{"COM2", "ATH1M0\r\n", 0}}},
      {"Enter and other keys answer nothing, at either prompt",
       "\r x?Y\r05a+3",
       "\r\nSet Com Port Off Hook [Y/n]? Yes\r\nCom Port [1-4]? 3\r\n"
       "Setting Port 3 Off Hook...\r\n\r\nAccomplished!\r\n",
       "3",
       {{"COM3", "ATH1M0\r\n", 0}}},
      {"a function key is ignored whole, its scan code too",
       kShiftF6 + "Y" + kAltN + "4",
       "\r\nSet Com Port Off Hook [Y/n]? Yes\r\nCom Port [1-4]? 4\r\n"
       "Setting Port 4 Off Hook...\r\n\r\nAccomplished!\r\n",
       "4",
       {{"COM4", "ATH1M0\r\n", 0}}},
      {"N declines", "N", "\r\nSet Com Port Off Hook [Y/n]? No\r\n", "0", {}},
      {"lower-case n after ignored keys declines",
       "\r1" + kShiftF6 + "n",
       "\r\nSet Com Port Off Hook [Y/n]? No\r\n",
       "0",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Shows);
    Board board;
    // All four ports exist, so a wrong choice shows as a line on the wrong device and not as a
    // failed open.
    for (const char* port : {"COM1", "COM2", "COM3", "COM4"}) board.dos.AddDevice(port);
    board.console.Type(c.Keys);
    SetPortOffHook(board.program);
    EXPECT_EQ(board.console.Transcript(), c.Screen);
    EXPECT_EQ(board.program.PortDigit, c.PortDigit);
    // The flag must be set exactly when a line was sent, since shut-down relies on it to know
    // whether there is anything to undo.
    EXPECT_EQ(board.program.PortOffHook, !c.Lines.empty());
    EXPECT_EQ(SentLines(board), c.Lines);
    EXPECT_EQ(board.dos.OpenDevices(), 0) << "the port is never held after the dialogue";
    // Start-up does not wait around its one line, which is why its time is 0 in the table.
    EXPECT_TRUE(board.console.Pauses().empty());
    // The passed-over keys must have been consumed too: one left in the queue would answer a later
    // prompt.
    EXPECT_EQ(board.console.KeysLeft(), 0u);
  }
}

TEST(SetPortOffHook, FailedOpenIsARuntimeErrorAfterTheSettingLine) {
  // No device is added, so opening COM2 fails with error 2, which is both the exit code and the
  // "002" on the screen.
  Board board;
  board.console.Type("Y2");
  EXPECT_EQ(EndedWith(SetPortOffHook, board), 2) << "the program went on without a port";
  const std::string screen = board.console.Transcript();
  const std::string before = "Setting Port 2 Off Hook...\r\nRuntime error 002 at ";
  ASSERT_NE(screen.find(before), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Accomplished!"), std::string::npos);
  EXPECT_FALSE(board.program.PortOffHook);
}

TEST(SetPortOffHook, FailedWriteEndsTheProgramBeforeTheModemCountsAsOffHook) {
  Board board;
  board.dos.AddDevice("COM1");
  // The device exists and opens; only the write fails. This separates the case from the failed
  // open above, and the exit code is 160 instead of 2.
  board.dos.FailDeviceWrites(DosErrors::kWriteFault);
  board.console.Type("Y1");
  EXPECT_EQ(EndedWith(SetPortOffHook, board), 160) << "the program went on after a failed write";
  EXPECT_NE(board.console.Transcript().find("Off Hook...\r\nRuntime error 160 at "),
            std::string::npos);
  EXPECT_FALSE(board.program.PortOffHook);
}

// --- shut-down -------------------------------------------------------------

TEST(SetPortOnHook, DoesNothingWhenTheModemWasNotTakenOffHook) {
  Board board;
  board.dos.AddDevice("COM1");
  // The state that a declined start-up leaves behind: port "0" and the flag clear.
  board.program.PortDigit = "0";
  board.program.PortOffHook = false;
  board.console.Type("YY");
  SetPortOnHook(board.program);
  EXPECT_EQ(board.console.Transcript(), "");
  EXPECT_TRUE(board.dos.DeviceWrites().empty());
  EXPECT_EQ(board.console.KeysLeft(), 2u) << "no key is read either";
}

TEST(SetPortOnHook, EveryAnswerPath) {
  // In "\r3 Y\rq", Shift-F6, "y" the first three keys are passed over and Y answers; then Enter, q
  // and the whole function key are passed over and y answers. Enter does not pick the capital N of
  // [y/N]. The blanks count as well: the first question is echoed as "  Yes " with a space after
  // it, the second as " Yes" without one.
  struct Case {
    const char* Shows;
    const char* PortDigit;
    std::string ModemInit;
    std::string Keys;
    std::string Screen;
    // Sent 200 ms after the open, 200 ms after that, and the initialisation
    // string 200 ms after its answer; keys typed ahead take no time.
    std::vector<Sent> Lines;
  } cases[] = {
      {"Y, then Y: reset, on hook, initialised",
       "1",
       "ATS0=1 V1",
       "YY",
       "Set Port 1 On Hook [y/N]?  Yes \r\nATZ\r\nATH0M0\r\n"
       "Initialize Modem [y/N]? Yes\r\n\r\nInitializing Modem .. \r\nATS0=1 V1\r\nDone!\r\n"
       "Accomplished!\r\n",
       {{"COM1", "ATZ\r\n", 200}, {"COM1", "ATH0M0\r\n", 400}, {"COM1", "ATS0=1 V1\r\n", 600}}},
      {"y, then n: reset and on hook, not initialised",
       "2",
       "ATS0=1",
       "yn",
       "Set Port 2 On Hook [y/N]?  Yes \r\nATZ\r\nATH0M0\r\n"
       "Initialize Modem [y/N]? No\r\nAccomplished!\r\n",
       {{"COM2", "ATZ\r\n", 200}, {"COM2", "ATH0M0\r\n", 400}}},
      {"ignored keys, Enter included, at both prompts",
       "3",
       "AT&F",
       "\r3 Y\rq" + kShiftF6 + "y",
       "Set Port 3 On Hook [y/N]?  Yes \r\nATZ\r\nATH0M0\r\n"
       "Initialize Modem [y/N]? Yes\r\n\r\nInitializing Modem .. \r\nAT&F\r\nDone!\r\n"
       "Accomplished!\r\n",
       {{"COM3", "ATZ\r\n", 200}, {"COM3", "ATH0M0\r\n", 400}, {"COM3", "AT&F\r\n", 600}}},
      {"an empty init string: an empty screen line and a bare CR LF",
       "4",
       "",
       "YY",
       "Set Port 4 On Hook [y/N]?  Yes \r\nATZ\r\nATH0M0\r\n"
       "Initialize Modem [y/N]? Yes\r\n\r\nInitializing Modem .. \r\n\r\nDone!\r\n"
       "Accomplished!\r\n",
       {{"COM4", "ATZ\r\n", 200}, {"COM4", "ATH0M0\r\n", 400}, {"COM4", "\r\n", 600}}},
      {"N: left off hook, no echo word, the port untouched",
       "2",
       "ATS0=1",
       "N",
       "Set Port 2 On Hook [y/N]? Modem Left Off Hook!\r\n",
       {}},
      {"n after Enter: the same",
       "4",
       "ATS0=1",
       "\rn",
       "Set Port 4 On Hook [y/N]? Modem Left Off Hook!\r\n",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Shows);
    Board board;
    for (const char* port : {"COM1", "COM2", "COM3", "COM4"}) board.dos.AddDevice(port);
    board.program.PortDigit = c.PortDigit;
    // Must be set by hand, or the dialogue would return at once, as in the test above.
    board.program.PortOffHook = true;
    board.program.ModemInit = c.ModemInit;
    board.console.Type(c.Keys);
    SetPortOnHook(board.program);
    EXPECT_EQ(board.console.Transcript(), c.Screen);
    EXPECT_EQ(SentLines(board), c.Lines);
    EXPECT_EQ(board.dos.OpenDevices(), 0);
    // One pause of 200 ms for each line sent: three with the initialisation, two without it, none
    // when the modem is left off hook.
    EXPECT_EQ(board.console.Pauses(), std::vector<std::uint16_t>(c.Lines.size(), 200));
    EXPECT_EQ(board.console.KeysLeft(), 0u);
  }
}

// The modem was not reached: the screen must not claim it was put on hook;
// the program ends with the open's runtime error, as a failed operation does.
TEST(SetPortOnHook, FailedOpenSaysDeviceFailureThenTheRuntimeError) {
  // No device is added, so the open fails after the question has been answered.
  Board board;
  board.program.PortDigit = "3";
  board.program.PortOffHook = true;
  board.program.ModemInit = "ATS0=1";
  board.console.Type("YY");
  EXPECT_EQ(EndedWith(SetPortOnHook, board), 2)
      << "the program went on after the device failed to open";
  EXPECT_TRUE(board.console.Transcript().starts_with(
      "Set Port 3 On Hook [y/N]?  Yes \r\nDevice Failure.. \r\nRuntime error 002 at "))
      << board.console.Transcript();
  EXPECT_TRUE(board.dos.DeviceWrites().empty());
  // Two keys were typed and only the first was read.
  EXPECT_EQ(board.console.KeysLeft(), 1u) << "the initialisation question is never asked";
}

TEST(SetPortOnHook, FailedWriteEndsTheProgramAfterTheEcho) {
  Board board;
  board.dos.AddDevice("COM1");
  board.dos.FailDeviceWrites(DosErrors::kWriteFault);
  board.program.PortDigit = "1";
  board.program.PortOffHook = true;
  board.console.Type("YY");
  EXPECT_EQ(EndedWith(SetPortOnHook, board), 160) << "the program went on after a failed write";
  // Each line is shown before it is written, so ATZ stands on the screen although the modem never
  // took it.
  EXPECT_NE(board.console.Transcript().find(" Yes \r\nATZ\r\nRuntime error 160 at "),
            std::string::npos)
      << board.console.Transcript();
}

// Both dialogues of one run: the port chosen at start-up is the one put back.
TEST(PortDialogues, ShutDownAddressesThePortChosenAtStartUp) {
  // PortDigit and PortOffHook are not set here: shut-down must find the values that start-up
  // stored in Program.
  Board board;
  board.dos.AddDevice("COM3");
  board.program.ModemInit = "ATS0=1";
  board.console.Type("Y3");
  SetPortOffHook(board.program);
  // Moves the fake clock on between the dialogues, so that each line's time tells which one sent
  // it: 60,000 plus one pause of 200 is 60,200 for ATZ, then 60,400 and 60,600.
  board.clock.NowMs = 60'000;
  board.console.Type("YY");
  SetPortOnHook(board.program);
  EXPECT_EQ(SentLines(board), (std::vector<Sent>{{"COM3", "ATH1M0\r\n", 0},
                                                 {"COM3", "ATZ\r\n", 60'200},
                                                 {"COM3", "ATH0M0\r\n", 60'400},
                                                 {"COM3", "ATS0=1\r\n", 60'600}}));
  EXPECT_NE(board.console.Transcript().find("Set Port 3 On Hook [y/N]?  Yes "), std::string::npos);
  // The screen as the sysop sees it at the end.
  EXPECT_EQ(board.console.ScreenText(),
            "\n"
            "Set Com Port Off Hook [Y/n]? Yes\n"
            "Com Port [1-4]? 3\n"
            "Setting Port 3 Off Hook...\n"
            "\n"
            "Accomplished!\n"
            "Set Port 3 On Hook [y/N]?  Yes\n"
            "ATZ\n"
            "ATH0M0\n"
            "Initialize Modem [y/N]? Yes\n"
            "\n"
            "Initializing Modem ..\n"
            "ATS0=1\n"
            "Done!\n"
            "Accomplished!\n");
}

}  // namespace
