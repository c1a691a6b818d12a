/*
 * Formats integers as decimal text on the stack and sends them through the virtual WriteText.
 */
#include "console/Console.h"

#include <cstdio>
#include <string_view>

void Console::WriteNumber(long long number) {
  // The longest value, -9223372036854775808, takes 20 characters and a terminator, so length never
  // exceeds the buffer.
  char text[24];
  const int length = std::snprintf(text, sizeof text, "%lld", number);
  WriteText(std::string_view(text, static_cast<std::size_t>(length)));
}

void Console::WriteUnsigned(unsigned long long number) {
  char text[24];
  const int length = std::snprintf(text, sizeof text, "%llu", number);
  WriteText(std::string_view(text, static_cast<std::size_t>(length)));
}
