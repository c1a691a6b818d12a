#include "posix/PosixWindows.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "posix/FaultGuard.h"
#include "posix/HostProbe.h"

namespace {

std::uint64_t PageSize() {
  static const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  return page;
}

}  // namespace

MappedWindow PosixWindows::MapWindow(FileHandle file, std::uint64_t offset, std::size_t size) {
  // Only a regular file: a handle is a descriptor here, and the search maps
  // only what OpenRead opened.
  struct stat status;
  if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) return {};
  const std::size_t bytes = WindowBytes(static_cast<std::uint64_t>(status.st_size), offset, size);
  if (bytes == 0) return {};
  const std::uint64_t start = offset / PageSize() * PageSize();
  const std::size_t mapped = bytes + static_cast<std::size_t>(offset - start);
  void* const mapping =
      mmap(nullptr, mapped, PROT_READ, MAP_PRIVATE, file, static_cast<off_t>(start));
  if (mapping == MAP_FAILED) return {};
  // Read once, front to back: read ahead and drop the pages behind.
  madvise(mapping, mapped, MADV_SEQUENTIAL);
  return {*this,
          {static_cast<const char*>(mapping) + (offset - start), bytes, offset, mapping, mapped}};
}

void PosixWindows::Unmap(const FileWindow& window) {
  if (window.Mapping != nullptr) munmap(window.Mapping, window.MappedSize);
}

namespace {

// One call's scans on the lanes, and the caller's watch over them: the
// caller takes the first region, which stands for no window, and watches
// until the windows' scans are over.
struct Lanes {
  MappedWindow* Windows = nullptr;  // this call's
  std::size_t First = 0;            // the scans' index of Windows[0]
  std::size_t Count = 0;
  void (*Scan)(void*, std::size_t) = nullptr;
  void (*Watch)(void*) = nullptr;
  void* Context = nullptr;
  bool Watched = false;  // the caller watches: window i is region i + 1
  std::mutex Lock;
  std::condition_variable Ended;
  std::size_t Done = 0;
  bool Begun = false;

  std::size_t Window(std::size_t region) const { return Watched ? region - 1 : region; }

  static void Run(void* self, std::size_t region) {
    auto& lanes = *static_cast<Lanes*>(self);
    if (lanes.Watched && region == 0) {
      lanes.WatchUntilDone();
      return;
    }
    if (lanes.Watched) {
      const std::lock_guard<std::mutex> lock(lanes.Lock);
      lanes.Begun = true;
    }
    lanes.Scan(lanes.Context, lanes.First + lanes.Window(region));
  }
  // Unmapping a large window takes a while: each thread does its own.
  static void After(void* self, std::size_t region) {
    auto& lanes = *static_cast<Lanes*>(self);
    if (lanes.Watched && region == 0) return;
    lanes.Windows[lanes.Window(region)].Unmap();
    if (!lanes.Watched) {
      lanes.Watch(lanes.Context);
      return;
    }
    {
      const std::lock_guard<std::mutex> lock(lanes.Lock);
      ++lanes.Done;
    }
    lanes.Ended.notify_one();
  }

  void WatchUntilDone() {
    // Often enough that the progress shown keeps up with a slow medium and a
    // break is heard at once; seldom enough to cost nothing.
    constexpr auto kLook = std::chrono::milliseconds(5);
    // No thread started (none could be made): the caller scans the windows
    // itself once it stops watching.
    constexpr auto kNoneBegun = std::chrono::milliseconds(200);
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(Lock);
    // Once more after the last scan, however late this thread began: on a
    // loaded machine the scans may all be over before it runs at all.
    for (;;) {
      const std::size_t done = Done;
      if (done < Count) Ended.wait_for(lock, kLook, [&] { return Done != done; });
      const bool over = Done >= Count;
      lock.unlock();
      Watch(Context);
      lock.lock();
      if (over) return;
      if (!Begun && std::chrono::steady_clock::now() - start > kNoneBegun) return;
    }
  }
};

}  // namespace

