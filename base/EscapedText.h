#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// `text` with every byte that a terminal could take as a control, or that
// is no printable ASCII, written as \xNN: the one form in which a name, a
// setting or a record's bytes are shown in a message or a report. A caller
// that may show more as it is (UTF-8 on a UTF-8 terminal) passes
// `printableRun`: the length of a run at the start of its argument that
// may be shown as it is, or 0.
inline std::string EscapedText(std::string_view text,
                               std::size_t (*printableRun)(std::string_view) = nullptr) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text[0]);
    std::size_t length = byte >= 0x20 && byte < 0x7F ? 1 : 0;
    if (length == 0 && printableRun != nullptr) length = printableRun(text);
    if (length > 0) {
      shown.append(text.substr(0, length));
    } else {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
      length = 1;
    }
    text.remove_prefix(length);
  }
  return shown;
}
