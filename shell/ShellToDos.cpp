#include <cstdint>

#include "shell/Shell.h"

namespace {

// The free memory in whole kilobytes, as the banner and the memory test see it.
std::uint64_t FreeKilobytes(Program& program) {
  return program.dos.LargestFreeBlock() / 64;
}

constexpr std::uint8_t kShellColour = 7;
constexpr std::uint8_t kExitColour = 112;
// Below this much free memory no child program could run.
constexpr std::uint64_t kLeastKilobytes = 6;

}  // namespace

bool IsExitLine(std::string_view line) {
  constexpr std::string_view kExit = "EXIT";
  if (line.size() != kExit.size()) return false;
  for (std::size_t i = 0; i < kExit.size(); ++i) {
    if (UpperCaseChar(line[i]) != kExit[i]) return false;
  }
  return true;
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
