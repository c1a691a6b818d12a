#pragma once

#include <termios.h>

#include <optional>
#include <string_view>

#include "base/UniqueFd.h"

// The pipe a signal handler writes a byte to, so that a poll() hears of the
// signal (a resize, a continue, Ctrl-Break) however it comes.
struct WakePipe {
  UniqueFd Read;
  UniqueFd Write;
};
// A new wake pipe, close-on-exec and non-blocking; nothing (errno set) when
// no descriptor is free.
std::optional<WakePipe> OpenWakePipe();

// Owns the terminal for the run: saves its modes at start and gives them
// back on every way out, a signal included, and before a stop from outside
// (SIGTSTP, SIGTTIN, SIGTTOU). Program mode reads single keys without echo;
// Ctrl-C stays a signal and is taken as Ctrl-Break.
//
// Signal handlers must reach this state, so there is one instance at a time.
class TerminalModes {
 public:
  // inputFd: the keyboard (its modes are saved if it is a terminal);
  // outputFd: where the leave bytes go on an abnormal end.
  TerminalModes(int inputFd, int outputFd, WakePipe wake);
  ~TerminalModes();
  TerminalModes(const TerminalModes&) = delete;
  TerminalModes& operator=(const TerminalModes&) = delete;

  bool InputIsTerminal() const { return inputIsTerminal_; }
  const termios& StartModes() const { return start_; }

  // Single keys, no echo, Enter as 13, Ctrl-C a signal, every other control
  // key a key (no flow control, no suspend or quit characters). False when
  // the terminal refused them.
  bool EnterProgramMode();
  // The modes of the start, for a child program or the end; once output
  // already sent has gone out. False when the terminal refused them.
  bool RestoreStartModes();

  // Bytes that put the terminal right (attributes, keypad, cursor below the
  // picture), written by a signal handler before the modes are restored.
  void SetLeaveBytes(std::string_view bytes);
  // After a normal end: no leave bytes, start modes back.
  void Release();

  bool TakeBreak();
  bool BreakPending() const;
  bool TakeResize();
  // The program was continued (after a stop, its terminal was the shell's
  // meanwhile): its modes and its screen are to be set again.
  bool TakeContinued();
  // Readable when a signal has come in since the last DrainWake, so that a
  // poll() cannot miss it.
  int WakeFd() const;
  void DrainWake();

  static termios ProgramModesFrom(const termios& start);

 private:
  int inputFd_;
  bool inputIsTerminal_ = false;
  bool released_ = false;
  termios start_{};
  WakePipe wake_;
};
