#pragma once

#include "base/FixedString.h"
#include "program/Program.h"

// Shows SFUSERS.DAT a record at a time, with paging and a search by name.
void BrowseUsers(Program& program);
// Upper-cases the string's one character if it is a letter a to z.
void CapitalizeInitial(FixedString<1>& initial);
