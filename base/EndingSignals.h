#pragma once

#include <signal.h>

// The signals whose default action ends the program, the faults apart: each
// is caught so that the terminal and a held port get their modes back, then
// the program dies of it as the default would (with a core where the
// default dumps one). The faults are handed on to whoever had them before
// (a sanitizer's report).
inline constexpr int kEndingSignals[] = {
    SIGTERM,   SIGHUP,  SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM,
    SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGSYS,  SIGTRAP, SIGIO,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
inline constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// kEndingSignals and the real-time signals, whose number the C library
// tells only at run time.
template <typename Visit>
void ForEachEndingSignal(Visit visit) {
  for (const int signal : kEndingSignals) visit(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) visit(signal);
}

// A signal the program was started with ignored (SIGHUP under nohup) stays
// ignored: whoever started it asked for that.
inline bool Ignored(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}
inline bool InheritedIgnored(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && Ignored(current);
}
