#include "console/ScreenConsole.h"

#include <algorithm>
#include <cstdlib>

void ScreenConsole::CheckBreak() {
  if (breaking_ || !TakeBreak()) return;
  Break();
}

void ScreenConsole::Break() {
  breaking_ = true;
  // Keys typed ahead, the device's too, must not reach the program that
  // started this one.
  DropKeys();
  FlushKeyboard();
  model_.Write("^C\r\n", colour_);
  OnOutput("^C\r\n");
  Exit(255);
  std::abort();  // Exit never returns; this only tells the compiler so.
}

void ScreenConsole::EchoGlyph(char key) {
  CheckBreak();
  model_.WriteGlyph(static_cast<std::uint8_t>(key), colour_);
  OnGlyph(key);
}

void ScreenConsole::WriteText(std::string_view text) {
  Write(text, true);
}

void ScreenConsole::Write(std::string_view text, bool bells) {
  CheckBreak();
  model_.Write(text, colour_, bells);
  OnOutput(text);
}

Console::LinesWritten ScreenConsole::WriteLinesUntilKey(std::string_view lines, bool bells) {
  // While the back-end vouches that a look would be quiet, the lines of a
  // stretch go out in one write, and the next look is at the stretch's end:
  // a stretch takes some ten microseconds, far less than the clock tick at
  // which a quiet terminal is looked at again. A log's block of lines fits
  // in one, so that the screen looks for the lines that still show once a
  // block, not eight times.
  constexpr std::size_t kQuietStretch = 128 * 1024;
  LinesWritten written;
  while (written.Bytes < lines.size()) {
    const std::string_view rest = lines.substr(written.Bytes);
    const bool quiet = keyCount_ == 0 && KeyLookQuiet();
    // The stretch, or the one line whose look is not quiet, in whole lines.
    const std::size_t lineEnd =
        rest.find('\r', quiet ? std::min(rest.size(), kQuietStretch) - 1 : 0);
    const std::size_t length =
        lineEnd == std::string_view::npos ? rest.size() : std::min(lineEnd + 2, rest.size());
    const bool key = !quiet && KeyWaiting();
    Write(rest.substr(0, length), bells);
    written.Bytes += length;
    if (key) return {written.Bytes, true};
  }
  return written;
}

bool ScreenConsole::PushKey(char key) {
  if (keyCount_ == kKeyBufferSize) return false;
  keys_[(keyHead_ + keyCount_) % kKeyBufferSize] = key;
  ++keyCount_;
  return true;
}

bool ScreenConsole::PushExtendedKey(std::uint8_t scanCode) {
  // Both halves or neither: a lone prefix would change the next key's meaning.
  if (kKeyBufferSize - keyCount_ < 2) return false;
  PushKey(kExtendedKey);
  PushKey(static_cast<char>(scanCode));
  return true;
}

char ScreenConsole::GetKey() {
  CheckBreak();
  if (keyCount_ == 0) {
    Present();
    while (keyCount_ == 0) {
      FetchKeys(true);
      CheckBreak();
    }
  }
  BreakAtCtrlC();
  const char key = keys_[keyHead_];
  keyHead_ = (keyHead_ + 1) % kKeyBufferSize;
  --keyCount_;
  scanCodeNext_ = key == kExtendedKey && !scanCodeNext_;
  return key;
}

bool ScreenConsole::KeyWaiting() {
  CheckBreak();
  if (keyCount_ == 0) FetchKeys(false);
  CheckBreak();
  if (keyCount_ != 0) BreakAtCtrlC();
  return keyCount_ != 0;
}

void ScreenConsole::BreakAtCtrlC() {
  // Ctrl-C read as a key (off a terminal, where it is no signal) is
  // Ctrl-Break all the same; a scan code of 3 is another key.
  if (!scanCodeNext_ && keys_[keyHead_] == 3) Break();
}

std::size_t ScreenConsole::ReadLineInto(char* buffer, std::size_t limit) {
  std::size_t length = 0;
  for (;;) {
    const char key = GetKey();
    const auto code = static_cast<std::uint8_t>(key);
    if (key == kExtendedKey) {
      GetKey();  // a key without a character: its scan code goes with it
    } else if (code == 13) {
      WriteLine();
      return length;
    } else if (code == 8) {
      if (length > 0) {
        --length;
        WriteText("\b \b");
      }
    } else if (code == 27) {
      for (; length > 0; --length) WriteText("\b \b");
    } else if (length < limit) {
      // Every key with a character is kept, Tab and the Ctrl-letters too,
      // and shown as its glyph.
      buffer[length++] = key;
      EchoGlyph(key);
    }
  }
}

void ScreenConsole::ClearScreen() {
  CheckBreak();
  model_.ClearWindow(colour_);
}

void ScreenConsole::ClearLineEnd() {
  CheckBreak();
  model_.ClearLineEnd(colour_);
}

void ScreenConsole::PauseMs(std::uint16_t milliseconds) {
  CheckBreak();
  Present();
  Sleep(milliseconds);
}

void ScreenConsole::SetTextWindow(int left, int top, int right, int bottom) {
  model_.SetWindow(left, top, right, bottom);
}
