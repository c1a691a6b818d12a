#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/ScreenModel.h"

// Draws a screen file into the screen model as a DOS caller's ANSI terminal
// drew it: code page 437 glyphs with the console's wrap and scroll, and the
// escape sequences such a terminal knew (colours, cursor moves, erases).
// Every other sequence is consumed and dropped, so nothing of the file can
// act on the host's terminal: it only ever changes cells of the model.
//
// Bytes in, cells out; no descriptor. The caller paces the drawing: the
// interpreter stops before a step would scroll away, or clear, a row that
// holds something not yet seen, and goes on once told the rows were seen.
class AnsiScreen {
 public:
  // Uses the whole screen as its window; the cells stay as they are.
  explicit AnsiScreen(ScreenModel& model);

  // Takes bytes from the front of `bytes` until they run out, the file ends
  // (Ctrl-Z) or the screen is full; returns how many it took.
  std::size_t Draw(std::string_view bytes);
  // The last Draw stopped because the screen is full: what it holds must be
  // seen before drawing goes on.
  bool Full() const { return full_; }
  // Full, and what waits is a clear of the whole screen (ED 2): the rows a
  // prompt hides now are lost with it.
  bool Clearing() const { return full_ && clearing_; }
  // A Ctrl-Z ended the file: nothing after it is drawn.
  bool Ended() const { return ended_; }
  // The top `rows` rows have been seen (a prompt may hide those below).
  void Seen(int rows);
  // The first row holding something not seen yet; kRows when there is none.
  int FirstUnseenRow() const;
  // The file ends here: a sequence it cut short is dropped, and a scroll
  // owed by its last line end is not made (the screen keeps every row).
  void EndOfFile();
  // After the end, room for a prompt: the screen moves up a row when its
  // bottom row shows something and its top row may go (was seen, or blank).
  void FreeBottomRow();

  // The attribute that text is drawn in now.
  std::uint8_t Attribute() const;

  // A string sequence (OSC, DCS, SOS, PM, APC) longer than this without its
  // terminator ends there, and what follows is text again.
  static constexpr std::size_t kStringLimit = 4096;
  // Parameters beyond this count are ignored; a value saturates here.
  static constexpr int kParameterCount = 16;
  static constexpr int kParameterLimit = 9999;

 private:
  enum class State : std::uint8_t {
    Text,
    Escape,
    EscapeIntermediate,
    Csi,
    String,
    StringEscape,
  };
  enum class Step : std::uint8_t { Taken, Wait, End };

  Step Take(std::uint8_t byte);
  Step TakeText(std::uint8_t byte);
  Step TakeEscape(std::uint8_t byte);
  Step TakeCsi(std::uint8_t byte);
  Step TakeString(std::uint8_t byte);
  Step Execute(std::uint8_t final);
  void StartCsi();
  int Parameter(int index, int fallback) const;
  int Count() const;  // a cursor move's count: 1 when missing or 0
  void SelectGraphicRendition();
  void Put(std::uint8_t glyph);
  void LineFeed();
  bool RowShows(int row) const;
  bool UnseenShown() const;
  bool MayScroll() const;
  void Scroll();
  void Erase(int row, int fromColumn, int toColumn);
  void EraseDisplay(int mode);
  void MarkChanged(int row) { seen_.reset(static_cast<std::size_t>(row)); }

  ScreenModel& model_;
  State state_ = State::Text;

  // The sequence being read.
  std::uint16_t parameters_[kParameterCount]{};
  int parameterCount_ = 0;  // parameters begun; 0 before the first
  bool privateMarker_ = false;
  bool dropSequence_ = false;  // an intermediate, a colon or a late marker
  bool oscString_ = false;     // BEL ends an OSC string, not the others
  std::size_t stringLength_ = 0;

  // Colours as SGR left them: PC colour numbers 0-7.
  std::uint8_t foreground_ = 7;
  std::uint8_t background_ = 0;
  bool bright_ = false;
  bool blink_ = false;
  bool reverse_ = false;

  int savedRow_ = 0;
  int savedColumn_ = 0;
  bool scrollOwed_ = false;  // the last row was ended and the scroll waits
  std::bitset<ScreenModel::kRows> seen_;
  bool full_ = false;
  bool clearing_ = false;
  bool ended_ = false;
};

// A cell that shows nothing: a blank (or code 0 or 255) on black.
bool BlankCell(const Cell& cell);

// Where the drawing of a screen file of `fileSize` bytes ends: before its
// SAUCE record and comment block, if it has them. `tail` holds the file's
// last bytes (kSauceTailBytes of them, or the whole file if shorter).
std::uint64_t ScreenDataEnd(std::uint64_t fileSize, std::string_view tail);
inline constexpr std::size_t kSauceRecordBytes = 128;
inline constexpr std::size_t kSauceTailBytes = kSauceRecordBytes + 5 + std::size_t{64} * 255;
