// The SIGBUS guard of mapped scans: a fault on a page of the guarded window
// ends the scan; any other SIGBUS reaches the handler that was there before;
// that handler is back in place once the scan is over.
#include "posix/FaultGuard.h"

#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// One scan of one region under the guard; true when it ran to its end.
struct OneScan {
  void (*Scan)(void*);
  void* Context;
  static void Run(void* self, std::size_t /*index*/) {
    const auto& one = *static_cast<OneScan*>(self);
    one.Scan(one.Context);
  }
};
bool RunGuarded(const void* begin, std::size_t size, void (*scan)(void*), void* context) {
  GuardedRegion region{begin, size};
  OneScan one{scan, context};
  RunGuardedTogether(&region, 1, 1, &OneScan::Run, &one);
  return region.Whole;
}

// A file of `pages` pages (two unless said), mapped, then cut to nothing:
// touching any page faults.
class CutMapping {
 public:
  explicit CutMapping(std::size_t pages = 2) : pages_(pages) {
    char pattern[] = "/tmp/orvantis-guard-XXXXXX";
    fd_ = mkstemp(pattern);
    // Gone from the directory at once: a death test's child never runs the
    // destructor, and the mapping needs only the descriptor.
    unlink(pattern);
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::string bytes(pages_ * page_, 'x');
    EXPECT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    data_ = static_cast<char*>(mmap(nullptr, Size(), PROT_READ, MAP_PRIVATE, fd_, 0));
    EXPECT_NE(data_, MAP_FAILED);
    EXPECT_EQ(ftruncate(fd_, 0), 0);
  }
  ~CutMapping() {
    munmap(data_, Size());
    close(fd_);
  }
  const char* Data() const { return data_; }
  std::size_t Size() const { return pages_ * page_; }
  std::size_t Page() const { return page_; }

 private:
  std::size_t pages_;
  int fd_ = -1;
  std::size_t page_ = 0;
  char* data_ = nullptr;
};

// The handler "before" the guard: it notes the signal, and leaves a real
// fault by a jump of its own.
sigjmp_buf outer;
volatile sig_atomic_t outerSignals = 0;
volatile sig_atomic_t outerJumps = 0;
void OuterHandler(int /*signal*/, siginfo_t* info, void* /*context*/) {
  outerSignals = outerSignals + 1;
  if (info->si_code > 0) {
    outerJumps = outerJumps + 1;
    siglongjmp(outer, 1);
  }
}

struct OuterHandlerInstalled {
  OuterHandlerInstalled() {
    struct sigaction action {};
    action.sa_sigaction = OuterHandler;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &saved);
    outerSignals = 0;
    outerJumps = 0;
  }
  ~OuterHandlerInstalled() { sigaction(SIGBUS, &saved, nullptr); }
  struct sigaction saved {};
};

void (*CurrentHandler())(int, siginfo_t*, void*) {
  struct sigaction now {};
  sigaction(SIGBUS, nullptr, &now);
  return now.sa_sigaction;
}

struct Touch {
  const char* At;
  int Sum = 0;
  bool Done = false;
};
void TouchByte(void* context) {
  auto& touch = *static_cast<Touch*>(context);
  touch.Sum += *static_cast<const volatile char*>(touch.At);
  touch.Done = true;
}
void RaiseBusError(void* context) {
  raise(SIGBUS);
  static_cast<Touch*>(context)->Done = true;
}
// A SIGBUS sent from outside first, then a touch of the window.
void RaiseThenTouch(void* context) {
  raise(SIGBUS);
  TouchByte(context);
}

struct IgnoredBusError {
  IgnoredBusError() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGBUS, &ignore, &saved);
  }
  ~IgnoredBusError() { sigaction(SIGBUS, &saved, nullptr); }
  struct sigaction saved {};
};

void SetDefaultBusError() {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(SIGBUS, &fallback, nullptr);
}

TEST(FaultGuard, AFaultInTheWindowEndsTheScan) {
  OuterHandlerInstalled outerHandler;
  CutMapping mapping;
  for (const std::size_t offset : {std::size_t{0}, mapping.Size() - 1}) {
    Touch touch{mapping.Data() + offset};
    EXPECT_FALSE(RunGuarded(mapping.Data(), mapping.Size(), TouchByte, &touch)) << offset;
    EXPECT_FALSE(touch.Done) << offset;
    EXPECT_EQ(outerSignals, 0) << offset;
    EXPECT_EQ(CurrentHandler(), &OuterHandler) << offset;
  }
}

