#pragma once

#include <string_view>

#include "app/Version.h"
#include "program/Program.h"

// Start-up, the main loop over the view menu, and shut-down. `argumentCount`
// counts the command-line arguments; `argument` is the first of them.
[[noreturn]] void RunDriver(Program& program, int argumentCount, std::string_view argument);

// The title screen, from the cursor on.
void TitleScreen(Program& program);
