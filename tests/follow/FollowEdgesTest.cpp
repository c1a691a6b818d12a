// --follow at its edges: a key whose scan code reads as a letter, a log
// moved in from a folder nobody watches, and the tags of two nodes' logs of
// one name, kept to the tag's room.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "follow/FollowPrinter.h"
#include "tests/e2e/Harness.h"
#include "tests/e2e/TempBoard.h"

namespace {

void Append(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

RunOptions FollowIn(const TempBoard& board, std::vector<std::string> names) {
  RunOptions options;
  options.Arguments = {"--follow"};
  options.Arguments.insert(options.Arguments.end(), names.begin(), names.end());
  options.Environment = {{"ORVANTIS_DRIVE_C", board.Root()}};
  options.WorkingDirectory = board.NodeDirectory();
  return options;
}

// An extended key comes as a 0 and then its scan code, and the scan codes
// of PgDn and PgUp are the codes of Q and I: only Q and Escape typed as
// themselves end it.
TEST(FollowEdges, AKeyWhoseScanCodeIsALetterDoesNotEndIt) {
  // What shows after each key and the line appended after it: PgUp pauses
  // (the line waits, counted), End goes live again.
  const struct {
    const char* Key;
    const char* Bytes;
    const char* Shows;
  } kKeys[] = {
      {"PgDn", "\x1b[6~", "after PgDn"},
      {"PgUp", "\x1b[5~", "PAUSED, 1 new"},
      {"End", "\x1b[F", "after End"},
      {"F1", "\x1bOP", "after F1"},
  };
  const TempBoard board;
  const std::string log = board.NodeDirectory() + "/FD.LOG";
  Append(log, "+ 14:00:01 Connect 2400\r\n");
  TerminalSession session(FollowIn(board, {"FD.LOG"}));
  ASSERT_TRUE(session.WaitForText("Connect 2400")) << session.ScreenText();
  int line = 0;
  for (const auto& key : kKeys) {
    SCOPED_TRACE(key.Key);
    session.Type(key.Bytes);
    const std::string after = "+ 14:01:0" + std::to_string(line++) + " after " + key.Key;
    Append(log, after + "\r\n");
    ASSERT_TRUE(session.WaitForText(key.Shows)) << session.ScreenText();
    ASSERT_EQ(session.WaitForExit(100), -1) << "still following";
  }
  EXPECT_NE(session.ScreenText().find("after PgUp"), std::string::npos) << "kept while paused";
  session.Type("q");
  EXPECT_EQ(session.WaitForExit(), 0);
}

// The board's maintenance writes the new log elsewhere and moves it in: the
// kernel reports that as a name moved into the watched folder, and nothing
// else happens in it afterwards.
TEST(FollowEdges, ALogMovedInFromAnotherFolderIsFollowed) {
  const TempBoard board;
  const std::string elsewhere = board.Root() + "/work";
  std::filesystem::create_directories(elsewhere);
  TerminalSession session(FollowIn(board, {"FD.LOG"}));
  ASSERT_TRUE(session.WaitForText("not there yet; waiting for it")) << session.ScreenText();
  Append(elsewhere + "/FD.LOG", "  Sat 11 Jan 92, FD 2.02 start\r\n+ 00:00:01 Line 1 waiting\r\n");
  std::filesystem::rename(elsewhere + "/FD.LOG", board.NodeDirectory() + "/FD.LOG");
  EXPECT_TRUE(session.WaitForText("+ 00:00:01 Line 1 waiting")) << session.ScreenText();
  EXPECT_NE(session.ScreenText().find("FD 2.02 start"), std::string::npos) << "from its start";
  session.Type("q");
  EXPECT_EQ(session.WaitForExit(), 0);
}

// Two nodes' logs of one name are numbered, and the number goes inside the
// tag's eight characters, not after them: the columns stay as they are.
TEST(FollowEdges, TwoNodesTagsAreNumberedWithinEightCharacters) {
  const struct {
    std::vector<std::string> Names;
    std::vector<std::string> Tags;
  } kCases[] = {
      {{"C:\\SF\\NODE1\\Heysysop.Log", "C:\\SF\\NODE2\\HEYSYSOP.LOG"},
       {"HEYSYS-1: ", "HEYSYS-2: "}},
      {{"C:\\SF\\NODE1\\CALLERS.LOG", "/srv/node2/callers.log", "FD.LOG"},
       {"CALLER-1: ", "CALLER-2: ", "FD:       "}},
      {{"/srv/a/averyverylongname.txt", "/srv/b/AVERYVERYLONGNAME.TXT"},
       {"AVERYV-1: ", "AVERYV-2: "}},
      // Ten nodes' logs: the tenth's number takes a letter more of the name.
      {{"/n1/FD.LOG", "/n2/FD.LOG", "/n3/FD.LOG", "/n4/FD.LOG", "/n5/FD.LOG", "/n6/FD.LOG",
        "/n7/FD.LOG", "/n8/FD.LOG", "/n9/FD.LOG", "/n10/Heysysop.Log", "/n10/HEYSYSOP.LOG"},
       {"FD-1:     ", "FD-2:     ", "FD-3:     ", "FD-4:     ", "FD-5:     ", "FD-6:     ",
        "FD-7:     ", "FD-8:     ", "FD-9:     ", "HEYSY-10: ", "HEYSY-11: "}},
  };
  for (const auto& test : kCases) {
    const std::vector<std::string> tags = FollowTags(test.Names);
    EXPECT_EQ(tags, test.Tags) << test.Names[0];
    for (const std::string& tag : tags) EXPECT_LE(tag.find(':'), 8U) << tag;
  }
}

}  // namespace
