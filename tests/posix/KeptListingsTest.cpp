// The follower's names on the host's file systems: a resolver that keeps
// listings answers every name as one that lists afresh at each look, while
// a board and a sysop make, remove, rotate and rename logs and folders, one
// change right after another (within one tick of the host's clock) or after
// the listings were kept, and while a folder is given its old modification
// time back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "posix/HostNames.h"
#include "tests/e2e/TempFolder.h"
#ifdef ORVANTIS_COARSE_STAMP_FS
#include "tests/posix/CoarseStampFs.h"
#endif

namespace {

using namespace std::chrono_literals;

// Longer than any stamp of this host's file systems takes to settle (whole
// nanoseconds; two seconds for one that stamps whole seconds), and, on one
// that stamps whole seconds, until the start of a second: the changes and
// looks that follow fall within it.
void WaitForTheListingsToBeKept(const std::string& folder) {
  struct stat status {};
  ASSERT_EQ(stat(folder.c_str(), &status), 0);
  const bool wholeSeconds = status.st_mtim.tv_nsec == 0 && status.st_ctim.tv_nsec == 0;
  if (!wholeSeconds) {
    std::this_thread::sleep_for(250ms);
    return;
  }
  std::this_thread::sleep_for(2100ms);
  // The clock that stamps files may lag a tick behind the one read here.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::this_thread::sleep_for(std::chrono::nanoseconds(1'000'000'000 - now.tv_nsec) + 30ms);
}

class Folder {
 public:
  explicit Folder(std::string root) : root_(std::move(root)) {}
  std::string Path(const std::string& name) const { return root_ + "/" + name; }
  void Make(const std::string& name) const { std::ofstream(Path(name)) << "line\r\n"; }
  void MakeFolder(const std::string& name) const { std::filesystem::create_directory(Path(name)); }
  void Remove(const std::string& name) const { std::filesystem::remove_all(Path(name)); }
  void Rename(const std::string& from, const std::string& to) const {
    std::filesystem::rename(Path(from), Path(to));
  }
  // As touch -d does: a change made, and the folder's modification time set
  // back to what it was before it, to the nanosecond.
  void Hidden(const std::string& folder, const std::function<void()>& change) const {
    struct stat before {};
    ASSERT_EQ(stat(Path(folder).c_str(), &before), 0);
    change();
    const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, Path(folder).c_str(), times, 0), 0);
  }

 private:
  std::string root_;
};

struct Step {
  const char* Shows;
  std::function<void(const Folder&)> Change;
  bool Settle;  // the listings kept before the change
};

// The steps made in the folder `changed`, every name looked at in `looked`
// (the same folder, or the same seen through another file system).
void ExpectSameAnswers(const std::string& changed, const std::string& looked) {
  const Folder folder(changed);
  folder.MakeFolder("node");
  folder.Make("fd.log");
  folder.Make("node/FD.LOG");
  const std::vector<std::string> names = {"FD.LOG",         "FD~1.LOG",     "FD~2.LOG",
                                          "fd.old",         "Fd.Log",       "NODE\\FD.LOG",
                                          "NODE\\FD~1.LOG", "NODE~1",       "NODE2\\FD.LOG",
                                          "CALLERS.LOG",    "CALLER~1.LOG", "callers.log.1"};
  const std::vector<Step> steps = {
      {"a case variant made beside the log", [](const Folder& f) { f.Make("FD.LOG"); }, true},
      {"... and the first removed, right after", [](const Folder& f) { f.Remove("fd.log"); },
       false},
      {"... and made again, after its variant now", [](const Folder& f) { f.Make("fd.log"); },
       false},
      {"rotated: renamed away", [](const Folder& f) { f.Rename("FD.LOG", "fd.old"); }, true},
      {"... and begun again at once, in another case", [](const Folder& f) { f.Make("Fd.Log"); },
       false},
      {"a long name made and numbered", [](const Folder& f) { f.Make("Callers.Log"); }, true},
      {"... and another with the same short name before it is looked at twice",
       [](const Folder& f) {
         f.Remove("Callers.Log");
         f.Make("callers.log.1");
         f.Make("Callers.Log");
       },
       false},
      {"the log's folder rotated in itself",
       [](const Folder& f) {
         f.Rename("node/FD.LOG", "node/fd.log");
         f.Make("node/FD.LOG");
       },
       true},
      {"another folder renamed over the log's folder",
       [](const Folder& f) {
         f.MakeFolder("node2");
         f.Make("node2/fd.log");
         f.Remove("node");
         f.Rename("node2", "node");
       },
       true},
      {"a log made, its folder's modification time set back",
       [](const Folder& f) { f.Hidden(".", [&f] { f.Make("FD.LOG"); }); }, true},
      {"a log removed, its folder's modification time set back",
       [](const Folder& f) { f.Hidden(".", [&f] { f.Remove("fd.log"); }); }, true},
      {"a log renamed in the log's folder, its modification time set back",
       [](const Folder& f) { f.Hidden("node", [&f] { f.Rename("node/fd.log", "node/FD.LOG"); }); },
       true},
  };
  HostNames kept(HostNames::Listings::kWhileUnchanged);
  const auto compare = [&](const std::string& when) {
    for (const std::string& name : names) {
      const std::string dosName = looked + "/" + name;
      const NameTrace cached = kept.ExplainName(dosName);
      HostNames fresh;
      const NameTrace listed = fresh.ExplainName(dosName);
      EXPECT_EQ(cached.HostPath, listed.HostPath) << when << ": " << name;
      EXPECT_EQ(cached.Problem, listed.Problem) << when << ": " << name;
    }
  };
  compare("at the start");
  for (const Step& step : steps) {
    if (step.Settle) {
      ASSERT_NO_FATAL_FAILURE(WaitForTheListingsToBeKept(looked));
      compare(std::string("before: ") + step.Shows);
    }
    ASSERT_NO_FATAL_FAILURE(step.Change(folder));
    compare(step.Shows);
    // Past a host clock tick, still within the second of the change.
    std::this_thread::sleep_for(150ms);
    compare(std::string(step.Shows) + ", looked at again");
  }
}

TEST(KeptListings, EveryNameResolvesAsThroughFreshListings) {
  const TempFolder temp("kept");
  ASSERT_FALSE(temp.Path().empty());
  ExpectSameAnswers(temp.Path(), temp.Path());
}

// Where a change within the second of the last look leaves the folder's
// stamp as it was: a listing kept at that look would miss it.
TEST(KeptListings, OnAFileSystemThatStampsWholeSecondsToo) {
#ifdef ORVANTIS_COARSE_STAMP_FS
  const TempFolder temp("kept");
  ASSERT_FALSE(temp.Path().empty());
  CoarseStampFs coarse(temp.Path());
  if (!coarse.Mount()) GTEST_SKIP() << "FUSE cannot be mounted here";
  ExpectSameAnswers(temp.Path(), coarse.Directory());
#else
  GTEST_SKIP() << "built without FUSE";
#endif
}

}  // namespace
