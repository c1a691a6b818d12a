#pragma once

#include "program/Program.h"

// The main menu: prints it, reads one choice and carries it out.
void ViewLogMenu(Program& program);
