#include "posix/ChildCommand.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/AsciiCase.h"

namespace {

// The interpreters that speak the POSIX shell's language, by the name of
// their file.
constexpr std::array<std::string_view, 12> kPosixShells = {
    "sh", "ash", "dash", "bash", "ksh", "ksh93", "mksh", "lksh", "pdksh", "oksh", "zsh", "yash"};

std::string_view BaseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Writes a NUL and then the shell's directory, whatever bytes its name
// holds, to the report pipe; nothing when something other than a pipe has
// been put on the report descriptor.
std::string Report() {
  const std::string fd = "/dev/fd/" + std::to_string(kReportFd);
  return "[ -p " + fd + " ] && { printf \"\\0\"; pwd -P; } 2>/dev/null >" + fd;
}

std::string ReportingScript(std::string_view body) {
  const std::string report = Report();
  return "trap '" + report + "' EXIT; " + std::string(body) + "; set -- \"$?\"; " + report +
         "; exit \"$1\"";
}

// The line comes as the script's first argument and runs in the shell
// itself, so that its CDs count; its own arguments are none, as without
// the script.
constexpr std::string_view kEvalLine = "eval \"shift; $1\"";
// A batch file read in the shell itself: $0 is the file, and its arguments
// follow.
constexpr std::string_view kReadBatch = ". \"$0\"";

}  // namespace

std::string ReportingLineScript() {
  return ReportingScript(kEvalLine);
}

std::string ReportingBatchScript() {
  return ReportingScript(kReadBatch);
}

std::optional<std::string_view> InterpreterLine(std::string_view tail) {
  if (tail.size() < 2 || tail[0] != '/' || UpperCaseChar(tail[1]) != 'C') return std::nullopt;
  if (tail.size() > 2 && tail[2] != ' ') return std::nullopt;
  return tail.substr(std::min<std::size_t>(3, tail.size()));
}

bool IsPosixShellName(std::string_view fileName) {
  const std::string_view name = BaseName(fileName);
  return std::ranges::any_of(kPosixShells, [name](std::string_view shell) {
    if (!name.starts_with(shell)) return false;
    const std::string_view version = name.substr(shell.size());
    return version.empty() ||
           (version.find_first_not_of("0123456789.-") == std::string_view::npos &&
            version.find_first_of("0123456789") != std::string_view::npos);
  });
}

bool StartsWithFullDosName(std::string_view line) {
  const char drive = UpperCaseChar(line.empty() ? '\0' : line[0]);
  return line.size() >= 3 && drive >= 'A' && drive <= 'Z' && line[1] == ':' && line[2] == '\\';
}

bool EndsWithBatExtension(std::string_view name) {
  constexpr std::string_view kBatch = ".BAT";
  return name.size() > kBatch.size() &&
         EqualIgnoringCase(name.substr(name.size() - kBatch.size()), kBatch);
}

std::vector<std::string> SplitAtBlanks(std::string_view tail) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < tail.size()) {
    if (tail[start] == ' ' || tail[start] == '\t') {
      ++start;
      continue;
    }
    std::size_t end = start;
    while (end < tail.size() && tail[end] != ' ' && tail[end] != '\t') ++end;
    words.emplace_back(tail.substr(start, end - start));
    start = end;
  }
  return words;
}

std::string ShellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

std::vector<std::string> ChildArguments(const ChildRun& run) {
  std::vector<std::string> arguments{run.ProgramFile};
  const std::optional<std::string_view> found =
      run.Interpreter ? InterpreterLine(run.Tail) : std::nullopt;
  if (!found) {
    for (std::string& word : SplitAtBlanks(run.Tail)) arguments.push_back(std::move(word));
    return arguments;
  }
  std::string_view line = *found;
  const bool posixShell = run.PosixShell;
  const bool reports = posixShell && run.Reports;
  if (run.LeadingLength != 0 && EndsWithBatExtension(line.substr(0, run.LeadingLength))) {
    // A batch file (the shell's own batch run): a script for the interpreter
    // to read, its path one argument whatever it holds, its execute bit
    // never asked for.
    if (reports) arguments.insert(arguments.end(), {"-c", ReportingBatchScript()});
    arguments.push_back(run.LeadingHostPath);
    for (std::string& word : SplitAtBlanks(line.substr(run.LeadingLength))) {
      arguments.push_back(std::move(word));
    }
    return arguments;
  }
  // Any other line runs as typed. Only a POSIX shell learns what a full DOS
  // file name at its start stands for: the host file, quoted.
  std::string script;
  if (posixShell && run.LeadingLength != 0) {
    script = ShellQuoted(run.LeadingHostPath);
    if (run.LeadingLength < line.size() && line[run.LeadingLength] == '/') script += ' ';
    line.remove_prefix(run.LeadingLength);
  }
  script += line;
  if (reports) {
    arguments.insert(arguments.end(),
                     {"-c", ReportingLineScript(), run.ProgramFile, std::move(script)});
  } else {
    arguments.insert(arguments.end(), {"-c", std::move(script)});
  }
  return arguments;
}
