#include "app/Arguments.h"

#include <string_view>

#include "base/EscapedText.h"

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  // --show, --follow and --users take their arguments as the host gives
  // them: host paths may hold blanks, and their own options are their own.
  if (argc >= 2) {
    const OptionRow* mode = ModeOption(argv[1]);
    if (mode != nullptr && (mode->Mode == RunMode::kShow || mode->Mode == RunMode::kFollow ||
                            mode->Mode == RunMode::kUsers)) {
      return {mode->Mode, std::vector<std::string>(argv + 2, argv + argc), {}, {}};
    }
  }
  // The shell has split the line already: DOS's split of a command tail at
  // blanks is its job here, and an argument with blanks is a host path.
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    if (*argv[i] != '\0') words.emplace_back(argv[i]);
  }
  const OptionRow* mode = words.empty() ? nullptr : ModeOption(words[0]);
  if (words.size() == 1 && mode != nullptr &&
      (mode->Mode == RunMode::kHelp || mode->Mode == RunMode::kVersion)) {
    return {mode->Mode, {}, {}, {}};
  }
  CommandLine line;
  std::size_t next = 0;
  if (mode != nullptr && mode->Mode == RunMode::kCheck) {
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
      const bool alone = ModeOption(word) != nullptr;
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
