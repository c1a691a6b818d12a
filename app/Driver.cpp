/*
 * Runs the interactive program from title screen to exit. It settles the Front Door log path,
 * prepares the port and the node configuration, then repeats the view menu until QuitRequested is
 * set. All steps share the one Program object, so RunDriver clears its two flags before the menu
 * can read them.
 */
#include "app/Driver.h"

#include "bbsfiles/BoardFiles.h"
#include "bbsfiles/NodeConfig.h"
#include "logview/DateStamps.h"
#include "menu/ViewLogMenu.h"
#include "modem/PortHook.h"

namespace {

void AskFrontDoorLogPath(Program& program) {
  Console& console = program.console;
  console.WriteLine();
  console.WriteText("FD Log File Can Be Specified On Command Line: IE: ORVANTIS D:\\FD\\FD.LOG");
  console.WriteLine();
  console.WriteLine();
  console.WriteText("Enter Path And File Name Of Front Door Log File Or");
  console.WriteLine();
  console.WriteText("<ENTER> For Default FD.LOG In Current Directory: ");
  console.ReadLine(program.FdLogPath);
  // An answer of no or one character counts as none: typing "F" gives the default log. A path from
  // the command line skips this test.
  if (program.FdLogPath.Length() < 2) program.FdLogPath = kDefaultFrontDoorLog;
}

void ShowInitializing(Program& program) {
  Console& console = program.console;
  console.WriteLine();
  console.WriteText("Initializing...");
  // The shared LineCount serves as the loop counter and leaves the loop at 6, hence the reset to 0
  // below. Five dots take about half a second.
  for (program.LineCount = 1; program.LineCount <= 5; ++program.LineCount) {
    console.WriteText(".");
    console.PauseMs(100);
  }
  console.WriteLine();
  program.LineCount = 0;
  console.ClearScreen();
}

void ClosingLines(Program& program) {
  Console& console = program.console;
  console.WriteText(std::string_view("                                                 "));
  console.WriteLine();
  console.WriteText("              Thank you for using ");
  console.WriteText(kVersionText);
  console.WriteLine();
  console.WriteText("           Logs read, modem minded: back to the board.");
  console.WriteLine();
}

}  // namespace

void RunDriver(Program& program, int argumentCount, std::string_view argument) {
  Console& console = program.console;
  console.ClearScreen();
  TitleScreen(program);
  program.QuitRequested = false;
  program.FrontDoorChosen = false;
  console.WriteLine();
  console.WriteLine();
  // The caller refuses two or more arguments before the screen is touched.
  if (argumentCount == 1) {
    program.FdLogPath = argument;
  } else {
    AskFrontDoorLogPath(program);
  }
  ShowInitializing(program);

  SetPortOffHook(program);
  LoadNodeConfig(program);
  do {
    BuildDateStamps(program);
    ViewLogMenu(program);
  } while (!program.QuitRequested);

  SetPortOnHook(program);
  ClosingLines(program);
  // RunDriver is [[noreturn]], so the port and the closing lines must be dealt with before this
  // call.
  console.EndProgram(0);
}
