#include "terminal/TerminalCapabilities.h"

#include <curses.h>
#include <term.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "base/AsciiCase.h"
#include "base/EscapedText.h"
#include "glyphs/Charset.h"

namespace {

// tputs hands its bytes to a function without a context; this is where the
// one running expansion collects them.
std::string* expansionTarget = nullptr;

int CollectByte(int byte) {
  expansionTarget->push_back(static_cast<char>(byte));
  return byte;
}

// A capability string with padding applied, as the terminal should get it.
std::string Expand(const char* capability) {
  if (capability == nullptr || capability == reinterpret_cast<const char*>(-1)) return {};
  // Without a delay in it, tputs gives the string as it stands; start-up
  // expands thousands of cursor moves, and this halves what they cost.
  if (std::strstr(capability, "$<") == nullptr) return capability;
  std::string bytes;
  expansionTarget = &bytes;
  tputs(capability, 1, CollectByte);
  expansionTarget = nullptr;
  return bytes;
}

const char* Raw(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return nullptr;
  return value;
}

std::string String(const char* name) {
  return Expand(Raw(name));
}

bool Flag(const char* name) {
  return tigetflag(name) > 0;
}

struct KeyName {
  const char* Capability;
  std::uint8_t ScanCode;
};
constexpr KeyName kKeyNames[] = {
    {"kf1", 59},   {"kf2", 60},   {"kf3", 61},   {"kf4", 62},   {"kf5", 63},   {"kf6", 64},
    {"kf7", 65},   {"kf8", 66},   {"kf9", 67},   {"kf10", 68},  {"kf11", 133}, {"kf12", 134},
    {"khome", 71}, {"kcuu1", 72}, {"kpp", 73},   {"kcub1", 75}, {"kcuf1", 77}, {"kend", 79},
    {"kcud1", 80}, {"knp", 81},   {"kich1", 82}, {"kdch1", 83},
};

// The keypad keys terminfo may name, and the characters they give.
struct KeypadName {
  const char* Capability;
  char Character;
};
constexpr KeypadName kKeypadNames[] = {
    {"ka1", '7'}, {"ka3", '9'}, {"kb2", '5'}, {"kc1", '1'}, {"kc3", '3'}, {"kent", '\r'},
};

// A keypad string that some other key already sends stays that key's.
void AddKeypadKey(std::vector<KeySequence>& keys, std::string bytes, char character) {
  for (const auto& key : keys) {
    if (key.Bytes == bytes) return;
  }
  keys.push_back({std::move(bytes), 0, static_cast<std::uint8_t>(character)});
}

}  // namespace

std::optional<TerminalCapabilities> LoadTerminalCapabilities(const char* termType, int fd,
                                                             bool* missing) {
  int error = 0;
  const bool loaded = setupterm(const_cast<char*>(termType), fd, &error) == OK;
  // 0: no such entry; -1: no database at all. 1 is a hardcopy terminal.
  if (missing != nullptr) *missing = !loaded && error <= 0;
  if (!loaded) return std::nullopt;

  TerminalCapabilities caps;
  caps.Colours = tigetnum("colors");
  if (caps.Colours < 0) caps.Colours = 0;
  caps.AutoMargins = Flag("am");
  caps.EatsNewline = Flag("xenl");
  caps.BackgroundErase = Flag("bce");
  caps.Clear = String("clear");
  caps.ClearLineEnd = String("el");
  caps.Normal = String("sgr0");
  caps.Bold = String("bold");
  caps.Reverse = String("rev");
  caps.CursorNormal = String("cnorm");
  caps.Bell = String("bel");
  caps.KeypadOn = String("smkx");
  caps.KeypadOff = String("rmkx");

  // A frame asks for a few of the 32 colour strings; each is expanded then.
  if (const int count = caps.Colours >= 16 ? 16 : (caps.Colours >= 8 ? 8 : 0); count > 0) {
    if (const char* setaf = Raw("setaf")) caps.Foregrounds = CapabilityGrid(setaf, count, 1);
    if (const char* setab = Raw("setab")) caps.Backgrounds = CapabilityGrid(setab, count, 1);
  }
  if (const char* cup = Raw("cup")) {
    caps.CursorTo = CapabilityGrid(cup, TerminalCapabilities::kCursorRows,
                                   TerminalCapabilities::kCursorColumns);
    caps.RowStarts = CapabilityGrid(cup, TerminalCapabilities::kWindowRows, 1);
  }
  if (const char* csr = Raw("csr")) {
    caps.ScrollRegions = CapabilityGrid(csr, 1, TerminalCapabilities::kWindowRows);
  }
  caps.Index = String("ind");
  for (const KeyName& key : kKeyNames) {
    if (const char* bytes = Raw(key.Capability)) caps.Keys.push_back({bytes, key.ScanCode});
  }
  AddOtherCursorKeyForms(caps.Keys);
  // The standard forms first: terminfo names keypad keys by their place, and
  // vt100's description gives the places to its 1, 3, 2, 0 and . keys, while
  // ESC O q is 1 whatever place it has.
  AddStandardKeypadKeys(caps.Keys);
  for (const KeypadName& key : kKeypadNames) {
    if (const char* bytes = Raw(key.Capability)) AddKeypadKey(caps.Keys, bytes, key.Character);
  }
  // Everything is copied out; the description itself is not needed again.
  del_curterm(cur_term);
  return caps;
}

