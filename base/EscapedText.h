#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The length of the valid UTF-8 sequence of a printable character at the
// start of `text`; 0 when there is none (C1 controls are not printable).
inline std::size_t PrintableUtf8Length(std::string_view text) {
  if (text.empty()) return 0;
  const auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  if (length == 0 || text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (!continuation(text[i])) return 0;
  }
  if (lead == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0) return 0;
  return length;
}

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
