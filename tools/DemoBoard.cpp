#include "tools/DemoBoard.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "bbsrecords/RecordCodec.h"
#include "bbsrecords/RecordLayout.h"
#include "tools/BoardRandom.h"
#include "tools/DemoLogs.h"
#include "tools/DemoScreens.h"
#include "tools/DemoUsers.h"
#include "tools/RecordBytes.h"

namespace {

constexpr std::uint64_t kNodeStream = 3;

// The node record's other settings: mostly zero, some small numbers, a few
// bytes of anything, as a configuration program leaves them.
std::string NodeFileBytes(CalendarDay today) {
  BoardRandom random(BoardSeed(today.time_since_epoch().count(), kNodeStream));
  std::array<std::uint8_t, NodeLayout::kRecordSize> record{};
  // Each byte draws a number from 1 to 100: up to 60 it stays zero, 61 to 85 makes it 1 to 20, and
  // 86 to 100 makes it any byte, zero included.
  for (std::uint8_t& byte : record) {
    const int kind = random.Between(1, 100);
    byte = kind <= 60   ? 0
           : kind <= 85 ? static_cast<std::uint8_t>(random.Between(1, 20))
                        : random.Byte();
  }
  // The strings go in after the random fill, which would otherwise overwrite them.
  PutString(std::span<std::uint8_t>(record), NodeLayout::SystemPath,
            BoardPaths::SystemDirectoryDos);
  PutString(std::span<std::uint8_t>(record), NodeLayout::ModemInit, kModemInit);
  return {reinterpret_cast<const char*>(record.data()), record.size()};
}

}  // namespace

std::vector<BoardFile> DemoBoardFiles(CalendarDay today) {
  BoardLogs logs = MakeBoardLogs(today);
  std::vector<BoardFile> files = {
      {std::string(BoardPaths::NodeFile), NodeFileBytes(today)},
      {std::string(BoardPaths::FrontDoorLog), std::move(logs.frontDoor)},
      {std::string(BoardPaths::UserFile), UserFileBytes(today)},
      {std::string(BoardPaths::CallersLog), std::move(logs.callers)},
      {std::string(BoardPaths::HeysysopLog), std::move(logs.heysysop)},
      {std::string(BoardPaths::PurgedUsers), PurgedUsersText(today)},
      {std::string(BoardPaths::NewUserScreen), NewUserScreen()},
  };
  for (int number = 1; number <= 3; ++number) {
    files.push_back({std::string(BoardPaths::MainScreens[number - 1]), MainScreen(number)});
  }
  return files;
}

std::optional<std::string> WriteDemoBoard(const std::filesystem::path& folder, CalendarDay today) {
  std::error_code error;
  // Creating the node directory also creates its parent SF, where the other files go; directories
  // that already exist are no error.
  std::filesystem::create_directories(folder / BoardPaths::NodeDirectory, error);
  if (error) {
    return "cannot create " + (folder / BoardPaths::NodeDirectory).string() + ": " +
           error.message();
  }
  for (const BoardFile& file : DemoBoardFiles(today)) {
    const std::filesystem::path path = folder / file.path;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
    // Closing flushes what is still buffered, so a write that fails only then, as on a full disk,
    // is caught by the test below.
    out.close();
    if (!out) return "cannot write " + path.string() + ": " + std::strerror(errno);
  }
  return std::nullopt;
}
