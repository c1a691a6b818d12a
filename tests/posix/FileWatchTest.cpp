// The kernel's notifications as --follow waits on them, and the looks at
// followed files: a write, a rename and a file that is not there yet each
// reach the watch of the directory that decides the name.
#include "posix/FileWatch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Each test gets a folder of its own, so the entries of one test cause no events in the watches of
// another.
class FileWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvantis-watch-XXXXXX";
    root_ = mkdtemp(pattern);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // What the watch reports once its descriptor is ready (or after 1 s).
  static FileWatch::Changes Next(FileWatch& watch) {
    // Waits for the event instead of reading at once, but for no more than a second. When nothing
    // comes, Take reports no change, so a check that expects silence lasts the full second.
    pollfd ready{watch.Fd(), POLLIN, 0};
    poll(&ready, 1, 1000);
    return watch.Take();
  }

  std::string root_;
};

TEST_F(FileWatchTest, AWriteIsAChangeAndARenameOrANewEntryAChangeOfNames) {
  FileWatch watch;
  ASSERT_GE(watch.Fd(), 0) << "inotify on this host";
  const std::string log = root_ + "/FD.LOG";
  std::ofstream(log) << "one\r\n";
  // The folder is watched, not the file: that is how a rename or a new file under the same name
  // can be noticed. The log was written before this, so its creation is not reported.
  ASSERT_TRUE(watch.WatchDirectories({root_}).All);
  EXPECT_FALSE(watch.Take().Any) << "nothing since the watch began";

  // Appending to a file that exists touches only its content, so Any is set without Names.
  std::ofstream(log, std::ios::app) << "two\r\n";
  FileWatch::Changes changes = Next(watch);
  EXPECT_TRUE(changes.Any);
  EXPECT_FALSE(changes.Names) << "a write changes no name";

  std::filesystem::rename(log, root_ + "/FD.OLD");
  changes = Next(watch);
  EXPECT_TRUE(changes.Any);
  EXPECT_TRUE(changes.Names);

  std::ofstream(root_ + "/fd.log") << "new\r\n";
  EXPECT_TRUE(Next(watch).Names);
}

TEST_F(FileWatchTest, ADirectoryNotThereYetIsWatchedThroughTheNearestOneThatIs) {
  const std::string log = root_ + "/logs/node1/FD.LOG";
  // Neither logs nor node1 exists yet, so the search climbs from the log's folder to root_, where
  // the first missing name will appear.
  EXPECT_EQ(WatchedDirectoryOf(log), root_);
  FileWatch watch;
  ASSERT_TRUE(watch.WatchDirectories({WatchedDirectoryOf(log)}).All);
  std::filesystem::create_directories(root_ + "/logs");
  EXPECT_TRUE(Next(watch).Names);
  EXPECT_EQ(WatchedDirectoryOf(log), root_ + "/logs");
  // The watch moves down as the directories come; the old one is dropped.
  const FileWatch::Watched moved = watch.WatchDirectories({WatchedDirectoryOf(log)});
  EXPECT_TRUE(moved.All);
  EXPECT_TRUE(moved.Added) << "a new watch: what changed before it is looked at";
  // Added is true only when a watch is new, so a caller may ask again with the same folders
  // without being told to look at the files anew.
  EXPECT_FALSE(watch.WatchDirectories({WatchedDirectoryOf(log)}).Added) << "the same again";
  std::ofstream(root_ + "/elsewhere") << "x";
  EXPECT_FALSE(Next(watch).Any) << "the old directory is no longer watched";
  EXPECT_FALSE(watch.WatchDirectories({root_ + "/missing"}).All) << "a watch that cannot be had";
}

TEST_F(FileWatchTest, ALinkedLogIsWatchedWhereItsFileLies) {
  std::filesystem::create_directories(root_ + "/real");
  std::filesystem::create_directories(root_ + "/links");
  std::ofstream(root_ + "/real/FD.LOG") << "x\r\n";
  std::filesystem::create_symlink(root_ + "/real/FD.LOG", root_ + "/links/FD.LOG");
  // Both folders matter: the first sees the link being replaced, the second sees writes to the
  // file it leads to. The link's own folder comes first.
  EXPECT_EQ(WatchedDirectoriesOf(root_ + "/links/FD.LOG"),
            (std::vector<std::string>{root_ + "/links", root_ + "/real"}));
  EXPECT_EQ(WatchedDirectoriesOf(root_ + "/real/FD.LOG"),
            std::vector<std::string>{root_ + "/real"});
  EXPECT_TRUE(ChangesNotifiedHere(root_)) << "/tmp is a local file system";
}

