#pragma once

#include <string_view>

#include "program/Program.h"

// Opens LogName (completed with SpitfirePath unless the Front Door log was
// chosen), asks where to start, lists it and closes it.
void OpenLogAndChooseStart(Program& program);
