/*
 * Turns the argument vector into a run mode and its operands. A first argument of --show or
 * --follow is matched raw and the rest passed on untouched; any other line is split into words
 * first, then read as options and one path.
 */
#include "app/Arguments.h"

#include <string_view>

std::vector<std::string> SplitArguments(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    std::string current;
    for (const char* c = argv[i]; *c != '\0'; ++c) {
      // Unsigned, since where char is signed a byte above 127 would be negative and split the
      // word.
      if (static_cast<unsigned char>(*c) <= 32) {
        if (!current.empty()) arguments.push_back(std::move(current));
        // A moved-from string has no specified content, so it is emptied before reuse.
        current.clear();
      } else {
        current.push_back(*c);
      }
    }
    if (!current.empty()) arguments.push_back(std::move(current));
  }
  return arguments;
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  // --show and --follow take their arguments as the host gives them: host
  // paths may hold blanks, and their own options are their own.
  if (argc >= 2 && std::string_view(argv[1]) == "--show") {
    return {RunMode::kShow, std::vector<std::string>(argv + 2, argv + argc)};
  }
  if (argc >= 2 && std::string_view(argv[1]) == "--follow") {
    return {RunMode::kFollow, std::vector<std::string>(argv + 2, argv + argc)};
  }
  const std::vector<std::string> words = SplitArguments(argc, argv);
  // With another word beside it, --help falls through to the loop and gives kUsage.
  if (words.size() == 1 && (words[0] == "--help" || words[0] == "-h")) return {RunMode::kHelp, {}};
  if (words.size() == 1 && (words[0] == "--version" || words[0] == "-V")) {
    return {RunMode::kVersion, {}};
  }
  CommandLine line;
  std::size_t next = 0;
  if (!words.empty() && words[0] == "--check") {
    line.Mode = RunMode::kCheck;
    next = 1;
  }
  bool options = true;
  for (; next < words.size(); ++next) {
    const std::string& word = words[next];
    if (options && word == "--") {
      options = false;
      continue;
    }
    // Quoting does not join words here: "MY LOG" arrives as two, and the second gives kUsage.
    if ((options && word.starts_with('-')) || !line.Operands.empty()) return {RunMode::kUsage, {}};
    line.Operands.push_back(word);
  }
  return line;
}
