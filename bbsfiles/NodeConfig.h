#pragma once

#include <string_view>

#include "program/Program.h"

// The node configuration, looked for in the current directory.
inline constexpr std::string_view kNodeFileName = "SFNODE.DAT";

// Reads the first record of SFNODE.DAT in the current directory into
// SpitfirePath and ModemInit; ends the program when the file cannot be opened.
void LoadNodeConfig(Program& program);
