// Any bytes at any pace: the decoder gives only keys the program can read,
// never holds more than it was given, and always recovers: once settled,
// a cursor key decodes as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "terminal/KeyDecoder.h"
#include "terminal/TerminalCapabilities.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<KeySequence> keys = [] {
    std::vector<KeySequence> table = {
        {"\x1bOA", 72}, {"\x1bOB", 80},   {"\x1bOD", 75},    {"\x1bOC", 77},    {"\x1bOH", 71},
        {"\x1bOF", 79}, {"\x1b[5~", 73},  {"\x1b[6~", 81},   {"\x1b[2~", 82},   {"\x1b[3~", 83},
        {"\x1bOP", 59}, {"\x1b[15~", 63}, {"\x1b[23~", 133}, {"\x1b[24~", 134}, {"\x1b[[A", 59},
    };
    AddOtherCursorKeyForms(table);
    AddStandardKeypadKeys(table);
    return table;
  }();
  KeyDecoder decoder(keys);
  std::uint64_t nowMs = 0;
  std::size_t given = 0;
  std::size_t taken = 0;
  // Bytes in pairs: a byte, then how many milliseconds pass before the next.
  for (std::size_t i = 0; i < size; i += 2) {
    decoder.Add(data[i], nowMs);
    ++given;
    if (i + 1 < size) nowMs += data[i + 1] % 80;
    for (const DecodedKey& key : decoder.TakeKeys()) {
      ++taken;
      if (!key.Extended && key.Code == 0) std::abort();  // would read as a prefix
      if (key.Extended) {
        bool known = false;
        for (const auto& sequence : keys) {
          known = known || (sequence.Character == 0 && sequence.ScanCode == key.Code);
        }
        if (!known) std::abort();
      }
    }
  }
  decoder.Timeout(nowMs + KeyDecoder::kEscapeTimeoutMs);
  taken += decoder.TakeKeys().size();
  if (decoder.Pending() || taken > given) std::abort();

  for (const char byte : std::string_view("\x1b[A")) {
    decoder.Add(static_cast<std::uint8_t>(byte), nowMs + 1000);
  }
  const auto keysAfter = decoder.TakeKeys();
  if (keysAfter.size() != 1 || !keysAfter[0].Extended || keysAfter[0].Code != 72) std::abort();
  return 0;
}
