#pragma once

#include <string_view>

#include "program/Program.h"

// Opens LogName (completed with SpitfirePath unless the Front Door log was
// chosen), asks where to start, lists it and closes it.
void OpenLogAndChooseStart(Program& program);
// The name OpenLogAndChooseStart opens for `logName` chosen with `menuKey`:
// SpitfirePath, a backslash and the name, except for the Front Door log (F).
LongString CompletedLogName(std::string_view spitfirePath, std::string_view logName, char menuKey);
