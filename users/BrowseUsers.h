#pragma once

#include "program/Program.h"
#include "base/FixedString.h"

// Shows SFUSERS.DAT a record at a time, with paging and a search by name.
void BrowseUsers(Program& program);
// Upper-cases the string's one character if it is a letter a to z.
void CapitalizeInitial(FixedString<1>& initial);
