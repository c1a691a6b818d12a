#pragma once

#include <string>

#include "check/CheckFacts.h"

// The --check report from the facts alone: every section, each byte of a
// name or a record that is not printable here shown as \xNN.
std::string CheckReport(const CheckFacts& facts);

// The verdict the exit code gives: SFNODE.DAT holds a whole record and the
// Front Door log resolves.
bool CheckReady(const CheckFacts& facts);
