#pragma once

#include "program/Program.h"

// Rebuilds TodayNumeric, TodayFrontDoor and HeaderLine from one reading of
// the clock and one of the date.
void BuildDateStamps(Program& program);
