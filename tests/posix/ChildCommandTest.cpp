// The rules that turn a run into a child's argument vector, without a
// process: what each kind of run hands the program it starts.

#include "posix/ChildCommand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Stand for the two reporting scripts in the expected vectors.
constexpr const char* kLine = "<line script>";
constexpr const char* kBatch = "<batch script>";

// Expected may hold the two placeholders above, which the loop replaces by the real scripts before
// it compares.
struct Row {
  const char* What;
  ChildRun Run;
  std::vector<std::string> Expected;
};

// Leaves all other fields of the run at their defaults, so the result is a plain program and not
// an interpreter, whatever its tail says.
ChildRun Program(std::string file, std::string tail) {
  ChildRun run;
  run.ProgramFile = std::move(file);
  run.Tail = std::move(tail);
  return run;
}

// The two flags stand next to each other and are easily swapped: posix says that the interpreter
// is a POSIX shell, reports that the report descriptor is there for the child.
ChildRun Interpreter(std::string file, std::string tail, bool posix, bool reports) {
  ChildRun run = Program(std::move(file), std::move(tail));
  run.Interpreter = true;
  run.PosixShell = posix;
  run.Reports = reports;
  return run;
}

// The length counts characters of the line after "/C ", not of the whole tail. For
// C:\IT'S\TOOL.COM it is 16, and what follows those 16 characters is kept behind the quoted host
// path.
ChildRun Leading(ChildRun run, std::size_t length, std::string hostPath) {
  run.LeadingLength = length;
  run.LeadingHostPath = std::move(hostPath);
  return run;
}

