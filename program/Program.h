#pragma once

#include <cstdint>

#include "base/FixedString.h"
#include "console/Console.h"
#include "console/RuntimeError.h"
#include "dos/Dos.h"
#include "dos/WindowSource.h"

// The program-wide variables, and the two services every procedure acts
// through. One object for the whole run; the procedures take it by reference.
struct Program {
  Program(Console& console, Dos& dos) : console(console), dos(dos) {}

  Console& console;
  Dos& dos;
  // Where the host can show a large log's pages in place, the search looks
  // at them there; without, it reads.
  WindowSource* windows = nullptr;

  FixedString<255> SpitfirePath;
  FixedString<56> ModemInit;
  FixedString<255> FdLogPath;
  FixedString<255> LogName;
  char MenuKey = '\0';
  bool FrontDoorChosen = false;
  bool QuitRequested = false;
  FixedString<40> HeaderLine;
  FixedString<40> TodayNumeric;
  FixedString<255> TodayFrontDoor;
  bool SearchFirst = false;
  FixedString<40> SearchText;
  FileHandle LogFile = kNoHandle;
  std::uint16_t LineCount = 0;

  // The port dialogues' pair: the chosen port and whether the modem was taken
  // off hook at start-up.
  FixedString<1> PortDigit;
  bool PortOffHook = false;
  // Set when the modem could not be reached at shut-down: the program then
  // ends with this code instead of 0.
  DosError ShutdownError = DosErrors::kNone;
};

// A guarded operation: its failure ends the program with the runtime-error
// line, naming the call site.
template <class T>
T Guard(Program& program, const DosResult<T>& result, CallSite site = CallSite::Here()) {
  if (!result.Ok()) RuntimeError(program.console, result.Error, site);
  return result.Value;
}
inline void Guard(Program& program, DosError error, CallSite site = CallSite::Here()) {
  if (error != DosErrors::kNone) RuntimeError(program.console, error, site);
}
