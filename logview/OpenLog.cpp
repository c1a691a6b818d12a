/*
 * Asks the caller where in a log to begin and passes the answer to ListLog through fields of the
 * shared Program, not through arguments. SearchFirst says whether a text has to be found first,
 * and SearchText holds that text. The log is opened before the menu is shown, so a missing file
 * ends the visit without a question. Once it is open, each way out of the menu comes back to the
 * one close at the end.
 */
#include "logview/OpenLog.h"

#include <string_view>

#include "bbsfiles/BoardFiles.h"
#include "logview/ListLog.h"

namespace {

void WriteLine(Console& console, std::string_view text) {
  console.WriteText(text);
  console.WriteLine();
}

void PrintStartMenu(Console& console) {
  WriteLine(console, "    ");
  WriteLine(console, ">>> Show Data Since <<<");
  WriteLine(console, "    ");
  WriteLine(console, "<B> . Beginning Of File");
  WriteLine(console, "<T> ....... Todays Date");
  WriteLine(console, "<S> ...... Specify Date");
  WriteLine(console, "<P> ... Particular Text");
  WriteLine(console, "<Q> .............. Quit");
  WriteLine(console, "   ");
  console.WriteText("Option [B:T:S:P:Q]: ");
}

// "S": the date is taken as typed; the bracketed one only shows its form.
void AskDate(Program& program) {
  Console& console = program.console;
  WriteLine(console, " ");
  console.WriteText(program.FrontDoorChosen ? "Date [11 Jan 92]: " : "Date [01-01-92]: ");
  console.ReadLine(program.TodayNumeric);
  program.SearchFirst = true;
  program.SearchText = program.TodayNumeric;
}

// "P".
void AskText(Program& program) {
  Console& console = program.console;
  WriteLine(console, " ");
  console.WriteText("Text To Search For To Start Listing [Case Sensitive]: ");
  FixedString<40> text;
  console.ReadLine(text);
  program.SearchFirst = true;
  program.SearchText = text;
}

// Reads the option and lists the file from where it says, if it says to.
void ChooseStart(Program& program) {
  Console& console = program.console;
  PrintStartMenu(console);
  // The cases below list capitals only, so the key is folded first: 'b' picks the same start as
  // 'B'.
  const char option = UpperCaseChar(console.GetKey());
  switch (option) {
    case 'B':
      WriteLine(console, "Beginning");
      break;
    case 'T':
      WriteLine(console, "Today");
      program.SearchFirst = true;
      // The date is matched as text, so it must be in the form the chosen log uses, as in the
      // prompts of AskDate: "11 Jan 92" for Front Door, "01-01-92" otherwise.
      program.SearchText =
          program.FrontDoorChosen ? program.TodayFrontDoor.View() : program.TodayNumeric.View();
      break;
    case 'S':
      WriteLine(console, "Specific Date");
      AskDate(program);
      break;
    case 'P':
      WriteLine(console, "Particular Text");
      AskText(program);
      break;
    case 'Q':
      WriteLine(console, "Quit");
      // Returning instead of breaking skips ListLog; the caller still closes the file.
      return;
    default:
      return;  // an unlisted key: not a word, not even a line end
  }
  ListLog(program);
}

}  // namespace

void OpenLogAndChooseStart(Program& program) {
  Console& console = program.console;
  program.LogName = CompletedLogName(program.SpitfirePath, program.LogName, program.MenuKey);
  // Cleared on each opening, because "B" sets nothing and would otherwise inherit the search of an
  // earlier listing.
  program.SearchFirst = false;
  const DosResult<FileHandle> opened = program.dos.OpenRead(program.LogName);
  if (!opened.Ok()) {
    console.WriteText(program.LogName);
    WriteLine(console, " not Found !!");
    return;
  }
  program.LogFile = opened.Value;
  ChooseStart(program);
  const FileHandle file = program.LogFile;
  // Cleared before the close, so that LogFile does not name a closed file, whatever Guard does
  // with a failure.
  program.LogFile = kNoHandle;
  Guard(program, program.dos.Close(file));
}
