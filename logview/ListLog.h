#pragma once

#include "program/Program.h"

// Lists the open LogFile a page at a time, from the start or from the first
// line holding SearchText.
void ListLog(Program& program);
// The page-end prompt of ListLog.
void MorePrompt(Program& program);
