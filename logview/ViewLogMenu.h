#pragma once

#include <string_view>

#include "program/Program.h"

// The main menu: prints it, reads one choice and carries it out.
void ViewLogMenu(Program& program);
// The bare file name that menu key `key` (upper case) puts in LogName, for
// OpenLogAndChooseStart to complete: "Callers.Log" for C. Empty for a key
// that names no file of the board's own (F, the Front Door log, included).
std::string_view MenuFileName(char key);
// The screen file that key `screenKey` names after "O": SFMAINx.ANS.
LongString ScreenFileName(char screenKey);
// The shell in bright white, with the caller's colour back afterwards.
void ShellWithColour(Program& program);
