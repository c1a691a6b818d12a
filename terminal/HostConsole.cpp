#include "terminal/HostConsole.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "base/WriteAll.h"

namespace {

constexpr std::size_t kStreamFlushBytes = 64 * 1024;
// A window being dragged sends a burst of SIGWINCH: it is drawn once it has
// held still this long, or after this many waits.
constexpr int kResizeQuietMs = 30;
constexpr int kResizeWaits = 20;

std::uint64_t Milliseconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
         static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}
// Cheap enough to ask after every write; a few milliseconds coarse.
std::uint64_t CoarseNowMs() {
  return Milliseconds(CLOCK_MONOTONIC_COARSE);
}
std::uint64_t NowMs() {
  return Milliseconds(CLOCK_MONOTONIC);
}

bool ColourWanted() {
  const char* noColour = std::getenv("NO_COLOR");
  return noColour == nullptr || *noColour == '\0';
}

// The wake pipe taken at the start, for the console that comes.
std::optional<WakePipe>& ReservedWakePipe() {
  static std::optional<WakePipe> reserved;
  return reserved;
}

}  // namespace

void ReserveHostConsoleDescriptors() {
  if (ReservedWakePipe()) return;
  ReservedWakePipe() = OpenWakePipe();
  if (ReservedWakePipe()) return;
  // Without a wake pipe a resize, a continue and a Ctrl-Break would go
  // unheard while a key is awaited: DOS's "no free handle" instead.
  std::fprintf(stderr, "orvantis: no descriptor free for the terminal: %s\n", std::strerror(errno));
  std::exit(4);
}

namespace {

// The reserved wake pipe, else a new one.
WakePipe TakeWakePipe() {
  ReserveHostConsoleDescriptors();
  return std::move(*std::exchange(ReservedWakePipe(), std::nullopt));
}

}  // namespace

std::unique_ptr<HostConsole> OpenHostConsole(bool outputClosed) {
  return std::make_unique<HostConsole>(STDIN_FILENO, STDOUT_FILENO, outputClosed);
}

HostConsole::HostConsole(int inputFd, int outputFd, bool outputClosed)
    : inputFd_(inputFd),
      outputFd_(outputFd),
      inputTerminal_(isatty(inputFd) == 1),
      outputTerminal_(isatty(outputFd) == 1),
      modes_(inputFd, outputFd, TakeWakePipe()),
      charset_(HostCharset()),
      streamCharset_(outputTerminal_ ? charset_ : HostCharset(CharsetUse::kStream)),
      outputClosed_(outputClosed) {
  if (inputTerminal_ || outputTerminal_) {
    HostTerminal host = LoadHostTerminal(std::getenv("TERM"), outputTerminal_ ? outputFd : inputFd);
    caps_ = std::move(host.Caps);
    terminalNote_ = std::move(host.Note);
  }
  if (caps_) decoder_ = KeyDecoder(caps_->Keys);
  if (outputTerminal_ && caps_ && caps_->CanDraw()) {
    presenter_ = std::make_unique<TerminalPresenter>(*caps_, ColourWanted(), charset_);
    out_ += caps_->CursorNormal;
    if (inputTerminal_) out_ += caps_->KeypadOn;
    UpdateTerminalSize();
    UpdateLeaveBytes();
  }
  modes_.EnterProgramMode();
}

HostConsole::~HostConsole() {
  Leave();
}

