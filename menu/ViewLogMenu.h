#pragma once

#include <string_view>

#include "program/Program.h"

// The main menu: prints it, reads one choice and carries it out.
void ViewLogMenu(Program& program);
// The shell in bright white, with the caller's colour back afterwards.
void ShellWithColour(Program& program);