const std::string& TerminalCapabilities::ColourOf(const CapabilityGrid& grid, int colour) {
  // The PC numbers its colours blue 1, green 2, red 4; ANSI red 1, green 2,
  // blue 4.
  constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  static const std::string kNone;
  const int ansi = kAnsiOfPc[colour & 7] + (colour & 8);
  return ansi < grid.Rows() ? grid.At(ansi, 0) : kNone;
}

bool ExpandsFromArgumentsAlone(const char* format) {
  constexpr const char* kMarks[] = {"$<", "%P", "%g", "%c", "%s"};
  return std::ranges::none_of(kMarks,
                              [format](const char* mark) { return std::strstr(format, mark); });
}

CapabilityGrid::CapabilityGrid(const char* format, int rowCount, int columnCount)
    : rows_(rowCount), columns_(columnCount) {
  if (ExpandsFromArgumentsAlone(format)) {
    onDemand_ = true;
    format_ = format;
    return;
  }
  // Only now is the description there for tputs to pad by.
  strings_.reserve(static_cast<std::size_t>(rowCount) * static_cast<std::size_t>(columnCount));
  for (int row = 0; row < rowCount; ++row) {
    for (int column = 0; column < columnCount; ++column) {
      strings_.push_back(Expand(tiparm(format, row, column)));
    }
  }
}

const std::string& CapabilityGrid::At(int row, int column) const {
  const auto width = static_cast<std::size_t>(columns_);
  const std::size_t index =
      static_cast<std::size_t>(row) * width + static_cast<std::size_t>(column);
  if (!onDemand_) return strings_[index];
  const auto [at, added] = expanded_.try_emplace(index);
  // Nothing to pad: tiparm's bytes are the terminal's.
  if (added) {
    if (const char* bytes = tiparm(format_.c_str(), row, column)) at->second = bytes;
  }
  return at->second;
}

void AddOtherCursorKeyForms(std::vector<KeySequence>& keys) {
  const std::size_t listed = keys.size();
  for (std::size_t i = 0; i < listed; ++i) {
    const std::string& bytes = keys[i].Bytes;
    if (bytes.size() != 3 || bytes[0] != '\x1b' || (bytes[1] != 'O' && bytes[1] != '[')) continue;
    std::string other = bytes;
    other[1] = bytes[1] == 'O' ? '[' : 'O';
    bool known = false;
    for (const auto& key : keys) known = known || key.Bytes == other;
    if (!known) keys.push_back({std::move(other), keys[i].ScanCode});
  }
}

void AddStandardKeypadKeys(std::vector<KeySequence>& keys) {
  // ESC O p..y are 0..9; j * k + l , m - n . o /; M is the keypad's Enter.
  for (char digit = '0'; digit <= '9'; ++digit) {
    AddKeypadKey(keys, std::string("\x1bO") + static_cast<char>('p' + (digit - '0')), digit);
  }
  constexpr std::string_view kFinals = "jklmno";
  constexpr std::string_view kCharacters = "*+,-./";
  for (std::size_t i = 0; i < kFinals.size(); ++i) {
    AddKeypadKey(keys, std::string("\x1bO") + kFinals[i], kCharacters[i]);
  }
  AddKeypadKey(keys, "\x1bOM", '\r');
}

std::vector<std::string> FallbackTerminalTypes(std::string_view term) {
  const std::string name = UpperCaseText(term);
  constexpr std::string_view kXtermLike[] = {"XTERM",   "KITTY", "ALACRITTY",
                                             "WEZTERM", "FOOT",  "GHOSTTY"};
  std::vector<std::string> types;
  for (const std::string_view like : kXtermLike) {
    if (name.find(like) != std::string::npos) {
      types = {"xterm-256color", "xterm"};
      break;
    }
  }
  types.emplace_back("ansi");
  types.emplace_back("vt100");
  return types;
}

HostTerminal LoadHostTerminal(const char* term, int fd) {
  HostTerminal host;
  if (term == nullptr || *term == '\0' || std::string_view(term) == "dumb") return host;
  bool missing = false;
  host.Caps = LoadTerminalCapabilities(term, fd, &missing);
  if (host.Caps || !missing) return host;
  for (const std::string& type : FallbackTerminalTypes(term)) {
    host.Caps = LoadTerminalCapabilities(type.c_str(), fd);
    if (host.Caps) {
      host.Note = "TERM=" + EscapedText(term) + " has no terminfo entry here; used " + type + "\n";
      return host;
    }
  }
  host.Note = "TERM=" + EscapedText(term) +
              " has no terminfo entry here, nor has any of its stand-ins; used plain text\n";
  return host;
}
