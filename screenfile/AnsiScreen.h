#pragma once

#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/ScreenModel.h"
#include "screenfile/Sauce.h"

// Where the rows of a drawing go once they are final, for an output that
// shows the whole file as one tall page: a row is final once it scrolls out
// of the top of the screen, and the whole screen is final when it is cleared
// (and, for the caller, at the end of the file). With a sink the drawing
// never waits.
class RowSink {
 public:
  virtual ~RowSink() = default;
  // The model's top row, just before it scrolls away.
  virtual void RowOut(const ScreenModel& /*model*/) {}
  // The screen, just before a clear of the whole of it.
  virtual void Cleared(const ScreenModel& /*model*/) {}
  // False for a sink that takes the glyphs alone: the interpreter then reads
  // colour changes past and draws in the plain colour.
  virtual bool ShowsColours() const { return true; }
};

// What the interpreter met that a DOS caller's terminal would not
// understand, or would draw otherwise than a terminal of today.
enum class ScreenNote : std::uint8_t {
  XtermColour,     // SGR 38 and 48, dropped
  TrueColour,      // CSI ... t (24-bit colour), dropped
  StringSequence,  // OSC, DCS, SOS, PM, APC, dropped
  PrivateMode,     // CSI ? ... and the like, dropped
  OtherRendition,  // an SGR code a DOS terminal lacks, dropped
  OtherSequence,   // any other escape or control sequence, dropped
  ClippedMove,     // a cursor move beyond the screen's edge, stopped there
  WrapDependent,   // a row that goes on past column 80 by the wrap
  BlinkNotIce,     // blink, where the file does not ask for iCE colours
  IceBackground,   // a bright background, which a DOS terminal blinks
  BareLineFeed,    // a line end without a carriage return
  Count,
};
struct NoteCount {
  std::uint64_t Count = 0;
  std::uint64_t Row = 0;  // of the first, in the whole drawing, from 1
  int Column = 0;         // from 1
};
using ScreenNotes = std::array<NoteCount, static_cast<std::size_t>(ScreenNote::Count)>;

// Draws a screen file into the screen model as a DOS caller's ANSI terminal
// drew it: code page 437 glyphs with the console's wrap and scroll, and the
// escape sequences such a terminal knew (colours, cursor moves, erases).
// Every other sequence is consumed and dropped, so nothing of the file can
// act on the host's terminal: it only ever changes cells of the model.
//
// Bytes in, cells out; no descriptor. Without a sink the caller paces the
// drawing: the interpreter stops before a step would scroll away, or clear,
// a row that holds something not yet seen, and goes on once told the rows
// were seen.
class AnsiScreen {
 public:
  // Uses the whole screen as its window; the cells stay as they are. An
  // attribute's bit 7 means what the model's display makes it mean (blink,
  // or a bright background). With a sink, rows go to it as they become
  // final and nothing waits; with notes, what a DOS terminal would not
  // understand is counted there.
  explicit AnsiScreen(ScreenModel& model, RowSink* sink = nullptr, ScreenNotes* notes = nullptr);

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

  // The attribute that text is drawn in now (plain throughout for a sink
  // that shows no colours, when nothing takes notes).
  std::uint8_t Attribute() const;
  // Rows that have left the screen so far, by a scroll or a clear.
  std::uint64_t RowsOut() const { return rowsOut_; }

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
  std::size_t TakeParameters(std::string_view bytes);
  std::size_t TakeRendition(std::string_view bytes);
  std::size_t TakeLineEnd(std::string_view bytes);
  Step TakeString(std::uint8_t byte);
  Step Execute(std::uint8_t final);
  void StartCsi();
  // A separator: the next parameter begins (";5H": the first is missing).
  void NextParameter() {
    subParameter_ = false;
    if (parameterCount_ == 0) parameterCount_ = 1;
    if (parameterCount_ < kParameterCount) parameters_[parameterCount_] = 0;
    parameterCount_ = std::min(parameterCount_ + 1, kParameterCount + 1);
  }
  int Parameter(int index, int fallback) const;
  int Count() const;  // a cursor move's count: 1 when missing or 0
  void SelectGraphicRendition() {
    SelectGraphicRendition(parameters_, std::min(parameterCount_, kParameterCount));
  }
  void SelectGraphicRendition(const std::uint16_t* codes, int kept);
  std::size_t PutRun(std::string_view bytes);
  void Put(std::uint8_t glyph);
  void Note(ScreenNote note, std::uint64_t row, int column);
  void Note(ScreenNote note);  // at the cursor
  void AfterWrap(bool dependsOnTheCursor);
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
  bool subParameter_ = false;  // after a colon: digits not of the parameter
  bool oscString_ = false;     // BEL ends an OSC string, not the others
  std::size_t stringLength_ = 0;

  // Colours as SGR left them, laid out as a PC attribute (foreground 0-2,
  // bright 3, background 4-6, blink 7) with reverse (8) and concealed (9)
  // above it: a code is a mask and bits, and the attribute drawn in is
  // the low byte unless one of the top two is set.
  std::uint16_t rendition_ = 7;

  int savedRow_ = 0;
  int savedColumn_ = 0;
  bool scrollOwed_ = false;  // the last row was ended and the scroll waits
  std::bitset<ScreenModel::kRows> seen_;
  bool full_ = false;
  bool clearing_ = false;
  bool ended_ = false;

  RowSink* sink_;
  ScreenNotes* notes_;
  bool colours_;  // what SGR does reaches an output or the notes
  std::uint64_t rowsOut_ = 0;
  // The right edge was written and the cursor wrapped: the next step that
  // depends on where the cursor is depends on the wrap (in the drawing's rows).
  bool wrapped_ = false;
  std::uint64_t wrappedRow_ = 0;
  // A line feed left the cursor off the left edge: a line end without a
  // carriage return, unless one comes next.
  bool bareFeed_ = false;
  std::uint64_t bareFeedRow_ = 0;
  int bareFeedColumn_ = 0;
};

// A cell that shows nothing: a blank (or code 0 or 255) on black. Where bit 7
// is a bright background, a cell with it set shows (on dark grey).
bool BlankCell(const Cell& cell, bool brightBackgrounds = false);
// The last row of the screen that shows something, or -1.
int LastShownRow(const ScreenModel& model);
