// Which terminfo entry a TERM gets, and what the run says about it.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "terminal/TerminalCapabilities.h"

namespace {

TEST(TerminalTypeTest, FallbacksByName) {
  const std::vector<std::string> xtermLike = {"xterm-256color", "xterm", "ansi", "vt100"};
  const std::vector<std::string> other = {"ansi", "vt100"};
  const struct {
    const char* term;
    const std::vector<std::string>& types;
  } cases[] = {
      {"xterm-kitty", xtermLike},  {"alacritty", xtermLike},        {"foot", xtermLike},
      {"foot-extra", xtermLike},   {"wezterm", xtermLike},          {"xterm-ghostty", xtermLike},
      {"XTERM-NEW", xtermLike},    {"screen.xterm-new", xtermLike}, {"rxvt-unicode", other},
      {"no-such-terminal", other},
  };
  for (const auto& c : cases) EXPECT_EQ(FallbackTerminalTypes(c.term), c.types) << c.term;
}

TEST(TerminalTypeTest, WhatEachTermGets) {
  const struct {
    const char* term;
    bool draws;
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
    const std::string name = c.term != nullptr ? c.term : "(unset)";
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
  constexpr auto kRows = static_cast<std::size_t>(TerminalCapabilities::kWindowRows);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Type);
    const auto caps = LoadTerminalCapabilities(c.Type, -1);
    ASSERT_TRUE(caps.has_value());
    ASSERT_EQ(caps->RowStart.size(), kRows);
    EXPECT_EQ(caps->RowStart[0], "\x1b[1;1H");
    EXPECT_EQ(caps->RowStart[29], "\x1b[30;1H");
    EXPECT_EQ(caps->RowStart[kRows - 1], "\x1b[512;1H");
    if (c.Regions) {
      ASSERT_EQ(caps->ScrollRegion.size(), kRows);
      EXPECT_EQ(caps->ScrollRegion[0], "\x1b[1;1r");
      EXPECT_EQ(caps->ScrollRegion[29], "\x1b[1;30r");
      EXPECT_EQ(caps->ScrollRegion[kRows - 1], "\x1b[1;512r");
    } else {
      EXPECT_TRUE(caps->ScrollRegion.empty());
    }
    EXPECT_EQ(caps->Index, "\n");
  }
}

}  // namespace
