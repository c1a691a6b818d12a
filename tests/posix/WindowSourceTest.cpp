// The two window sources, on the host and in memory, cut a window to the
// file alike (the search's tests run on the one in memory), show the file's
// own bytes, give each window back when it goes, moved or not, and scan
// several with the caller watching.
#include "posix/PosixWindows.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "base/Calendar.h"
#include "dos/FakeDos.h"
#include "dos/FakeWindows.h"
#include "tests/posix/HeldPages.h"

namespace {

// Bytes that differ from page to page and within one, so that a window
// shifted by a page or a byte shows other bytes.
std::string FileBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
  }
  return bytes;
}

// A host file of those bytes, gone from its directory at once: the window
// source needs only its descriptor, which is what a handle is on the host.
class HostFile {
 public:
  explicit HostFile(const std::string& bytes) {
    char pattern[] = "/tmp/orvantis-windows-XXXXXX";
    fd_ = mkstemp(pattern);
    unlink(pattern);
    EXPECT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  ~HostFile() { close(fd_); }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Whether the page at `address` is still mapped in this process.
bool PageMapped(void* address) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  void* const start =
      reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(address) / page * page);
  unsigned char resident = 0;
  return mincore(start, 1, &resident) == 0 || errno != ENOMEM;
}

constexpr std::size_t kFileSize = 10000;

TEST(WindowSource, BothSourcesCutAWindowToTheFileAlike) {
  const struct {
    const char* What;
    std::uint64_t Offset;
    std::size_t Size;
    std::size_t Shown;  // 0: no window
  } kCases[] = {
      {"from the start", 0, 100, 100},
      {"the whole file and more", 0, 1 << 20, kFileSize},
      {"from the middle of a page, across pages", 4097, 5000, 5000},
      {"across the end: cut to it", 9990, 100, 10},
      {"the last byte", kFileSize - 1, 1, 1},
      {"at the end: none", kFileSize, 100, 0},
      {"past the end: none", 2 * kFileSize, 1, 0},
      {"nothing asked: none", 0, 0, 0},
  };
  const std::string bytes = FileBytes(kFileSize);
  HostFile host(bytes);
  PosixWindows hostWindows;
  FakeClock clock;
  FakeDos dos(clock);
  dos.AddFile("C:\\LOG", bytes);
  const FileHandle fake = dos.OpenRead("C:\\LOG").Value;
  FakeWindows fakeWindows(dos);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.What);
    for (const auto& [source, file] :
         {std::pair<WindowSource*, FileHandle>{&hostWindows, host.Fd()}, {&fakeWindows, fake}}) {
      const MappedWindow window = source->MapWindow(file, c.Offset, c.Size);
      ASSERT_EQ(window.Mapped(), c.Shown != 0);
      if (c.Shown == 0) continue;
      EXPECT_EQ(window.Offset(), c.Offset);
      ASSERT_EQ(window.Size(), c.Shown);
      EXPECT_EQ(std::string_view(window.Data(), window.Size()),
                std::string_view(bytes).substr(c.Offset, c.Shown));
    }
  }
  EXPECT_EQ(fakeWindows.MappedWindows(), 0);
}

TEST(WindowSource, OnlyAnOpenRegularFileIsMapped) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  ASSERT_EQ(write(pipeEnds[1], "abc\r\n", 5), 5);
  PosixWindows hostWindows;
  EXPECT_FALSE(hostWindows.MapWindow(pipeEnds[0], 0, 5).Mapped()) << "a pipe";
  EXPECT_FALSE(hostWindows.MapWindow(-1, 0, 5).Mapped()) << "no descriptor";
  close(pipeEnds[0]);
  close(pipeEnds[1]);

  FakeClock clock;
  FakeDos dos(clock);
  dos.AddFile("C:\\LOG", "abc\r\n");
  FakeWindows fakeWindows(dos);
  const FileHandle file = dos.OpenRead("C:\\LOG").Value;
  dos.Close(file);
  EXPECT_FALSE(fakeWindows.MapWindow(file, 0, 5).Mapped()) << "a handle closed";
}

// A local file that the page cache holds is scanned in several windows at
// once; one that must come from the disk is read as one stream. (A file
// served from afar is the slow medium's test.)
TEST(WindowSource, AFileIsReadAsOneStreamWhereItsPagesMustComeFromTheDisk) {
  const struct {
    const char* What;
    bool Dropped;  // written back and dropped from the page cache
    bool OneStream;
  } kCases[] = {
      {"held in memory", false, false},
      {"dropped from memory", true, true},
  };
  const std::string bytes = FileBytes(4 << 20);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.What);
    HostFile host(bytes);
    if (c.Dropped) {
      ASSERT_EQ(fdatasync(host.Fd()), 0);
      ASSERT_EQ(posix_fadvise(host.Fd(), 0, 0, POSIX_FADV_DONTNEED), 0);
    }
    const double held = HeldShare(host.Fd());
    if (c.Dropped ? held > 0.25 : held < 0.75) {
      GTEST_SKIP() << "the page cache holds " << held << " of the file, not what the case needs";
    }
    PosixWindows windows;
    EXPECT_EQ(windows.ReadAsOneStream(host.Fd(), 0), c.OneStream);
  }
}

