#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/ScreenConsole.h"

// How the program ended inside a test: EndProgram throws it.
struct ProgramEnded {
  int ExitCode;
};
// A key was asked for after the script ran out: the test is missing keys.
struct KeysExhausted {};

// The console for tests: the screen model, scripted keys and a fake clock.
class TestConsole : public ScreenConsole {
 public:
  explicit TestConsole(FakeClock& clock) : clock_(clock) {}

  // Keys available at once, in order. "\0H" style pairs give extended keys.
  void Type(std::string_view keys);
  void TypeExtended(std::uint8_t scanCode);
  // Keys that arrive only after the program has looked at the keyboard
  // `looks` more times (KeyWaiting and GetKey each count as a look).
  void TypeAfterLooks(std::uint64_t looks, std::string_view keys);
  // The next console read or write sees Ctrl-Break.
  void RequestBreak() { breakRequested_ = true; }

  DateValue TodayDate() override { return clock_.Date; }
  TimeValue ClockTime() override { return clock_.Time; }
  void BeginStreamOutput() override {
    ++streamSessions_;
    streaming_ = true;
  }
  void EndStreamOutput() override { streaming_ = false; }

  // Everything written, as bytes, from the start: for output that scrolled off.
  const std::string& Transcript() const { return transcript_; }
  std::string ScreenText() const { return Screen().Text(); }
  const std::vector<std::uint16_t>& Pauses() const { return pauses_; }
  std::size_t KeysLeft() const;
  int StreamSessions() const { return streamSessions_; }
  bool Streaming() const { return streaming_; }

 protected:
  void FetchKeys(bool wait) override;
  void OnOutput(std::string_view bytes) override { transcript_.append(bytes); }
  void Sleep(std::uint16_t milliseconds) override;
  bool TakeBreak() override;
  [[noreturn]] void Exit(int exitCode) override { throw ProgramEnded{exitCode}; }

 private:
  struct ScriptedKey {
    char Key;
    std::uint64_t AvailableAtLook;
  };
  FakeClock& clock_;
  std::deque<ScriptedKey> script_;
  std::uint64_t looks_ = 0;
  std::string transcript_;
  std::vector<std::uint16_t> pauses_;
  bool breakRequested_ = false;
  int streamSessions_ = 0;
  bool streaming_ = false;
};
