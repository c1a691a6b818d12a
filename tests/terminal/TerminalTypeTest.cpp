// Which terminfo entry a TERM gets, and what the run says about it.
#include <curses.h>
#include <gtest/gtest.h>
#include <term.h>

#include <cstddef>
#include <string>
#include <vector>

#include "terminal/TerminalCapabilities.h"

namespace {

// Vector equality makes order count as well as content. The rows also pin that the xterm match
// ignores case (XTERM-NEW) and need not be at the start (screen.xterm-new).
TEST(TerminalTypeTest, FallbacksByName) {
  const std::vector<std::string> xtermLike = {"xterm-256color", "xterm", "ansi", "vt100"};
  const std::vector<std::string> other = {"ansi", "vt100"};
  const struct {
    const char* term;
    // Refers to one of the two lists above, which must outlive the table.
    const std::vector<std::string>& types;
  } cases[] = {
      {"xterm-kitty", xtermLike},  {"alacritty", xtermLike},        {"foot", xtermLike},
      {"foot-extra", xtermLike},   {"wezterm", xtermLike},          {"xterm-ghostty", xtermLike},
      {"XTERM-NEW", xtermLike},    {"screen.xterm-new", xtermLike}, {"rxvt-unicode", other},
      {"no-such-terminal", other},
  };
  for (const auto& c : cases) EXPECT_EQ(FallbackTerminalTypes(c.term), c.types) << c.term;
}

// The expected notes hold only where xterm-256color, vt100 and ansi can be loaded.
TEST(TerminalTypeTest, WhatEachTermGets) {
  const struct {
    const char* term;
    bool draws;
    // Compared whole, newline included; empty means nothing is reported. Control bytes must come
    // back as visible text, so byte 0x1B reads \x1B.
    std::string note;
  } cases[] = {
      {nullptr, false, ""},  // unset: the stream form
      {"", false, ""},
      {"dumb", false, ""},
      {"xterm-256color", true, ""},
      {"vt100", true, ""},
      {"xterm-orvantis-test", true,
       "TERM=xterm-orvantis-test has no terminfo entry here; used xterm-256color\n"},
      {"orvantis-test", true, "TERM=orvantis-test has no terminfo entry here; used ansi\n"},
      {"odd\x1b]0;x\x07", true, "TERM=odd\\x1B]0;x\\x07 has no terminfo entry here; used ansi\n"},
  };
  for (const auto& c : cases) {
    const HostTerminal host = LoadHostTerminal(c.term, -1);
    // A std::string can't be built from a null pointer, so the unset case gets a label.
    const std::string name = c.term != nullptr ? c.term : "(unset)";
    // Missing Caps and Caps that can't draw both count as false.
    EXPECT_EQ(host.Caps.has_value() && host.Caps->CanDraw(), c.draws) << name;
    EXPECT_EQ(host.Note, c.note) << name;
  }
}

// The strings are sent as the terminal should get them: with a delay
// (vt100's "$<5>") or without, never the delay's own text.
TEST(TerminalTypeTest, CapabilitiesAreExpandedWithAndWithoutDelays) {
  const struct {
    const char* Type;
    const char* Clear;
  } kCases[] = {
      {"vt100", "\x1b[H\x1b[J"},
      {"xterm-256color", "\x1b[H\x1b[2J"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Type);
    const auto caps = LoadTerminalCapabilities(c.Type, -1);
    ASSERT_TRUE(caps.has_value());
    EXPECT_EQ(caps->Clear, c.Clear);
    EXPECT_EQ(caps->Cup(4, 9), "\x1b[5;10H");
    EXPECT_EQ(caps->Cup(25, 79), "\x1b[26;80H");
    EXPECT_EQ(caps->ClearLineEnd, "\x1b[K");
    EXPECT_EQ(caps->Bold, "\x1b[1m");
  }
}

// For a view of the whole window: each row's start, the scroll region from
// the top down to each row (none where the terminal has no such region) and
// the index, for every row the window may have.
TEST(TerminalTypeTest, TheWholeWindowsRowStartsScrollRegionsAndIndex) {
  const struct {
    const char* Type;
    bool Regions;
  } kCases[] = {{"xterm-256color", true}, {"vt100", true}, {"ansi", false}};
  constexpr int kRows = TerminalCapabilities::kWindowRows;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Type);
    const auto caps = LoadTerminalCapabilities(c.Type, -1);
    ASSERT_TRUE(caps.has_value());
    ASSERT_EQ(caps->RowStarts.Rows(), kRows);
    EXPECT_EQ(caps->RowStart(0), "\x1b[1;1H");
    EXPECT_EQ(caps->RowStart(29), "\x1b[30;1H");
    EXPECT_EQ(caps->RowStart(kRows - 1), "\x1b[512;1H");
    if (c.Regions) {
      ASSERT_EQ(caps->ScrollRegions.Columns(), kRows);
      EXPECT_EQ(caps->ScrollRegion(0), "\x1b[1;1r");
      EXPECT_EQ(caps->ScrollRegion(29), "\x1b[1;30r");
      EXPECT_EQ(caps->ScrollRegion(kRows - 1), "\x1b[1;512r");
    } else {
      EXPECT_TRUE(caps->ScrollRegions.Empty());
    }
    EXPECT_EQ(caps->Index, "\n");
  }
}

