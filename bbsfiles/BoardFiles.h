#pragma once

#include <string_view>

#include "base/FixedString.h"

// The names of the board's own files as the menu, --check and --follow come to
// them, each spelled here once.

// The Front Door log that Enter at the start-up prompt takes: in the current
// directory.
inline constexpr std::string_view kDefaultFrontDoorLog = "FD.LOG";

// The bare file name that menu key `key` (upper case) puts in LogName, to be
// completed by CompletedLogName: "Callers.Log" for C. Empty for a key that
// names no file of the board's own (F, the Front Door log, included).
std::string_view MenuFileName(char key);

// The screen file that key `screenKey` names after "O": SFMAINx.ANS.
LongString ScreenFileName(char screenKey);

// The name the log viewer opens for `logName` chosen with `menuKey`:
// SpitfirePath, a backslash and the name, except for the Front Door log (F).
LongString CompletedLogName(std::string_view spitfirePath, std::string_view logName, char menuKey);
