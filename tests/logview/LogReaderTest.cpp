#include "logview/LogReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/TestConsole.h"
#include "dos/FakeDos.h"

namespace {

using namespace std::string_literals;

struct File {
  FakeClock clock;
  FakeDos dos{clock};
  FileHandle handle = kNoHandle;
  explicit File(std::string contents) {
    dos.AddFile("C:\\LOG.TXT", std::move(contents));
    handle = dos.OpenRead("C:\\LOG.TXT").Value;
  }
};

// Reads line after line as the listing does, until the end test says so.
std::vector<std::string> AllLines(LogReader& reader) {
  std::vector<std::string> lines;
  for (int guard = 0; guard < 10000; ++guard) {
    LogLine line;
    EXPECT_EQ(reader.ReadLine(line), DosErrors::kNone);
    lines.emplace_back(line.View());
    const DosResult<bool> atEnd = reader.AtEnd();
    EXPECT_TRUE(atEnd.Ok());
    if (atEnd.Value) break;
  }
  return lines;
}

// Block sizes that put every line end and every pair of bytes across a block
// boundary somewhere, and the size the listing uses.
const std::size_t kBlockSizes[] = {1, 2, 3, 5, 7, 64, LogReader::kBlockSize};

const std::string k80(80, 'x');

TEST(LogReader, SplitsBytesIntoLinesAsTheListingReadsThem) {
  struct Case {
    const char* What;
    std::string Bytes;
    std::vector<std::string> Lines;
  } cases[] = {
      {"empty file: the one empty read", "", {""}},
      {"no final line end", "abc", {"abc"}},
      {"CR LF", "abc\r\ndef\r\n", {"abc", "def"}},
      {"CR alone ends a line too", "abc\rdef\r", {"abc", "def"}},
      {"lone LF is a character", "a\nb\r\n", {"a\nb"}},
      {"LF first in the file is a character", "\nab", {"\nab"}},
      {"CR CR gives an empty line", "a\r\rb", {"a", "", "b"}},
      {"only the first LF goes with the CR", "a\r\n\nb", {"a", "\nb"}},
      {"LF CR: the LF is the line", "a\r\n\n\r\n", {"a", "\n"}},
      {"Ctrl-Z at the end", "a\r\n\x1a", {"a"}},
      {"Ctrl-Z right after a CR", "a\r\x1a", {"a"}},
      {"Ctrl-Z inside a line ends the file",
       "ab\x1a"
       "cd\r\nef",
       {"ab"}},
      {"Ctrl-Z first: one empty read",
       "\x1a"
       "abc\r\n",
       {""}},
      {"80 characters are kept whole", k80 + "\r\nz", {k80, "z"}},
      {"the 81st is skipped with its line end", k80 + "y\r\nz", {k80, "z"}},
      {"a long line is skipped to its end", k80 + std::string(300, 'y') + "\r\nz", {k80, "z"}},
      {"a Ctrl-Z in the skipped part still ends the file", k80 + "yy\x1a\r\nz", {k80}},
      {"every other byte passes unchanged",
       "\0\x1b[31mRED\x07\xff\t\b\r\n"s,
       {"\0\x1b[31mRED\x07\xff\t\b"s}},
  };
  for (const Case& c : cases) {
    for (const std::size_t blockSize : kBlockSizes) {
      SCOPED_TRACE(std::string(c.What) + ", block size " + std::to_string(blockSize));
      File file(c.Bytes);
      LogReader reader(file.dos, file.handle, blockSize);
      EXPECT_EQ(AllLines(reader), c.Lines);
      // Reading on past the end gives empty lines and no error.
      LogLine line = "stale";
      EXPECT_EQ(reader.ReadLine(line), DosErrors::kNone);
      EXPECT_EQ(line.View(), "");
      EXPECT_TRUE(reader.AtEnd().Value);
    }
  }
}

// The board appends to its logs while they are listed.
TEST(LogReader, GivesLinesAppendedAfterTheEndWasSeen) {
  for (const std::size_t blockSize : kBlockSizes) {
    SCOPED_TRACE(blockSize);
    File file("one\r\n");
    LogReader reader(file.dos, file.handle, blockSize);
    LogLine line;
    ASSERT_EQ(reader.ReadLine(line), DosErrors::kNone);
    EXPECT_EQ(line.View(), "one");
    EXPECT_TRUE(reader.AtEnd().Value);

    file.dos.Contents("C:\\LOG.TXT") += "two\r";
    EXPECT_FALSE(reader.AtEnd().Value);
    ASSERT_EQ(reader.ReadLine(line), DosErrors::kNone);
    EXPECT_EQ(line.View(), "two");
    EXPECT_TRUE(reader.AtEnd().Value);

    // The line feed of that carriage return arrives later, with the next line.
    file.dos.Contents("C:\\LOG.TXT") += "\nthree\r\n";
    EXPECT_EQ(AllLines(reader), std::vector<std::string>{"three"});
  }
}

TEST(LogReader, EndsAtTheNewEndOfALogCutShort) {
  File file("aaa\r\nbbb\r\nccc\r\n");
  LogReader reader(file.dos, file.handle, 4);
  LogLine line;
  ASSERT_EQ(reader.ReadLine(line), DosErrors::kNone);
  EXPECT_EQ(line.View(), "aaa");
  file.dos.Contents("C:\\LOG.TXT").resize(6);
  EXPECT_EQ(AllLines(reader), std::vector<std::string>{"b"});
}

TEST(LogReader, ReportsAFailedRead) {
  File file("abc\r\n");
  LogReader reader(file.dos, file.handle);
  file.dos.FailNextFileOperation(DosErrors::kReadFault);
  LogLine line;
  EXPECT_EQ(reader.ReadLine(line), DosErrors::kReadFault);
  file.dos.FailNextFileOperation(DosErrors::kAccessDenied);
  EXPECT_EQ(reader.AtEnd().Error, DosErrors::kAccessDenied);
}

}  // namespace
