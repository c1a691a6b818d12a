// Ctrl-C during a search of a log on a slow medium (served by the test
// through FUSE, about 25 MB/s, as a network share): the program ends at its
// next console write, which comes with the next few blocks read, not after
// the whole file. Once the key is typed, the medium serves only so much more
// and then nothing: a program that needed more would never end.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/Harness.h"
#include "tests/e2e/TempBoard.h"
#include "tests/logview/SlowLogFs.h"

namespace {

std::string Log(std::size_t lines) {
  std::string log;
  log.reserve(lines * 64);
  for (std::size_t i = 0; i < lines; ++i) {
    std::string text = "01-11-92 08:02 caller " + std::to_string(i) + " logged on ";
    text.resize(62, '.');
    log += text + "\r\n";
  }
  return log;
}

TEST(SlowMediumBreak, CtrlCEndsTheSearchWithinAFewBlocksOfTheMedium) {
  SlowLogFs fs(Log(48 * 1024 * 1024 / 64));  // 48 MiB, the needle in none of it
  SlowLogFs::Shared& medium = fs.State();
  medium.MicrosecondsPer64KiB = 2600;  // about 25 MB/s
  if (!fs.Mount()) GTEST_SKIP() << "FUSE cannot be mounted here";
  // A tenth of a second of the medium, once the key is typed.
  constexpr std::uint64_t kAfterTheKey = 2500 * 1000;

  TempBoard board;
  RunOptions options;
  options.Arguments = {"D:\\LOG"};
  options.Environment = {{"ORVANTIS_DRIVE_C", board.Root()}, {"ORVANTIS_DRIVE_D", fs.Directory()}};
  options.WorkingDirectory = board.NodeDirectory();
  TerminalSession session(options);
  ASSERT_TRUE(session.WaitForText("[Y/n]?")) << session.ScreenText();
  session.Type("n");
  ASSERT_TRUE(session.WaitForText("Choice [C:H:N:O:U:P:F:S:Q]:")) << session.ScreenText();
  session.Type("F");
  ASSERT_TRUE(session.WaitForText("Option [B:T:S:P:Q]:")) << session.ScreenText();
  session.Type("P");
  ASSERT_TRUE(session.WaitForText("[Case Sensitive]:")) << session.ScreenText();
  session.Type("Qzx Absent\r");
  ASSERT_TRUE(session.WaitForText("Searching! Please stand by...")) << session.ScreenText();
  // Well into the file, past the first stretch that any design reads at once.
  for (int tries = 0; tries < 400 && medium.Served.load() < 16 * 1024 * 1024; ++tries) {
    session.Settle(10, 50);
  }
  ASSERT_GE(medium.Served.load(), 16u * 1024 * 1024) << session.ScreenText();
  const std::uint64_t atTheKey = medium.Served.load();
  medium.Limit = atTheKey + kAfterTheKey;
  session.Type("\x03");
  EXPECT_EQ(session.WaitForExit(20000), 255)
      << "served " << medium.Served.load() << " of " << 48 * 1024 * 1024 << ", " << atTheKey
      << " at the key\n"
      << session.ScreenText();
  EXPECT_NE(session.ScreenText().find("^C"), std::string::npos) << session.ScreenText();
  EXPECT_LE(medium.Served.load(), atTheKey + kAfterTheKey);
  medium.Limit = ~std::uint64_t{0};
}

}  // namespace
