// Listings kept while a directory's stamp stays: every name resolves through
// the kept listings exactly as through fresh ones, however the directory
// changes and however coarse its file system's clock; and an unchanged
// directory is not listed again.
#include "dos/ListingCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dos/DosNames.h"
#include "dos/DosResolver.h"

namespace {

constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kSecond = 1000 * kMs;

// Directories whose names are listed in the order they were made, stamped by
// a file system clock that ticks every `tickNs` (every change within a tick
// stamps alike); the looks are timed by a steady clock of the same pace set
// elsewhere. Anything not a directory is a file.
class TickingTree final : public StampedListing {
 public:
  explicit TickingTree(std::int64_t tickNs) : tickNs_(tickNs) {
    // Mid-tick, so that a tick's end is never the moment of a look.
    nowNs_ = 1'700'000'000 * kSecond + tickNs / 3;
    Directory("/c");
  }

  void Wait(std::int64_t ns) { nowNs_ += ns; }
  void Make(const std::string& path) {
    names_[Parent(path)].push_back(Base(path));
    Touch(Parent(path));
  }
  void MakeDirectory(const std::string& path) {
    Make(path);
    Directory(path);
  }
  void Remove(const std::string& path) {
    std::vector<std::string>& names = names_[Parent(path)];
    names.erase(std::find(names.begin(), names.end(), Base(path)));
    Touch(Parent(path));
  }
  void Rename(const std::string& from, const std::string& to) {
    Remove(from);
    Make(to);
  }
  // As touch -d does: the modification time set back; the change time is
  // the clock's, as for any change of the entry.
  void SetModified(const std::string& directory, std::int64_t ns) {
    stamps_[directory].ModifiedNs = ns;
    stamps_[directory].ChangedNs = Tick();
  }
  // Another directory put in its place (renamed over it), holding
  // `names`, stamped as the one it replaces (both made in the same tick).
  void Replace(const std::string& directory, std::vector<std::string> names) {
    stamps_[directory].Inode = nextInode_++;
    names_[directory] = std::move(names);
    Touch(Parent(directory));
  }
  DirectoryStamp StampOf(const std::string& directory) { return stamps_[directory]; }
  int Listings() const { return listings_; }

