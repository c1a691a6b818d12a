/*
 * Draws the shell's banner and prompt, and supplies the memory figure and exit test that
 * ShellToDos and ShellCommand also use.
 */
#include <cstdint>

#include "base/AsciiCase.h"
#include "shell/Shell.h"

namespace {

constexpr std::uint8_t kExitColour = 112;

}  // namespace

std::uint64_t FreeKilobytes(Program& program) {
  // Sixteen-byte units, 64 to a kilobyte, rounded down: 6439 gives 100.
  return program.dos.LargestFreeBlock() / 64;
}

// The whole line must match, so "exit" ends the shell but "EXIT 1" runs.
bool IsExitLine(std::string_view line) {
  return EqualIgnoringCase(line, "EXIT");
}

void ShellPrompt(Program& program, const ShellState& shell) {
  Console& console = program.console;
  console.SetTextColour(kShellColour);
  console.WriteText("Shelled to DOS (");
  console.WriteText(FreeKilobytes(program));
  console.WriteText("K Free) ... Type ");
  console.SetTextColour(kExitColour);
  console.WriteText("EXIT");
  console.SetTextColour(kShellColour);
  console.WriteText(" to return to ");
  console.WriteText("ORVANTIS");
  console.WriteLine();
  console.WriteText(shell.ShellDir);
  console.WriteText(">");
}
