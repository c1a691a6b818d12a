#pragma once

#include <string>
#include <string_view>
#include <vector>

// `orvantis --users`: the user file on the host (the DOS layer over POSIX)
// as a list on standard output; `arguments` are those after --users. The
// exit code: 0, 1 when the file could not be opened or read to its end, 2 on
// a usage error (its line and `usage` on standard error), 101 when output
// failed or standard output was closed.
int UsersOnHost(const std::vector<std::string>& arguments, std::string_view usage,
                bool outputClosed);
