#include "posix/FaultGuard.h"

#include <pthread.h>
#include <setjmp.h>
#include <signal.h>

#include <algorithm>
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

// The regions of one call, taken one at a time by whichever thread is free.
struct Queue {
  GuardedRegion* Regions;
  std::size_t Count;
  void (*Scan)(void*, std::size_t);
  void* Context;
  void (*After)(void*, std::size_t);
  std::atomic<std::size_t> Next{1};  // region 0 is the calling thread's
};

void RunRegion(const Queue& queue, std::size_t index) {
  GuardedRegion& region = queue.Regions[index];
  Guarded guarded{};
  guarded.Begin = static_cast<const char*>(region.Begin);
  guarded.End = guarded.Begin + region.Size;
  // A fault while SIGBUS is blocked kills at once, whatever handler is in
  // place: it is unblocked for the scan, and the jump puts back the mask it
  // was taken with, so the guard holds however the handler is run (a
  // sanitizer's wrapper blocks the signal while it runs ours).
  sigset_t bus;
  sigemptyset(&bus);
  sigaddset(&bus, SIGBUS);
  sigset_t before;
  pthread_sigmask(SIG_UNBLOCK, &bus, &before);
  if (sigsetjmp(guarded.Jump, 1) == 0) {
    active = &guarded;
    queue.Scan(queue.Context, index);
    active = nullptr;
    region.Whole = true;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (queue.After != nullptr) queue.After(queue.Context, index);
}

void RunQueue(Queue& queue) {
  for (std::size_t index = queue.Next.fetch_add(1); index < queue.Count;
       index = queue.Next.fetch_add(1)) {
    RunRegion(queue, index);
  }
}

void* RunQueueThread(void* queue) {
  RunQueue(*static_cast<Queue*>(queue));
  return nullptr;
}

}  // namespace

void RunGuardedTogether(GuardedRegion* regions, std::size_t count, std::size_t threads,
                        void (*scan)(void*, std::size_t), void* context,
                        void (*after)(void*, std::size_t)) {
  for (std::size_t i = 0; i < count; ++i) regions[i].Whole = false;
  if (count == 0) return;
  GuardedCall call{};
  call.Mine.sa_sigaction = OnBusError;
  call.Mine.sa_flags = SA_SIGINFO;
  sigemptyset(&call.Mine.sa_mask);
  current.store(&call);
  if (sigaction(SIGBUS, &call.Mine, &call.Previous) != 0) {
    current.store(nullptr);
    return;
  }
  Queue queue{regions, count, scan, context, after};
  // The other threads take no signal but the faults of their own scans:
  // every other signal is the main thread's to handle, as it always was.
  sigset_t others;
  sigfillset(&others);
  for (const int fault : {SIGBUS, SIGSEGV, SIGFPE, SIGILL}) sigdelset(&others, fault);
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, &others, &mask);
  constexpr std::size_t kMostThreads = 64;
  std::array<pthread_t, kMostThreads> started{};
  std::size_t running = 0;
  // A thread that cannot start leaves its share to the others.
  const std::size_t wanted = std::min({threads, count, kMostThreads});
  for (std::size_t i = 1; i < wanted; ++i) {
    if (pthread_create(&started[running], nullptr, RunQueueThread, &queue) == 0) ++running;
  }
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  RunRegion(queue, 0);
  RunQueue(queue);
  for (std::size_t i = 0; i < running; ++i) pthread_join(started[i], nullptr);
  sigaction(SIGBUS, &call.Previous, nullptr);
  current.store(nullptr);
}
