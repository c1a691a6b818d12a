#pragma once

#include <string_view>

// "C:SFNODE1FD.LOG" is what a POSIX shell leaves of C:\SF\NODE1\FD.LOG typed
// without quotes: a drive, and no "\" or "/" at all. A name of that form
// that is not found gets this hint, in --check and in --show alike.
constexpr bool BackslashesMayBeEaten(std::string_view name) {
  return name.size() > 2 && name[1] == ':' && name.find_first_of("\\/") == std::string_view::npos;
}

// The hint, in two halves for a report's two rows.
inline constexpr std::string_view kBackslashHint[] = {
    "(a drive and no \\ at all: did the shell take the backslashes? Quote the",
    " name, 'C:\\SF\\NODE1\\FD.LOG', or write it with /: C:/SF/NODE1/FD.LOG)",
};
