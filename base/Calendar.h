#pragma once

#include <cstdint>

// The date and time as DOS gives them.
struct DateValue {
  std::uint16_t Year = 1980;   // four digits
  std::uint8_t Month = 1;      // 1..12
  std::uint8_t Day = 1;        // 1..31
  std::uint8_t DayOfWeek = 2;  // 0 = Sunday
};

struct TimeValue {
  std::uint8_t Hour = 0;
  std::uint8_t Minute = 0;
  std::uint8_t Second = 0;
  std::uint8_t Hundredths = 0;
};

// Time for tests: moves only when the program pauses (or the test says so).
// The test console and the in-memory DOS share one.
struct FakeClock {
  std::uint64_t NowMs = 0;
  DateValue Date{1992, 1, 11, 6};
  TimeValue Time{14, 5, 0, 0};
};
