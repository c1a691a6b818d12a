/*
 * Turns calendar days into the date texts of the board's files, and reads days back from ISO text
 * or the local clock. The formatters share Split, which breaks a day into numbers that also index
 * the name tables. ParseIsoDate reports bad text as an empty optional.
 */
#include "tools/DateText.h"

#include <cstdio>
#include <ctime>

namespace {

constexpr const char* kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct DayParts {
  int year, month, day;
  unsigned weekday;  // 0 is Sunday
};

// The weekday comes out as 0 for Sunday to 6 for Saturday, which is the order of kDayNames; the
// month stays 1 to 12, so kMonthNames needs one less.
DayParts Split(CalendarDay day) {
  const std::chrono::year_month_day date{day};
  return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day())),
          std::chrono::weekday{day}.c_encoding()};
}

// The last two digits of the year, as a four-digit year's third and fourth.
int ShortYear(int year) {
  // The remainder of a negative year is negative, so 100 is added before the second remainder:
  // 2026 gives 26, and -1 gives 99.
  return ((year % 100) + 100) % 100;
}

}  // namespace

std::string NumericDate(CalendarDay day) {
  const DayParts parts = Split(day);
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", parts.month, parts.day, ShortYear(parts.year));
  return text;
}

std::string FrontDoorDate(CalendarDay day) {
  const DayParts parts = Split(day);
  char text[24];
  std::snprintf(text, sizeof text, "%.3s %02d %s %02d", kDayNames[parts.weekday], parts.day,
                kMonthNames[parts.month - 1], ShortYear(parts.year));
  return text;
}

std::string DayName(CalendarDay day) {
  return kDayNames[Split(day).weekday];
}

std::optional<CalendarDay> ParseIsoDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int year = 0;
  int month = 0;
  int day = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 4 || i == 7) continue;
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    const int digit = text[i] - '0';
    // The position of the digit picks the number it extends: 0 to 3 the year, 5 and 6 the month, 8
    // and 9 the day.
    int& part = i < 4 ? year : i < 7 ? month : day;
    part = part * 10 + digit;
  }
  const std::chrono::year_month_day date{std::chrono::year{year},
                                         std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  // Digits in the right places can still name no day: 2025-02-29 gets this far and is refused
  // here.
  if (!date.ok()) return std::nullopt;
  return CalendarDay{date};
}

CalendarDay LocalToday() {
  const std::time_t now = std::time(nullptr);
  // localtime_r fills a caller-owned struct, not a shared one; its years count from 1900 and its
  // months from 0, hence the additions below.
  std::tm local{};
  localtime_r(&now, &local);
  const std::chrono::year_month_day date{
      std::chrono::year{local.tm_year + 1900},
      std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
      std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
  return CalendarDay{date};
}
