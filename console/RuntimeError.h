#pragma once

#include <cstdint>
#include <string>

class Console;

// Where a guarded operation is written in the source: the file and line of
// the call, taken by default arguments at the call site.
struct CallSite {
  const char* File;
  unsigned Line;
  static constexpr CallSite Here(const char* file = __builtin_FILE(),
                                 unsigned line = __builtin_LINE()) {
    return CallSite{file, line};
  }
};

// The one way a guarded operation ends the program: "Runtime error NNN at
// SSSS:OOOO." and exit code NNN. The call site names the failing operation.
[[noreturn]] void RuntimeError(Console& console, int errorCode, CallSite site = CallSite::Here());
// That line without its line end.
std::string RuntimeErrorLine(int errorCode, CallSite site);
// How a mode writing a stream ends when its output took less than it was
// given (a full disk, a closed output): that line for 101 on standard error,
// and 101 to exit with.
int StreamOutputFailed(CallSite site = CallSite::Here());

// SSSS:OOOO of a call site: stable from build to build, distinct between sites.
struct ErrorAddress {
  std::uint16_t Segment;
  std::uint16_t Offset;
};
ErrorAddress AddressOf(const CallSite& site);
