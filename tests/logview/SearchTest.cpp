/*
 * Holds LogReader::ReadUntil to tables of results: whether the text was found, how many lines were
 * read, the matching line and the line after it. ExpectSearch repeats a table row for each scan
 * function the processor can run and each block size it is given, with a new file and reader every
 * time, so a result that hung on a block's end or on one particular loop would show. It then reads
 * one more line, which proves that the reader stands right behind the match, or at the end of the
 * log.
 */
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "console/TestConsole.h"
#include "dos/FakeDos.h"
#include "logview/LogReader.h"
#include "logview/Search.h"

namespace {

using namespace std::string_literals;

// Keeps the latest count reported, which ExpectSearch compares with the final one. A search that
// reports nothing leaves 0 and passes as well.
struct NoProgress final : LogReader::Progress {
  void LinesRead(std::uint64_t lines) override { last = lines; }
  std::uint64_t last = 0;
};

struct File {
  FakeClock clock;
  FakeDos dos{clock};
  FileHandle handle = kNoHandle;
  explicit File(std::string contents) {
    dos.AddFile("C:\\LOG.TXT", std::move(contents));
    // Opened in the body and not in an initialiser, since the file must have been added first.
    handle = dos.OpenRead("C:\\LOG.TXT").Value;
  }
};

// Every inner loop this processor runs, so that each is held to the same table.
std::vector<std::pair<const char*, ScanFunction>> Scans() {
  std::vector<std::pair<const char*, ScanFunction>> scans;
  for (const auto& [name, kind] :
       {std::pair{"scalar", ScanKind::Scalar}, std::pair{"sse2", ScanKind::Sse2},
        std::pair{"avx2", ScanKind::Avx2}}) {
    // ScanOfKind gives null for a kind that is not available, and that kind is left out. How many
    // loops are tested therefore depends on the machine.
    if (const ScanFunction scan = ScanOfKind(kind)) scans.emplace_back(name, scan);
  }
  return scans;
}

// Small blocks put a boundary inside a line end or inside the needle. With blocks of 7, "Node
// 1\r\n" has its CR as the last byte of the first block and its LF as the first byte of the
// second.
const std::size_t kBlockSizes[] = {1, 2, 3, 4, 5, 7, 13, 64, 100, LogReader::kBlockSize};

struct Expected {
  bool Found;
  // Includes the matching line. Without a match it is the number of lines in the log: a final line
  // end starts no further line, so "a\r\nb\r\n\r\n" has 3, yet an empty file counts as 1.
  std::uint64_t Lines;
  std::string Line;  // the matching line
  std::string Next;  // the line read after the search
};

void ExpectSearch(const std::string& bytes, const std::string& needle, const Expected& expected,
                  std::span<const std::size_t> blockSizes = kBlockSizes) {
  for (const auto& [name, scan] : Scans()) {
    for (const std::size_t blockSize : blockSizes) {
      SCOPED_TRACE(std::string(name) + ", block size " + std::to_string(blockSize));
      File file(bytes);
      LogReader reader(file.dos, file.handle, blockSize, scan);
      LogLine line;
      NoProgress progress;
      const auto result = reader.ReadUntil(needle, line, progress);
      // Ends only this call of ExpectSearch, with its remaining loops and block sizes; the caller
      // goes on to its next row.
      ASSERT_TRUE(result.Ok());
      EXPECT_EQ(result.Value.Found, expected.Found);
      EXPECT_EQ(result.Value.Lines, expected.Lines);
      // Without a match the content of the line is not part of what is promised, so it is not
      // compared.
      if (expected.Found) {
        EXPECT_EQ(line.View(), expected.Line);
      }
      EXPECT_LE(progress.last, expected.Lines);
      LogLine next;
      ASSERT_EQ(reader.ReadLine(next), DosErrors::kNone);
      EXPECT_EQ(next.View(), expected.Next);
    }
  }
}

const std::string kLog =
    "01-11-92 09:12 Ada Quillby logged on\r\n"
    "01-11-92 09:40 Bo Marsh logged on\r\n"
    "01-11-92 10:02 Cy Node paged the sysop\r\n";

TEST(Search, FindsTheFirstLineHoldingTheText) {
  struct Case {
    const char* What;
    std::string Bytes;
    std::string Needle;
    Expected Result;
  } cases[] = {
      {"on line 1",
       kLog,
       "Ada",
       {true, 1, "01-11-92 09:12 Ada Quillby logged on", "01-11-92 09:40 Bo Marsh logged on"}},
      {"the first of several",
       kLog,
       "logged on",
       {true, 1, "01-11-92 09:12 Ada Quillby logged on", "01-11-92 09:40 Bo Marsh logged on"}},
      {"on the last line, then the empty read",
       kLog,
       "sysop",
       {true, 3, "01-11-92 10:02 Cy Node paged the sysop", ""}},
      {"on a last line without line end", "a\r\nb\r\nthe end", "end", {true, 3, "the end", ""}},
      {"nowhere: all lines read", kLog, "Zed", {false, 3, "", ""}},
      {"nowhere, last line open", "a\r\nb\r\nc", "Zed", {false, 3, "", ""}},
      {"nowhere, last line empty", "a\r\nb\r\n\r\n", "Zed", {false, 3, "", ""}},
      {"empty file", "", "Zed", {false, 1, "", ""}},
      {"case counts", kLog, "ada", {false, 3, "", ""}},
      {"a single character",
       kLog,
       "B",
       {true, 2, "01-11-92 09:40 Bo Marsh logged on", "01-11-92 10:02 Cy Node paged the sysop"}},
      {"the whole line", "x\r\nabc\r\ny", "abc", {true, 2, "abc", "y"}},
      {"a lone line feed is searchable", "a\r\nb\nc\r\nd", "b\nc", {true, 2, "b\nc", "d"}},
      {"the line feed of a line end is not", "ab\r\ncd\r\n", "\ncd", {false, 2, "", ""}},
      {"but a second one is", "ab\r\n\ncd\r\n", "\ncd", {true, 2, "\ncd", ""}},
      {"its rarer bytes right after a line end", "x\rQZ\r\n", "aQZ", {false, 2, "", ""}},
      {"a needle across a line end never matches", "ab\r\ncd\r\n", "b\r\nc", {false, 2, "", ""}},
      {"nothing after a Ctrl-Z",
       "ab\r\ncd\x1a"
       "ef\r\nneedle\r\n",
       "needle",
       {false, 2, "", ""}},
      {"a Ctrl-Z right after the line",
       "ab\r\n\x1a"
       "needle",
       "needle",
       {false, 1, "", ""}},
      {"bytes of every kind",
       "\0\x1b[31mRED\r\n\xff\xfe\r\n"s,
       "\x1b[31m",
       {true, 1, "\0\x1b[31mRED"s, "\xff\xfe"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ExpectSearch(c.Bytes, c.Needle, c.Result);
  }
}

// Only the first 80 characters of a line are kept, and only they are searched.
TEST(Search, LooksOnlyAtTheKeptCharacters) {
  // 74 + 6 = 80, so the needle just fits into the kept characters. With 75 before it the final e
  // falls on column 81, and only "needl" is kept.
  const std::string x74(74, 'x');
  const std::string x75(75, 'x');
  struct Case {
    const char* What;
    std::string Bytes;
    Expected Result;
  } cases[] = {
      {"ending on column 80", x74 + "needle\r\nnext", {true, 1, x74 + "needle", "next"}},
      {"ending on column 81", x75 + "needle\r\nnext", {false, 2, "", ""}},
      {"after column 80 of a long line",
       std::string(300, 'x') + "needle\r\nnext",
       {false, 2, "", ""}},
      {"far along a long line, then early on the next",
       std::string(5000, 'n') + "needle" + std::string(5000, 'e') + "\r\nxx needle\r\n",
       {true, 2, "xx needle", ""}},
      {"after column 80, then within it",
       x75 + "needle\r\n" + x74 + "needle",
       {true, 2, x74 + "needle", ""}},
      {"in a line after the long one's CR LF",
       std::string(200, 'e') + "\r\nneedle",
       {true, 2, "needle", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ExpectSearch(c.Bytes, "needle", c.Result);
  }
}

// The rarer bytes of a needle may come right after the end of a long line,
// with the needle's start inside that line: the next line is still searched.
TEST(Search, ALongLineDoesNotHideTheNextOne) {
  const std::string longLine(100, 'y');
  for (const std::string next : {"QZ yyQZ", "yQZ yyQZ", "QZyyQZ", "Z yyQZ"}) {
    SCOPED_TRACE(next);
    ExpectSearch(longLine + "\r" + next + "\r\n", "yyQZ", {true, 2, next, ""});
    ExpectSearch(longLine + "\r\n" + next + "\r\n", "yyQZ", {true, 2, next, ""});
  }
}

// An empty search text occurs in every line that holds a character.
TEST(Search, EmptyTextFindsTheFirstLineWithACharacter) {
  ExpectSearch("\r\n\r\n\r\nx\r\ny", "", {true, 4, "x", "y"});
  ExpectSearch("\r\n\r\n", "", {false, 2, "", ""});
  ExpectSearch("", "", {false, 1, "", ""});
}

// A needle anywhere in a block, across each boundary, in blocks of each size.
TEST(Search, FindsATextAcrossBlockBoundaries) {
  // The two lines in front take 21 bytes, so the needle starts at offset 21 + before. At 39 it
  // covers bytes 60 to 65 and crosses the end of a 64-byte block. The longest line is 69 + 6 = 75
  // characters, still within the 80 kept.
  for (std::size_t before = 0; before < 70; before += 3) {
    SCOPED_TRACE(before);
    const std::string line = std::string(before, '.') + "Node 9";
    ExpectSearch("Node 1\r\nNode 8 Node\r\n" + line + "\r\nafter\r\n", "Node 9",
                 {true, 3, line, "after"});
  }
}

// The vector loops count line ends in byte lanes that must be summed before
// they wrap, and stop on the first candidate of a long stretch.
TEST(Search, CountsLinesOverLongStretches) {
  // The default list would not do alone: most of its blocks, at 100 bytes or fewer, cannot hold
  // even 255 line ends in a row.
  const std::size_t blockSizes[] = {4000, LogReader::kBlockSize};
  // A byte lane holds at most 255. In a 16-byte vector each lane sees one byte in 16, so a run of
  // CRs fills it after 255 * 16 = 4080 of them; the two largest counts go far beyond that.
  for (const std::size_t count : {255u, 256u, 4000u, 70000u, 200000u}) {
    SCOPED_TRACE(count);
    const std::string bytes(count, '\r');
    ExpectSearch(bytes + "Qx", "Qx", {true, count + 1, "Qx", ""}, blockSizes);
    ExpectSearch(bytes, "Qx", {false, count, "", ""}, blockSizes);
    std::string lines;
    for (std::size_t i = 0; i < count / 8; ++i) lines += "a b c\r\n";
    ExpectSearch(lines + "a b Q\r\n", "b Q", {true, count / 8 + 1, "a b Q", ""}, blockSizes);
  }
}

}  // namespace
