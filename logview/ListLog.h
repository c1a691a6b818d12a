#pragma once

#include "program/Program.h"

// Lists the open LogFile a page at a time, from the start or from the first
// line holding SearchText.
void ListLog(Program& program);
// The listing's own variables: they live for one call of ListLog and are
// shared with its page prompt.
struct ListingState {
  bool NonStop = false;      // set by the "N" answer: no more page prompts
  bool StopListing = false;  // ends the listing loop
  char PromptKey = '\0';     // the key typed at the MORE and END prompts
};

// The page-end prompt of ListLog.
void MorePrompt(Program& program, ListingState& listing);
