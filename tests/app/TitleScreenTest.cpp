/*
 * Draws the title screen on a test console with a fake clock and DOS, then checks the recorded
 * transcript line by line. The transcript is cut at each CR LF, and the expected 20 lines are 3
 * blank, 8 of logo, 4 blank and 5 of text. The logo is held to rules of width, margin and shading,
 * not to a copy of its picture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Driver.h"
#include "console/TestConsole.h"
#include "dos/FakeDos.h"

namespace {

// Text after the last CR LF is left out, so an unfinished line does not count.
std::vector<std::string> Lines(const std::string& transcript) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = transcript.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(transcript.substr(start, end - start));
  }
  return lines;
}

std::size_t LeadingBlanks(const std::string& line) {
  return line.find_first_not_of(' ');
}

TEST(TitleScreen, LogoKeepsItsShapeRules) {
  FakeClock clock;
  TestConsole console(clock);
  FakeDos dos(clock);
  Program program(console, dos);
  TitleScreen(program);
  const std::vector<std::string> lines = Lines(console.Transcript());
  ASSERT_EQ(lines.size(), 3u + 8u + 4u + 5u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(lines[i], "");
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i + 1);
    const std::string& line = lines[3 + i];
    EXPECT_EQ(line.size(), 60u);
    EXPECT_EQ(LeadingBlanks(line), i == 0 ? 16u : 14u);
    EXPECT_EQ(line.size() - line.find_last_not_of(' ') - 1, i == 7 ? 2u : 0u);
    for (const char c : line) EXPECT_TRUE(c == ' ' || c == '\xDB' || c == '\xB1');
    // The shade lies only down the left side and along the bottom of blocks.
    for (std::size_t column = 0; column < line.size(); ++column) {
      if (line[column] != '\xB1') continue;
      // A shade needs a solid block one row up and two columns to the right: one at index 14 of
      // the second row lies under the block at index 16 of the first.
      const std::string& above = lines[3 + i - 1];
      EXPECT_EQ(above[column + 2], '\xDB') << "shadow at column " << column + 1;
    }
  }
  for (int i = 11; i < 15; ++i) EXPECT_EQ(lines[i], "");
  EXPECT_EQ(lines[15], "            << Front Door : Spitfire : Quillmere >>");
  EXPECT_EQ(LeadingBlanks(lines[16]), 8u);
  EXPECT_EQ(lines[17], "");
  EXPECT_EQ(LeadingBlanks(lines[18]), 17u);
  EXPECT_EQ(lines[19], "");
}

}  // namespace
