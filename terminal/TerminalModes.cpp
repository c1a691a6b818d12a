#include "terminal/TerminalModes.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include "base/EndingSignals.h"
#include "base/WriteAll.h"

namespace {

// What the signal handlers reach. Written by the owner with the handlers
// installed, so everything a handler reads is a plain value or a buffer
// that is swapped by index, never changed while it can be read.
struct SignalState {
  bool active = false;
  int inputFd = -1;
  int outputFd = -1;
  volatile sig_atomic_t haveStartModes = 0;
  termios startModes{};
  volatile sig_atomic_t breakPending = 0;
  volatile sig_atomic_t resizePending = 0;
  volatile sig_atomic_t continuedPending = 0;
  int wakeRead = -1;
  int wakeWrite = -1;
  // Room for the last rows of a window too small for the screen, in UTF-8.
  std::array<std::array<char, 8192>, 2> leave{};
  std::array<std::size_t, 2> leaveLength{};
  volatile sig_atomic_t leaveIndex = 0;
  volatile sig_atomic_t leaving = 0;
};
SignalState state;

constexpr std::array kStopSignals = {SIGTSTP, SIGTTIN, SIGTTOU};

// The actions found at start, by signal number, for those this installed.
struct SavedActions {
  std::array<struct sigaction, NSIG> action{};
  std::bitset<NSIG> installed;
};
SavedActions saved;

void Wake() {
  const int savedErrno = errno;
  const char byte = 0;
  [[maybe_unused]] const auto written = write(state.wakeWrite, &byte, 1);
  errno = savedErrno;
}

// Async-signal-safe. A signal that comes in meanwhile (SIGWINCH, SIGCHLD)
// must not leave the terminal in the other modes: EINTR is tried again.
int SetModes(int fd, int when, const termios& modes) {
  while (tcsetattr(fd, when, &modes) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// Async-signal-safe: write(2) and tcsetattr(3) only.
void PutTerminalBack() {
  const int savedErrno = errno;
  const int index = state.leaveIndex;
  WriteAll(state.outputFd, std::string_view(state.leave[index].data(), state.leaveLength[index]));
  if (state.haveStartModes != 0) SetModes(state.inputFd, TCSANOW, state.startModes);
  errno = savedErrno;
}

void LeaveTerminal() {
  if (state.leaving != 0) return;
  state.leaving = 1;
  PutTerminalBack();
}

void OnNotice(int signal) {
  if (signal == SIGINT) state.breakPending = 1;
  if (signal == SIGWINCH) state.resizePending = 1;
  if (signal == SIGCONT) state.continuedPending = 1;
  Wake();
}

void OnEnding(int signal) {
  LeaveTerminal();
  // Die of the same signal, so that the parent sees what happened (and a
  // core is dumped where the default dumps one).
  std::signal(signal, SIG_DFL);
  raise(signal);
}

void OnCrash(int signal) {
  LeaveTerminal();
  // Hand the signal on to whoever had it before (a sanitizer's report, or the
  // default core dump); a fault repeats when the handler returns.
  sigaction(signal, &saved.action[static_cast<std::size_t>(signal)], nullptr);
  raise(signal);
}

struct sigaction ActionOf(void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  return action;
}

// A stop from outside: the shell gets the terminal as it was, the program
// stops as the default would, and goes on where it was once continued; the
// SIGCONT that continues it asks for the program's modes and a whole screen.
void OnStop(int signal) {
  const int savedErrno = errno;
  PutTerminalBack();
  const struct sigaction ours = ActionOf(OnStop, 0);
  std::signal(signal, SIG_DFL);
  raise(signal);  // held back while this handler runs, until unblocked:
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, signal);
  sigprocmask(SIG_UNBLOCK, &just, nullptr);  // the program stops here
  sigaction(signal, &ours, nullptr);
  state.continuedPending = 1;
  Wake();
  errno = savedErrno;
}

// One call a signal: the one found is put back where it was ignored and is
// to stay so. InstallAll holds every signal meanwhile, and one that came is
// discarded when ignored again.
void Install(int signal, const struct sigaction& action, bool keepIgnored) {
  const auto index = static_cast<std::size_t>(signal);
  struct sigaction& found = saved.action[index];
  if (sigaction(signal, &action, &found) != 0) return;
  if (keepIgnored && Ignored(found)) {
    sigaction(signal, &found, nullptr);
    return;
  }
  saved.installed.set(index);
}

void InstallAll() {
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  Install(SIGINT, ActionOf(OnNotice, 0), true);
  Install(SIGWINCH, ActionOf(OnNotice, 0), false);
  Install(SIGCONT, ActionOf(OnNotice, 0), false);
  ForEachEndingSignal([](int signal) { Install(signal, ActionOf(OnEnding, 0), true); });
  for (const int signal : kFaultSignals) {
    Install(signal, ActionOf(OnCrash, SA_NODEFER | SA_RESETHAND), false);
  }
  struct sigaction stop = ActionOf(OnStop, 0);
  // One stop at a time; and a background terminal may take the start modes
  // while SIGTTOU is held.
  for (const int signal : kStopSignals) sigaddset(&stop.sa_mask, signal);
  for (const int signal : kStopSignals) Install(signal, stop, true);
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void UninstallAll() {
  for (std::size_t signal = 0; signal < saved.installed.size(); ++signal) {
    if (saved.installed.test(signal)) {
      sigaction(static_cast<int>(signal), &saved.action[signal], nullptr);
    }
  }
  saved = SavedActions{};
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

std::optional<WakePipe> OpenWakePipe() {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return std::nullopt;
  return WakePipe{UniqueFd(pipeFds[0]), UniqueFd(pipeFds[1])};
}

TerminalModes::TerminalModes(int inputFd, int outputFd, WakePipe wake)
    : inputFd_(inputFd), wake_(std::move(wake)) {
  inputIsTerminal_ = isatty(inputFd) == 1 && tcgetattr(inputFd, &start_) == 0;

  state = SignalState{};
  state.active = true;
  state.inputFd = inputFd;
  state.outputFd = outputFd;
  state.haveStartModes = inputIsTerminal_ ? 1 : 0;
  state.startModes = start_;
  state.wakeRead = wake_.Read.Get();
  state.wakeWrite = wake_.Write.Get();
  InstallAll();
}

TerminalModes::~TerminalModes() {
  Release();
  UninstallAll();
  state = SignalState{};
}

bool TerminalModes::EnterProgramMode() {
  if (!inputIsTerminal_) return true;
  const termios modes = ProgramModesFrom(start_);
  // TCSANOW, not TCSAFLUSH: keys typed ahead are kept.
  return SetModes(inputFd_, TCSANOW, modes) == 0;
}

bool TerminalModes::RestoreStartModes() {
  return !inputIsTerminal_ || SetModes(inputFd_, TCSADRAIN, start_) == 0;
}

// These reach the handlers' state, which lives outside the object only because
// a handler can reach nothing else; they belong to the one instance that
// installed the handlers, and stay its members.
// NOLINTBEGIN(readability-convert-member-functions-to-static)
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
  state.haveStartModes = 0;
}

bool TerminalModes::TakeBreak() {
  const bool pending = state.breakPending != 0;
  state.breakPending = 0;
  return pending;
}

bool TerminalModes::BreakPending() const {
  return state.breakPending != 0;
}

bool TerminalModes::TakeContinued() {
  const bool pending = state.continuedPending != 0;
  state.continuedPending = 0;
  return pending;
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
// NOLINTEND(readability-convert-member-functions-to-static)
