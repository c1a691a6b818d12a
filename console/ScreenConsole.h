#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/Console.h"
#include "console/ScreenModel.h"

// The console's behaviour over the screen model: output, line editing, the key
// buffer and Ctrl-Break. Back-ends supply keys, time, presentation and the end.
class ScreenConsole : public Console {
 public:
  using Console::WriteText;
  void WriteText(std::string_view text) override;
  LinesWritten WriteLinesUntilKey(std::string_view lines, bool bells) override;
  std::size_t ReadLineInto(char* buffer, std::size_t limit) override;
  char GetKey() override;
  bool KeyWaiting() override;
  void ClearScreen() override;
  void ClearLineEnd() override;
  void PauseMs(std::uint16_t milliseconds) override;
  void SetTextWindow(int left, int top, int right, int bottom) override;
  WindowCorners TextWindow() const override { return model_.Window(); }
  std::uint8_t TextColour() const override { return colour_; }
  void SetTextColour(std::uint8_t attribute) override { colour_ = attribute; }

  const ScreenModel& Screen() const { return model_; }
  // The model itself, for a screen drawn cell by cell (an ANSI screen file):
  // it reaches the user through the presenter only, never as a stream.
  ScreenModel& Canvas() { return model_; }

 protected:
  ScreenModel& Model() { return model_; }

  // Queues keys as the keyboard delivers them; false when the buffer is full.
  bool PushKey(char key);
  bool PushExtendedKey(std::uint8_t scanCode);
  void DropKeys() { keyHead_ = keyCount_ = 0; }
  std::size_t KeysQueued() const { return keyCount_; }

  // Moves keys from the device into the buffer; with `wait`, returns only
  // once at least one key is queued.
  virtual void FetchKeys(bool wait) = 0;
  // Brings what the user sees up to date with the model.
  virtual void Present() {}
  // Raw bytes, after the model took them (for stream output).
  virtual void OnOutput(std::string_view /*bytes*/) {}
  // One glyph, after the model took it: shown as the glyph even where its
  // code is a control byte.
  virtual void OnGlyph(char glyph) { OnOutput(std::string_view(&glyph, 1)); }
  // Drops what the keyboard device holds that has not reached the buffer.
  virtual void FlushKeyboard() {}
  virtual void Sleep(std::uint16_t milliseconds) = 0;
  // Ctrl-Break since the last look; taking it clears it.
  virtual bool TakeBreak() { return false; }
  // True when a look for a key now (FetchKeys without waiting) would find
  // none and do nothing else: no device asked, nothing drawn, no break.
  virtual bool KeyLookQuiet() { return false; }
  [[noreturn]] virtual void Exit(int exitCode) = 0;

  void Finish(int exitCode) override { Exit(exitCode); }

  // Ends the program as Ctrl-Break does, if one is pending.
  void CheckBreak();
  [[noreturn]] void Break();

 private:
  static constexpr std::size_t kKeyBufferSize = 256;

  ScreenModel model_;
  std::uint8_t colour_ = 7;
  std::array<char, kKeyBufferSize> keys_{};
  std::size_t keyHead_ = 0;
  std::size_t keyCount_ = 0;
  bool breaking_ = false;
  bool scanCodeNext_ = false;  // the last key read was an extended key's 0

  void EchoGlyph(char key);
  void Write(std::string_view text, bool bells);
  // Ends the program as Ctrl-Break does when the next key is Ctrl-C.
  void BreakAtCtrlC();
};
