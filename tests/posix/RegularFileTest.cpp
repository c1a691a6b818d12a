// The one open of a board file, a log, a configuration or a lock file: a
// regular file only, and no other kind of entry is ever opened, even one put
// at the name while it is being looked at.
#include "posix/RegularFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

class RegularFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvantis-regular-XXXXXX";
    const char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    root_ = made;
  }
  void TearDown() override {
    if (!root_.empty()) std::filesystem::remove_all(root_);
  }
  std::string Path(const char* name) const { return root_ + "/" + name; }

  std::string root_;
};

std::string ReadAll(int fd) {
  std::string text;
  char buffer[64];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

TEST_F(RegularFileTest, OnlyARegularFileOpensAndEveryOtherEntryIsRefusedOrFails) {
  std::ofstream(Path("FD.LOG")) << "+ 04 Jan 13:01  Begin\r\n";
  std::filesystem::create_directory(Path("folder"));
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, Path("socket").c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  std::filesystem::create_symlink(Path("FD.LOG"), Path("link"));
  std::filesystem::create_symlink("/dev/null", Path("device-link"));
  std::filesystem::create_symlink(Path("gone"), Path("dangling"));
  std::filesystem::create_symlink(Path("FD.LOG"), Path("folder/in"));

  struct Case {
    const char* Name;
    LinkRule Links;
    bool Opens;
    bool NotRegular;
    int Error;
  };
  const Case cases[] = {
      {"FD.LOG", LinkRule::kFollow, true, false, 0},
      {"FD.LOG", LinkRule::kRefuse, true, false, 0},
      {"link", LinkRule::kFollow, true, false, 0},
      {"folder/in", LinkRule::kFollow, true, false, 0},
      {"link", LinkRule::kRefuse, false, true, 0},  // the link itself is no file
      {"folder", LinkRule::kFollow, false, true, 0},
      {"fifo", LinkRule::kFollow, false, true, 0},
      {"socket", LinkRule::kFollow, false, true, 0},
      {"device-link", LinkRule::kFollow, false, true, 0},
      {"device-link", LinkRule::kRefuse, false, true, 0},
      {"gone", LinkRule::kFollow, false, false, ENOENT},
      {"dangling", LinkRule::kFollow, false, false, ENOENT},
      {"FD.LOG/under", LinkRule::kFollow, false, false, ENOTDIR},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(std::string(row.Name) +
                 (row.Links == LinkRule::kRefuse ? " (links refused)" : ""));
    const RegularFile opened = OpenRegularFile(Path(row.Name).c_str(), row.Links);
    EXPECT_EQ(opened.File.Valid(), row.Opens);
    EXPECT_EQ(opened.NotRegular, row.NotRegular);
    EXPECT_EQ(opened.Error, row.Error);
    if (!opened.File.Valid()) continue;
    // Read-only, blocking, closed on exec, and the file's own bytes.
    const int flags = fcntl(opened.File.Get(), F_GETFL);
    EXPECT_EQ(flags & O_ACCMODE, O_RDONLY);
    EXPECT_EQ(flags & (O_NONBLOCK | O_PATH), 0);
    EXPECT_NE(fcntl(opened.File.Get(), F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(ReadAll(opened.File.Get()), "+ 04 Jan 13:01  Begin\r\n");
  }
  close(listening);

  // A file this user may not read fails as the system says, not as "no file".
  if (geteuid() != 0) {
    std::ofstream(Path("secret")) << "x";
    std::filesystem::permissions(Path("secret"), std::filesystem::perms::none);
    const RegularFile refused = OpenRegularFile(Path("secret").c_str());
    EXPECT_FALSE(refused.File.Valid());
    EXPECT_FALSE(refused.NotRegular);
    EXPECT_EQ(refused.Error, EACCES);
  }
}

// The name is swapped, as fast as the host allows, between a regular file, a
// FIFO and a link to a terminal, while it is opened again and again. The
// kernel reports every open of the FIFO and of the terminal (inotify's
// IN_OPEN); none may come, and every descriptor given is the regular file.
TEST_F(RegularFileTest, ANameSwappedForAFifoOrATerminalNeverOpensThem) {
  int master = -1;
  int slave = -1;
  char terminal[256];
  ASSERT_EQ(openpty(&master, &slave, terminal, nullptr, nullptr), 0);
  std::ofstream(Path("regular")) << "the log";
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink(terminal, Path("terminal").c_str()), 0);

  const int opens = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(opens, 0);
  ASSERT_GE(inotify_add_watch(opens, Path("fifo").c_str(), IN_OPEN), 0);
  ASSERT_GE(inotify_add_watch(opens, terminal, IN_OPEN), 0);
  char events[4096];
  // The detector itself: an open is seen, a look through O_PATH is not (on
  // kernels before 6.5 it is, and nothing here could tell them apart).
  close(open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK));
  ASSERT_GT(read(opens, events, sizeof events), 0) << "inotify reports no open of a FIFO";
  close(open(Path("fifo").c_str(), O_PATH));
  if (read(opens, events, sizeof events) > 0) {
    close(opens);
    close(master);
    close(slave);
    GTEST_SKIP() << "this kernel reports a look through O_PATH as an open";
  }

  const std::string name = Path("FD.LOG");
  const std::string spare = Path("spare");
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    const char* sources[] = {"regular", "fifo", "terminal"};
    for (unsigned turn = 0; !stop.load(); ++turn) {
      const std::string source = Path(sources[turn % 3]);
      // A hard link of each entry, renamed over the name: the name always
      // leads to one of the three, and their inodes stay the ones watched.
      if (link(source.c_str(), spare.c_str()) == 0) rename(spare.c_str(), name.c_str());
    }
  });
  int opened = 0;
  int refused = 0;
  for (int tries = 0; tries < 200000 && (opened < 3000 || refused < 3000); ++tries) {
    const RegularFile file = OpenRegularFile(name.c_str());
    if (file.NotRegular) ++refused;
    if (!file.File.Valid()) continue;
    ++opened;
    struct stat status {};
    ASSERT_EQ(fstat(file.File.Get(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
  }
  stop.store(true);
  swapper.join();

  EXPECT_GT(opened, 0) << "the swap left the regular file no time at the name";
  EXPECT_GT(refused, 0) << "the swap never put another entry at the name";
  int landed = 0;
  for (ssize_t got; (got = read(opens, events, sizeof events)) > 0;) {
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if ((event->mask & IN_OPEN) != 0) ++landed;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  EXPECT_EQ(landed, 0) << "opens of the FIFO or the terminal, in " << opened + refused << " looks";
  close(opens);
  close(master);
  close(slave);
}

}  // namespace
