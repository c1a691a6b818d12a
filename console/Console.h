#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/AsciiCase.h"
#include "base/Calendar.h"
#include "base/FixedString.h"

// Corners of a text window, 1-based and inclusive.
struct WindowCorners {
  int Left = 1;
  int Top = 1;
  int Right = 80;
  int Bottom = 25;
  friend bool operator==(const WindowCorners&, const WindowCorners&) = default;
};

// Keys arrive as bytes; an extended key as kExtendedKey followed by its scan code.
inline constexpr char kExtendedKey = '\0';
inline constexpr std::size_t kReadLineLimit = 126;

// The text screen, keyboard and clock that every dialogue uses.
class Console {
 public:
  virtual ~Console() = default;

  // Output at the cursor in TextColour: bytes as code page 437 glyphs, except
  // 7 (bell), 8 (one step left), 10 (down a line) and 13 (to the left edge).
  virtual void WriteText(std::string_view text) = 0;
  void WriteText(const char* text) { WriteText(std::string_view(text)); }
  template <std::size_t N>
  void WriteText(const FixedString<N>& text) {
    WriteText(text.View());
  }
  void WriteText(char c) { WriteText(std::string_view(&c, 1)); }
  void WriteText(bool value) { WriteText(value ? std::string_view("TRUE") : "FALSE"); }
  template <std::integral T>
  requires(!std::same_as<T, char> && !std::same_as<T, bool>) void WriteText(T number) {
    if constexpr (std::is_signed_v<T>) {
      WriteNumber(static_cast<long long>(number));
    } else {
      WriteUnsigned(static_cast<unsigned long long>(number));
    }
  }
  void WriteLine() { WriteText(std::string_view("\r\n")); }

  // Whole lines, each its text and then a carriage return and a line feed
  // (its only carriage return), written one by one as WriteText writes them,
  // with a look for a key (KeyWaiting) before each: the lines stop after the
  // one at whose look a key was waiting. `bells` false says that no bell is
  // among them, which the writer found as it read them.
  struct LinesWritten {
    std::size_t Bytes = 0;    // of the lines written, from the start
    bool KeyWaiting = false;  // the last line written found a key waiting
  };
  virtual LinesWritten WriteLinesUntilKey(std::string_view lines, bool bells) = 0;

  // Echoed line editing; at most kReadLineLimit characters are taken, and the
  // variable keeps the first ones that fit its capacity.
  template <std::size_t N>
  void ReadLine(FixedString<N>& into) {
    char line[kReadLineLimit];
    const std::size_t length = ReadLineInto(line, kReadLineLimit);
    into = std::string_view(line, length);
  }
  virtual std::size_t ReadLineInto(char* buffer, std::size_t limit) = 0;

  virtual char GetKey() = 0;
  virtual bool KeyWaiting() = 0;

  virtual void ClearScreen() = 0;
  virtual void ClearLineEnd() = 0;
  virtual void PauseMs(std::uint16_t milliseconds) = 0;
  virtual void SetTextWindow(int left, int top, int right, int bottom) = 0;
  virtual WindowCorners TextWindow() const = 0;
  virtual std::uint8_t TextColour() const = 0;
  virtual void SetTextColour(std::uint8_t attribute) = 0;

  virtual DateValue TodayDate() = 0;
  virtual TimeValue ClockTime() = 0;

  // Ends the program with that exit code, no message.
  [[noreturn]] void EndProgram(int exitCode) {
    Finish(exitCode);
    std::abort();  // Finish never returns; this only tells the compiler so.
  }

  // While child programs run the screen is not ours: output then goes out as
  // a plain stream, and on the way back the screen is drawn whole again.
  virtual void BeginStreamOutput() = 0;
  virtual void EndStreamOutput() = 0;

 protected:
  // Ends the program; must not return.
  virtual void Finish(int exitCode) = 0;

 private:
  void WriteNumber(long long number);
  void WriteUnsigned(unsigned long long number);
};
