#include "app/Arguments.h"

#include <string_view>

#include "base/EscapedText.h"

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  // --show and --follow take their arguments as the host gives them: host
  // paths may hold blanks, and their own options are their own.
  if (argc >= 2 && std::string_view(argv[1]) == "--show") {
    return {RunMode::kShow, std::vector<std::string>(argv + 2, argv + argc), {}, {}};
  }
  if (argc >= 2 && std::string_view(argv[1]) == "--follow") {
    return {RunMode::kFollow, std::vector<std::string>(argv + 2, argv + argc), {}, {}};
  }
  // The shell has split the line already: DOS's split of a command tail at
  // blanks is its job here, and an argument with blanks is a host path.
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    if (*argv[i] != '\0') words.emplace_back(argv[i]);
  }
  if (words.size() == 1 && (words[0] == "--help" || words[0] == "-h")) {
    return {RunMode::kHelp, {}, {}, {}};
  }
  if (words.size() == 1 && (words[0] == "--version" || words[0] == "-V")) {
    return {RunMode::kVersion, {}, {}, {}};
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
    if (options && word.starts_with('-')) {
      const bool alone = word == "--help" || word == "-h" || word == "--version" || word == "-V" ||
                         word == "--check" || word == "--show" || word == "--follow";
      return {RunMode::kUsage,
              {},
              alone ? "an option that goes alone or first" : "unknown option",
              word};
    }
    if (!line.Operands.empty()) return {RunMode::kUsage, {}, "one log path only", word};
    line.Operands.push_back(word);
  }
  return line;
}

std::string UsageMistakeLine(const CommandLine& line) {
  return "orvantis: " + line.Mistake + ": " + EscapedText(line.Refused) + "\n";
}