// What the description itself makes of a capability for each pair of
// arguments, padded by tputs with the description loaded: every string the
// grids are to give, worked out here all at once.
std::string* collected = nullptr;
int Collect(int byte) {
  collected->push_back(static_cast<char>(byte));
  return byte;
}
std::vector<std::string> Expected(const char* type, const char* capability, int rowCount,
                                  int columnCount) {
  int error = 0;
  if (setupterm(const_cast<char*>(type), -1, &error) != OK) return {};
  std::vector<std::string> strings;
  const char* format = tigetstr(capability);
  if (format != nullptr && format != reinterpret_cast<const char*>(-1)) {
    for (int row = 0; row < rowCount; ++row) {
      for (int column = 0; column < columnCount; ++column) {
        std::string bytes;
        collected = &bytes;
        tputs(tiparm(format, row, column), 1, Collect);
        collected = nullptr;
        strings.push_back(bytes);
      }
    }
  }
  del_curterm(cur_term);
  return strings;
}

// Another description loaded for the length of a scope.
struct OtherTerminal {
  explicit OtherTerminal(const char* type) {
    int error = 0;
    setupterm(const_cast<char*>(type), -1, &error);
  }
  ~OtherTerminal() { del_curterm(cur_term); }
  OtherTerminal(const OtherTerminal&) = delete;
  OtherTerminal& operator=(const OtherTerminal&) = delete;
};

// The cursor moves, row starts and scroll regions are those the
// description gives for every row and column, whenever and in whatever
// order they are asked for: here last first, with another terminal type
// loaded meanwhile. The types: moves and regions without padding
// (xterm-256color, linux), moves with it (vt100), moves that are bytes of
// their own (vt52, whose %c is no number), no region (ansi), neither (dumb).
TEST(TerminalTypeTest, EveryCursorMoveAndRegionIsTheDescriptionsOwn) {
  constexpr int kRows = TerminalCapabilities::kCursorRows;
  constexpr int kColumns = TerminalCapabilities::kCursorColumns;
  constexpr int kWindowRows = TerminalCapabilities::kWindowRows;
  const char* const kTypes[] = {"xterm-256color", "linux", "vt100", "vt52", "ansi", "dumb"};
  for (const char* type : kTypes) {
    SCOPED_TRACE(type);
    const auto caps = LoadTerminalCapabilities(type, -1);
    ASSERT_TRUE(caps.has_value());
    const std::vector<std::string> moves = Expected(type, "cup", kRows, kColumns);
    const std::vector<std::string> starts = Expected(type, "cup", kWindowRows, 1);
    const std::vector<std::string> regions = Expected(type, "csr", 1, kWindowRows);
    const OtherTerminal loaded("vt52");
    ASSERT_EQ(caps->CursorTo.Empty(), moves.empty());
    ASSERT_EQ(caps->RowStarts.Empty(), starts.empty());
    ASSERT_EQ(caps->ScrollRegions.Empty(), regions.empty());
    if (!moves.empty()) {
      ASSERT_EQ(caps->CursorTo.Rows(), kRows);
      ASSERT_EQ(caps->CursorTo.Columns(), kColumns);
      ASSERT_EQ(caps->RowStarts.Rows(), kWindowRows);
    }
    for (int row = kWindowRows - 1; row >= 0; --row) {
      const auto at = static_cast<std::size_t>(row);
      if (!regions.empty()) {
        ASSERT_EQ(caps->ScrollRegion(row), regions[at]) << "region " << row;
      }
      if (!starts.empty()) {
        ASSERT_EQ(caps->RowStart(row), starts[at]) << "start " << row;
      }
      if (moves.empty() || row >= kRows) continue;
      for (int column = kColumns - 1; column >= 0; --column) {
        ASSERT_EQ(caps->Cup(row, column), moves[at * kColumns + static_cast<std::size_t>(column)])
            << row << ", " << column;
      }
    }
    // Asked again: the same strings, kept.
    if (!moves.empty()) {
      EXPECT_EQ(caps->Cup(3, 7), moves[3 * kColumns + 7]);
    }
  }
}

