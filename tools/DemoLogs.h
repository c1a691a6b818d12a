#pragma once

#include <string>

#include "tools/DateText.h"

// The days the logs cover, today the last of them.
inline constexpr int kLogDays = 60;

struct BoardLogs {
  std::string callers;    // Callers.Log
  std::string heysysop;   // Heysysop.Log
  std::string frontDoor;  // FD.LOG
};

// The three logs of one board, written from one day-by-day schedule of the
// line, so that a caller in the Front Door log is the one in Callers.Log.
BoardLogs MakeBoardLogs(CalendarDay today);
