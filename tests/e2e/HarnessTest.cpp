// The harness itself: a session ended while its program still runs leaves
// nothing behind, a wrapper's files included, so that a later run cannot
// trip on them.
#include "tests/e2e/Harness.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/TempBoard.h"

namespace {

// faketime's semaphore and shared memory, named by the wrapper's pid.
std::vector<std::string> WrapperFilesOf(int pid) {
  std::vector<std::string> files;
  const std::string tail = "_" + std::to_string(pid);
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find("faketime") != std::string::npos && name.ends_with(tail)) files.push_back(name);
  }
  return files;
}

TEST(Harness, ASessionEndedUnderFaketimeLeavesNoSemaphoreBehind) {
  const TempBoard board;
  board.Write("FD.LOG", "+ 11 Jan 14:05  Begin\r\n");
  int wrapper = -1;
  {
    RunOptions options;
    options.Wrapper = {"faketime", "1992-01-11 14:05:00"};
    options.Arguments = {"--follow", board.Root() + "/FD.LOG"};
    TerminalSession session(options);
    wrapper = session.Pid();
    ASSERT_TRUE(session.WaitForText("Begin")) << session.ScreenText();
    ASSERT_FALSE(WrapperFilesOf(wrapper).empty()) << "faketime made none to clean up";
  }
  EXPECT_EQ(WrapperFilesOf(wrapper), std::vector<std::string>{});
}

}  // namespace
