#pragma once

#include <cstdint>
#include <string_view>

#include "base/FixedString.h"
#include "program/Program.h"

// The shell's variables: they live for one call of ShellToDos and are shared
// by the procedures it calls.
struct ShellState {
  FixedString<79> ShellLine;  // the typed line; later the program found for it
  FixedString<79> ShellArgs;  // what was split off the line for that program
  FixedString<79> ShellDir;   // the current directory shown at the prompt
  FixedString<79> ReturnDir;  // the current directory when the shell started
};

// The shell writes in this colour; EXIT in the banner is drawn apart.
inline constexpr std::uint8_t kShellColour = 7;

// The small DOS shell: runs typed lines until EXIT.
void ShellToDos(Program& program);

// The banner line with the free memory, then the prompt ShellDir + ">".
void ShellPrompt(Program& program, const ShellState& shell);

// One pass of the shell: the prompt, one line read, and that line run.
void ShellCommand(Program& program, ShellState& shell);

// The full name of the .COM, .EXE or .BAT file that ShellLine names, looked
// for in the current directory, then along PATH; empty when there is none.
FixedString<79> FindProgram(Program& program, const ShellState& shell);

// The free memory in whole kilobytes, as the banner and the memory test see it.
std::uint64_t FreeKilobytes(Program& program);

// True for the line that ends the shell: EXIT in any letter case.
bool IsExitLine(std::string_view line);
