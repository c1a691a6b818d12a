#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How a program run from the shell becomes a child's argument vector: the
// interpreter's line, a batch file handed to it, any other program's tail.
// Rules only: what the host knows (which file, whether it is a POSIX shell,
// what a full DOS name at the line's start stands for) is found out by the
// caller and passed in.

// The descriptor on which a POSIX shell reports its last working directory.
// Above the ten that a POSIX shell's redirections can name, so that a line
// closing or taking descriptor 9 leaves it alone; the shell reaches it as
// /dev/fd/N.
inline constexpr int kReportFd = 10;

// The line of a tail "/C line" (or a bare "/C"), as DOS's interpreters take
// it; none for any other tail.
std::optional<std::string_view> InterpreterLine(std::string_view tail);

// "sh", "bash", "dash" ... and "bash5" or "zsh-5.9" as distributions install
// them: a file whose name says it speaks the POSIX shell's language (a
// busybox or any other multi-call binary takes its language from the name of
// the link it is run through).
bool IsPosixShellName(std::string_view fileName);

// A full DOS name (drive, colon, backslash) at the start of a line.
bool StartsWithFullDosName(std::string_view line);

// The host's batch-file rule: a file name that ends in ".BAT" in any letter
// case. (The shell's own search decides by ".BAT" anywhere in the found
// name, as typed: that rule belongs to the shell, this one to the host.)
bool EndsWithBatExtension(std::string_view name);

// A tail split at blanks and tabs, as the arguments of a program.
std::vector<std::string> SplitAtBlanks(std::string_view tail);

// `text` as one word of the POSIX shell's language, whatever it holds.
std::string ShellQuoted(std::string_view text);

// The scripts a POSIX shell with the report descriptor runs: a line given
// as the script's first argument, or a batch file given as $0 and read.
// Each reports the shell's directory at its end, an exit included, and
// again after the line or the batch, so that one that sets or resets its
// own EXIT trap and ends by running out still reports. The status of the
// line or the batch stays the shell's.
std::string ReportingLineScript();
std::string ReportingBatchScript();

// What the host found out about one run.
struct ChildRun {
  std::string ProgramFile;        // the host file to run
  std::string Tail;               // the command tail, already cut to its limit
  bool Interpreter = false;       // the program is the shell's interpreter
  bool PosixShell = false;        // ... and speaks the POSIX shell's language
  bool Reports = false;           // ... and has kReportFd to report on
  std::size_t LeadingLength = 0;  // a full DOS name of a host file starting the line
  std::string LeadingHostPath;    // ... and that file's host path
};

// The argument vector, the program file first.
std::vector<std::string> ChildArguments(const ChildRun& run);
