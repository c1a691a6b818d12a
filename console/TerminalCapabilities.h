#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "console/KeyDecoder.h"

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
  std::string CursorNormal;
  std::string Bell;
  std::string KeypadOn;
  std::string KeypadOff;
  std::array<std::string, 16> Foreground;  // empty where the terminal has none
  std::array<std::string, 8> Background;
  std::vector<std::string> CursorTo;  // kCursorRows x kCursorColumns

  // Function and cursor keys with their scan codes.
  std::vector<KeySequence> Keys;

  const std::string& Cup(int row, int column) const {
    return CursorTo[static_cast<std::size_t>(row * kCursorColumns + column)];
  }
  bool CanDraw() const { return !Clear.empty() && !CursorTo.empty(); }
};

// nullopt when the terminal type is unknown. termType null: $TERM.
std::optional<TerminalCapabilities> LoadTerminalCapabilities(const char* termType, int fd);

// Terminals send cursor keys as ESC [ A in normal mode and ESC O A in
// keypad mode; terminfo lists one. Both forms are accepted, in case keypad
// mode cannot be set or the terminal ignores it.
void AddOtherCursorKeyForms(std::vector<KeySequence>& keys);
