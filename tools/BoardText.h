/*
 * Gathers lines of text in one buffer, ending each with CR LF and counting it; Format goes through
 * Line, while Append adds raw bytes that leave the count unchanged.
 */
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

// A DOS text file being built: lines end in CR LF.
class BoardText {
 public:
  void Line(std::string_view text) {
    bytes_.append(text);
    bytes_.append("\r\n");
    ++lines_;
  }

  // The formatted text is cut at 255 characters, but the CR LF is added afterwards and so is kept.
  __attribute__((format(printf, 2, 3))) void Format(const char* format, ...) {
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    Line(line);
  }

  void Append(std::string_view raw) { bytes_.append(raw); }

  const std::string& Bytes() const { return bytes_; }
  int Lines() const { return lines_; }

 private:
  std::string bytes_;
  int lines_ = 0;
};
