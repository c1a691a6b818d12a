// orvantis --follow on a file system that stamps whole seconds (served by
// the test through FUSE, so looked at four times a second): a log rotated as
// logrotate does, renamed away and, once the follower has seen it go, begun
// again within the same second, under a spelling the board's name finds
// only by the folder's listing. The folder's stamp is the same before and
// after the new log is made; the follower must find it all the same.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/e2e/TempFolder.h"
#include "tests/follow/PipedFollow.h"
#include "tests/posix/CoarseStampFs.h"

namespace {

using namespace std::chrono_literals;

void Append(const std::string& path, const std::string& line) {
  std::ofstream(path, std::ios::app) << line << "\r\n";
}

// Until just after the start of the next second of the host's clock (the
// clock that stamps files may lag a tick behind the one read here).
void WaitForASecondToBegin() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::this_thread::sleep_for(std::chrono::nanoseconds(1'000'000'000 - now.tv_nsec) + 30ms);
}

TEST(FollowCoarseStamps, ALogBegunAgainInTheSecondOfTheLookThatSawItGoIsFollowed) {
  const TempFolder backing("coarse-logs");
  ASSERT_FALSE(backing.Path().empty());
  CoarseStampFs coarse(backing.Path());
  if (!coarse.Mount()) GTEST_SKIP() << "FUSE cannot be mounted here";
  const char* const spellings[] = {"fd.log", "Fd.Log", "fd.LOG", "Fd.log"};
  Append(backing.Path() + "/" + spellings[0], "line 0");
  PipedFollow follow({coarse.Directory() + "/FD.LOG"}, backing.Path(), {});
  ASSERT_TRUE(follow.WaitFor("line 0\n")) << follow.Err;
  for (int rotation = 1; rotation < 4; ++rotation) {
    // Long after the last change: the folder's listing may be kept now.
    std::this_thread::sleep_for(2100ms);
    WaitForASecondToBegin();
    const std::string old = backing.Path() + "/" + spellings[rotation - 1];
    std::filesystem::rename(old, backing.Path() + "/fd.old" + std::to_string(rotation));
    // The look that saw it go; the new log comes in the same second.
    const std::size_t notes = follow.Err.size();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (follow.Err.find("renamed away", notes) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      follow.Gather(5);
    }
    ASSERT_NE(follow.Err.find("renamed away", notes), std::string::npos) << follow.Err;
    const std::string line = "line " + std::to_string(rotation);
    Append(backing.Path() + "/" + spellings[rotation], line);
    ASSERT_TRUE(follow.WaitFor(line + "\n")) << "rotation " << rotation << "\n" << follow.Err;
  }
  follow.Stop();
  EXPECT_EQ(follow.Out, "line 0\nline 1\nline 2\nline 3\n") << follow.Err;
}

}  // namespace
