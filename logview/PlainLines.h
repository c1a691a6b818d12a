#pragma once

#include <cstddef>

#include "logview/Search.h"

// The look that lets a listing hand its lines to the console many at a time:
// how many of the lines at the start of a block are shown as they stand.

// Those lines: their bytes, line ends included, and how many they are.
struct PlainRun {
  std::size_t Bytes = 0;
  std::size_t Lines = 0;
  // False only where no bell is among the bytes: the screen then need not
  // look for the bells of the lines that scroll out unseen.
  bool Bells = false;
};

// The lines at the start of bytes[0, available) that are shown as they
// stand, at most `maxLines` (1 or more) of them: each of at most 80
// characters, none a Ctrl-Z, ending in a carriage return and a line feed,
// and followed in the bytes by one that is not a Ctrl-Z. The lines end at
// the first that is not such a line.
using PlainLinesFunction = PlainRun (*)(const char* bytes, std::size_t available,
                                        std::size_t maxLines);

// The look of that kind, or nullptr when this processor cannot run it.
PlainLinesFunction PlainLinesOfKind(ScanKind kind);
// The fastest look this processor runs.
PlainLinesFunction FastestPlainLines();
