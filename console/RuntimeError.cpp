#include "console/RuntimeError.h"

#include <cstdio>
#include <string>

#include "console/Console.h"

ErrorAddress AddressOf(const CallSite& site) {
  // The segment names the source file (a hash of its name as the build was
  // given it, which -ffile-prefix-map keeps free of the build directory);
  // the offset is the line.
  std::uint32_t hash = 2166136261u;
  for (const char* c = site.File; *c != '\0'; ++c) {
    hash = (hash ^ static_cast<std::uint8_t>(*c)) * 16777619u;
  }
  return ErrorAddress{static_cast<std::uint16_t>(hash ^ (hash >> 16)),
                      static_cast<std::uint16_t>(site.Line)};
}

std::string RuntimeErrorLine(int errorCode, CallSite site) {
  const ErrorAddress address = AddressOf(site);
  char text[48];
  const int length = std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.",
                                   errorCode % 1000, address.Segment, address.Offset);
  return std::string(text, static_cast<std::size_t>(length));
}

int StreamOutputFailed(CallSite site) {
  std::fprintf(stderr, "%s\n", RuntimeErrorLine(101, site).c_str());
  return 101;
}

void RuntimeError(Console& console, int errorCode, CallSite site) {
  console.WriteText(RuntimeErrorLine(errorCode, site));
  console.WriteLine();
  console.EndProgram(errorCode);
}
