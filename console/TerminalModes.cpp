#include "console/TerminalModes.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

// What the signal handlers reach. Written by the owner with the handlers
// installed, so everything a handler reads is a plain value or a buffer
// that is swapped by index, never changed while it can be read.
struct SignalState {
  bool active = false;
  int inputFd = -1;
  int outputFd = -1;
  bool haveStartModes = false;
  termios startModes{};
  volatile sig_atomic_t breakPending = 0;
  volatile sig_atomic_t resizePending = 0;
  int wakeRead = -1;
  int wakeWrite = -1;
  // Room for the last rows of a window too small for the screen, in UTF-8.
  std::array<std::array<char, 8192>, 2> leave{};
  std::array<std::size_t, 2> leaveLength{};
  volatile sig_atomic_t leaveIndex = 0;
  volatile sig_atomic_t leaving = 0;
};
SignalState state;

constexpr std::array kEndingSignals = {SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
constexpr std::array kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::array kNoticeSignals = {SIGINT, SIGWINCH};

struct SavedActions {
  std::array<struct sigaction, kEndingSignals.size()> ending{};
  std::array<struct sigaction, kCrashSignals.size()> crash{};
  std::array<struct sigaction, kNoticeSignals.size()> notice{};
};
SavedActions saved;

void Wake() {
  const int savedErrno = errno;
  const char byte = 0;
  [[maybe_unused]] const auto written = write(state.wakeWrite, &byte, 1);
  errno = savedErrno;
}

void WriteAll(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
}

// Async-signal-safe: write(2) and tcsetattr(3) only.
void LeaveTerminal() {
  if (state.leaving) return;
  state.leaving = 1;
  const int index = state.leaveIndex;
  WriteAll(state.outputFd, state.leave[index].data(), state.leaveLength[index]);
  if (state.haveStartModes) tcsetattr(state.inputFd, TCSANOW, &state.startModes);
}

void OnNotice(int signal) {
  if (signal == SIGINT) state.breakPending = 1;
  if (signal == SIGWINCH) state.resizePending = 1;
  Wake();
}

void OnEnding(int signal) {
  LeaveTerminal();
  // Die of the same signal, so that the parent sees what happened.
  std::signal(signal, SIG_DFL);
  raise(signal);
}

void OnCrash(int signal) {
  LeaveTerminal();
  // Hand the signal on to whoever had it before (a sanitizer's report, or the
  // default core dump); a fault repeats when the handler returns.
  for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
    if (kCrashSignals[i] == signal) sigaction(signal, &saved.crash[i], nullptr);
  }
  raise(signal);
}

template <std::size_t N>
void Install(const std::array<int, N>& signals, void (*handler)(int),
             std::array<struct sigaction, N>& previous, int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  for (std::size_t i = 0; i < N; ++i) sigaction(signals[i], &action, &previous[i]);
}

template <std::size_t N>
void Uninstall(const std::array<int, N>& signals, std::array<struct sigaction, N>& previous) {
  for (std::size_t i = 0; i < N; ++i) sigaction(signals[i], &previous[i], nullptr);
}

}  // namespace

termios TerminalModes::ProgramModesFrom(const termios& start) {
  termios modes = start;
  modes.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP);
  modes.c_lflag &= ~(ICANON | ECHO | ECHONL | IEXTEN);
  modes.c_lflag |= ISIG;
  // Ctrl-\ and Ctrl-Z are keys (28 and 26), not signals.
  modes.c_cc[VQUIT] = _POSIX_VDISABLE;
  modes.c_cc[VSUSP] = _POSIX_VDISABLE;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

TerminalModes::TerminalModes(int inputFd, int outputFd) : inputFd_(inputFd) {
  inputIsTerminal_ = isatty(inputFd) == 1 && tcgetattr(inputFd, &start_) == 0;

  state = SignalState{};
  state.active = true;
  state.inputFd = inputFd;
  state.outputFd = outputFd;
  state.haveStartModes = inputIsTerminal_;
  state.startModes = start_;
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) == 0) {
    state.wakeRead = pipeFds[0];
    state.wakeWrite = pipeFds[1];
  }
  Install(kNoticeSignals, OnNotice, saved.notice, 0);
  Install(kEndingSignals, OnEnding, saved.ending, 0);
  Install(kCrashSignals, OnCrash, saved.crash, SA_NODEFER | SA_RESETHAND);
}

TerminalModes::~TerminalModes() {
  Release();
  Uninstall(kCrashSignals, saved.crash);
  Uninstall(kEndingSignals, saved.ending);
  Uninstall(kNoticeSignals, saved.notice);
  if (state.wakeRead >= 0) close(state.wakeRead);
  if (state.wakeWrite >= 0) close(state.wakeWrite);
  state = SignalState{};
}

void TerminalModes::EnterProgramMode() {
  if (!inputIsTerminal_) return;
  const termios modes = ProgramModesFrom(start_);
  // TCSANOW, not TCSAFLUSH: keys typed ahead are kept.
  tcsetattr(inputFd_, TCSANOW, &modes);
}

void TerminalModes::RestoreStartModes() {
  if (inputIsTerminal_) tcsetattr(inputFd_, TCSADRAIN, &start_);
}

void TerminalModes::SetLeaveBytes(std::string_view bytes) {
  const int next = 1 - state.leaveIndex;
  const std::size_t length = std::min(bytes.size(), state.leave[next].size());
  if (length > 0) std::memcpy(state.leave[next].data(), bytes.data(), length);
  state.leaveLength[next] = length;
  state.leaveIndex = next;
}

void TerminalModes::Release() {
  if (released_) return;
  released_ = true;
  SetLeaveBytes({});
  RestoreStartModes();
  state.haveStartModes = false;
}

bool TerminalModes::TakeBreak() {
  const bool pending = state.breakPending != 0;
  state.breakPending = 0;
  return pending;
}

bool TerminalModes::BreakPending() const {
  return state.breakPending != 0;
}

bool TerminalModes::TakeResize() {
  const bool pending = state.resizePending != 0;
  state.resizePending = 0;
  return pending;
}

int TerminalModes::WakeFd() const {
  return state.wakeRead;
}

void TerminalModes::DrainWake() {
  char bytes[64];
  while (state.wakeRead >= 0 && read(state.wakeRead, bytes, sizeof bytes) > 0) {
  }
}