void HostConsole::UpdateTerminalSize() {
  winsize size{};
  if (ioctl(outputFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    terminalRows_ = size.ws_row;
    terminalColumns_ = size.ws_col;
  } else {
    terminalRows_ = ScreenModel::kRows;  // a size unknown is taken to fit
    terminalColumns_ = ScreenModel::kColumns;
  }
}

void HostConsole::UpdateLeaveBytes() {
  if (Presenting()) {
    modes_.SetLeaveBytes(presenter_->LeaveBytes(Screen(), terminalRows_, terminalColumns_));
  } else if (caps_ && outputTerminal_) {
    modes_.SetLeaveBytes(ownLeave_ + caps_->Normal + caps_->KeypadOff + caps_->CursorNormal);
  }
}

void HostConsole::BeginOwnDrawing() {
  // Nothing of the model is drawn first: the mode draws every row.
  streaming_ = true;
  ownDrawing_ = true;
  UpdateLeaveBytes();
}

void HostConsole::SetOwnLeave(std::string leave) {
  ownLeave_ = std::move(leave);
  UpdateLeaveBytes();
}

bool HostConsole::TakeRedrawNeeded() {
  const bool resized = modes_.TakeResize();
  return std::exchange(resumed_, false) || resized;
}

// A failed write comes back here once, through OutputFailed, Exit, Leave and
// Draw: outputFailed_, set first, makes that call drop what is left, and
// left_ keeps Leave from running twice.
// NOLINTNEXTLINE(misc-no-recursion)
void HostConsole::Flush() {
  if (out_.empty()) return;
  if (outputFailed_) {
    out_.clear();
    return;
  }
  if (outputClosed_ || !WriteAll(outputFd_, out_)) OutputFailed();
  out_.clear();
}

// NOLINTNEXTLINE(misc-no-recursion): the write's failure, as Flush says
void HostConsole::OutputFailed(CallSite site) {
  outputFailed_ = true;
  out_.clear();
  const std::string line = RuntimeErrorLine(101, site) + "\n";
  WriteAll(STDERR_FILENO, line);
  HostConsole::Exit(101);  // this class's own, from the destructor too
  std::abort();            // Exit never returns; this only tells the compiler so.
}

void HostConsole::Resume() {
  resumed_ = true;
  modes_.EnterProgramMode();
  if (caps_ && outputTerminal_) {
    if (inputTerminal_) out_ += caps_->KeypadOn;
    out_ += caps_->CursorNormal;
  }
  if (Presenting()) {
    // What the shell showed meanwhile is not ours to know: draw it all.
    presenter_->Invalidate(Screen());
    Model().MarkAllDirty();
  }
}

void HostConsole::PresentNow() {
  Draw();
  HoldWhileTooSmall();
}

void HostConsole::SettleResize() {
  // Sleeps without taking the wake: a key read after this still hears of
  // whatever woke it (a Ctrl-Break too).
  for (int wait = 0; wait < kResizeWaits; ++wait) {
    poll(nullptr, 0, kResizeQuietMs);  // cut short by each signal
    if (!modes_.TakeResize() || modes_.BreakPending()) return;
  }
}

void HostConsole::HoldWhileTooSmall() {
  while (Presenting() && presenter_->TooSmallShown() && !modes_.BreakPending()) {
    pollfd wake{modes_.WakeFd(), POLLIN, 0};
    if (wake.fd < 0) return;  // no way to hear of a resize: go on unseen
    if (poll(&wake, 1, -1) > 0) modes_.DrainWake();
    Draw();
  }
}

// NOLINTNEXTLINE(misc-no-recursion): the write's failure, as Flush says
void HostConsole::Draw() {
  if (modes_.TakeContinued()) Resume();
  if (Presenting()) {
    // The size is asked at every present, so a SIGWINCH only has to wake us.
    if (modes_.TakeResize()) SettleResize();
    UpdateTerminalSize();
    presenter_->Present(Model(), terminalRows_, terminalColumns_, out_);
    UpdateLeaveBytes();
  }
  Flush();
  lastPresentMs_ = CoarseNowMs();
}

void HostConsole::Present() {
  PresentNow();
}

void HostConsole::OnOutput(std::string_view bytes) {
  if (ownDrawing_) {
    // Text as a stream (the end's "^C") goes below what the mode drew.
    ownDrawing_ = false;
    out_ += std::exchange(ownLeave_, {});
    UpdateLeaveBytes();
  }
  if (!Presenting()) {
    // The shell's stream keeps the colours: its banner shows "EXIT" reversed.
    if (presenter_ && streaming_) presenter_->StreamAttribute(TextColour(), out_);
    streamCharset_.AppendStream(bytes, out_);
  }
  AfterOutput();
}

void HostConsole::OnGlyph(char glyph) {
  if (!Presenting()) {
    if (presenter_ && streaming_) presenter_->StreamAttribute(TextColour(), out_);
    out_ += streamCharset_.Glyph(static_cast<std::uint8_t>(glyph));
  }
  AfterOutput();
}

void HostConsole::AfterOutput() {
  if (out_.size() >= kStreamFlushBytes) Flush();
  if (CoarseNowMs() - lastPresentMs_ >= kPresentIntervalMs) PresentNow();
}

void HostConsole::BeginStreamOutput() {
  if (streaming_) return;
  PresentNow();
  streaming_ = true;
  if (presenter_) presenter_->ResetAttributes(out_);
  Flush();
  UpdateLeaveBytes();
}

void HostConsole::EndStreamOutput() {
  if (!streaming_) return;
  Flush();
  streaming_ = false;
  if (presenter_) presenter_->Invalidate(Screen());
  Model().MarkAllDirty();
}

void HostConsole::BeforeChild() {
  if (presenter_ && streaming_) presenter_->ResetAttributes(out_);
  PresentNow();
  if (caps_ && outputTerminal_ && inputTerminal_) out_ += caps_->KeypadOff;
  Flush();
  modes_.RestoreStartModes();
}

void HostConsole::AfterChild() {
  modes_.EnterProgramMode();
  if (caps_ && outputTerminal_ && inputTerminal_) out_ += caps_->KeypadOn;
  Flush();
  // The child may have changed the size, or rung the bell of a listing.
  UpdateTerminalSize();
}

void HostConsole::MoveWaitingKeys() {
  while (!waiting_.empty()) {
    const DecodedKey key = waiting_.front();
    const bool taken =
        key.Extended ? PushExtendedKey(key.Code) : PushKey(static_cast<char>(key.Code));
    if (!taken) return;  // the buffer is full; the rest wait here, in order
    waiting_.pop_front();
  }
}

void HostConsole::ReadDecoded(const char* bytes, std::size_t count) {
  const std::uint64_t now = NowMs();
  // An 8-bit terminal's characters, in the decoder's UTF-8.
  std::string typed;
  charset_.AppendTyped(std::string_view(bytes, count), typed);
  for (const char byte : typed) decoder_.Add(static_cast<std::uint8_t>(byte), now);
}

void HostConsole::FlushKeyboard() {
  waiting_.clear();
  // What the terminal holds unread; a pipe's bytes are left to whoever reads
  // them next.
  if (inputTerminal_) tcflush(inputFd_, TCIFLUSH);
}

void HostConsole::ReadKeyboard(int timeoutMs) {
  pollfd fds[2] = {{inputFd_, POLLIN, 0}, {modes_.WakeFd(), POLLIN, 0}};
  const int ready = poll(fds, modes_.WakeFd() >= 0 ? 2 : 1, inputEnded_ ? 0 : timeoutMs);
  if (ready <= 0) return;
  if (fds[1].revents != 0) {
    modes_.DrainWake();
    PresentNow();  // a resize or a continue: draw for the new size, or anew
  }
  if (fds[0].revents == 0) return;
  ReadInput();
}

void HostConsole::ReadInput() {
  // Everything there is, so that a key typed is waiting at the first look.
  char bytes[4096];
  const ssize_t count = read(inputFd_, bytes, sizeof bytes);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (count <= 0) {
    inputEnded_ = true;
    return;
  }
  if (inputTerminal_) {
    ReadDecoded(bytes, static_cast<std::size_t>(count));
  } else {
    // A byte a key: a 0 and the byte after it read as an extended key, the
    // 0 waiting as a key of its own until its scan code comes.
    for (ssize_t i = 0; i < count; ++i) QueueKey({false, static_cast<std::uint8_t>(bytes[i])});
  }
}

void HostConsole::FetchKeys(bool wait) {
  HoldWhileTooSmall();
  MoveWaitingKeys();
  if (wait && KeysQueued() > 0) return;  // keys held back while the buffer was full
  // Nothing read and not yet a key: no key queued, held back or half decoded.
  const auto nothingHeld = [this] { return waiting_.empty() && !decoder_.Pending(); };
  const std::uint64_t now = CoarseNowMs();
  if (!wait) {
    // KeyWaiting in a busy loop: keep the screen fresh meanwhile.
    if (now - lastPresentMs_ >= kPresentIntervalMs) PresentNow();
    // A pipe or a file is looked at every time: a key it holds is a key
    // waiting. A terminal is looked at once a clock tick while it has nothing:
    // what a person types within the tick is seen at the next, and a listing
    // does not pay a system call a line. Every look after a key is taken
    // looks, so a key typed ahead still stops the first line.
    if (now == quietLookMs_ && nothingHeld() && !modes_.BreakPending()) return;
  }
  quietLookMs_ = kNoQuietLook;
  for (;;) {
    if (modes_.BreakPending()) return;  // its wake may have been taken by a draw
    int timeoutMs = wait ? -1 : 0;
    if (decoder_.Pending()) {
      const std::uint64_t now = NowMs();
      const std::uint64_t deadline = decoder_.DeadlineMs();
      timeoutMs = wait ? static_cast<int>(deadline > now ? deadline - now : 0) : 0;
    }
    ReadKeyboard(timeoutMs);
    decoder_.Timeout(NowMs());
    for (const DecodedKey& key : decoder_.TakeKeys()) QueueKey(key);
    MoveWaitingKeys();
    if (!wait && inputTerminal_ && !inputEnded_ && KeysQueued() == 0 && nothingHeld()) {
      quietLookMs_ = now;
    }
    if (!wait || KeysQueued() > 0 || modes_.BreakPending()) return;
    if (inputEnded_ && waiting_.empty() && !decoder_.Pending()) InputEnded();
  }
}

void HostConsole::InputEnded(CallSite site) {
  // The end of the input is a failed read.
  if (!inputEndBelow_ || !Presenting()) RuntimeError(*this, 100, site);
  Leave();
  out_ += RuntimeErrorLine(100, site) + "\r\n";
  Flush();
  std::exit(100);
}

bool HostConsole::WaitForKeyOr(int otherFd, int timeoutMs, int hangUpFd) {
  PresentNow();
  const std::uint64_t end = timeoutMs < 0 ? 0 : NowMs() + static_cast<std::uint64_t>(timeoutMs);
  for (;;) {
    MoveWaitingKeys();
    if (KeysQueued() > 0 || modes_.BreakPending()) return false;
    const std::uint64_t now = NowMs();
    int waitMs = -1;
    if (timeoutMs >= 0) {
      if (now >= end) return false;
      waitMs = static_cast<int>(end - now);
    }
    if (decoder_.Pending()) {
      const std::uint64_t deadline = decoder_.DeadlineMs();
      const int left = static_cast<int>(deadline > now ? deadline - now : 0);
      waitMs = waitMs < 0 ? left : std::min(waitMs, left);
    }
    // A negative descriptor is left out of the poll: an input at its end
    // would be ready for ever.
    // The hang-up descriptor asks for no event: POLLERR and POLLHUP come
    // unasked.
    pollfd fds[4] = {{inputEnded_ ? -1 : inputFd_, POLLIN, 0},
                     {modes_.WakeFd(), POLLIN, 0},
                     {otherFd, POLLIN, 0},
                     {hangUpFd, 0, 0}};
    if (poll(fds, 4, waitMs) < 0 && errno != EINTR) return false;
    bool woken = false;
    if (fds[1].revents != 0) {
      modes_.DrainWake();
      PresentNow();
      woken = ownDrawing_;  // the mode draws for the new size itself
    }
    if (fds[0].revents != 0) ReadInput();
    decoder_.Timeout(NowMs());
    for (const DecodedKey& key : decoder_.TakeKeys()) QueueKey(key);
    MoveWaitingKeys();
    quietLookMs_ = kNoQuietLook;
    if (fds[2].revents != 0 || fds[3].revents != 0) return true;
    if (woken) return false;
  }
}

bool HostConsole::KeyLookQuiet() {
  // What FetchKeys(false) returns early on, before any system call.
  if (quietLookMs_ == kNoQuietLook || !waiting_.empty() || decoder_.Pending() ||
      modes_.BreakPending() || (Presenting() && presenter_->TooSmallShown())) {
    return false;
  }
  const std::uint64_t now = CoarseNowMs();
  return now == quietLookMs_ && now - lastPresentMs_ < kPresentIntervalMs;
}

void HostConsole::Sleep(std::uint16_t milliseconds) {
  const std::uint64_t end = NowMs() + milliseconds;
  for (;;) {
    const std::uint64_t now = NowMs();
    if (now >= end || modes_.BreakPending()) return;
    pollfd wake{modes_.WakeFd(), POLLIN, 0};
    if (poll(&wake, wake.fd >= 0 ? 1 : 0, static_cast<int>(end - now)) > 0) {
      modes_.DrainWake();
      PresentNow();
    }
  }
}

// NOLINTNEXTLINE(misc-no-recursion): the write's failure, as Flush says
void HostConsole::Leave() {
  if (left_) return;
  left_ = true;
  if (Presenting()) {
    Draw();
    out_ += presenter_->LeaveBytes(Screen(), terminalRows_, terminalColumns_);
  } else if (caps_ && outputTerminal_) {
    out_ += ownLeave_;
    out_ += caps_->Normal;
    if (!ownDrawing_ && Screen().CursorColumn() != 0) out_ += "\r\n";
    out_ += caps_->KeypadOff;
    out_ += caps_->CursorNormal;
  }
  Flush();
  modes_.Release();
  if (!terminalNote_.empty()) WriteAll(STDERR_FILENO, terminalNote_);
  if (endNote_) {
    const std::string note = endNote_();
    if (!note.empty()) WriteAll(STDERR_FILENO, note);
  }
}

// NOLINTNEXTLINE(misc-no-recursion): the write's failure, as Flush says
void HostConsole::Exit(int exitCode) {
  Leave();
  modes_.Release();  // when a failed write cut Leave short
  std::exit(exitCode);
}

DateValue HostConsole::TodayDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return DateValue{
      static_cast<std::uint16_t>(local.tm_year + 1900), static_cast<std::uint8_t>(local.tm_mon + 1),
      static_cast<std::uint8_t>(local.tm_mday), static_cast<std::uint8_t>(local.tm_wday)};
}

TimeValue HostConsole::ClockTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  return TimeValue{static_cast<std::uint8_t>(local.tm_hour),
                   static_cast<std::uint8_t>(local.tm_min), static_cast<std::uint8_t>(local.tm_sec),
                   static_cast<std::uint8_t>(now.tv_nsec / 10000000)};
}
