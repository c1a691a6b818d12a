/*
 * Scripted keys are stamped with a look number, and each FetchKeys counts one look and releases
 * the keys then due.
 */
#include "console/TestConsole.h"

void TestConsole::Type(std::string_view keys) {
  TypeAfterLooks(0, keys);
}

void TestConsole::TypeExtended(std::uint8_t scanCode) {
  const char pair[2] = {kExtendedKey, static_cast<char>(scanCode)};
  Type(std::string_view(pair, 2));
}

void TestConsole::TypeAfterLooks(std::uint64_t looks, std::string_view keys) {
  // With looks_ at 3, a `looks` of 2 stamps 5: the second fetch from now releases the key.
  for (const char key : keys) script_.push_back({key, looks_ + looks});
}

std::size_t TestConsole::KeysLeft() const {
  return script_.size() + KeysQueued();
}

void TestConsole::FetchKeys(bool wait) {
  ++looks_;
  if (wait && !script_.empty() && script_.front().AvailableAtLook > looks_) {
    looks_ = script_.front().AvailableAtLook;  // waiting lets the next key arrive
  }
  while (!script_.empty() && script_.front().AvailableAtLook <= looks_) {
    // A refused key stays at the front, so a later fetch offers it again in order.
    if (!PushKey(script_.front().Key)) break;
    script_.pop_front();
  }
  if (wait && KeysQueued() == 0) throw KeysExhausted{};
}

void TestConsole::Sleep(std::uint16_t milliseconds) {
  pauses_.push_back(milliseconds);
  clock_.NowMs += milliseconds;
}

bool TestConsole::TakeBreak() {
  const bool pending = breakRequested_;
  // Cleared on reading, so one request gives one break.
  breakRequested_ = false;
  return pending;
}