// The colours by the PC's numbers, each the description's setaf or setab of
// the ANSI number: 16 where the terminal has 16, the first 8 where it has
// 8, none where it has none; asked for in any order, another description
// loaded meanwhile.
TEST(TerminalTypeTest, EveryColourIsTheDescriptionsOwnByThePcsNumber) {
  const struct {
    const char* Type;
    int Colours;
  } kCases[] = {{"xterm-256color", 16}, {"xterm", 8}, {"linux", 8}, {"vt100", 0}};
  // The PC's blue 1, green 2, red 4 are ANSI's 4, 2, 1.
  constexpr int kAnsiOfPc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Type);
    const auto caps = LoadTerminalCapabilities(c.Type, -1);
    ASSERT_TRUE(caps.has_value());
    const std::vector<std::string> foregrounds = Expected(c.Type, "setaf", 16, 1);
    const std::vector<std::string> backgrounds = Expected(c.Type, "setab", 16, 1);
    const OtherTerminal loaded("vt52");
    for (int colour = 15; colour >= 0; --colour) {
      const auto ansi = static_cast<std::size_t>(kAnsiOfPc[colour]);
      const bool has = kAnsiOfPc[colour] < c.Colours;
      EXPECT_EQ(caps->Foreground(colour), has ? foregrounds.at(ansi) : "") << colour;
      EXPECT_EQ(caps->Background(colour), has ? backgrounds.at(ansi) : "") << colour;
    }
  }
  const auto xterm = LoadTerminalCapabilities("xterm-256color", -1);
  ASSERT_TRUE(xterm.has_value());
  EXPECT_EQ(xterm->Foreground(1), "\x1b[34m") << "blue";
  EXPECT_EQ(xterm->Background(12), "\x1b[101m") << "bright red";
}

// The grids expand on demand only what tiparm alone gives the same bytes
// of at any time; the rest is expanded with the description loaded.
TEST(TerminalTypeTest, WhichCapabilitiesExpandFromTheirArgumentsAlone) {
  const struct {
    const char* Format;
    bool Alone;
  } kCases[] = {
      {"\x1b[%i%p1%d;%p2%dH", true},
      {"\x1b[%i%p1%d;%p2%dr", true},
      {"\x1b[%i%p1%d;%p2%dH$<5>", false},      // padding: tputs reads the description
      {"\x1bY%p1%' '%+%c%p2%' '%+%c", false},  // a byte that could be '$' before '<'
      {"\x1b&a%p1%dy%p2%dC%PA", false},        // a variable kept for the next
      {"\x1b=%gA%p1%d", false},
      {"%p1%s", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(ExpandsFromArgumentsAlone(c.Format), c.Alone) << c.Format;
}

}  // namespace
