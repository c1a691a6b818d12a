#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

using CalendarDay = std::chrono::sys_days;

// "12-22-26": the form the Spitfire logs and records date their entries in.
std::string NumericDate(CalendarDay day);
// "Tue 22 Dec 26": the form of the Front Door log's day headers.
std::string FrontDoorDate(CalendarDay day);
// "Tuesday"
std::string DayName(CalendarDay day);

// A day given as YYYY-MM-DD, or nothing when the text is not a real date.
std::optional<CalendarDay> ParseIsoDate(std::string_view text);
// Today by the local clock.
CalendarDay LocalToday();
