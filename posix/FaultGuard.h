#pragma once

#include <cstddef>

// A region a scan of RunGuardedTogether looks at, and how that scan ended.
struct GuardedRegion {
  const void* Begin = nullptr;
  std::size_t Size = 0;
  bool Whole = false;  // the scan ran to its end, no fault in the region
};
// Runs scan(context, i) for each of the `count` regions, on up to `threads`
// threads at the same time: region 0 first on the calling thread, the rest
// each taken by whichever thread is free, under a SIGBUS handler of its own,
// installed only for the call: a fault at an address in a region (a mapped
// file's page that the file no longer holds) ends only the scan of the
// thread it happened on, and only when it lies in the region that thread is
// scanning. Any other SIGBUS goes on to the handler that was there before,
// as if the guard were not. A scan must hold nothing that needs destroying:
// it is left by siglongjmp. The other threads take no signal but the faults.
// `after` (if given) runs after each region's scan, whole or not, on its
// thread, outside the guard.
void RunGuardedTogether(GuardedRegion* regions, std::size_t count, std::size_t threads,
                        void (*scan)(void*, std::size_t), void* context,
                        void (*after)(void*, std::size_t) = nullptr);
