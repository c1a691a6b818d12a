#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/ChildTerminal.h"
#include "console/RuntimeError.h"
#include "console/ScreenConsole.h"
#include "glyphs/Charset.h"
#include "terminal/KeyDecoder.h"
#include "terminal/TerminalCapabilities.h"
#include "terminal/TerminalModes.h"
#include "terminal/TerminalPresenter.h"

// The console on the host's standard input and output. A terminal on the
// output shows the screen model as a picture; anything else gets the output
// as a text stream. A terminal on the input gives keys through the key
// decoder; anything else gives one key a byte.
class HostConsole : public ScreenConsole, public ChildTerminal {
 public:
  // outputClosed: the output descriptor was closed when the program started
  // (and now holds /dev/null): every write to it is a failed write.
  HostConsole(int inputFd, int outputFd, bool outputClosed = false);
  ~HostConsole() override;
  HostConsole(const HostConsole&) = delete;
  HostConsole& operator=(const HostConsole&) = delete;

  DateValue TodayDate() override;
  TimeValue ClockTime() override;
  void BeginStreamOutput() override;
  void EndStreamOutput() override;

  // The screen is drawn on a terminal (not given out as a stream).
  bool ShowsScreen() const { return Presenting(); }

  void BeforeChild() override;
  void AfterChild() override;
  void BringUpToDate() override { PresentNow(); }

  // The end of the input, when a key is awaited, is told on a line of its
  // own below the screen once it is left (a picture drawn whole, such as
  // --show's), not at the cursor.
  void TellInputEndBelowScreen() { inputEndBelow_ = true; }

  // A line for standard error once the terminal is restored at the end,
  // asked for only then (a device that failed to open names itself so).
  void SetEndNote(std::function<std::string()> note) { endNote_ = std::move(note); }

  // For a mode that also waits on a descriptor of its own (--follow): the
  // terminal brought up to date, then a wait until a key is queued, a
  // Ctrl-Break is pending, `otherFd` (-1: none) is readable or `timeoutMs`
  // (-1: no limit) has passed, or `hangUpFd` (-1: none) reports its far
  // end gone (a pipe's reader). The end of the input is no key: the wait
  // goes on without it. True when `otherFd` is readable or `hangUpFd` hung up.
  bool WaitForKeyOr(int otherFd, int timeoutMs, int hangUpFd = -1);

  // For a mode that draws the whole window itself (--follow's console): the
  // screen model is no longer drawn, and the mode's bytes go out as given,
  // made of the capabilities' strings, the attribute bytes below and glyphs
  // in the terminal's character set. `leave` goes out first at the end (a
  // signal's end too). A resize or a continue ends WaitForKeyOr.
  void BeginOwnDrawing();
  void SetOwnLeave(std::string leave);
  void WriteOwn(std::string_view bytes) { out_ += bytes; }
  void FlushOwn() { Flush(); }
  const TerminalCapabilities& Capabilities() const { return *caps_; }
  const Charset& TerminalCharset() const { return charset_; }
  // The attribute's colours as the screen shows them (monochrome with
  // NO_COLOR), and plain attributes.
  void OwnAttribute(std::uint8_t attribute, std::string& out) {
    presenter_->StreamAttribute(attribute, out);
  }
  void OwnPlainAttributes(std::string& out) { presenter_->ResetAttributes(out); }
  // The window's size now: rows, columns.
  std::pair<int, int> WindowSize() {
    UpdateTerminalSize();
    return {terminalRows_, terminalColumns_};
  }
  // True once after the window was resized, or the program continued after
  // a stop (what the terminal shows is then unknown).
  bool TakeRedrawNeeded();

  // Output is brought up to the terminal at least this often while it runs.
  static constexpr std::uint64_t kPresentIntervalMs = 30;

 protected:
  void FetchKeys(bool wait) override;
  void Present() override;
  void OnOutput(std::string_view bytes) override;
  void OnGlyph(char glyph) override;
  void FlushKeyboard() override;
  void Sleep(std::uint16_t milliseconds) override;
  bool TakeBreak() override { return modes_.TakeBreak(); }
  bool KeyLookQuiet() override;
  [[noreturn]] void Exit(int exitCode) override;

 private:
  bool Presenting() const { return presenter_ && !streaming_; }
  // Draws, then holds while the window is too small for the view.
  void PresentNow();
  // Brings the terminal up to date without holding (at the end, too).
  void Draw();
  // The program holds while the window is too small: the message shows,
  // and no key is read, so that keys typed meanwhile wait in order.
  void HoldWhileTooSmall();
  void SettleResize();
  void AfterOutput();
  void Flush();
  // A write that did not reach the output: the runtime error goes to
  // standard error, since the output cannot take it.
  [[noreturn]] void OutputFailed(CallSite site = CallSite::Here());
  // After a stop: the program's modes again, and the screen drawn whole.
  void Resume();
  void Leave();
  void QueueKey(DecodedKey key) { waiting_.push_back(key); }
  void MoveWaitingKeys();
  // Reads what the keyboard has; waits up to timeoutMs (-1: no limit).
  void ReadKeyboard(int timeoutMs);
  // Reads what standard input has, which poll said is ready.
  void ReadInput();
  void ReadDecoded(const char* bytes, std::size_t count);
  void UpdateTerminalSize();
  void UpdateLeaveBytes();
  // The end of the input where a key is awaited: runtime error 100.
  [[noreturn]] void InputEnded(CallSite site = CallSite::Here());

  int inputFd_;
  int outputFd_;
  bool inputTerminal_;
  bool outputTerminal_;
  TerminalModes modes_;
  Charset charset_;        // the terminal's: what it draws, what it types
  Charset streamCharset_;  // the stream's: the terminal's, or UTF-8 off a terminal
  std::optional<TerminalCapabilities> caps_;
  std::string terminalNote_;  // for standard error after the end
  std::function<std::string()> endNote_;
  std::unique_ptr<TerminalPresenter> presenter_;
  KeyDecoder decoder_;
  std::deque<DecodedKey> waiting_;
  std::string out_;
  bool streaming_ = false;
  bool inputEnded_ = false;
  bool inputEndBelow_ = false;
  bool outputClosed_ = false;
  bool outputFailed_ = false;
  bool left_ = false;
  bool ownDrawing_ = false;
  bool resumed_ = false;
  std::string ownLeave_;
  int terminalRows_ = 0;
  int terminalColumns_ = 0;
  std::uint64_t lastPresentMs_ = 0;
  // The coarse time of the last look at a terminal that found nothing, with
  // no key taken since; kNoQuietLook when there is none.
  static constexpr std::uint64_t kNoQuietLook = ~std::uint64_t{0};
  std::uint64_t quietLookMs_ = kNoQuietLook;
};

// Takes now, at the start, the descriptors a host console needs later (its
// wake pipe), so that no descriptor opened meanwhile can leave it without
// them; the next console uses them. When none is free: a line on standard
// error, and the program ends with exit code 4 (no free handle).
void ReserveHostConsoleDescriptors();

// The console of the running program, on standard input and output.
std::unique_ptr<HostConsole> OpenHostConsole(bool outputClosed = false);
