#pragma once

#include <cstdio>
#include <string_view>

// orvantis --check [FD-LOG-PATH]: how the board resolves on this host, as a
// report on `out`: the drive map and where each drive came from, the current
// directory, SFNODE.DAT and what it gives, every file the menus open, the
// serial ports, the shell's interpreter and PATH, and the terminal. Shows no
// screen, reads no key, opens nothing for writing and no device at all.
// Returns the exit code: 0 when SFNODE.DAT (a whole record) and the Front
// Door log resolve, else 1. An empty `frontDoorLog`: none was given.
int RunCheck(std::string_view frontDoorLog, std::FILE* out);
