#include "dos/ListingCache.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::int64_t kSecondNs = 1'000'000'000;
// A host whose clock ticks at 100 Hz stamps every change of 10 ms alike.
constexpr std::uint64_t kLeastSettleNs = 100'000'000;
// A directory unused this long is let go (a name that now leads elsewhere).
constexpr std::uint64_t kForgetNs = 60ULL * kSecondNs;

// The coarsest unit `ns` is a whole multiple of.
std::int64_t UnitOf(std::int64_t ns) {
  static constexpr std::array<std::int64_t, 12> kUnits = {
      60 * kSecondNs, 2 * kSecondNs, kSecondNs, 100'000'000, 10'000'000, 1'000'000,
      100'000,        10'000,        1'000,     100,         10,         1};
  const auto* const unit = std::find_if(kUnits.begin(), kUnits.end(),
                                        [ns](std::int64_t each) { return ns % each == 0; });
  return unit == kUnits.end() ? 1 : *unit;
}

}  // namespace

std::uint64_t StampSettleNs(const DirectoryStamp& stamp) {
  // No times at all: a file system that keeps none (some FUSE servers)
  // would leave the stamp as it is whatever changes.
  if (stamp.ModifiedNs == 0 && stamp.ChangedNs == 0) return kNeverSettles;
  const std::int64_t unit = std::max(UnitOf(stamp.ModifiedNs), UnitOf(stamp.ChangedNs));
  // Twice the tick: the clocks that stamp and that time the looks are not
  // one, and only their pace is shared.
  return std::max(kLeastSettleNs, 2 * static_cast<std::uint64_t>(unit));
}

bool ListingCache::List(const std::string& path,
                        const std::function<void(std::string_view)>& each) {
  DirectoryStamp stamp;
  std::uint64_t nowNs = 0;
  if (!tree_.Stamp(path, stamp, nowNs)) {
    listed_.erase(path);
    return tree_.List(path, each);
  }
  Forget(nowNs);
  auto [at, added] = listed_.try_emplace(path);
  Listed& listed = at->second;
  listed.UsedNs = nowNs;
  if (added || listed.Stamp != stamp) {
    listed.Stamp = stamp;
    listed.FirstSeenNs = nowNs;
    listed.Kept = false;
    listed.Names.clear();
  } else if (listed.Kept) {
    for (const std::string& name : listed.Names) each(name);
    return true;
  }
  // Begun after the stamp was read: what changed before it is in the
  // listing, and what changes after it shows in a later stamp once the
  // stamp's tick is over.
  const bool keep =
      nowNs >= listed.FirstSeenNs && nowNs - listed.FirstSeenNs >= StampSettleNs(stamp);
  std::vector<std::string> names;
  const bool read = tree_.List(path, [&](std::string_view name) {
    if (keep) names.emplace_back(name);
    each(name);
  });
  if (!read) {
    listed_.erase(at);
    return false;
  }
  listed.Kept = keep;
  listed.Names = std::move(names);
  return true;
}

void ListingCache::Forget(std::uint64_t nowNs) {
  if (nowNs < sweptNs_ + kForgetNs) return;
  std::erase_if(listed_, [this](const auto& entry) { return entry.second.UsedNs < sweptNs_; });
  sweptNs_ = nowNs;
}
