#include "menu/ViewLogMenu.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "bbsfiles/BoardFiles.h"
#include "logview/OpenLog.h"
#include "shell/Shell.h"
#include "users/BrowseUsers.h"

namespace {

enum class Action { ViewFile, ViewScreen, BrowseUsers, Shell, Quit };

struct Choice {
  char Key;
  std::string_view MenuLine;
  std::string_view Echo;
  Action Then;
};

constexpr std::array<Choice, 9> kChoices = {{
    {'C', "<C> ....... CALLERS.LOG", "Callers", Action::ViewFile},
    {'H', "<H> ...... HEYSYSOP.LOG", "Heysysop", Action::ViewFile},
    {'N', "<N> ....... NEWUSER.ANS", "Newuser", Action::ViewFile},
    {'O', "<O> ....... SFMAINx.ANS", "Order", Action::ViewScreen},
    {'U', "<U> ....... SFUSERS.DAT", "Users", Action::BrowseUsers},
    {'P', "<P> ...... SFPURGED.DAT", "Purged", Action::ViewFile},
    {'F', "<F> .... FRONT DOOR LOG", "FD Log", Action::ViewFile},
    {'S', "<S> ...... SHELL To DOS", "DOS", Action::Shell},
    {'Q', "<Q> .............. Quit", "Quit", Action::Quit},
}};

void Line(Console& console, std::string_view text) {
  console.WriteText(text);
  console.WriteLine();
}

void PrintMenu(Program& program) {
  Console& console = program.console;
  Line(console, " ");
  Line(console, program.HeaderLine);
  Line(console, " ");
  Line(console, ">> View Log File Menu <<");
  console.WriteLine();
  for (const Choice& choice : kChoices) Line(console, choice.MenuLine);
  Line(console, "                            ");
  console.WriteText("Choice [C:H:N:O:U:P:F:S:Q]: ");
}

// "O": the screen file's character is taken as typed, untested.
void ChooseScreen(Program& program) {
  Console& console = program.console;
  Line(console, " ");
  console.WriteText("View SFMAINx.ANS");
  program.FrontDoorChosen = false;
  program.LogName = ScreenFileName(console.GetKey());
  console.WriteText(" - ");
  Line(console, program.LogName);
  OpenLogAndChooseStart(program);
}

// The shell in bright white, with the caller's colour back afterwards.
void ShellWithColour(Program& program) {
  const std::uint8_t saved = program.console.TextColour();
  program.console.SetTextColour(15);
  ShellToDos(program);
  program.console.SetTextColour(saved);
}

}  // namespace

void ViewLogMenu(Program& program) {
  Console& console = program.console;
  PrintMenu(program);
  program.MenuKey = console.GetKey();
  const char key = UpperCaseChar(program.MenuKey);
  for (const Choice& choice : kChoices) {
    if (choice.Key != key) continue;
    Line(console, choice.Echo);
    switch (choice.Then) {
      case Action::ViewFile:
        program.FrontDoorChosen = choice.Key == 'F';
        program.LogName = program.FrontDoorChosen ? std::string_view(program.FdLogPath)
                                                  : MenuFileName(choice.Key);
        OpenLogAndChooseStart(program);
        break;
      case Action::ViewScreen:
        ChooseScreen(program);
        break;
      case Action::BrowseUsers:
        program.FrontDoorChosen = false;
        BrowseUsers(program);
        break;
      case Action::Shell:
        program.FrontDoorChosen = false;
        ShellWithColour(program);
        break;
      case Action::Quit:
        program.QuitRequested = true;
        break;
    }
    return;
  }
}
