#include "posix/FaultGuard.h"

#include <setjmp.h>
#include <signal.h>

namespace {

// The scan under way on this thread, if any.
struct Guarded {
  const char* Begin;
  const char* End;
  sigjmp_buf Jump;
  struct sigaction Mine;
  struct sigaction Previous;
};
thread_local Guarded* active = nullptr;

void OnBusError(int signal, siginfo_t* info, void* context) {
  Guarded* const guarded = active;
  const char* const at = static_cast<const char*>(info->si_addr);
  // Only a fault the kernel raised names an address; a SIGBUS sent by a
  // program (si_code <= 0) is never the window's.
  if (guarded != nullptr && info->si_code > 0 && at >= guarded->Begin && at < guarded->End) {
    active = nullptr;
    siglongjmp(guarded->Jump, 1);
  }
  if (guarded == nullptr) return;  // cannot be: the handler is only in place with a guard
  // Not the window's: the handler before ours takes it, in place as it was,
  // so that a crash handler that ends the program sees no guard; should it
  // return, the guard goes on.
  active = nullptr;
  sigaction(SIGBUS, &guarded->Previous, nullptr);
  const struct sigaction& previous = guarded->Previous;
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
  sigaction(SIGBUS, &guarded->Mine, nullptr);
  active = guarded;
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
  // Kept with the scan: after a foreign SIGBUS whose handler returns, the
  // guard puts this back, whole, for the next fault in the window.
  guarded.Mine = mine;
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
