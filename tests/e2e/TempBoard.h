#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "tests/bbsfiles/NodeRecordBytes.h"

// A small board in a temporary folder, drive C: of the run: C:\SF holds the
// system files, C:\SF\NODE1 the node's SFNODE.DAT. Removed at the end.
class TempBoard {
 public:
  explicit TempBoard(std::string_view modemInit = "ATZ S0=1") {
    char pattern[] = "/tmp/orvantis-board-XXXXXX";
    root_ = mkdtemp(pattern);
    std::filesystem::create_directories(NodeDirectory());
    Write("SF/NODE1/SFNODE.DAT", NodeRecordBytes("C:\\SF", modemInit));
  }
  ~TempBoard() { std::filesystem::remove_all(root_); }
  TempBoard(const TempBoard&) = delete;
  TempBoard& operator=(const TempBoard&) = delete;

  void Write(const std::string& relative, const std::string& contents) const {
    std::ofstream(root_ + "/" + relative, std::ios::binary) << contents;
  }
  const std::string& Root() const { return root_; }
  std::string NodeDirectory() const { return root_ + "/SF/NODE1"; }

 private:
  std::string root_;
};
