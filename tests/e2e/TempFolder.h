#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>

// A folder of the test's own under /tmp, named uniquely, and removed with
// everything in it however the test ends (an assertion that returns early
// too), so that no run leaves anything behind for a later one.
class TempFolder {
 public:
  explicit TempFolder(std::string_view kind) {
    std::string pattern = "/tmp/orvantis-" + std::string(kind) + "-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // "" when no folder could be made.
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};
