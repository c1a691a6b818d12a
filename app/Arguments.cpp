#include "app/Arguments.h"

std::vector<std::string> SplitArguments(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    std::string current;
    for (const char* c = argv[i]; *c != '\0'; ++c) {
      if (static_cast<unsigned char>(*c) <= 32) {
        if (!current.empty()) arguments.push_back(std::move(current));
        current.clear();
      } else {
        current.push_back(*c);
      }
    }
    if (!current.empty()) arguments.push_back(std::move(current));
  }
  return arguments;
}
