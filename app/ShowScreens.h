#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/ScreenConsole.h"
#include "dos/Dos.h"
#include "glyphs/Charset.h"

// `orvantis --show FILE...`: screen files drawn as a caller's ANSI terminal
// drew them, through the screen interpreter and never straight to the host.
struct ShowRequest {
  std::vector<std::string> Files;
  bool Ansi = false;  // the stream form re-encoded as ANSI of our own
};

// The arguments after --show: files, and --ansi anywhere before "--".
// Nothing when no file is named.
std::optional<ShowRequest> ParseShowArguments(const std::vector<std::string>& arguments);

// One line for each file that could not be shown, e.g. "SFMAIN9.ANS: file
// not found", the name in a form safe for any terminal.
using ShowErrors = std::vector<std::string>;

// On the console's screen: each file from a cleared screen, a screen at a
// time. At each full screen and at each file's end a prompt on the bottom
// row waits for Enter or Space (on) or Q or Escape (the end of it all), and
// is erased before drawing goes on.
ShowErrors ShowOnScreen(ScreenConsole& console, Dos& dos, const ShowRequest& request);

// Without a screen: each file drawn off screen and its finished screens
// handed to `write` as text (the glyphs in `charset`, "\n" line ends) or,
// with Ansi, as ANSI that holds only colour changes we generate. A false
// from `write` stops everything; `writeFailed` then says so.
ShowErrors ShowAsStream(Dos& dos, const ShowRequest& request, const Charset& charset,
                        const std::function<bool(std::string_view)>& write, bool& writeFailed);

// The whole command on the host (standard input and output, the DOS layer
// over POSIX); `arguments` are those after --show. The exit code: 0, 1 when
// a file could not be shown, 2 on a usage error, 101 when output failed.
int ShowScreensOnHost(const std::vector<std::string>& arguments);

inline constexpr std::string_view kShowUsage = "usage: orvantis --show [--ansi] FILE [FILE...]\n";
