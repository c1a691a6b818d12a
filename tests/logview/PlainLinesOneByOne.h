#pragma once

#include <cstddef>
#include <string_view>

#include "logview/LineScan.h"
#include "logview/PlainLines.h"

// The lines at the start of `bytes` shown as they stand, by what makes one,
// taken one by one: the reference every kind of the wide look is held to, in
// the tests and in the fuzz target alike.
inline PlainRun PlainLinesOneByOne(std::string_view bytes, std::size_t maxLines) {
  PlainRun run;
  while (run.Lines < maxLines) {
    const std::size_t end = bytes.find(kCarriageReturn, run.Bytes);
    if (end == std::string_view::npos) break;
    const std::string_view text = bytes.substr(run.Bytes, end - run.Bytes);
    if (text.size() > kKeptCharacters || text.find(kEndOfFile) != std::string_view::npos ||
        end + 2 >= bytes.size() || bytes[end + 1] != kLineFeed || bytes[end + 2] == kEndOfFile) {
      break;
    }
    run = {end + 2, run.Lines + 1};
  }
  return run;
}
