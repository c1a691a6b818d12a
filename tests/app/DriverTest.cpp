/*
 * Drives RunDriver() in-process against a test console, a fake DOS and a fake clock, without a
 * terminal. Each test builds a DriverRun and queues every key before calling Start(), since
 * nothing can be typed while the driver runs. The program ends by throwing ProgramEnded, which
 * Start() turns into exitCode; the test then reads the transcript and the Program's fields.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/Driver.h"
#include "console/TestConsole.h"
#include "dos/FakeDos.h"
#include "tests/bbsfiles/NodeRecordBytes.h"

namespace {

// The member order matters: console and dos take the clock, and program takes both, so each must
// be declared after what it uses.
struct DriverRun {
  FakeClock clock;
  TestConsole console{clock};
  FakeDos dos{clock};
  Program program{console, dos};
  // Stays -1 if RunDriver() returns without throwing ProgramEnded, so that can't pass for a normal
  // exit with 0.
  int exitCode = -1;

  explicit DriverRun(bool withNodeFile = true) {
    if (withNodeFile) dos.AddFile("SFNODE.DAT", NodeRecordBytes("C:\\SF", ""));
  }
  void Start(int argumentCount, std::string_view argument = {}) {
    try {
      RunDriver(program, argumentCount, argument);
    } catch (const ProgramEnded& ended) {
      exitCode = ended.ExitCode;
    }
  }
  // Returns what follows the first occurrence of the marker, or an empty string if it never
  // appeared, which makes the positive checks on the result fail.
  std::string After(std::string_view marker) const {
    const std::string& all = console.Transcript();
    const std::size_t at = all.find(marker);
    return at == std::string::npos ? std::string() : all.substr(at + marker.size());
  }
};

constexpr std::string_view kPathPrompt = "<ENTER> For Default FD.LOG In Current Directory: ";

TEST(RunDriver, WalksFromTheTitleToQuitAndEndsWithZero) {
  DriverRun run;
  // Enter takes the default path, n declines the off-hook question, q quits.
  run.console.Type("\rnq");
  run.Start(0);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.program.FdLogPath, "FD.LOG");
  EXPECT_EQ(run.program.SpitfirePath, "C:\\SF");
  EXPECT_EQ(run.console.Pauses(), (std::vector<std::uint16_t>{100, 100, 100, 100, 100}));
  EXPECT_EQ(run.program.LineCount, 0);

  const std::string tail = run.After(kPathPrompt);
  EXPECT_TRUE(tail.starts_with("\r\n\r\nInitializing........\r\n")) << tail;
  EXPECT_NE(tail.find("Choice [C:H:N:O:U:P:F:S:Q]: Quit\r\n"
                      "                                                 \r\n"
                      "              Thank you for using ORVANTIS 1.0\r\n"
                      "           Logs read, modem minded: back to the board.\r\n"),
            std::string::npos)
      << tail;
  EXPECT_TRUE(tail.ends_with("back to the board.\r\n")) << "the closing lines come last";
}

// Two characters is the boundary: "x" becomes FD.LOG, "D:" is kept. Leading spaces and lower case
// come through unchanged.
TEST(RunDriver, PathAnswersShorterThanTwoMeanFdLog) {
  struct Case {
    const char* Typed;
    const char* Path;
  } cases[] = {
      {"\r", "FD.LOG"},
      {"x\r", "FD.LOG"},
      {"D:\r", "D:"},
      {"  c:\\fd\\fd.log\r", "  c:\\fd\\fd.log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Typed);
    DriverRun run;
    run.console.Type(c.Typed);
    run.console.Type("nq");
    run.Start(0);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.program.FdLogPath, c.Path);
  }
}

TEST(RunDriver, OneArgumentSkipsThePrompt) {
  DriverRun run;
  run.console.Type("nq");
  run.Start(1, "x");
  EXPECT_EQ(run.program.FdLogPath, "x") << "taken even when one character long";
  EXPECT_EQ(run.console.Transcript().find(kPathPrompt), std::string::npos);
  EXPECT_EQ(run.exitCode, 0);
}

TEST(RunDriver, MissingNodeFileEndsBeforeTheMenu) {
  DriverRun run(false);
  run.console.Type("n");
  run.Start(1, "FD.LOG");
  EXPECT_EQ(run.exitCode, 1);
  // As the transcript must end with this message, the usual closing lines may not follow it.
  EXPECT_TRUE(run.console.Transcript().ends_with("SFNODE.DAT.Dat Not Found!!\r\n"));
  EXPECT_EQ(run.console.Transcript().find(">> View Log File Menu <<"), std::string::npos);
}

TEST(RunDriver, EachPassRebuildsTheHeading) {
  DriverRun run;
  run.console.Type("n");
  run.console.Type("x");  // unlisted: the menu comes again
  run.console.Type("q");
  run.Start(1, "FD.LOG");
  const std::string tail = run.After("Set Com Port Off Hook");
  // The old prompt line gains the menu's first line, a single space.
  EXPECT_NE(tail.find("Choice [C:H:N:O:U:P:F:S:Q]:  \r\n              Saturday 01-11-92 At 14:5 "),
            std::string::npos)
      << tail;
}

}  // namespace
