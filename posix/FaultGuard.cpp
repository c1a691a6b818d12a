#include "posix/FaultGuard.h"

#include <pthread.h>
#include <setjmp.h>
#include <signal.h>

#include <array>
#include <atomic>

namespace {

// One guarded call: its handler and the one that was there before it. There
// is one at a time: the program scans on several threads only inside one.
struct GuardedCall {
  struct sigaction Mine;
  struct sigaction Previous;
};
std::atomic<GuardedCall*> current{nullptr};

// The scan under way on this thread, if any.
struct Guarded {
  const char* Begin;
  const char* End;
  sigjmp_buf Jump;
};
thread_local Guarded* active = nullptr;

void OnBusError(int signal, siginfo_t* info, void* context) {
  Guarded* const guarded = active;
  const char* const at = static_cast<const char*>(info->si_addr);
  // Only a fault the kernel raised names an address; a SIGBUS sent by a
  // program (si_code <= 0) is never the window's. A fault is delivered to
  // the thread that made it, so a thread's own region is the only one it
  // can be in.
  if (guarded != nullptr && info->si_code > 0 && at >= guarded->Begin && at < guarded->End) {
    active = nullptr;
    siglongjmp(guarded->Jump, 1);
  }
  GuardedCall* const call = current.load();
  if (call == nullptr) return;  // cannot be: the handler is only in place with a call
  // Not the window's: the handler before ours takes it, in place as it was,
  // so that a crash handler that ends the program sees no guard; should it
  // return, the guard goes on.
  active = nullptr;
  sigaction(SIGBUS, &call->Previous, nullptr);
  const struct sigaction& previous = call->Previous;
  if ((previous.sa_flags & SA_SIGINFO) != 0) {
    if (previous.sa_sigaction != nullptr) previous.sa_sigaction(signal, info, context);
  } else if (previous.sa_handler == SIG_DFL ||
             (previous.sa_handler == SIG_IGN && info->si_code > 0)) {
    // A fault runs again under the default and ends the program (an ignored
    // one too: the kernel lets no fault be ignored, and running it again
    // under ours would never end); a signal sent is sent again, to the same end.
    if (previous.sa_handler == SIG_IGN) {
      struct sigaction fallback {};
      fallback.sa_handler = SIG_DFL;
      sigemptyset(&fallback.sa_mask);
      sigaction(SIGBUS, &fallback, nullptr);
    }
    if (info->si_code <= 0) raise(signal);
    return;
  } else if (previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signal);
  }
  sigaction(SIGBUS, &call->Mine, nullptr);
  active = guarded;
}

struct Lane {
  GuardedRegion* Region;
  void (*Scan)(void*, std::size_t);
  void* Context;
  std::size_t Index;
  void (*After)(void*, std::size_t);
};

void RunLane(const Lane& lane) {
  Guarded guarded{};
  guarded.Begin = static_cast<const char*>(lane.Region->Begin);
  guarded.End = guarded.Begin + lane.Region->Size;
  if (sigsetjmp(guarded.Jump, 0) == 0) {
    active = &guarded;
    lane.Scan(lane.Context, lane.Index);
    active = nullptr;
    lane.Region->Whole = true;
  }
  if (lane.After != nullptr) lane.After(lane.Context, lane.Index);
}

void* RunLaneThread(void* lane) {
  RunLane(*static_cast<const Lane*>(lane));
  return nullptr;
}

struct OneScan {
  void (*Scan)(void*);
  void* Context;
  static void Run(void* self, std::size_t /*index*/) {
    const auto& one = *static_cast<OneScan*>(self);
    one.Scan(one.Context);
  }
};

}  // namespace

void RunGuardedTogether(GuardedRegion* regions, std::size_t count, void (*scan)(void*, std::size_t),
                        void* context, void (*after)(void*, std::size_t)) {
  for (std::size_t i = 0; i < count; ++i) regions[i].Whole = false;
  if (count == 0) return;
  GuardedCall call{};
  call.Mine.sa_sigaction = OnBusError;
  // SA_NODEFER: the handler leaves by siglongjmp without restoring the signal
  // mask, so SIGBUS must not be blocked while it runs.
  call.Mine.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&call.Mine.sa_mask);
  current.store(&call);
  if (sigaction(SIGBUS, &call.Mine, &call.Previous) != 0) {
    current.store(nullptr);
    return;
  }
  // The other threads take no signal but the faults of their own scans:
  // every other signal is the main thread's to handle, as it always was.
  sigset_t others;
  sigfillset(&others);
  for (const int fault : {SIGBUS, SIGSEGV, SIGFPE, SIGILL}) sigdelset(&others, fault);
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, &others, &mask);
  constexpr std::size_t kMostThreads = 64;
  std::array<pthread_t, kMostThreads> threads{};
  std::array<Lane, kMostThreads> lanes{};
  std::array<bool, kMostThreads> started{};
  for (std::size_t i = 1; i < count && i < kMostThreads; ++i) {
    lanes[i] = {&regions[i], scan, context, i, after};
    started[i] = pthread_create(&threads[i], nullptr, RunLaneThread, &lanes[i]) == 0;
  }
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  RunLane({&regions[0], scan, context, 0, after});
  // A region whose thread could not start (or past the most threads) is
  // scanned on this thread, after its own.
  for (std::size_t i = 1; i < count; ++i) {
    if (i < kMostThreads && started[i]) {
      pthread_join(threads[i], nullptr);
    } else {
      RunLane({&regions[i], scan, context, i, after});
    }
  }
  sigaction(SIGBUS, &call.Previous, nullptr);
  current.store(nullptr);
}

bool RunGuarded(const void* begin, std::size_t size, void (*scan)(void*), void* context) {
  GuardedRegion region{begin, size};
  OneScan one{scan, context};
  RunGuardedTogether(&region, 1, &OneScan::Run, &one);
  return region.Whole;
}
