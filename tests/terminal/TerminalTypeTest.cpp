// Which terminfo entry a TERM gets, and what the run says about it.
#include <gtest/gtest.h>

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

}  // namespace
