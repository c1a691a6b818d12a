/*
 * Turns one clock reading and one date reading into the three date texts kept in Program. Numbers
 * become text first, by Plain for hour and minute and by TwoDigits for day, month and year; the
 * stamps are then joined from those pieces, so all three show the same day. The month's two-digit
 * text also serves as the key to its abbreviation.
 */
#include "logview/DateStamps.h"

#include <array>
#include <string_view>

namespace {

// Indexed by DayOfWeek, so 0 is Sunday.
constexpr std::array<std::string_view, 7> kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};

struct MonthName {
  std::string_view Number;
  std::string_view Abbreviation;
};
constexpr std::array<MonthName, 12> kMonths = {{{"01", "Jan"},
                                                {"02", "Feb"},
                                                {"03", "Mar"},
                                                {"04", "Apr"},
                                                {"05", "May"},
                                                {"06", "Jun"},
                                                {"07", "Jul"},
                                                {"08", "Aug"},
                                                {"09", "Sep"},
                                                {"10", "Oct"},
                                                {"11", "Nov"},
                                                {"12", "Dec"}}};

// Decimal with no leading zero, as hour and minute are shown.
FixedString<5> Plain(unsigned value) {
  // Digits come out lowest first and are appended in reverse; testing after the first pass makes 0
  // give "0", not an empty text.
  FixedString<5> text;
  char digits[5];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && count < 5);
  while (count > 0) text += digits[--count];
  return text;
}

FixedString<2> TwoDigits(unsigned value) {
  // 7 gives "07"; from 100 up only the last two digits remain.
  const char digits[2] = {static_cast<char>('0' + value / 10 % 10),
                          static_cast<char>('0' + value % 10)};
  return std::string_view(digits, 2);
}

std::string_view MonthAbbreviation(std::string_view monthText) {
  for (const MonthName& month : kMonths) {
    if (month.Number == monthText) return month.Abbreviation;
  }
  // A month outside 01 to 12 leaves the abbreviation blank.
  return {};
}

}  // namespace

void BuildDateStamps(Program& program) {
  const TimeValue time = program.console.ClockTime();
  const DateValue date = program.console.TodayDate();

  const FixedString<5> hour = Plain(time.Hour);
  const FixedString<5> minute = Plain(time.Minute);
  const FixedString<2> day = TwoDigits(date.Day);
  const FixedString<2> month = TwoDigits(date.Month);
  // The third and fourth characters of the four-digit year.
  const FixedString<2> year = TwoDigits(date.Year % 100);

  program.TodayNumeric = Join(month, "-", day, "-", year);

  const std::string_view dayName = kDayNames[date.DayOfWeek % 7];
  program.TodayFrontDoor =
      Join(dayName.substr(0, 3), " ", day, " ", MonthAbbreviation(month), " ", year, ",");

  const LongString heading =
      Join(dayName, " ", month, "-", day, "-", year, " At ", hour, ":", minute);
  // Centred within 53 columns; the 40-character variable cuts the trailing
  // blanks short, so the line always comes out exactly 40 long.
  LongString centred;
  // The heading has at most 33 characters, so the unsigned subtraction cannot wrap. "Wednesday
  // 12-10-25 At 12:30" has 27: 13 blanks go in front, and its text ends exactly at column 40.
  for (std::size_t i = 0; i < (53 - heading.Length()) / 2; ++i) centred += ' ';
  centred += heading;
  while (centred.Length() < 53) centred += ' ';
  program.HeaderLine = centred;
}
