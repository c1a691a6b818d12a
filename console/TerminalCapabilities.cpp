#include "console/TerminalCapabilities.h"

#include <curses.h>
#include <term.h>

#include <cstdlib>
#include <utility>

#include "base/AsciiCase.h"
#include "console/Charset.h"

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
  // tigetstr gives null for an absent capability and -1 for a name that is not a string one. Both
  // become an empty string, which is what CanDraw and the presenter test for.
  if (capability == nullptr || capability == reinterpret_cast<const char*>(-1)) return {};
  std::string bytes;
  expansionTarget = &bytes;
  tputs(capability, 1, CollectByte);
  expansionTarget = nullptr;
  return bytes;
}

// The unexpanded string, owned by terminfo and valid only until del_curterm; tiparm needs it in
// this form, with its parameters still open.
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

}  // namespace

std::optional<TerminalCapabilities> LoadTerminalCapabilities(const char* termType, int fd,
                                                             bool* missing) {
  int error = 0;
  // With a null error pointer setupterm would print a message and exit the process, so one is
  // passed even when the caller wants no details.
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
  caps.CursorNormal = String("cnorm");
  caps.Bell = String("bel");
  caps.KeypadOn = String("smkx");
  caps.KeypadOff = String("rmkx");

  // The PC numbers its colours blue 1, green 2, red 4; ANSI red 1, green 2,
  // blue 4. The strings are kept in the PC's order, as attributes index them.
  constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  if (const char* setaf = Raw("setaf")) {
    const int count = caps.Colours >= 16 ? 16 : (caps.Colours >= 8 ? 8 : 0);
    for (int colour = 0; colour < count; ++colour) {
      // PC colour 9, bright blue, becomes kAnsiOfPc[1] + 8 = 12. tiparm may reuse its buffer on
      // the next call, so Expand copies the result at once.
      caps.Foreground[colour] = Expand(tiparm(setaf, kAnsiOfPc[colour & 7] + (colour & 8)));
    }
  }
  if (const char* setab = Raw("setab")) {
    if (caps.Colours >= 8) {
      for (int colour = 0; colour < 8; ++colour) {
        caps.Background[colour] = Expand(tiparm(setab, kAnsiOfPc[colour]));
      }
    }
  }
  if (const char* cup = Raw("cup")) {
    // Filled row by row, as Cup() indexes it: row 2, column 5 is entry 2 * 80 + 5 = 165. Without
    // cup the vector stays empty and CanDraw is false.
    caps.CursorTo.reserve(TerminalCapabilities::kCursorRows * TerminalCapabilities::kCursorColumns);
    for (int row = 0; row < TerminalCapabilities::kCursorRows; ++row) {
      for (int column = 0; column < TerminalCapabilities::kCursorColumns; ++column) {
        caps.CursorTo.push_back(Expand(tiparm(cup, row, column)));
      }
    }
  }
  for (const KeyName& key : kKeyNames) {
    if (const char* bytes = Raw(key.Capability)) caps.Keys.push_back({bytes, key.ScanCode});
  }
  AddOtherCursorKeyForms(caps.Keys);
  // Everything is copied out; the description itself is not needed again.
  del_curterm(cur_term);
  return caps;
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
    // push_back may move the elements and leave `bytes` dangling, so it must not be read after
    // this. ESC O A listed with scan code 72 adds ESC [ A with 72, unless a key already has those
    // bytes.
    if (!known) keys.push_back({std::move(other), keys[i].ScanCode});
  }
}

std::vector<std::string> FallbackTerminalTypes(std::string_view term) {
  const std::string name = UpperCaseText(term);
  constexpr std::string_view kXtermLike[] = {"XTERM",   "KITTY", "ALACRITTY",
                                             "WEZTERM", "FOOT",  "GHOSTTY"};
  std::vector<std::string> types;
  for (const std::string_view like : kXtermLike) {
    // A match anywhere in the name counts, in either case: xterm-kitty tries xterm-256color,
    // xterm, ansi and vt100 in that order, an unmatched name the last two.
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
      host.Note =
          "TERM=" + PrintableText(term) + " has no terminfo entry here; used " + type + "\n";
      return host;
    }
  }
  host.Note = "TERM=" + PrintableText(term) +
              " has no terminfo entry here, nor has any of its stand-ins; used plain text\n";
  return host;
}
