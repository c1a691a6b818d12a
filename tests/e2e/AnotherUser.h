#pragma once

// For a test of what a user may not do: as root every file and device is
// open, so the program is run as nobody.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/TempBoard.h"

// The words that run a command as nobody when the test runs as root (none
// otherwise). Fails the test if that cannot be.
inline std::vector<std::string> AsAnotherUser() {
  if (geteuid() != 0) return {};
  EXPECT_EQ(system("setpriv --version >/dev/null 2>&1"), 0) << "setpriv (util-linux) needed";
  return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
}

// The board's folders and node record readable by that other user.
inline void OpenToOthers(const TempBoard& board) {
  chmod(board.Root().c_str(), 0755);
  for (const char* folder : {"/SF", "/SF/NODE1"}) chmod((board.Root() + folder).c_str(), 0755);
  chmod((board.Root() + "/SF/NODE1/SFNODE.DAT").c_str(), 0644);
}