// The lanes are the processors this process may run on, not the machine's:
// two threads held to one processor only take turns on it. Each count is
// asked of a child held to that many processors, since the source decides
// once in a process.
TEST(WindowSource, TheLanesAreTheProcessorsThisProcessMayRunOn) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  const int most = CPU_COUNT(&allowed);
  for (const int processors : {1, 2, 3}) {
    if (processors > most) break;
    SCOPED_TRACE(processors);
    cpu_set_t held;
    CPU_ZERO(&held);
    for (int cpu = 0, taken = 0; taken < processors; ++cpu) {
      if (CPU_ISSET(cpu, &allowed)) {
        CPU_SET(cpu, &held);
        ++taken;
      }
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (sched_setaffinity(0, sizeof held, &held) != 0) _exit(100);
      _exit(static_cast<int>(PosixWindows().ScanLanes()));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), processors);
  }
}

// A window goes back when its owner goes, once, wherever it was moved; and
// a scan of several unmaps each as it ends, so that none is left after.
TEST(WindowSource, AWindowIsGivenBackOnceWhereverItWasMoved) {
  const std::string bytes = FileBytes(3 * 4096);
  HostFile host(bytes);
  PosixWindows hostWindows;
  void* pages = nullptr;
  {
    MappedWindow first = hostWindows.MapWindow(host.Fd(), 0, bytes.size());
    ASSERT_TRUE(first.Mapped());
    pages = first.View().Mapping;
    MappedWindow moved = std::move(first);
    EXPECT_FALSE(first.Mapped());  // NOLINT(bugprone-use-after-move): what a move leaves
    EXPECT_TRUE(PageMapped(pages));
    MappedWindow other = hostWindows.MapWindow(host.Fd(), 4096, 10);
    other = std::move(moved);  // the window `other` held goes now
    EXPECT_TRUE(PageMapped(pages));
  }
  EXPECT_FALSE(PageMapped(pages));

  FakeClock clock;
  FakeDos dos(clock);
  dos.AddFile("C:\\LOG", bytes);
  const FileHandle file = dos.OpenRead("C:\\LOG").Value;
  for (const std::size_t lanes : {1, 3}) {
    for (const bool onTheHost : {true, false}) {
      SCOPED_TRACE(std::string(onTheHost ? "host" : "in memory") + ", " + std::to_string(lanes));
      FakeWindows fakeWindows(dos);
      fakeWindows.Lanes = lanes;
      WindowSource& source = onTheHost ? static_cast<WindowSource&>(hostWindows) : fakeWindows;
      const FileHandle handle = onTheHost ? host.Fd() : file;
      MappedWindow windows[3];
      for (std::size_t i = 0; i < 3; ++i) windows[i] = source.MapWindow(handle, 4096 * i, 4096);
      struct Seen {
        std::string Bytes[3];
        std::thread::id Threads[3];
        MappedWindow* Windows;
        std::thread::id Caller = std::this_thread::get_id();
        int Watches = 0;
        bool WatchedElsewhere = false;
        static void Scan(void* self, std::size_t index) {
          auto& seen = *static_cast<Seen*>(self);
          const MappedWindow& window = seen.Windows[index];
          seen.Bytes[index].assign(window.Data(), window.Size());
          seen.Threads[index] = std::this_thread::get_id();
        }
        static void Watch(void* self) {
          auto& seen = *static_cast<Seen*>(self);
          ++seen.Watches;
          seen.WatchedElsewhere |= std::this_thread::get_id() != seen.Caller;
        }
      } seen{{}, {}, windows};
      source.ScanAndUnmapWindows(windows, 3, lanes, &Seen::Scan, &Seen::Watch, &seen);
      for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(seen.Bytes[i], bytes.substr(4096 * i, 4096)) << i;
        EXPECT_FALSE(windows[i].Mapped()) << i;
        EXPECT_EQ(windows[i].Offset(), 4096 * i) << "its place stays readable";
        // One lane: the caller's own thread; more, on the host: the caller
        // only watches.
        if (lanes == 1 || (onTheHost && source.ScanLanes() > 1)) {
          EXPECT_EQ(seen.Threads[i] == seen.Caller, lanes == 1) << i;
        }
      }
      // At least once after the scans, always on the caller's thread.
      EXPECT_GE(seen.Watches, 1);
      EXPECT_FALSE(seen.WatchedElsewhere);
      EXPECT_EQ(fakeWindows.MappedWindows(), 0);
    }
  }
}

}  // namespace
