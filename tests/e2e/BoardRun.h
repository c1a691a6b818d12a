#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/Harness.h"
#include "tests/e2e/TempBoard.h"

// The program started in the board's node directory with drive C: mapped to
// the board, as a sysop starts it.
inline RunOptions RunOnBoard(const TempBoard& board, std::vector<std::string> arguments) {
  RunOptions options;
  options.Arguments = std::move(arguments);
  options.Environment = {{"ORVANTIS_DRIVE_C", board.Root()}};
  options.WorkingDirectory = board.NodeDirectory();
  return options;
}

// --show with the files given.
inline RunOptions ShowOnBoard(const TempBoard& board, const std::vector<std::string>& files) {
  std::vector<std::string> arguments = {"--show"};
  arguments.insert(arguments.end(), files.begin(), files.end());
  return RunOnBoard(board, std::move(arguments));
}
