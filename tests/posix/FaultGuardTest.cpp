// The SIGBUS guard of mapped scans: a fault on a page of the guarded window
// ends the scan; any other SIGBUS reaches the handler that was there before;
// that handler is back in place once the scan is over.
#include "posix/FaultGuard.h"

#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// A file of two pages, mapped, then cut to nothing: touching either page
// faults.
class CutMapping {
 public:
  CutMapping() {
    char pattern[] = "/tmp/orvantis-guard-XXXXXX";
    fd_ = mkstemp(pattern);
    path_ = pattern;
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::string bytes(2 * page_, 'x');
    EXPECT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    data_ = static_cast<char*>(mmap(nullptr, 2 * page_, PROT_READ, MAP_PRIVATE, fd_, 0));
    EXPECT_NE(data_, MAP_FAILED);
    EXPECT_EQ(ftruncate(fd_, 0), 0);
  }
  ~CutMapping() {
    munmap(data_, 2 * page_);
    close(fd_);
    unlink(path_.c_str());
  }
  const char* Data() const { return data_; }
  std::size_t Size() const { return 2 * page_; }

 private:
  int fd_ = -1;
  std::string path_;
  std::size_t page_ = 0;
  char* data_ = nullptr;
};

// The handler "before" the guard: it notes the signal, and leaves a real
// fault by a jump of its own.
sigjmp_buf outer;
volatile sig_atomic_t outerSignals = 0;
volatile sig_atomic_t outerJumps = 0;
void OuterHandler(int, siginfo_t* info, void*) {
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

}  // namespace
