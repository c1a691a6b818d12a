#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "terminal/KeyDecoder.h"

// A capability with two arguments over a grid of them (a cursor move by row
// and column, a scroll region by its last row): the string for each pair is
// expanded the first time it is asked for and then kept, since a run uses
// few of them and expanding them all was most of the start-up. One whose
// bytes depend on more than the pair (see ExpandsFromArgumentsAlone) was
// expanded whole while its description was loaded.
class CapabilityGrid {
 public:
  CapabilityGrid() = default;  // the terminal has no such capability
  // `format` as terminfo gives it; rowCount x columnCount pairs from (0, 0),
  // made while the description is loaded.
  CapabilityGrid(const char* format, int rowCount, int columnCount);

  bool Empty() const { return rows_ == 0; }
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  // tiparm(format, row, column), padded as the terminal should get it.
  // Not for a signal handler, nor for two threads at once.
  const std::string& At(int row, int column) const;

 private:
  bool onDemand_ = false;  // false: every pair was expanded at the load
  std::string format_;
  int rows_ = 0;
  int columns_ = 0;
  std::vector<std::string> strings_;  // expanded at the load: row by row
  // Expanded on demand, by row * columns + column: the few a run uses, not a
  // table of all, whose first touch cost more than the strings a frame asks for.
  mutable std::unordered_map<std::size_t, std::string> expanded_;
};

// Whether tiparm alone gives a capability's bytes, whenever it is called:
// no padding ("$<"), which tputs works out from the loaded description; no
// variables (%P, %g) kept from one expansion to the next; no %c or %s,
// whose byte next to the text around it could read as the start of padding.
bool ExpandsFromArgumentsAlone(const char* format);

// What a terminal type can do, read from terminfo once, with every string
// expanded (parameters and padding) or, for the grids, expandable without
// the description, so that drawing never goes back to the database; the
// bytes a signal handler writes are put together from them beforehand.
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
  // setaf and setab by the ANSI colour number (red 1, green 2, blue 4),
  // count x 1: 16 where the terminal has 16 colours, 8 where it has 8, else
  // empty. Read by the PC's number through Foreground and Background.
  CapabilityGrid Foregrounds;
  CapabilityGrid Backgrounds;
  CapabilityGrid CursorTo;  // kCursorRows x kCursorColumns

  // For a view that uses the whole window (--follow's console), up to
  // kWindowRows rows: the start of each row (kWindowRows x 1), the
  // terminal's index (a line feed that scrolls at the bottom), and the
  // scroll region from the top row down to each row (1 x kWindowRows; empty
  // where the terminal has none).
  static constexpr int kWindowRows = 512;
  CapabilityGrid RowStarts;
  CapabilityGrid ScrollRegions;
  std::string Index;

  // Function and cursor keys with their scan codes, and the keypad's keys
  // with their characters.
  std::vector<KeySequence> Keys;

  // By the PC's colour number (an attribute's bits: blue 1, green 2, red 4,
  // bright 8); empty where the terminal has none. The bright backgrounds
  // only where it has 16 colours (for bit 7 as iCE colours use it).
  const std::string& Foreground(int colour) const { return ColourOf(Foregrounds, colour); }
  const std::string& Background(int colour) const { return ColourOf(Backgrounds, colour); }
  const std::string& Cup(int row, int column) const { return CursorTo.At(row, column); }
  const std::string& RowStart(int row) const { return RowStarts.At(row, 0); }
  const std::string& ScrollRegion(int lastRow) const { return ScrollRegions.At(0, lastRow); }
  bool CanDraw() const { return !Clear.empty() && !CursorTo.Empty(); }

 private:
  static const std::string& ColourOf(const CapabilityGrid& grid, int colour);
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
