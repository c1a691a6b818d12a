#include <cstdint>

#include "shell/Shell.h"

namespace {

// Below this much free memory no child program could run.
constexpr std::uint64_t kLeastKilobytes = 6;

}  // namespace

void ShellToDos(Program& program) {
  if (FreeKilobytes(program) < kLeastKilobytes) return;

  Console& console = program.console;
  ShellState shell;
  const std::uint8_t savedColour = console.TextColour();
  shell.ReturnDir = program.dos.CurrentDirectory();
  const WindowCorners savedWindow = console.TextWindow();

  console.SetTextColour(kShellColour);
  console.SetTextWindow(1, 1, 80, 25);
  console.ClearScreen();
  // Children write to the terminal themselves: from here on our output must
  // flow below theirs instead of being drawn at fixed places.
  console.BeginStreamOutput();

  program.dos.ExchangeInterruptVectors();
  do {
    ShellCommand(program, shell);
  } while (!IsExitLine(shell.ShellLine));
  program.dos.ExchangeInterruptVectors();

  Guard(program, program.dos.ChangeDirectory(shell.ReturnDir));
  console.SetTextColour(savedColour);
  console.SetTextWindow(savedWindow.Left, savedWindow.Top, savedWindow.Right, savedWindow.Bottom);
  console.EndStreamOutput();
  console.ClearScreen();
}
