#include <cstddef>
#include <string_view>

#include "shell/Shell.h"

namespace {

// Trims the blanks at both ends, as the line is run.
void TrimBlanks(FixedString<79>& line) {
  while (!line.Empty() && line[line.Length() - 1] == ' ') line.Truncate(line.Length() - 1);
  std::size_t leading = 0;
  while (leading < line.Length() && line[leading] == ' ') ++leading;
  line.Erase(0, leading);
}

// 1-based position of the first `c` in `text`, 0 when there is none.
std::size_t PositionOf(std::string_view text, char c) {
  const std::size_t index = text.find(c);
  return index == std::string_view::npos ? 0 : index + 1;
}

// The shell's batch-file rule: ".BAT" anywhere in the found name, as typed
// (the search appends it in upper case). The host's run decides for itself
// by the name's ending, in any case.
bool ContainsBatExtension(std::string_view foundName) {
  return foundName.find(".BAT") != std::string_view::npos;
}

void RunThroughInterpreter(Program& program, std::string_view line, std::string_view args) {
  const LongString interpreter = std::string_view(program.dos.EnvironmentValue("COMSPEC"));
  program.dos.RunProgram(interpreter, Join("/C ", line, args));
}

// The second attempt: the line's first word as a program of our own finding.
void RunFoundProgram(Program& program, ShellState& shell) {
  std::size_t split = PositionOf(shell.ShellLine, ' ');
  const std::size_t slash = PositionOf(shell.ShellLine, '/');
  if (slash != 0 && (slash < split || split == 0)) split = slash;
  if (split != 0) {
    shell.ShellArgs = shell.ShellLine.View().substr(split - 1);
    shell.ShellLine.Truncate(split - 1);
  }

  shell.ShellLine = FindProgram(program, shell);
  if (shell.ShellLine.Empty()) return;
  if (ContainsBatExtension(shell.ShellLine)) {
    RunThroughInterpreter(program, shell.ShellLine, shell.ShellArgs);
  } else {
    program.dos.RunProgram(shell.ShellLine, shell.ShellArgs);
  }
}

}  // namespace

void ShellCommand(Program& program, ShellState& shell) {
  shell.ShellDir = program.dos.CurrentDirectory();
  ShellPrompt(program, shell);
  shell.ShellArgs = "";
  program.console.ReadLine(shell.ShellLine);
  // The line runs as typed: on the host, commands and their arguments are
  // case-sensitive, so upper-casing it would change what it does.
  TrimBlanks(shell.ShellLine);

  if (!IsExitLine(shell.ShellLine)) {
    RunThroughInterpreter(program, shell.ShellLine, "");
    if ((program.dos.LastExitCode() & 0xFF) != 0) RunFoundProgram(program, shell);
  }
  program.console.WriteLine();
}

FixedString<79> FindProgram(Program& program, const ShellState& shell) {
  struct Search {
    std::string_view Extension;
    bool AlongPath;
  };
  // Every directory is tried for one kind before any for the next.
  constexpr Search kSearches[] = {
      {".COM", false}, {".EXE", false}, {".BAT", false},
      {".COM", true},  {".EXE", true},  {".BAT", true},
  };
  for (const Search& search : kSearches) {
    LongString directories;
    if (search.AlongPath) directories = std::string_view(program.dos.EnvironmentValue("PATH"));
    const FixedString<79> found = std::string_view(
        program.dos.SearchPathList(Join(shell.ShellLine, search.Extension), directories));
    if (!found.Empty()) return std::string_view(program.dos.FullPathName(found));
  }
  return {};
}