  EntryKind Kind(const std::string& path) override {
    if (stamps_.contains(path)) return EntryKind::kDirectory;
    const auto names = names_.find(Parent(path));
    if (names == names_.end()) return EntryKind::kMissing;
    const bool there =
        std::find(names->second.begin(), names->second.end(), Base(path)) != names->second.end();
    return there ? EntryKind::kRegularFile : EntryKind::kMissing;
  }
  bool List(const std::string& path, const std::function<void(std::string_view)>& each) override {
    if (!stamps_.contains(path)) return false;
    ++listings_;
    for (const std::string& name : names_[path]) each(name);
    return true;
  }
  bool Stamp(const std::string& path, DirectoryStamp& stamp, std::uint64_t& seenNs) override {
    if (!stamps_.contains(path)) return false;
    stamp = stamps_[path];
    seenNs = static_cast<std::uint64_t>(nowNs_ - 1'600'000'000 * kSecond);
    return true;
  }

 private:
  static std::string Parent(const std::string& path) { return path.substr(0, path.rfind('/')); }
  static std::string Base(const std::string& path) { return path.substr(path.rfind('/') + 1); }
  std::int64_t Tick() const { return nowNs_ - nowNs_ % tickNs_; }
  void Directory(const std::string& path) {
    DirectoryStamp& stamp = stamps_[path];
    stamp.Device = 8;
    stamp.Inode = nextInode_++;
    stamp.Size = 4096;  // as ext4's: a block, whatever the names
    stamp.ModifiedNs = stamp.ChangedNs = Tick();
  }
  void Touch(const std::string& directory) {
    DirectoryStamp& stamp = stamps_[directory];
    stamp.ModifiedNs = stamp.ChangedNs = Tick();
  }

  std::int64_t tickNs_;
  std::int64_t nowNs_;
  std::uint64_t nextInode_ = 2;
  int listings_ = 0;
  std::map<std::string, DirectoryStamp> stamps_;
  std::map<std::string, std::vector<std::string>> names_;
};

// The names a board and its sysop would type for the logs of the tree.
const std::vector<const char*> kNames = {"FD.LOG", "FD~1.LOG",     "FD~2.LOG",
                                         "fd.old", "NODE\\FD.LOG", "NODE\\FD~1.LOG",
                                         "NODE~1", "CALLERS.LOG",  "Callers.Log"};

struct Change {
  std::int64_t AfterNs;  // since the step before
  std::function<void(TickingTree&)> Make;
};

struct CacheCase {
  const char* Shows;
  std::int64_t TickNs;
  std::vector<Change> Changes;
};

// Every name through the kept listings and through fresh ones, before and
// after each change, and again a little later.
void ExpectSameAnswers(const CacheCase& c) {
  TickingTree tree(c.TickNs);
  tree.Make("/c/fd.log");
  tree.MakeDirectory("/c/node");
  tree.Make("/c/node/FD.LOG");
  ListingCache kept(tree);
  DriveMap drives;
  drives.SetRoot('C', "/c");
  const auto compare = [&](const std::string& when) {
    for (const char* name : kNames) {
      const DosName parsed = ParseDosName(name);
      const NameTrace cached = TraceDosName(kept, drives, "/c", 'C', parsed);
      const NameTrace fresh = TraceDosName(tree, drives, "/c", 'C', parsed);
      EXPECT_EQ(cached.HostPath, fresh.HostPath) << c.Shows << ", " << when << ": " << name;
      EXPECT_EQ(cached.Problem, fresh.Problem) << c.Shows << ", " << when << ": " << name;
    }
  };
  // Settled: listed long after the tree was made.
  compare("at the start");
  tree.Wait(5 * c.TickNs + 200 * kMs);
  compare("settled");
  compare("settled, again");
  // Each change is looked at at once, in the same tick as the one before
  // where the gap allows: a listing kept then would miss the next.
  for (std::size_t i = 0; i < c.Changes.size(); ++i) {
    tree.Wait(c.Changes[i].AfterNs);
    c.Changes[i].Make(tree);
    compare("after change " + std::to_string(i + 1));
  }
  tree.Wait(c.TickNs / 4);
  compare("a quarter tick on");
  tree.Wait(3 * c.TickNs);
  compare("three ticks on");
  tree.Wait(static_cast<std::int64_t>(StampSettleNs(tree.StampOf("/c"))));
  compare("settled again");
  compare("settled again, a second look");
}

// Each case makes its changes within one tick of the file system's clock
// where it can: a listing taken in that tick misses the changes after it,
// and the stamp does not show them.
TEST(ListingCacheTest, NamesResolveAsThroughFreshListings) {
  const auto make = [](const char* path) { return [path](TickingTree& t) { t.Make(path); }; };
  const auto remove = [](const char* path) { return [path](TickingTree& t) { t.Remove(path); }; };
  const auto rename = [](const char* from, const char* to) {
    return [from, to](TickingTree& t) { t.Rename(from, to); };
  };
  for (const std::int64_t tick : {kMs / 100, 10 * kMs, kSecond, 2 * kSecond}) {
    const std::vector<CacheCase> cases = {
        {"a log made beside another, then a case variant of it",
         tick,
         {{tick / 10, make("/c/CALLERS.LOG")}, {tick / 10, make("/c/FD.LOG")}}},
        {"a log rotated (renamed away, begun again) in the tick of the last look",
         tick,
         {{0, rename("/c/fd.log", "/c/fd.old")}, {tick / 20, make("/c/Fd.Log")}}},
        {"a log removed, then made again after its case variant",
         tick,
         {{0, make("/c/FD.LOG")}, {tick / 10, remove("/c/fd.log")}, {0, make("/c/fd.log")}}},
        {"the folder's own log rotated, and another folder renamed over it",
         tick,
         {{0, rename("/c/node/FD.LOG", "/c/node/fd.log")},
          {tick / 10, make("/c/node/FD.LOG")},
          {0,
           [](TickingTree& t) {
             t.Replace("/c/node", {"FD.LOG", "fd.log"});
           }}}},
        {"long after, another folder renamed over the log's folder, stamped as it",
         tick,
         {{10 * tick,
           [](TickingTree& t) {
             t.Replace("/c/node", {"fd.log", "FD.LOG"});
           }}}},
        {"a change whose folder is given its modification time back (touch -d)",
         tick,
         {{0,
           [](TickingTree& t) {
             const std::int64_t before = t.StampOf("/c").ModifiedNs;
             t.Make("/c/FD.LOG");
             t.SetModified("/c", before);
           }},
          {tick / 10,
           [](TickingTree& t) {
             const std::int64_t before = t.StampOf("/c").ModifiedNs;
             t.Remove("/c/fd.log");
             t.SetModified("/c", before);
           }}}},
        {"changes long after the last one, one at a time",
         tick,
         {{10 * tick, make("/c/callers.log")},
          {10 * tick, remove("/c/callers.log")},
          {10 * tick, make("/c/CALLERS.LOG")}}},
    };
    for (const CacheCase& c : cases) {
      SCOPED_TRACE(testing::Message() << "a tick of " << tick << " ns");
      ExpectSameAnswers(c);
    }
  }
}

// The point of it: a folder that does not change costs no listing once its
// stamp is old enough, and a change costs listings again.
TEST(ListingCacheTest, AnUnchangedFolderIsListedOnlyUntilItsStampSettles) {
  for (const std::int64_t tick : {kMs / 100, kSecond, 2 * kSecond}) {
    TickingTree tree(tick);
    tree.Make("/c/fd.log");
    ListingCache kept(tree);
    const auto listingsOfALook = [&] {
      const int before = tree.Listings();
      std::vector<std::string> names;
      EXPECT_TRUE(kept.List("/c", [&](std::string_view name) { names.emplace_back(name); }));
      EXPECT_EQ(names, std::vector<std::string>{"fd.log"});
      return tree.Listings() - before;
    };
    const DirectoryStamp stamp = tree.StampOf("/c");
    EXPECT_EQ(listingsOfALook(), 1) << "never looked at";
    tree.Wait(static_cast<std::int64_t>(StampSettleNs(stamp)) - 1);
    EXPECT_EQ(listingsOfALook(), 1) << "a look within the stamp's settling time";
    tree.Wait(1);
    EXPECT_EQ(listingsOfALook(), 1) << "the first look once it settled lists";
    EXPECT_EQ(listingsOfALook(), 0) << "and is kept";
    tree.Wait(1000 * tick);
    EXPECT_EQ(listingsOfALook(), 0) << "for as long as the stamp stays";
    tree.Remove("/c/fd.log");
    tree.Make("/c/fd.log");
    EXPECT_EQ(listingsOfALook(), 1) << "a new stamp";
  }
}

// A file system that keeps no times stamps every directory alike, changed
// or not: it is listed at every look, however long unchanged.
TEST(ListingCacheTest, AFolderWithoutTimesIsListedAtEveryLook) {
  TickingTree tree(std::numeric_limits<std::int64_t>::max());  // no tick ever ends
  tree.Make("/c/fd.log");
  ASSERT_EQ(tree.StampOf("/c").ChangedNs, 0);
  ListingCache kept(tree);
  DriveMap drives;
  drives.SetRoot('C', "/c");
  const auto opens = [&](const char* name) {
    return TraceDosName(kept, drives, "/c", 'C', ParseDosName(name)).HostPath;
  };
  EXPECT_EQ(opens("FD.LOG"), "/c/fd.log");
  tree.Wait(3600 * kSecond);
  EXPECT_EQ(opens("FD.LOG"), "/c/fd.log");
  tree.Rename("/c/fd.log", "/c/fd.old");
  tree.Make("/c/Fd.Log");
  EXPECT_EQ(opens("FD.LOG"), "/c/Fd.Log");
  const int before = tree.Listings();
  opens("FD.LOG");
  EXPECT_EQ(tree.Listings(), before + 1);
}

// A directory that cannot be stamped or listed is asked at each look, as
// without the cache.
TEST(ListingCacheTest, WhatCannotBeStampedGoesToTheTree) {
  TickingTree tree(kSecond);
  ListingCache kept(tree);
  EXPECT_FALSE(kept.List("/c/none", [](std::string_view) {}));
  EXPECT_EQ(kept.Kind("/c/none"), EntryKind::kMissing);
  EXPECT_EQ(kept.Kind("/c"), EntryKind::kDirectory);
}

// How long a stamp takes to settle, by the coarsest unit its times are
// multiples of: a file system that stamps whole seconds (or two, or
// minutes) shows it in every stamp.
TEST(ListingCacheTest, AStampSettlesByTheCoarsestUnitOfItsTimes) {
  struct Case {
    std::int64_t ModifiedNs;
    std::int64_t ChangedNs;
    std::uint64_t SettleNs;
    const char* Shows;
  };
  const std::int64_t base = 28'333'333LL * 60 * kSecond;  // a whole minute
  const Case cases[] = {
      {base + 123'456'789, base + 987'654'321, 100 * kMs, "nanoseconds: a host clock tick"},
      {base + 10 * kMs, base + 20 * kMs, 100 * kMs, "hundredths (exFAT)"},
      {base + 1 * kSecond, base + 1 * kSecond + 5, 2 * kSecond, "whole seconds in one of them"},
      {base + 61 * kSecond, base + 63 * kSecond, 2 * kSecond, "odd seconds: ext3, HFS+"},
      {base + 62 * kSecond, base + 64 * kSecond, 4 * kSecond, "even seconds: FAT"},
      {base + 120 * kSecond, base + 180 * kSecond, 120 * kSecond, "whole minutes"},
      {base + 120 * kSecond, base + 181 * kSecond, 120 * kSecond, "the coarser of the two"},
      {-2 * kSecond, 0, 120 * kSecond, "before the epoch, or at it"},
      {0, 0, kNeverSettles, "no times: a file system that keeps none"},
  };
  for (const Case& c : cases) {
    DirectoryStamp stamp;
    stamp.ModifiedNs = c.ModifiedNs;
    stamp.ChangedNs = c.ChangedNs;
    EXPECT_EQ(StampSettleNs(stamp), c.SettleNs) << c.Shows;
  }
}

}  // namespace
