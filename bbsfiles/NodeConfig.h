#pragma once

#include "program/Program.h"

// Reads the first record of SFNODE.DAT in the current directory into
// SpitfirePath and ModemInit; ends the program when the file cannot be opened.
void LoadNodeConfig(Program& program);
