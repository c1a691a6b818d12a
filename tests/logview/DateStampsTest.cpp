/*
 * Sets a fake clock from each table row before building the program on it, calls BuildDateStamps
 * once and compares the numeric date, the front door date and the 40-character heading left in the
 * program.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/TestConsole.h"
#include "dos/FakeDos.h"
#include "logview/DateStamps.h"

namespace {

struct StampCase {
  const char* Shows;
  DateValue Date;
  TimeValue Time;
  const char* Numeric;
  const char* FrontDoor;
  const char* Header;
};

// The fourth number of a date is the weekday, 0 for Sunday to 6 for Saturday. Minutes get no
// leading zero in the heading: 14 and 5 give 14:5, and blanks make up the length of 40.
const StampCase kCases[] = {
    {"the usual afternoon",
     {1992, 1, 11, 6},
     {14, 5, 0, 0},
     "01-11-92",
     "Sat 11 Jan 92,",
     "              Saturday 01-11-92 At 14:5 "},
    {"shortest heading: 15 blanks in front, 3 behind",
     {1992, 3, 1, 0},
     {0, 7, 0, 0},
     "03-01-92",
     "Sun 01 Mar 92,",
     "               Sunday 03-01-92 At 0:7   "},
    {"longest heading fills the 40 exactly",
     {1997, 12, 31, 3},
     {23, 59, 59, 99},
     "12-31-97",
     "Wed 31 Dec 97,",
     "             Wednesday 12-31-97 At 23:59"},
    {"year 2000 gives 00",
     {2000, 1, 1, 6},
     {10, 5, 0, 0},
     "01-01-00",
     "Sat 01 Jan 00,",
     "              Saturday 01-01-00 At 10:5 "},
    {"today's board",
     {2026, 12, 22, 2},
     {9, 30, 0, 0},
     "12-22-26",
     "Tue 22 Dec 26,",
     "              Tuesday 12-22-26 At 9:30  "},
};

TEST(BuildDateStamps, BuildsAllThreeStringsFromOneReading) {
  for (const StampCase& c : kCases) {
    SCOPED_TRACE(c.Shows);
    FakeClock clock;
    clock.Date = c.Date;
    clock.Time = c.Time;
    TestConsole console(clock);
    FakeDos dos(clock);
    Program program(console, dos);
    // A value already there must be replaced, not kept or added to.
    program.TodayNumeric = "left over from a typed date";

    BuildDateStamps(program);

    EXPECT_EQ(program.TodayNumeric, c.Numeric);
    EXPECT_EQ(program.TodayFrontDoor, c.FrontDoor);
    EXPECT_EQ(program.HeaderLine, c.Header);
    EXPECT_EQ(program.HeaderLine.Length(), 40u);
    EXPECT_EQ(console.Transcript(), "") << "the stamps write nothing";
  }
}

}  // namespace
