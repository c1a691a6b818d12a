#pragma once

#include <string>
#include <string_view>

#include "base/EscapedText.h"
#include "dos/BackslashHint.h"
#include "dos/Dos.h"

// One line for a file that could not be opened or read, e.g. "SFMAIN9.ANS:
// file not found", the name in a form safe for any terminal: --show and
// --users say it alike.
inline std::string FileErrorLine(std::string_view name, DosError error) {
  std::string reason;
  switch (error) {
    case DosErrors::kFileNotFound:
      reason = "file not found";
      break;
    case DosErrors::kPathNotFound:
      reason = "path not found";
      break;
    case DosErrors::kNoFreeHandle:
      reason = "too many open files";
      break;
    case DosErrors::kAccessDenied:
      reason = "access denied";
      break;
    case DosErrors::kReadFault:
      reason = "read fault";
      break;
    default:
      reason = "DOS error " + std::to_string(error);
      break;
  }
  return EscapedText(name) + ": " + reason +
         (BackslashesMayBeEaten(name)
              ? " " + std::string(kBackslashHint[0]) + std::string(kBackslashHint[1])
              : "");
}
