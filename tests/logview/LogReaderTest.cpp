#include "logview/LogReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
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

// Reads as the listing does when it takes the lines shown as they stand
// many at a time (at most `maxLines` a time), each of them checked against
// what ReadLine gives, and the rest line by line.
std::vector<std::string> LinesTakingPlainOnes(LogReader& reader, std::size_t maxLines) {
  std::vector<std::string> lines;
  for (int guard = 0; guard < 10000; ++guard) {
    const LogReader::PlainLines plain = reader.PeekPlainLines(maxLines);
    if (plain.Lines > 0) {
      EXPECT_LE(plain.Lines, maxLines);
      std::string_view bytes = plain.Bytes;
      std::size_t count = 0;
      while (!bytes.empty()) {
        const std::size_t end = bytes.find("\r\n");
        EXPECT_NE(end, std::string_view::npos) << "a plain line without its CR LF";
        EXPECT_LE(end, kKeptCharacters);
        if (end == std::string_view::npos) return lines;
        lines.emplace_back(bytes.substr(0, end));
        bytes.remove_prefix(end + 2);
        ++count;
      }
      EXPECT_EQ(count, plain.Lines);
      reader.SkipPlainLines(plain.Bytes.size());
    } else {
      LogLine line;
      EXPECT_EQ(reader.ReadLine(line), DosErrors::kNone);
      lines.emplace_back(line.View());
    }
    const DosResult<bool> atEnd = reader.AtEnd();
    EXPECT_TRUE(atEnd.Ok());
    if (atEnd.Value) {
      EXPECT_EQ(plain.Lines, 0u) << "a plain line is never the last";
      break;
    }
  }
  return lines;
}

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
      for (const std::size_t maxLines : {std::size_t{1}, std::size_t{2}, SIZE_MAX}) {
        File again(c.Bytes);
        LogReader plain(again.dos, again.handle, blockSize);
        EXPECT_EQ(LinesTakingPlainOnes(plain, maxLines), c.Lines) << "at most " << maxLines;
      }
      // Reading on past the end gives empty lines and no error.
      LogLine line = "stale";
      EXPECT_EQ(reader.ReadLine(line), DosErrors::kNone);
      EXPECT_EQ(line.View(), "");
      EXPECT_TRUE(reader.AtEnd().Value);
    }
  }
}

// The lines shown as they stand are taken as reading them one by one would
// give them, wherever their ends fall among the 64-byte stretches the scan
// looks at and the blocks; and a block of such lines is taken whole, but for
// the line that ends it.
TEST(LogReader, TakesTheLinesShownAsTheyStandManyAtATime) {
  std::string log;
  std::vector<std::string> expected;
  for (int i = 0; i < 3000; ++i) {
    std::string text(static_cast<std::size_t>(i * 37 % 82), static_cast<char>('a' + i % 26));
    if (i % 11 == 0) text += '\n';  // a line feed inside a line is a character
    if (i % 13 == 0) text += '\a';
    log += text + (i % 97 == 0 ? "\r" : "\r\n");  // now and then a carriage return alone
    text.resize(std::min(text.size(), kKeptCharacters));
    expected.push_back(text);
  }
  for (const std::size_t blockSize : {std::size_t{64}, std::size_t{1000}, LogReader::kBlockSize}) {
    for (const std::size_t maxLines : {std::size_t{1}, std::size_t{22}, SIZE_MAX}) {
      SCOPED_TRACE("block size " + std::to_string(blockSize) + ", at most " +
                   std::to_string(maxLines));
      File file(log);
      LogReader reader(file.dos, file.handle, blockSize);
      EXPECT_EQ(LinesTakingPlainOnes(reader, maxLines), expected);
    }
  }

  std::string plainLog;
  constexpr std::size_t kLines = 2000;
  for (std::size_t i = 0; i < kLines; ++i) {
    plainLog += std::string(i * 37 % 81, 'p') + "\r\n";  // every length from 0 to 80
  }
  ASSERT_LT(plainLog.size(), LogReader::kBlockSize);
  File file(plainLog);
  LogReader reader(file.dos, file.handle);
  ASSERT_TRUE(reader.AtEnd().Ok());  // the block is read
  const LogReader::PlainLines plain = reader.PeekPlainLines(SIZE_MAX);
  EXPECT_EQ(plain.Lines, kLines - 1);
  const std::size_t lastLine = plainLog.rfind("\r\n", plainLog.size() - 3) + 2;
  EXPECT_TRUE(plain.Bytes == std::string_view(plainLog).substr(0, lastLine))
      << plain.Bytes.size() << " bytes taken of " << lastLine;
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
