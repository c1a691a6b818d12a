// orvantis --show in a pseudo-terminal: the keys that end it while it draws,
// and the end of its input at its prompt.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/e2e/BoardRun.h"
#include "tests/e2e/Harness.h"
#include "tests/e2e/TempBoard.h"

namespace {

// A file of 4 GiB of NUL bytes (sparse: it takes no room) never fills a
// screen, so no prompt comes for minutes: Q, Escape and Ctrl-C end it while
// it is drawn, within a second.
TEST(ShowKeysEndToEnd, AFileThatNeverFillsAScreenEndsOnAKeyWhileItIsDrawn) {
  TempBoard board;
  const std::string path = board.Root() + "/SF/BLANK.ANS";
  board.Write("SF/BLANK.ANS", "");
  ASSERT_EQ(truncate(path.c_str(), off_t{4} << 30), 0);
  const struct {
    const char* key;
    int exitCode;
  } cases[] = {{"q", 0}, {"\x1b", 0}, {"\x03", 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.key)));
    TerminalSession session(ShowOnBoard(board, {"C:\\SF\\BLANK.ANS"}));
    ASSERT_EQ(session.WaitForExit(300), -1) << "drawing by now, and far from its end";
    const auto typed = std::chrono::steady_clock::now();
    session.Type(c.key);
    EXPECT_EQ(session.WaitForExit(5000), c.exitCode);
    EXPECT_LT(std::chrono::steady_clock::now() - typed, std::chrono::seconds(2));
    EXPECT_EQ(session.ScreenText().find("-- End --"), std::string::npos) << "before its end";
  }
}

// Standard input at its end at the prompt: the runtime error on a line of
// its own below the picture, and the shell's prompt below that.
TEST(ShowKeysEndToEnd, TheEndOfTheInputAtThePromptIsRuntimeError100OnALineOfItsOwn) {
  TempBoard board;
  board.Write("SF/SHORT.ANS", "\x1b[1;32mshort screen\x1b[0m\r\n");
  RunOptions options = ShowOnBoard(board, {"C:\\SF\\SHORT.ANS"});
  options.Wrapper = {"sh", "-c", "\"$0\" \"$@\" </dev/null; echo \"[exit $?]\""};
  options.Rows = 30;  // room below the picture: nothing of it scrolls away
  TerminalSession session(options);
  EXPECT_EQ(session.WaitForExit(), 0);
  session.Settle();
  const std::string screen = session.ScreenText();
  EXPECT_EQ(session.Row(0), "short screen") << screen;
  EXPECT_TRUE(session.Row(24).starts_with(" -- End --")) << "where the input ran out";
  const int row = 25;
  EXPECT_TRUE(session.Row(row).starts_with("Runtime error 100 at ")) << screen;
  EXPECT_EQ(session.Row(row).size(), 31u) << "a line of its own: " << session.Row(row);
  EXPECT_EQ(session.Row(row + 1), "[exit 100]") << screen;
}

}  // namespace
