#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/DateText.h"

// Where the demo board's files lie, relative to the folder it is made in.
// That folder stands for drive C:, so the system directory is C:\SF.
namespace BoardPaths {
inline constexpr std::string_view NodeDirectory = "SF/NODE1";
inline constexpr std::string_view SystemDirectoryDos = "C:\\SF";
inline constexpr std::string_view FrontDoorLogDos = "C:\\SF\\NODE1\\FD.LOG";
// Upper case, as DOS keeps names.
inline constexpr std::string_view NodeFile = "SF/NODE1/SFNODE.DAT";
inline constexpr std::string_view FrontDoorLog = "SF/NODE1/FD.LOG";
inline constexpr std::string_view UserFile = "SF/SFUSERS.DAT";
inline constexpr std::string_view CallersLog = "SF/CALLERS.LOG";
inline constexpr std::string_view HeysysopLog = "SF/HEYSYSOP.LOG";
inline constexpr std::string_view PurgedUsers = "SF/SFPURGED.USR";
inline constexpr std::string_view NewUserScreen = "SF/SFNEWU.ANS";
inline constexpr std::string_view MainScreens[] = {"SF/SFMAIN1.ANS", "SF/SFMAIN2.ANS",
                                                   "SF/SFMAIN3.ANS"};
}  // namespace BoardPaths

inline constexpr std::string_view kModemInit = "ATZ S0=1 M1 L2 &C1 &D2";

struct BoardFile {
  std::string path;  // relative to the board's folder, parts separated by "/"
  std::string bytes;
};

// Every file of the demo board as it stands on the given day. The same day
// gives the same bytes.
std::vector<BoardFile> DemoBoardFiles(CalendarDay today);

// Writes the board's files under folder, creating the directories that are
// missing and replacing files of the same names; nothing outside folder is
// touched. Gives the reason when it fails.
std::optional<std::string> WriteDemoBoard(const std::filesystem::path& folder, CalendarDay today);
