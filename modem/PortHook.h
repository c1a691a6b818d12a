#pragma once

#include "program/Program.h"

// Start-up: offers to take the modem off hook.
void SetPortOffHook(Program& program);
// Shut-down: puts it back on hook, resets and initialises it, if it was taken off.
void SetPortOnHook(Program& program);
