/*
 * Drives ShellToDos against a fake DOS and a fake console, and checks which programs it starts,
 * what it prints and what it puts back afterwards. A test sets up files, directories and
 * variables, may give OnRun a handler that plays the child program, then queues typed lines and
 * lets the shell run until it reads exit. The results are read from the fakes: the runs with their
 * command tails, the transcript, the screen model and the counters. A typed line goes to the
 * interpreter first, and a failure there starts the shell's own search for a .COM, .EXE or .BAT
 * file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/TestConsole.h"
#include "dos/FakeDos.h"
#include "program/Program.h"
#include "shell/Shell.h"

namespace {

// The fixture gives COMSPEC this value, so a run of this program went through the interpreter and
// a run of another was started directly.
constexpr const char* kInterpreter = "C:\\DOS\\COMMAND.COM";

// A fake DOS that also records which variables the shell reads.
class RecordingDos : public FakeDos {
 public:
  using FakeDos::FakeDos;
  // Notes the name before passing the call on, so reads keeps the order of the calls and holds a
  // name again each time it is asked for.
  std::string EnvironmentValue(std::string_view name) override {
    reads.emplace_back(name);
    return FakeDos::EnvironmentValue(name);
  }
  std::vector<std::string> reads;
};

class ShellTest : public ::testing::Test {
 protected:
  // The shell starts in C:\BBS. PATH is left unset, so a test that needs a search along it sets it
  // itself.
  ShellTest() {
    dos.SetEnvironment("COMSPEC", kInterpreter);
    dos.AddDirectory("C:\\BBS");
    dos.AddDirectory("C:\\TMP");
    dos.AddDirectory("C:\\DOS");
    dos.AddDirectory("D:\\");
    dos.SetCurrentDirectory("C:\\BBS");
  }

  // Types the lines, each ended by Enter, and runs the shell.
  void Shell(const std::vector<std::string>& lines) {
    // All keys are queued before the shell starts, so the list has to end with an exit for the
    // loop to stop. No key may be left over: a shell that took EXITS for exit would leave the
    // lines after it unread.
    for (const std::string& line : lines) console.Type(line + "\r");
    ShellToDos(program);
    EXPECT_EQ(console.KeysLeft(), 0u);
  }

  // The interpreter fails every line, so that the shell looks for itself.
  void InterpreterFindsNothing() {
    // The answer depends on the program alone, so a batch file handed to the interpreter gets 1 as
    // well, while a program started directly gets 0.
    dos.OnRun = [](const FakeDos::ChildRun& run) -> std::uint16_t {
      return run.Program == kInterpreter ? 1 : 0;
    };
  }

  // The order of these members matters: the console and the DOS are built with the clock, and the
  // program with both of them.
  FakeClock clock;
  TestConsole console{clock};
  RecordingDos dos{clock};
  Program program{console, dos};
};

using Runs = std::vector<std::pair<std::string, std::string>>;

// Reduces each run to its program and tail, in order, so that a whole session can be compared with
// one literal list.
Runs RunsOf(const FakeDos& dos) {
  Runs runs;
  for (const auto& run : dos.Runs()) runs.emplace_back(run.Program, run.Tail);
  return runs;
}

// --- the loop and its end ----------------------------------------------------------

TEST_F(ShellTest, ExitInAnyCaseAndWithBlanksEndsTheShellWithoutRunningIt) {
  for (const char* line : {"EXIT", "exit", "Exit", "   EXIT   ", " eXiT"}) {
    SCOPED_TRACE(line);
    dos.OnRun = nullptr;
    // The same DOS serves every spelling, so the runs are counted against the number there was
    // before this one.
    const std::size_t before = dos.Runs().size();
    Shell({line});
    EXPECT_EQ(dos.Runs().size(), before);
  }
}

TEST_F(ShellTest, ExitWithMoreOnTheLineIsAnOrdinaryCommand) {
  // The word ends the shell only when it is the whole line apart from blanks. The first two lines
  // go to the interpreter, and the third stops the loop.
  Shell({"EXIT NOW", "EXITS", "exit"});
  EXPECT_EQ(RunsOf(dos), (Runs{{kInterpreter, "/C EXIT NOW"}, {kInterpreter, "/C EXITS"}}));
}

TEST_F(ShellTest, TheWholeSessionAsWritten) {
  // The child changes both the free memory and the directory, so the second banner and prompt show
  // that the shell asks for them anew before each line.
  dos.OnRun = [this](const FakeDos::ChildRun&) -> std::uint16_t {
    // A paragraph is 16 bytes and 64 of them make a kilobyte, so this is 100K and 63 paragraphs
    // more. The banner drops the rest and says 100K.
    dos.SetLargestFreeBlock(100 * 64 + 63);  // the child left less behind
    EXPECT_EQ(dos.ChangeDirectory("C:\\TMP"), DosErrors::kNone);
    return 0;
  };
  Shell({"cd \\tmp", "exit"});
  EXPECT_EQ(console.Transcript(),
            "Shelled to DOS (598K Free) ... Type EXIT to return to ORVANTIS\r\n"
            "C:\\BBS>cd \\tmp\r\n"
            "\r\n"
            "Shelled to DOS (100K Free) ... Type EXIT to return to ORVANTIS\r\n"
            "C:\\TMP>exit\r\n"
            "\r\n");
}

// --- the first attempt ------------------------------------------------------------------

TEST_F(ShellTest, TheLineGoesToTheInterpreterTrimmedAndAsTyped) {
  struct Case {
    const char* typed;
    const char* tail;
  } cases[] = {
      {"dir /w", "/C dir /w"},                                  // case kept, arguments too
      {"  FIND \"Smith\" x.log  ", "/C FIND \"Smith\" x.log"},  // blanks at the ends only
      {"", "/C "},                                              // an empty line still runs
      {"     ", "/C "},                                         // as does one of blanks
  };
  std::vector<std::string> lines;
  // No handler is set, and one run is expected for each line, so this list holds first attempts
  // alone.
  Runs expected;
  for (const Case& c : cases) {
    lines.emplace_back(c.typed);
    expected.emplace_back(kInterpreter, c.tail);
  }
  lines.emplace_back("exit");
  Shell(lines);
  EXPECT_EQ(RunsOf(dos), expected);
}

TEST_F(ShellTest, OnlyALowByteOtherThanZeroBringsTheSecondAttempt) {
  // With this file in place a second attempt would find something to start and show up as a second
  // run.
  dos.AddFile("C:\\BBS\\FOO.COM", "");
  // 0x0100 and 0x0300 have a low byte of 0 and pass for success whatever the high byte holds.
  // 0x0101, further down, has a low byte of 1 and sends the shell searching.
  for (const std::uint16_t code : {0x0000, 0x0100, 0x0300}) {
    dos.OnRun = [code](const FakeDos::ChildRun&) { return code; };
    const std::size_t before = dos.Runs().size();
    Shell({"foo", "exit"});
    EXPECT_EQ(dos.Runs().size(), before + 1) << code;
  }
  dos.OnRun = [](const FakeDos::ChildRun& run) -> std::uint16_t {
    return run.Program == kInterpreter ? 0x0101 : 0;
  };
  const std::size_t before = dos.Runs().size();
  Shell({"foo", "exit"});
  ASSERT_EQ(dos.Runs().size(), before + 2);
  EXPECT_EQ(dos.Runs().back().Program, "C:\\BBS\\FOO.COM");
}

// --- the second attempt -----------------------------------------------------------------

TEST_F(ShellTest, TheProgramNameEndsAtTheFirstBlankOrSlash) {
  InterpreterFindsNothing();
  dos.AddFile("C:\\BBS\\FOO.COM", "");
  struct Case {
    const char* typed;
    const char* tail;
  } cases[] = {
      {"FOO/X", "/X"},     {"FOO /X", " /X"},
      {"FOO", ""},         {"foo Bar/x", " Bar/x"},  // the blank comes first; the typed case stays
      {"foo/x y", "/x y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::size_t before = dos.Runs().size();
    Shell({c.typed, "exit"});
    // One run is the interpreter's failed attempt and the other the shell's own; exit adds none.
    ASSERT_EQ(dos.Runs().size(), before + 2);
    EXPECT_EQ(dos.Runs().back().Program, "C:\\BBS\\FOO.COM");
    EXPECT_EQ(dos.Runs().back().Tail, c.tail);
  }
}

TEST_F(ShellTest, EachKindIsLookedForAlongTheWholePathBeforeTheNext) {
  InterpreterFindsNothing();
  dos.AddDirectory("C:\\ONE");
  dos.AddDirectory("C:\\TWO");
  dos.SetEnvironment("PATH", "C:\\ONE;c:\\two\\");
  dos.AddFile("C:\\ONE\\FOO.EXE", "");
  dos.AddFile("C:\\TWO\\FOO.COM", "");
  Shell({"foo x", "exit"});
  EXPECT_EQ(RunsOf(dos), (Runs{{kInterpreter, "/C foo x"}, {"C:\\TWO\\FOO.COM", " x"}}));
}

// The six searches in their order: each file added beats every one added
// before it, from a batch file on PATH up to a .COM here.
TEST_F(ShellTest, EachSearchBeatsTheOnesAfterIt) {
  InterpreterFindsNothing();
  dos.SetEnvironment("PATH", "C:\\DOS");
  const struct {
    const char* file;
    std::pair<std::string, std::string> run;
  } ladder[] = {
      {"C:\\DOS\\FOO.BAT", {kInterpreter, "/C C:\\DOS\\FOO.BAT"}},
      {"C:\\DOS\\FOO.EXE", {"C:\\DOS\\FOO.EXE", ""}},
      {"C:\\DOS\\FOO.COM", {"C:\\DOS\\FOO.COM", ""}},
      {"C:\\BBS\\FOO.BAT", {kInterpreter, "/C C:\\BBS\\FOO.BAT"}},
      {"C:\\BBS\\FOO.EXE", {"C:\\BBS\\FOO.EXE", ""}},
      {"C:\\BBS\\FOO.COM", {"C:\\BBS\\FOO.COM", ""}},
  };
  // The files stay from step to step, so each new one competes with all those above it in the
  // table. The last run is the one that counts, because the interpreter's failed attempt comes
  // before it.
  for (const auto& step : ladder) {
    dos.AddFile(step.file, "");
    Shell({"foo", "exit"});
    const auto& run = dos.Runs().back();
    EXPECT_EQ(std::pair(run.Program, run.Tail), step.run) << "with " << step.file << " added";
  }
}

TEST_F(ShellTest, ABatchFileHereWinsOverAProgramOnThePathAndRunsThroughTheInterpreter) {
  InterpreterFindsNothing();
  dos.SetEnvironment("PATH", "C:\\DOS");
  dos.AddFile("C:\\DOS\\FOO.COM", "");
  dos.AddFile("C:\\BBS\\foo.bat", "");
  Shell({"Foo one Two", "foo/x", "exit"});
  // The found name replaces the typed one and the rest of the line follows unchanged, so foo/x
  // becomes C:\BBS\FOO.BAT/x with no blank put in. The interpreter fails the batch runs too, yet
  // no further attempt follows.
  EXPECT_EQ(RunsOf(dos), (Runs{{kInterpreter, "/C Foo one Two"},
                               {kInterpreter, "/C C:\\BBS\\FOO.BAT one Two"},
                               {kInterpreter, "/C foo/x"},
                               {kInterpreter, "/C C:\\BBS\\FOO.BAT/x"}}));
}

TEST_F(ShellTest, AFoundPathWithBatAnywhereInItRunsThroughTheInterpreter) {
  InterpreterFindsNothing();
  dos.AddDirectory("C:\\X.BAT");
  dos.SetEnvironment("PATH", "C:\\X.BAT");
  // The file itself is a .COM; the name of its directory alone sends it to the interpreter.
  dos.AddFile("C:\\X.BAT\\FOO.COM", "");
  Shell({"foo a", "exit"});
  EXPECT_EQ(RunsOf(dos),
            (Runs{{kInterpreter, "/C foo a"}, {kInterpreter, "/C C:\\X.BAT\\FOO.COM a"}}));
}

TEST_F(ShellTest, OnlyVariablesNamedInUpperCaseAreRead) {
  // "path" and "comspec" are other variables than PATH and COMSPEC.
  InterpreterFindsNothing();
  dos.AddDirectory("C:\\ONE");
  dos.AddFile("C:\\ONE\\FOO.COM", "");
  dos.SetEnvironment("path", "C:\\ONE");
  dos.SetEnvironment("comspec", "C:\\OTHER.COM");
  Shell({"foo", "exit"});
  // Reading "path" would add a run of C:\ONE\FOO.COM, and reading "comspec" would put C:\OTHER.COM
  // in the place of the interpreter.
  EXPECT_EQ(RunsOf(dos), (Runs{{kInterpreter, "/C foo"}}));
}

TEST_F(ShellTest, NothingFoundRunsNothingAndSaysNothing) {
  InterpreterFindsNothing();
  dos.SetEnvironment("PATH", "C:\\DOS");
  // The file exists under the very name that is typed, but a name given with its extension is not
  // found by the shell's own search.
  dos.AddFile("C:\\BBS\\FOO.EXE", "");
  dos.AddDirectory("C:\\BBS\\BAR.COM");  // a directory is not a program
  Shell({"FOO.EXE", "bar", "exit"});
  EXPECT_EQ(RunsOf(dos), (Runs{{kInterpreter, "/C FOO.EXE"}, {kInterpreter, "/C bar"}}));
  const std::string& transcript = console.Transcript();
  // One empty line separates the typed line from the next banner, with no message between them.
  EXPECT_NE(transcript.find("C:\\BBS>FOO.EXE\r\n\r\nShelled"), std::string::npos);
  EXPECT_NE(transcript.find("C:\\BBS>bar\r\n\r\nShelled"), std::string::npos);
}

TEST_F(ShellTest, PathIsReadForEachSearchAlongIt) {
  InterpreterFindsNothing();
  Shell({"nothing", "exit"});
  // PATH is read three times, once each for .COM, .EXE and .BAT; the searches in the current
  // directory do not read it.
  EXPECT_EQ(dos.reads, (std::vector<std::string>{"COMSPEC", "PATH", "PATH", "PATH"}));
}

TEST_F(ShellTest, ASearchFromAnotherDirectoryGivesItsFullName) {
  InterpreterFindsNothing();
  dos.AddFile("C:\\TMP\\TOOL.EXE", "");
  // From C:\BBS this leads to C:\TMP\TOOL, and the child is started by that full name, not the
  // relative one.
  Shell({"..\\tmp\\tool -v", "exit"});
  EXPECT_EQ(dos.Runs().back().Program, "C:\\TMP\\TOOL.EXE");
  EXPECT_EQ(dos.Runs().back().Tail, " -v");
}

// --- memory, screen, restoration ---------------------------------------------------------

TEST_F(ShellTest, FiveKilobytesOrLessIsNotEnoughToEnter) {
  // Typed once for all the calls below: a refused shell reads nothing, so the four letters and
  // Enter are still there for the call that gets in.
  console.Type("exit\r");
  // Whole kilobytes decide, at 64 paragraphs each: 320 is exactly 5K, 383 still rounds down to 5K,
  // and 384 is the first to make 6K.
  for (const std::uint64_t paragraphs : {0u, 320u, 383u}) {
    dos.SetLargestFreeBlock(paragraphs);
    ShellToDos(program);
    EXPECT_EQ(console.KeysLeft(), 5u) << paragraphs;
  }
  // The refusal comes before anything is printed, any vector is exchanged or the stream is opened.
  EXPECT_EQ(console.Transcript(), "");
  EXPECT_EQ(dos.VectorExchanges(), 0);
  EXPECT_EQ(console.StreamSessions(), 0);

  dos.SetLargestFreeBlock(384);
  ShellToDos(program);
  EXPECT_EQ(console.KeysLeft(), 0u);
  EXPECT_EQ(console.Transcript().rfind("Shelled to DOS (6K Free)", 0), 0u);
}

TEST_F(ShellTest, TheShellOwnsTheWholeScreenInGreyAndExitShowsReversed) {
  // The screen starts in another colour and with a small window, so the grey and the full window
  // seen by the child must be the shell's doing.
  console.SetTextColour(0x1F);
  console.ClearScreen();
  console.SetTextWindow(10, 5, 60, 20);
  console.SetTextColour(15);
  int checks = 0;
  // The checks sit in the child's handler because this state lasts only while the shell is
  // running.
  dos.OnRun = [&](const FakeDos::ChildRun&) -> std::uint16_t {
    ++checks;
    EXPECT_EQ(console.TextWindow(), (WindowCorners{1, 1, 80, 25}));
    EXPECT_EQ(console.TextColour(), 7);
    // One exchange comes before the child and a second after it, which the count of 2 at the end
    // confirms.
    EXPECT_EQ(dos.VectorExchanges(), 1);
    EXPECT_TRUE(console.Streaming());
    const ScreenModel& screen = console.Screen();
    const std::string banner = screen.RowText(0);
    const std::size_t exit = banner.find("EXIT");
    EXPECT_EQ(banner, "Shelled to DOS (598K Free) ... Type EXIT to return to ORVANTIS");
    for (int column = 0; column < 80; ++column) {
      // EXIT begins at column 36, counted from 0, so columns 36 to 39 carry 112, which is 0x70,
      // black on grey. The others carry 7, grey on black.
      const bool inExit = column >= int(exit) && column < int(exit) + 4;
      EXPECT_EQ(screen.At(0, column).Attribute, inExit ? 112 : 7) << column;
      EXPECT_EQ(screen.At(24, column).Attribute, 7) << column;  // cleared in grey
    }
    EXPECT_EQ(screen.RowText(1), "C:\\BBS>ver");
    return 0;
  };
  Shell({"ver", "exit"});
  // Had the handler not run, none of its checks would have been made and the test would still pass
  // without this count.
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(dos.VectorExchanges(), 2);
}

TEST_F(ShellTest, OnTheWayOutDirectoryColourAndWindowComeBackAndTheWindowIsCleared) {
  console.SetTextColour(0x1F);
  console.ClearScreen();
  console.SetTextWindow(10, 5, 60, 20);
  console.SetTextColour(15);
  dos.OnRun = [this](const FakeDos::ChildRun&) -> std::uint16_t {
    EXPECT_EQ(dos.ChangeDirectory("D:\\"), DosErrors::kNone);  // even another drive
    return 0;
  };
  Shell({"d:", "exit"});

  EXPECT_EQ(dos.CurrentDirectory(), "C:\\BBS");
  EXPECT_EQ(console.TextColour(), 15);
  EXPECT_EQ(console.TextWindow(), (WindowCorners{10, 5, 60, 20}));
  EXPECT_EQ(console.StreamSessions(), 1);
  EXPECT_FALSE(console.Streaming());
  const ScreenModel& screen = console.Screen();
  // Window corners count from 1 and the screen model from 0, so the corner 10, 5 is column 9 of
  // row 4.
  EXPECT_EQ(screen.CursorRow(), 4);
  EXPECT_EQ(screen.CursorColumn(), 9);
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      // With the same shift, rows 5 to 20 are 4 to 19 here and columns 10 to 60 are 9 to 59. Cells
      // outside the window are not compared.
      const bool inWindow = row >= 4 && row < 20 && column >= 9 && column < 60;
      if (!inWindow) continue;
      EXPECT_EQ(screen.At(row, column), (Cell{' ', 15})) << row << "," << column;
    }
  }
  // Shows that the child really had moved to D:, without which the directory check above would
  // prove little.
  EXPECT_NE(console.Transcript().find("\r\nD:\\>exit\r\n"), std::string::npos);
}

TEST_F(ShellTest, AReturnDirectoryThatIsGoneEndsTheProgram) {
  dos.SetCurrentDirectory("C:\\GONE");  // never made a directory of the fake
  console.Type("exit\r");
  // The end of the program arrives here as an exception, so the test can look at the exit code and
  // the transcript; a plain return is a failure.
  try {
    ShellToDos(program);
    FAIL() << "the shell returned";
  } catch (const ProgramEnded& ended) {
    EXPECT_EQ(ended.ExitCode, 3);
  }
  EXPECT_NE(console.Transcript().find("Runtime error 003 at "), std::string::npos);
}

// --- the search services of the fake, as the shell relies on them -------------------------

TEST_F(ShellTest, SearchPathListTriesTheNameThenEachDirectoryAsBuilt) {
  dos.AddDirectory("C:\\ONE");
  dos.AddFile("C:\\ONE\\A.COM", "");
  dos.AddFile("C:\\BBS\\B.COM", "");
  dos.AddFile("D:\\C.COM", "");
  dos.AddDirectory("C:\\BBS\\D.COM");
  dos.AddFile("C:\\ONE\\D.COM", "");
  struct Case {
    const char* name;
    const char* list;
    const char* found;
  } cases[] = {
      {"b.com", "C:\\ONE", "b.com"},                    // unchanged first
      {"a.com", "C:\\NONE;c:\\one", "c:\\one\\a.com"},  // the hit as built
      {"c.com", "C:\\ONE;D:", "D:c.com"},               // no "\" after a drive's colon
      {"c.com", "D:\\", "D:\\c.com"},
      {"d.com", "C:\\ONE", "C:\\ONE\\d.com"},  // a directory does not count
      {"a.com", "/one", "/one\\a.com"},        // a host-form list, ":"-separated
      {"a.com", "/none:/one", "/one\\a.com"},
      {"a.com", "", ""},
      {"e.com", "C:\\ONE;;D:\\", ""},
  };
  for (const Case& c : cases) {
    // Compared letter for letter, since a hit keeps the spelling of the name and the list: a.com
    // along c:\one gives c:\one\a.com, though the file was added in upper case. An empty result
    // means that nothing was found.
    EXPECT_EQ(dos.SearchPathList(c.name, c.list), c.found) << c.name << " in " << c.list;
  }
}

}  // namespace