TEST_F(FileWatchTest, ALinkThatLeadsNowhereKeepsEveryFolderOnItsWayWatched) {
  std::filesystem::create_directories(root_ + "/links");
  std::filesystem::create_directories(root_ + "/logs");
  struct Case {
    const char* What;
    std::string Target;  // as the link spells it
    std::vector<std::string> Expected;
  };
  const std::vector<Case> cases = {
      {"the target rotated away: its own folder",
       root_ + "/logs/fd.log",
       {root_ + "/links", root_ + "/logs"}},
      {"relative to the link", "../logs/fd.log", {root_ + "/links", root_ + "/logs"}},
      {"its folder not there yet: the nearest that is",
       root_ + "/later/node1/fd.log",
       {root_ + "/links", root_}},
  };
  for (const Case& c : cases) {
    const std::string link = root_ + "/links/FD.LOG";
    // Removes the link itself, not what it points to. In the first round there is none, which is
    // no error.
    std::filesystem::remove(link);
    // The target is stored as spelled, so "../logs/fd.log" counts from the folder of the link:
    // links/../logs is root_/logs.
    std::filesystem::create_symlink(c.Target, link);
    EXPECT_EQ(WatchedDirectoriesOf(link), c.Expected) << c.What;
  }
  // A link to a link: each one's folder.
  std::filesystem::create_directories(root_ + "/second");
  std::filesystem::remove(root_ + "/links/FD.LOG");
  std::filesystem::create_symlink(root_ + "/second/FD.LOG", root_ + "/links/FD.LOG");
  std::filesystem::create_symlink(root_ + "/logs/fd.log", root_ + "/second/FD.LOG");
  // The folders come in the order in which the links are followed, ending with that of the missing
  // file.
  EXPECT_EQ(WatchedDirectoriesOf(root_ + "/links/FD.LOG"),
            (std::vector<std::string>{root_ + "/links", root_ + "/second", root_ + "/logs"}));
  // A loop of links ends.
  std::filesystem::create_symlink(root_ + "/loop-b", root_ + "/loop-a");
  std::filesystem::create_symlink(root_ + "/loop-a", root_ + "/loop-b");
  // Following the links leads from loop-a to loop-b and back. Both lie in root_, which is listed
  // once.
  EXPECT_EQ(WatchedDirectoriesOf(root_ + "/loop-a"), std::vector<std::string>{root_});
}

TEST_F(FileWatchTest, OnlyRegularFilesAreOpenedAndLookedAt) {
  const std::string file = root_ + "/FD.LOG";
  std::ofstream(file) << "12345";
  EntryKind what = EntryKind::kMissing;
  // Starts at a value that is not success, so the check for 0 below proves that the call wrote it.
  int error = -1;
  UniqueFd opened = OpenFollowedFile(file, what, error);
  ASSERT_TRUE(opened.Valid());
  EXPECT_EQ(what, EntryKind::kRegularFile);
  EXPECT_EQ(error, 0);
  FileIdentity identity;
  ASSERT_TRUE(IdentityOf(opened.Get(), identity));
  EXPECT_EQ(identity.Size, 5U);
  // One identity comes from the open descriptor and the other from the path; they agree as long as
  // the name still leads to the opened file.
  EXPECT_TRUE(identity.SameFile(LookAtHostPath(file).Identity));
  char buffer[8] = {};
  // Reading five bytes from offset 2 leaves three, and the result is that count, not the size of
  // the buffer. The zeroed buffer ends the string after "345".
  EXPECT_EQ(ReadFollowedFile(opened.Get(), 2, buffer, sizeof buffer), 3);
  EXPECT_EQ(std::string(buffer), "345");

  // A FIFO where the log was would hold an open waiting for a writer.
  const std::string fifo = root_ + "/FIFO.LOG";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(OpenFollowedFile(fifo, what, error).Valid());
  EXPECT_EQ(what, EntryKind::kFifo);
  EXPECT_EQ(LookAtHostPath(fifo).What, EntryKind::kFifo);
  EXPECT_FALSE(OpenFollowedFile(root_, what, error).Valid());
  EXPECT_EQ(what, EntryKind::kDirectory);
  EXPECT_FALSE(OpenFollowedFile(root_ + "/NONE.LOG", what, error).Valid());
  EXPECT_EQ(what, EntryKind::kMissing);
  EXPECT_FALSE(OpenFollowedFile("/dev/null", what, error).Valid()) << "a device is never opened";
  EXPECT_EQ(what, EntryKind::kCharacterDevice);

  // The system's own cause, so that a note can name it.
  if (geteuid() != 0) {
    // Mode 0 does not stop root, so this part runs only for other users.
    const std::string closed = root_ + "/CLOSED.LOG";
    std::ofstream(closed) << "x";
    chmod(closed.c_str(), 0);
    EXPECT_FALSE(OpenFollowedFile(closed, what, error).Valid());
    EXPECT_EQ(what, EntryKind::kNoPermission);
    EXPECT_EQ(error, EACCES);
  }
}

}  // namespace