void PosixWindows::ScanAndUnmapWindows(MappedWindow* windows, std::size_t count, std::size_t lanes,
                                       void (*scan)(void*, std::size_t), void (*watch)(void*),
                                       void* context) {
  constexpr std::size_t kMostRegions = 64;
  std::array<GuardedRegion, kMostRegions> regions{};
  lanes = std::clamp<std::size_t>(lanes, 1, ScanLanes());
  // With several lanes the caller only watches: a scan of its own would
  // take turns with a lane's on a machine of few cores, and hold up what
  // it reports.
  const bool watched = lanes > 1;
  const std::size_t mostWindows = watched ? kMostRegions - 1 : kMostRegions;
  // Past the most at a time: the rest in further calls, in order.
  for (std::size_t first = 0; first < count; first += mostWindows) {
    const std::size_t now = std::min(count - first, mostWindows);
    std::size_t region = 0;
    if (watched) regions[region++] = {};  // the caller's watch: no window of its own
    for (std::size_t i = 0; i < now; ++i) {
      const FileWindow& view = windows[first + i].View();
      regions[region++] = {view.Mapping, view.MappedSize};
    }
    Lanes call;
    call.Windows = windows + first;
    call.First = first;
    call.Count = now;
    call.Scan = scan;
    call.Watch = watch;
    call.Context = context;
    call.Watched = watched;
    RunGuardedTogether(regions.data(), region, watched ? lanes + 1 : 1, &Lanes::Run, &call,
                       &Lanes::After);
  }
}

std::size_t PosixWindows::ScanLanes() const {
  // More lanes than this gain little: the scans then wait on memory.
  static constexpr int kMostLanes = 4;
  static const std::size_t lanes = [] {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int usable = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    return static_cast<std::size_t>(std::clamp(usable, 1, kMostLanes));
  }();
  return lanes;
}

namespace {

// Whether the file's bytes from `offset` on are mostly in the page cache, by
// pages spread over what is left, looked up through a mapping that is never
// touched (mincore reads no page in).
bool MostlyInMemory(int file, std::uint64_t offset) {
  struct stat status;
  if (fstat(file, &status) != 0) return true;
  const auto size = static_cast<std::uint64_t>(status.st_size);
  if (offset >= size) return true;
  constexpr std::uint64_t kSamples = 16;
  const std::uint64_t start = offset / PageSize() * PageSize();
  const auto length = static_cast<std::size_t>(size - start);
  void* const mapping =
      mmap(nullptr, length, PROT_READ, MAP_PRIVATE, file, static_cast<off_t>(start));
  if (mapping == MAP_FAILED) return true;
  std::uint64_t resident = 0;
  for (std::uint64_t i = 0; i < kSamples; ++i) {
    const std::uint64_t at = (size - start) / kSamples * i / PageSize() * PageSize();
    unsigned char page = 0;
    if (mincore(static_cast<char*>(mapping) + at, 1, &page) != 0 || (page & 1) != 0) ++resident;
  }
  munmap(mapping, length);
  // A few pages gone from a file read before (the system's choice under
  // load) still leave it in memory.
  return resident * 4 >= kSamples * 3;
}

}  // namespace

bool PosixWindows::ReadAsOneStream(FileHandle file, std::uint64_t offset) {
  // A file served from afar is read as one stream even where the kernel
  // holds its pages now: it may drop them at any request, and the file is
  // then read in as many streams as there are windows.
  struct statfs system {};
  const bool fromAfar =
      fstatfs(file, &system) == 0 && ServedFromAfar(static_cast<unsigned long>(system.f_type));
  if (!fromAfar && MostlyInMemory(file, offset)) return false;
  posix_fadvise(file, static_cast<off_t>(offset), 0, POSIX_FADV_SEQUENTIAL);
  return true;
}
