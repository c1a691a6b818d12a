#include "bbsfiles/BoardFiles.h"

#include "base/AsciiCase.h"

std::string_view MenuFileName(char key) {
  switch (key) {
    case 'C':
      return "Callers.Log";
    case 'H':
      return "Heysysop.Log";
    case 'N':
      return "SFNewu.Ans";
    case 'P':
      return "SFPURGED.USR";
    default:
      return {};
  }
}

LongString ScreenFileName(char screenKey) {
  return Join("SFMAIN", std::string_view(&screenKey, 1), ".ANS");
}

LongString CompletedLogName(std::string_view spitfirePath, std::string_view logName, char menuKey) {
  if (UpperCaseChar(menuKey) == 'F') return LongString(logName);
  return Join(spitfirePath, "\\", logName);
}