TEST(ChildCommandTest, EachKindOfRunGetsItsArguments) {
  // Also supplies the length for the row that spells the name c:\go.bat: both spellings have 9
  // characters.
  const std::string go = R"(C:\GO.BAT)";
  const std::string tool = R"(C:\IT'S\TOOL.COM)";
  const std::string inBatDirectory = R"(C:\X.BAT\TOOL.COM)";
  const Row rows[] = {
      {"a program: its tail split at blanks and tabs",
       Program("/p/ARGS.EXE", " one  /X\t/C"),
       {"/p/ARGS.EXE", "one", "/X", "/C"}},
      {"a program named as the interpreter is not, with a /C tail: still words",
       Program("/p/ARGS.EXE", "/C cd x"),
       {"/p/ARGS.EXE", "/C", "cd", "x"}},
      {"the interpreter with another switch: words",
       Interpreter("/bin/sh", "/K dir", true, true),
       {"/bin/sh", "/K", "dir"}},
      {"the interpreter with /Cx: no line, words",
       Interpreter("/bin/sh", "/Cx", true, true),
       {"/bin/sh", "/Cx"}},
      {"a POSIX shell's line: the reporting script, $0, the line as typed",
       Interpreter("/bin/sh", "/C cd logs && ls 'a b'", true, true),
       {"/bin/sh", "-c", kLine, "/bin/sh", "cd logs && ls 'a b'"}},
      {"/c in lower case, and a bare /C: an empty line",
       Interpreter("/bin/sh", "/c", true, true),
       {"/bin/sh", "-c", kLine, "/bin/sh", ""}},
      {"a POSIX shell without the report descriptor: the line alone",
       Interpreter("/bin/dash", "/C cd logs", true, false),
       {"/bin/dash", "-c", "cd logs"}},
      {"another interpreter: the line verbatim, never a script",
       Interpreter("/usr/bin/python3", "/C print('x')", false, true),
       {"/usr/bin/python3", "-c", "print('x')"}},
      {"a program file named at the line's start: its host path quoted",
       Leading(Interpreter("/bin/sh", "/C " + tool + " x /y", true, true), tool.size(),
               "/c/it's/TOOL.COM"),
       {"/bin/sh", "-c", kLine, "/bin/sh", R"('/c/it'\''s/TOOL.COM' x /y)"}},
      {"... with a switch right after it: a blank keeps them apart",
       Leading(Interpreter("/bin/sh", "/C " + tool + "/y", true, false), tool.size(),
               "/c/it's/TOOL.COM"),
       {"/bin/sh", "-c", R"('/c/it'\''s/TOOL.COM' /y)"}},
      {"... for another interpreter: the line as typed",
       Leading(Interpreter("/usr/bin/python3", "/C " + tool + " x", false, false), tool.size(),
               "/c/it's/TOOL.COM"),
       {"/usr/bin/python3", "-c", tool + " x"}},
      {"a directory named X.BAT does not make a program a batch file",
       Leading(Interpreter("/bin/sh", "/C " + inBatDirectory, true, false), inBatDirectory.size(),
               "/c/X.BAT/TOOL.COM"),
       {"/bin/sh", "-c", "'/c/X.BAT/TOOL.COM'"}},
      {"a batch file for a POSIX shell: the script, its path as $0, its arguments",
       Leading(Interpreter("/bin/sh", "/C " + go + " one  two/x", true, true), go.size(),
               "/c/a b;'/GO.BAT"),
       {"/bin/sh", "-c", kBatch, "/c/a b;'/GO.BAT", "one", "two/x"}},
      {"... named in lower case; without the report descriptor, only the file",
       Leading(Interpreter("/bin/sh", R"(/C c:\go.bat one)", true, false), go.size(), "/c/go.bat"),
       {"/bin/sh", "/c/go.bat", "one"}},
      {"... for another interpreter: the file to read, then its arguments",
       Leading(Interpreter("/usr/bin/python3", "/C " + go + " one", false, true), go.size(),
               "/c/GO.BAT"),
       {"/usr/bin/python3", "/c/GO.BAT", "one"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.What);
    // The rows are const, so the placeholders are replaced in a copy. The real scripts come from
    // the functions under test, which keeps their wording out of the table.
    std::vector<std::string> expected = row.Expected;
    for (std::string& argument : expected) {
      if (argument == kLine) argument = ReportingLineScript();
      if (argument == kBatch) argument = ReportingBatchScript();
    }
    // Compares the whole vector, so the order and number of arguments count too, as does an empty
    // argument such as the line of a bare /C.
    EXPECT_EQ(ChildArguments(row.Run), expected);
  }
}

TEST(ChildCommandTest, TheReportingScriptsNameTheReportDescriptorAndNeverDescriptor9) {
  for (const std::string& script : {ReportingLineScript(), ReportingBatchScript()}) {
    SCOPED_TRACE(script);
    // The descriptor is reached by its path because the shell standard only promises redirections
    // such as >&N for descriptors of one digit, and kReportFd is larger than 9.
    EXPECT_NE(script.find("/dev/fd/" + std::to_string(kReportFd)), std::string::npos);
    EXPECT_EQ(script.find("&9"), std::string::npos);
    // This is a substring search, so it would also match a longer number that begins with 9, such
    // as 95. Together with the first check it keeps kReportFd from starting with that digit.
    EXPECT_EQ(script.find("/dev/fd/9"), std::string::npos);
  }
  EXPECT_GT(kReportFd, 9);
}

// Only the part after the last slash decides, so /bin/sh/fish is no POSIX shell. A version may
// follow the known name, as in bash5 or zsh-5.9, but a bare "-" or "." or further letters may not.
TEST(ChildCommandTest, APosixShellIsKnownByTheNameOfItsFile) {
  const struct {
    const char* Name;
    bool Posix;
  } rows[] = {
      {"/bin/sh", true},        {"dash", true},
      {"/usr/bin/bash5", true}, {"/usr/bin/zsh-5.9", true},
      {"ksh93", true},          {"/bin/ash", true},
      {"bash-", false},         {"bash.", false},
      {"bashful", false},       {"/usr/bin/python3", false},
      {"/bin/sh/fish", false},  {"csh", false},
      {"tcsh", false},          {"", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(IsPosixShellName(row.Name), row.Posix) << row.Name;
  }
}

TEST(ChildCommandTest, TheSmallRules) {
  // The host's batch rule: a suffix in any case, never ".BAT" elsewhere.
  EXPECT_TRUE(EndsWithBatExtension(R"(C:\GO.BAT)"));
  EXPECT_TRUE(EndsWithBatExtension("go.bAt"));
  EXPECT_FALSE(EndsWithBatExtension(R"(C:\X.BAT\TOOL.COM)"));
  // A name that consists of nothing but the extension is not a batch file: something has to stand
  // before the dot.
  EXPECT_FALSE(EndsWithBatExtension(".BAT"));
  EXPECT_FALSE(EndsWithBatExtension("GO.BATS"));

  EXPECT_TRUE(StartsWithFullDosName(R"(c:\x)"));
  // A full name needs a letter, a colon and a separator. This one lacks the separator and so
  // depends on the drive's current directory.
  EXPECT_FALSE(StartsWithFullDosName("C:x"));
  EXPECT_FALSE(StartsWithFullDosName(R"(1:\x)"));
  EXPECT_FALSE(StartsWithFullDosName(R"(\x)"));

  EXPECT_EQ(InterpreterLine("/C dir"), "dir");
  EXPECT_EQ(InterpreterLine("/C  dir "), " dir ");  // the line exactly as it follows
  // No line at all is a different result from an empty line: a bare /C gives the empty line, while
  // another switch gives no value and the tail is split into words.
  EXPECT_FALSE(InterpreterLine("/K dir").has_value());
  EXPECT_FALSE(InterpreterLine(" /C dir").has_value());

  // The quotes must be there even for an empty text, or the shell would drop the argument
  // altogether.
  EXPECT_EQ(ShellQuoted(""), "''");
  // Inside single quotes the shell expands nothing, so $(x) stays text. The quote in the name
  // closes the quoted part, is added escaped, and opens a new one: 'it' then \' then 's $(x)'.
  EXPECT_EQ(ShellQuoted("it's $(x)"), R"('it'\''s $(x)')");
  // Runs of blanks and tabs count as one separator, and those at either end add no empty words.
  EXPECT_EQ(SplitAtBlanks(" \t a\tb  "), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
