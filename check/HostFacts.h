#pragma once

#include <string_view>

#include "check/CheckFacts.h"

// The facts of this host for --check: the drive map, the working directory,
// SFNODE.DAT and every file the menus open (followed by the program's own
// resolver; only SFNODE.DAT and SFUSERS.DAT opened, read-only), short names,
// the ports and the modem (looked at, never opened), the shell and the
// terminal. An empty `frontDoorLog`: none was given.
CheckFacts GatherCheckFacts(std::string_view frontDoorLog);
