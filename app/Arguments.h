#pragma once

#include <string>
#include <vector>

// The command tail split as DOS splits it: at every byte with a code of 0 to
// 32, so that the host's argument vector and a DOS command line agree.
std::vector<std::string> SplitArguments(int argc, const char* const* argv);
