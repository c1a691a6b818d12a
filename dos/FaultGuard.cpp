#include "dos/FaultGuard.h"

#include <setjmp.h>
#include <signal.h>

namespace {

// The scan under way on this thread, if any.
struct Guarded {
  const char* Begin;
  const char* End;
  sigjmp_buf Jump;
  struct sigaction Previous;
};
thread_local Guarded* active = nullptr;

void OnBusError(int signal, siginfo_t* info, void* context) {
  Guarded* const guarded = active;
  const char* const at = static_cast<const char*>(info->si_addr);
  if (guarded != nullptr && at >= guarded->Begin && at < guarded->End) {
    active = nullptr;
    siglongjmp(guarded->Jump, 1);
  }
  // Not a page of the window: the handler before ours takes it. One that
  // ignores the signal or leaves it to the default is put back and the
  // faulting access runs again under it, which ends the program as it would
  // have without the guard.
  const struct sigaction previous = guarded != nullptr ? guarded->Previous : (struct sigaction){};
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(signal, info, context);
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signal);
  } else {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(SIGBUS, &fallback, nullptr);
  }
}

}  // namespace

bool RunGuarded(const void* begin, std::size_t size, void (*scan)(void*), void* context) {
  Guarded guarded{};
  guarded.Begin = static_cast<const char*>(begin);
  guarded.End = guarded.Begin + size;
  struct sigaction mine {};
  mine.sa_sigaction = OnBusError;
  // SA_NODEFER: the handler leaves by siglongjmp without restoring the signal
  // mask, so SIGBUS must not be blocked while it runs.
  mine.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&mine.sa_mask);
  if (sigaction(SIGBUS, &mine, &guarded.Previous) != 0) return false;
  bool whole = false;
  if (sigsetjmp(guarded.Jump, 0) == 0) {
    active = &guarded;
    scan(context);
    active = nullptr;
    whole = true;
  }
  sigaction(SIGBUS, &guarded.Previous, nullptr);
  return whole;
}
