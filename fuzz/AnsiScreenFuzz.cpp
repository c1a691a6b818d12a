// Any bytes, drawn in any pieces with the screen seen at any moment: the
// interpreter never crashes, the cursor stays on the screen, no cell outside
// the model is written (the target is built with checked arrays), and once
// the screen is seen whole the drawing always goes on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "screenfile/AnsiScreen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte paces the drawing: the piece size, and whether a full
  // screen is seen whole or with its bottom row hidden by a prompt.
  const std::size_t piece = 1 + data[0] % 64;
  const int seenRows = data[0] & 0x80 ? ScreenModel::kRows : ScreenModel::kRows - 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  ScreenModel model;
  AnsiScreen screen(model);
  std::size_t at = 0;
  int stalls = 0;  // full screens in a row with no byte taken
  while (at < bytes.size() && !screen.Ended()) {
    const std::string_view part = bytes.substr(at, piece);
    const std::size_t taken = screen.Draw(part);
    if (taken > part.size()) std::abort();
    at += taken;
    if (model.CursorRow() < 0 || model.CursorRow() >= ScreenModel::kRows ||
        model.CursorColumn() < 0 || model.CursorColumn() >= ScreenModel::kColumns) {
      std::abort();
    }
    stalls = taken == 0 ? stalls + 1 : 0;
    if (screen.Full()) {
      // A scroll after a prompt hid the bottom row may meet a clear that
      // waits too; after that, seen whole, the next byte must go.
      if (stalls > 2) std::abort();
      screen.Seen(screen.Clearing() ? ScreenModel::kRows : seenRows);
    } else if (taken < part.size() && !screen.Ended()) {
      std::abort();  // stopped short for no reason
    }
  }
  screen.EndOfFile();
  screen.FreeBottomRow();
  if (screen.Draw("x") != 0) std::abort();  // nothing after the end

  if (ScreenDataEnd(bytes.size(),
                    bytes.substr(bytes.size() - std::min(bytes.size(), kSauceTailBytes))) >
      bytes.size()) {
    std::abort();
  }
  return 0;
}
