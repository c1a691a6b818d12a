#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/KeyDecoder.h"

// What a terminal type can do, read from terminfo once, with every string
// already expanded (parameters and padding), so that drawing never goes back
// to the database and a signal handler can use them too.
struct TerminalCapabilities {
  static constexpr int kCursorRows = 26;  // the picture's rows, and the line below it
  static constexpr int kCursorColumns = 80;

  int Colours = 0;
  bool AutoMargins = false;
  bool EatsNewline = false;  // xenl: the last column does not wrap at once
  bool BackgroundErase = false;

  std::string Clear;
  std::string ClearLineEnd;
  std::string Normal;  // sgr0
  std::string Bold;
  std::string Reverse;  // rev: how a monochrome display shows a light background
  std::string CursorNormal;
  std::string Bell;
  std::string KeypadOn;
  std::string KeypadOff;
  // By the PC's colour number (an attribute's bits: blue 1, green 2, red 4,
  // bright 8); empty where the terminal has none. The bright backgrounds
  // only where it has 16 colours (for bit 7 as iCE colours use it).
  std::array<std::string, 16> Foreground;
  std::array<std::string, 16> Background;
  std::vector<std::string> CursorTo;  // kCursorRows x kCursorColumns

  // For a view that uses the whole window (--follow's console), up to
  // kWindowRows rows: the start of each row, the terminal's index (a line
  // feed that scrolls at the bottom), and the scroll region from the top
  // row down to each row (empty where the terminal has none).
  static constexpr int kWindowRows = 512;
  std::vector<std::string> RowStart;
  std::vector<std::string> ScrollRegion;
  std::string Index;

  // Function and cursor keys with their scan codes, and the keypad's keys
  // with their characters.
  std::vector<KeySequence> Keys;

  const std::string& Cup(int row, int column) const {
    return CursorTo[static_cast<std::size_t>(row) * kCursorColumns +
                    static_cast<std::size_t>(column)];
  }
  bool CanDraw() const { return !Clear.empty() && !CursorTo.empty(); }
};

// nullopt when the terminal type is unknown. termType null: $TERM.
// `missing`, if given, tells whether the type has no entry at all (as
// opposed to one that is there).
std::optional<TerminalCapabilities> LoadTerminalCapabilities(const char* termType, int fd,
                                                             bool* missing = nullptr);

// The terminal of the run, from TERM.
struct HostTerminal {
  std::optional<TerminalCapabilities> Caps;  // nullopt: the stream form
  // For standard error after the end: TERM had no entry and another was used.
  std::string Note;
};

// TERM unset, empty or "dumb": no capabilities (the stream form). A TERM
// without a terminfo entry: the first installed of FallbackTerminalTypes,
// with a note saying so.
HostTerminal LoadHostTerminal(const char* term, int fd);

// The entries for a TERM without one of its own, in the order tried:
// xterm-256color for the emulators that speak its language, else the plain
// ANSI entries every ncurses ships.
std::vector<std::string> FallbackTerminalTypes(std::string_view term);

// Terminals send cursor keys as ESC [ A in normal mode and ESC O A in
// keypad mode; terminfo lists one. Both forms are accepted, in case keypad
// mode cannot be set or the terminal ignores it.
void AddOtherCursorKeyForms(std::vector<KeySequence>& keys);

// The numeric keypad in application mode as VT100-like terminals send it
// (ESC O p..y, j..o, M): its digits, . / * - + and Enter give what the keys
// of the main keyboard give. Most descriptions list few of these keys, or
// none. A string another key already sends stays that key's.
void AddStandardKeypadKeys(std::vector<KeySequence>& keys);