// However SIGBUS stands in the caller's mask, a fault in the window ends
// only the scan, fault after fault, on every thread; the mask is the
// caller's again after the call.
TEST(FaultGuard, AFaultIsCaughtWhateverTheSignalMask) {
  OuterHandlerInstalled outerHandler;
  CutMapping mapping(4);
  sigset_t bus;
  sigemptyset(&bus);
  sigaddset(&bus, SIGBUS);
  sigset_t before;
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &bus, &before), 0);
  for (int round = 0; round < 3; ++round) {
    Touch touch{mapping.Data() + mapping.Page()};
    EXPECT_FALSE(RunGuarded(mapping.Data(), mapping.Size(), TouchByte, &touch)) << round;
    EXPECT_FALSE(touch.Done) << round;
  }
  std::vector<GuardedRegion> regions;
  for (std::size_t page = 0; page < 4; ++page) {
    regions.push_back({mapping.Data() + page * mapping.Page(), mapping.Page()});
  }
  struct Pages {
    const CutMapping* Mapping;
    static void Scan(void* self, std::size_t index) {
      const auto* pages = static_cast<Pages*>(self);
      Touch touch{pages->Mapping->Data() + index * pages->Mapping->Page()};
      TouchByte(&touch);
    }
  } pages{&mapping};
  RunGuardedTogether(regions.data(), regions.size(), 4, &Pages::Scan, &pages);
  for (const GuardedRegion& region : regions) EXPECT_FALSE(region.Whole);
  sigset_t after;
  ASSERT_EQ(pthread_sigmask(SIG_SETMASK, &before, &after), 0);
  EXPECT_EQ(sigismember(&after, SIGBUS), 1) << "the caller's mask is put back";
  EXPECT_EQ(outerSignals, 0);
}

TEST(FaultGuard, AScanThatDoesNotFaultRunsWhole) {
  OuterHandlerInstalled outerHandler;
  const char byte = 'x';
  Touch touch{&byte};
  EXPECT_TRUE(RunGuarded(&byte, 1, TouchByte, &touch));
  EXPECT_TRUE(touch.Done);
  EXPECT_EQ(touch.Sum, 'x');
  EXPECT_EQ(CurrentHandler(), &OuterHandler);
}

TEST(FaultGuard, ASigbusOutsideTheWindowGoesToTheHandlerBefore) {
  OuterHandlerInstalled outerHandler;
  CutMapping guardedMapping;
  CutMapping otherMapping;
  // A fault on a page of another mapping.
  Touch touch{otherMapping.Data()};
  if (sigsetjmp(outer, 0) == 0) {
    RunGuarded(guardedMapping.Data(), guardedMapping.Size(), TouchByte, &touch);
    ADD_FAILURE() << "the fault outside the window was taken as the window's";
  }
  EXPECT_EQ(outerJumps, 1);
  EXPECT_FALSE(touch.Done);
  // The handler before was put back before it ran: it found no guard.
  EXPECT_EQ(CurrentHandler(), &OuterHandler);
  outerSignals = 0;
  outerJumps = 0;

  // A SIGBUS sent, not raised by a fault, whatever its fields say.
  Touch sent{guardedMapping.Data()};
  EXPECT_TRUE(RunGuarded(guardedMapping.Data(), guardedMapping.Size(), RaiseBusError, &sent));
  EXPECT_TRUE(sent.Done);
  EXPECT_EQ(outerSignals, 1);
  EXPECT_EQ(outerJumps, 0);
  EXPECT_EQ(CurrentHandler(), &OuterHandler);
}

// 0 when the guarded scan ran whole, 1 when the guard ended it, -1 when the
// handler before the guard jumped out of it. Its own frame: nothing of the
// caller's lives across the jump.
int TouchGuarded(const char* begin, std::size_t size, Touch& touch) {
  // volatile: read again after the handler before jumps back here.
  volatile int guardEnded = -1;
  if (sigsetjmp(outer, 0) == 0) guardEnded = RunGuarded(begin, size, TouchByte, &touch) ? 0 : 1;
  return guardEnded;
}

TEST(FaultGuard, TheBoundsOfTheWindowAreItsOwn) {
  OuterHandlerInstalled outerHandler;
  // The window is the middle page of three: its first and last bytes are
  // its own, the bytes just before and just after it are not.
  CutMapping mapping(3);
  const char* const begin = mapping.Data() + mapping.Page();
  const std::size_t size = mapping.Page();
  const struct {
    const char* At;
    bool Window;
    const char* What;
  } kCases[] = {
      {begin, true, "the first byte"},
      {begin + size - 1, true, "the last byte"},
      {begin + size, false, "the byte at the end"},
      {begin - 1, false, "the byte before"},
  };
  for (const auto& test : kCases) {
    outerJumps = 0;
    Touch touch{test.At};
    const int guardEnded = TouchGuarded(begin, size, touch);
    EXPECT_FALSE(touch.Done) << test.What;
    EXPECT_EQ(guardEnded, test.Window ? 1 : -1) << test.What;
    EXPECT_EQ(outerJumps, test.Window ? 0 : 1) << test.What;
    EXPECT_EQ(CurrentHandler(), &OuterHandler) << test.What;
  }
}

