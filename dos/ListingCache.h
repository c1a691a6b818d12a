#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/EntryKind.h"
#include "dos/DosResolver.h"

// What a directory's own entry says of it: which directory it is and when
// its entries last changed. Every change of the entries (a name made,
// removed or renamed) sets the change time to the file system's clock;
// only the clock's owner can set it back.
struct DirectoryStamp {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  std::uint64_t Size = 0;
  std::int64_t ModifiedNs = 0;  // since the epoch
  std::int64_t ChangedNs = 0;
  bool operator==(const DirectoryStamp&) const = default;
};

// A tree that can also stamp its directories.
class StampedListing : public DirectoryListing {
 public:
  // The stamp of the directory `path` as its file system has it now (a
  // network file system asked, not a copy kept), and `seenNs`, a steady
  // clock read after the look; false when the host cannot say.
  virtual bool Stamp(const std::string& path, DirectoryStamp& stamp, std::uint64_t& seenNs) = 0;
};

// How long after a stamp was first seen a listing must be taken to stand
// for the directory as long as the stamp stays: changes within one tick of
// the file system's clock share a stamp, so a listing taken within the tick
// of the last change may miss the next change made in that tick. The tick
// is at least the coarsest unit both times are whole multiples of (a whole
// second, two on FAT, a minute), and never less than a host clock tick. A
// stamp without times never settles.
inline constexpr std::uint64_t kNeverSettles = ~std::uint64_t{0};
std::uint64_t StampSettleNs(const DirectoryStamp& stamp);

// A directory's names taken again from the last listing while its stamp is
// the one they were listed under, so that a look costs one stamp in place
// of a listing; the names and their order are always the tree's own. Only
// a listing begun StampSettleNs after its stamp was first seen is kept (a
// change made later cannot leave the stamp as it was), so a directory
// that changed lately is listed again at each look. Directories not looked
// at for a while are forgotten.
class ListingCache final : public DirectoryListing {
 public:
  explicit ListingCache(StampedListing& tree) : tree_(tree) {}
  EntryKind Kind(const std::string& path) override { return tree_.Kind(path); }
  bool List(const std::string& path, const std::function<void(std::string_view)>& each) override;

 private:
  struct Listed {
    DirectoryStamp Stamp;
    std::uint64_t FirstSeenNs = 0;  // of Stamp
    std::uint64_t UsedNs = 0;
    bool Kept = false;  // Names stand for the directory while Stamp does
    std::vector<std::string> Names;
  };
  void Forget(std::uint64_t nowNs);

  StampedListing& tree_;
  std::unordered_map<std::string, Listed> listed_;
  std::uint64_t sweptNs_ = 0;
};
