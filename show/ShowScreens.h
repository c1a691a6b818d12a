#pragma once

#include <cstdint>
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
enum class ShowForm : std::uint8_t {
  Screen,  // on a terminal the screen, else the text stream
  Ansi,    // the stream re-encoded as ANSI of our own
  Html,    // one standalone HTML page
  Info,    // the SAUCE record and what a DOS terminal would not understand
};

struct ShowRequest {
  std::vector<std::string> Files;
  ShowForm Form = ShowForm::Screen;
  // Bit 7 of an attribute: nullopt as the file's SAUCE record says (blink
  // unless it sets iCE colours), true a bright background, false blink.
  std::optional<bool> Ice;
};

// The arguments after --show: files, and the options anywhere before "--".
// Nothing when no file is named, or two forms (or --ice and --blink) are.
std::optional<ShowRequest> ParseShowArguments(const std::vector<std::string>& arguments);

// One line for each file that could not be shown, e.g. "SFMAIN9.ANS: file
// not found", the name in a form safe for any terminal.
using ShowErrors = std::vector<std::string>;

// On the console's screen: each file from a cleared screen, a screen at a
// time. At each full screen and at each file's end a prompt on the bottom
// row waits for Enter or Space (on) or Q or Escape (the end of it all), and
// is erased before drawing goes on.
ShowErrors ShowOnScreen(ScreenConsole& console, Dos& dos, const ShowRequest& request);

// Without a screen: each file drawn off screen, as tall as it draws, and its
// rows handed to `write` once each as they are final: as text (the glyphs in
// `charset`, "\n" line ends), as ANSI that holds only colour changes we
// generate, or as one HTML page. With Info, a report on each file instead. A
// false from `write` stops everything; `writeFailed` then says so.
ShowErrors ShowAsStream(Dos& dos, const ShowRequest& request, const Charset& charset,
                        const std::function<bool(std::string_view)>& write, bool& writeFailed);

// The whole command on the host (standard input and output, the DOS layer
// over POSIX); `arguments` are those after --show; `outputClosed`: standard
// output was closed at the start. The exit code: 0, 1 when a file could not
// be shown, 2 on a usage error (`usage` on standard error), 101 when output
// failed or was closed.
int ShowScreensOnHost(const std::vector<std::string>& arguments, std::string_view usage,
                      bool outputClosed = false);
