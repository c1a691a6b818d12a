#include "posix/SerialModes.h"

#include <signal.h>

#include <array>
#include <bitset>
#include <cerrno>

#include "base/EndingSignals.h"

namespace {

// While a port is held, a signal that ends the program first puts the port's
// settings back, then goes on to whatever handled it before (the console's,
// which puts the terminal back and ends the program). Exits that run the
// program's own code close the port the ordinary way. A signal left ignored
// stays so: it does not end the program, and the port stays held.
volatile sig_atomic_t heldFd = -1;
termios releaseModes{};
std::array<struct sigaction, NSIG> previous{};
std::bitset<NSIG> guarded;

// tcsetattr, again when a signal cut it short: the settings must reach the
// device. 0 or the errno. Async-signal-safe.
int SetModes(int fd, const termios& modes) {
  int result;
  do {
    result = tcsetattr(fd, TCSANOW, &modes);
  } while (result != 0 && errno == EINTR);
  return result == 0 ? 0 : errno;
}

// Async-signal-safe: tcsetattr, sigaction and raise only.
void OnEnding(int signal, siginfo_t* info, void* context) {
  const int fd = heldFd;
  heldFd = -1;
  if (fd >= 0) {
    const int savedErrno = errno;
    SetModes(fd, releaseModes);
    errno = savedErrno;
  }
  const struct sigaction before = previous[static_cast<std::size_t>(signal)];
  sigaction(signal, &before, nullptr);
  if ((before.sa_flags & SA_SIGINFO) != 0) {
    before.sa_sigaction(signal, info, context);
  } else if (before.sa_handler == SIG_DFL) {
    raise(signal);  // not blocked here: the default ends the program now
  } else if (before.sa_handler != SIG_IGN) {
    before.sa_handler(signal);
  }
}

void Guard(int signal) {
  if (InheritedIgnored(signal)) return;
  struct sigaction action {};
  action.sa_sigaction = OnEnding;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  const auto index = static_cast<std::size_t>(signal);
  if (sigaction(signal, &action, &previous[index]) == 0) guarded.set(index);
}

void GuardPort(int fd, const termios& released) {
  releaseModes = released;
  heldFd = fd;
  ForEachEndingSignal(Guard);
  for (const int signal : kFaultSignals) Guard(signal);
}

void UnguardPort() {
  heldFd = -1;
  for (std::size_t signal = 0; signal < guarded.size(); ++signal) {
    if (guarded.test(signal)) sigaction(static_cast<int>(signal), &previous[signal], nullptr);
  }
  guarded.reset();
}

}  // namespace

termios SerialModes::ForWriting(const termios& saved) {
  termios modes = saved;
  modes.c_oflag &= ~tcflag_t(OPOST);
  modes.c_lflag &= ~tcflag_t(ECHO);
  modes.c_cflag |= CLOCAL;
  modes.c_cflag &= ~tcflag_t(HUPCL);
  return modes;
}

termios SerialModes::ForRelease(const termios& saved) {
  termios modes = saved;
  modes.c_cflag &= ~tcflag_t(HUPCL);
  return modes;
}

int SerialModes::Hold(int fd) {
  if (tcgetattr(fd, &saved_) != 0) return errno;
  // At once, not after a drain: output another program left queued must not
  // hold the open up.
  if (const int error = SetModes(fd, ForWriting(saved_)); error != 0) return error;
  fd_ = fd;
  GuardPort(fd, ForRelease(saved_));
  return 0;
}

int SerialModes::Release() {
  if (fd_ < 0) return 0;
  const int fd = fd_;
  fd_ = -1;
  UnguardPort();
  tcflush(fd, TCIFLUSH);
  return SetModes(fd, ForRelease(saved_));
}
