#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "tools/DateText.h"

// One account of the demo board. The logs draw their callers from the same
// table, so that a name in Callers.Log is a record in SFUSERS.DAT.
struct UserProfile {
  const char* name;
  const char* address;
  const char* password;
  const char* phone;
  const char* birthdate;
  std::int16_t security;
  int callsPerWeek;    // 0 for one who no longer calls
  int firstOnDaysAgo;  // the day of the first log-on
  int lastOnDaysAgo = 0;
  std::int16_t origSecurity = 0;  // 0: the same as security
  std::uint8_t lockedOut = 0;
  std::uint8_t deleted = 0;
  std::uint8_t expertMode = 0;
  std::uint8_t badLogOff = 0;
  std::uint8_t allowPurge = 1;
  std::uint8_t scrollBack = 1;
  std::uint8_t illegalLogOns = 0;
  // Counts that went wrong on the board (negative ones among them).
  std::optional<std::int32_t> uploads = std::nullopt;
  std::optional<std::int32_t> downloads = std::nullopt;
  std::optional<std::int16_t> timeLeft = std::nullopt;
  std::optional<std::int16_t> chatsToday = std::nullopt;
  // Older, longer values that the board's writer left behind the new ones.
  const char* previousAddress = nullptr;
  const char* previousPassword = nullptr;
  const char* firstOnNote = nullptr;
};

std::span<const UserProfile> BoardUsers();

// SFUSERS.DAT: one record a user, in the table's order.
std::string UserFileBytes(CalendarDay today);
// SFPURGED.USR: the accounts purged before the ones in the table.
std::string PurgedUsersText(CalendarDay today);