// A SIGBUS sent from outside, taken by a handler that returns or ignored,
// leaves the guard whole: a fault in the window afterwards still ends the
// scan instead of the program.
TEST(FaultGuard, AfterAForeignSigbusTheWindowIsStillGuarded) {
  CutMapping mapping;
  {
    OuterHandlerInstalled outerHandler;
    Touch touch{mapping.Data()};
    EXPECT_FALSE(RunGuarded(mapping.Data(), mapping.Size(), RaiseThenTouch, &touch));
    EXPECT_FALSE(touch.Done);
    EXPECT_EQ(outerSignals, 1) << "the sent signal reached the handler before";
    EXPECT_EQ(CurrentHandler(), &OuterHandler);
  }
  {
    const IgnoredBusError ignored;
    Touch touch{mapping.Data()};
    EXPECT_FALSE(RunGuarded(mapping.Data(), mapping.Size(), RaiseThenTouch, &touch));
    EXPECT_FALSE(touch.Done);
    struct sigaction now {};
    sigaction(SIGBUS, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN) << "the inherited disposition is back";
  }
}

// Under the default disposition a SIGBUS that is not the window's ends the
// program, as it would without the guard; so does a fault under SIG_IGN.
TEST(FaultGuardDeathTest, ASigbusNotTheWindowsStillKillsUnderTheDefault) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto sent = [] {
    SetDefaultBusError();
    CutMapping mapping;
    Touch touch{mapping.Data()};
    RunGuarded(mapping.Data(), mapping.Size(), RaiseBusError, &touch);
    std::_Exit(0);
  };
  EXPECT_EXIT(sent(), ::testing::KilledBySignal(SIGBUS), "");
  const auto faulted = [] {
    SetDefaultBusError();
    CutMapping guarded;
    CutMapping other;
    Touch touch{other.Data()};
    RunGuarded(guarded.Data(), guarded.Size(), TouchByte, &touch);
    std::_Exit(0);
  };
  EXPECT_EXIT(faulted(), ::testing::KilledBySignal(SIGBUS), "");
  // A fault is not to be ignored: an inherited SIG_IGN ends the program as
  // the kernel ends it without the guard, rather than faulting for ever.
  const auto faultedIgnored = [] {
    const IgnoredBusError ignored;
    CutMapping guarded;
    CutMapping other;
    Touch touch{other.Data()};
    RunGuarded(guarded.Data(), guarded.Size(), TouchByte, &touch);
    std::_Exit(0);
  };
  EXPECT_EXIT(faultedIgnored(), ::testing::KilledBySignal(SIGBUS), "");
}

// Scans on several threads under one guard: each fault ends the scan of the
// thread it happened on, in that thread's own region, and the handler before
// is back once all are over.
struct Lanes {
  std::vector<Touch> Touches;
};
void TouchLane(void* context, std::size_t index) {
  TouchByte(&static_cast<Lanes*>(context)->Touches[index]);
}

TEST(FaultGuard, ScansTogetherEachEndAtTheirOwnFault) {
  OuterHandlerInstalled outerHandler;
  CutMapping first;
  CutMapping third;
  const char byte = 'x';
  Lanes lanes{
      {Touch{first.Data()}, Touch{&byte}, Touch{third.Data() + third.Size() - 1}, Touch{&byte}}};
  GuardedRegion regions[] = {
      {first.Data(), first.Size()}, {&byte, 1}, {third.Data(), third.Size()}, {&byte, 1}};
  // A thread each, and fewer threads than regions: each takes the next.
  for (const std::size_t threads : {4, 2}) {
    for (Touch& touch : lanes.Touches) touch.Done = false;
    RunGuardedTogether(regions, 4, threads, TouchLane, &lanes);
    const bool whole[] = {false, true, false, true};
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(regions[i].Whole, whole[i]) << i << ", " << threads << " threads";
      EXPECT_EQ(lanes.Touches[i].Done, whole[i]) << i << ", " << threads << " threads";
    }
    EXPECT_EQ(outerSignals, 0);
    EXPECT_EQ(CurrentHandler(), &OuterHandler);
  }
}

// A fault on another region than the one its thread scans is not that
// region's: it goes on to the handler before, here the default, which ends
// the program by SIGBUS.
TEST(FaultGuard, AFaultOnAnotherThreadsRegionIsNotMistakenForIt) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGBUS, SIG_DFL);
    CutMapping mainRegion;
    const char byte = 'x';
    Lanes lanes{{Touch{&byte}, Touch{mainRegion.Data()}}};
    GuardedRegion regions[] = {{mainRegion.Data(), mainRegion.Size()}, {&byte, 1}};
    RunGuardedTogether(regions, 2, 2, TouchLane, &lanes);
    _exit(regions[1].Whole ? 2 : 3);  // 3: the fault was taken as a region's
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGBUS);
}

}  // namespace
