// The parts of --follow that decide without touching the host: lines cut
// from bytes as they come, the start of the last lines, each file's state
// from look to look, the tagged output, and the board's log names.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dos/FakeDos.h"
#include "follow/Follow.h"
#include "follow/FollowFilter.h"
#include "follow/FollowLines.h"
#include "follow/FollowPrinter.h"
#include "follow/FollowState.h"
#include "tests/bbsfiles/NodeRecordBytes.h"

namespace {

using Pieces = std::vector<LinePiece>;

// A piece that ends its line. The flag is what tells it from the pieces made by Open below, so two
// pieces with the same text compare unequal when one was closed by a line end and the other was
// given out unfinished.
LinePiece Line(std::string text) {
  return {std::move(text), true};
}
LinePiece Open(std::string text) {
  return {std::move(text), false};
}

// --- lines -------------------------------------------------------------------

struct LinesCase {
  const char* What;
  // Where the chunks are split is part of the case: "a\r" then "\nb\r\n" must give the same two
  // lines as the bytes in one piece.
  std::vector<std::string> Chunks;  // added one after another, at time 0
  Pieces Expected;
};

TEST(LineAssembler, CutsLinesAtEveryLineEndWhereverTheChunksSplitThem) {
  const std::vector<LinesCase> cases = {
      {"CR LF, as DOS writes", {"a\r\nb\r\n"}, {Line("a"), Line("b")}},
      {"LF alone, as a host tool writes", {"a\nb\n"}, {Line("a"), Line("b")}},
      {"CR alone", {"a\rb\r"}, {Line("a"), Line("b")}},
      {"CR LF split across two reads is one end", {"a\r", "\nb\r\n"}, {Line("a"), Line("b")}},
      {"LF CR is two ends: an empty line between", {"a\n\rb\n"}, {Line("a"), Line(""), Line("b")}},
      {"empty lines stay", {"\r\n\r\nx\r\n"}, {Line(""), Line(""), Line("x")}},
      {"a line without its end is held", {"a\r\nhalf"}, {Line("a")}},
      {"the held part and its rest are one line", {"ha", "lf\r\n"}, {Line("half")}},
      {"Ctrl-Z dropped: DOS may append after one",
       {"a\x1a\r\n\x1a"
        "b\r\n"},
       {Line("a"), Line("b")}},
      {"other control bytes stay in the line", {"a\tb\x07\r\n"}, {Line("a\tb\x07")}},
  };
  for (const LinesCase& c : cases) {
    // A new assembler for each case, since it carries held text and a pending carriage return from
    // one Add to the next. The pieces of all chunks gather in one list, so a case states what
    // comes out in total, not after which chunk.
    LineAssembler lines;
    Pieces out;
    // Time stands at 0 and Timeout is not called here, so a line without its end stays held. That
    // is why "a\r\nhalf" gives the first line and nothing of the second.
    for (const std::string& chunk : c.Chunks) lines.Add(chunk, 0, out);
    EXPECT_EQ(out, c.Expected) << c.What;
  }
}

TEST(LineAssembler, GivesOutAQuietLineAfterTheQuietTimeAndTheRestContinuesIt) {
  LineAssembler lines;
  Pieces out;
  EXPECT_FALSE(lines.DeadlineMs()) << "nothing held, no timer";
  lines.Add("Connect 24", 1000, out);
  // The deadline is an absolute time, counted from the last Add, and not a span to wait. A caller
  // has to ask for it again after each Add.
  ASSERT_EQ(lines.DeadlineMs(), 1000 + LineAssembler::kQuietMs);
  lines.Timeout(1000 + LineAssembler::kQuietMs - 1, out);
  EXPECT_TRUE(out.empty()) << "not quiet long enough";
  lines.Add("00", 1200, out);  // more of it: the quiet time starts again
  // This is the deadline of the first Add, now 200 ms too early: the bytes added at 1200 moved it.
  // An assembler that kept the first deadline would cut "Connect 2400" here.
  lines.Timeout(1000 + LineAssembler::kQuietMs, out);
  EXPECT_TRUE(out.empty());
  lines.Timeout(1200 + LineAssembler::kQuietMs, out);
  EXPECT_EQ(out, Pieces{Open("Connect 2400")});
  // What was given out is no longer held, so the timer is off again. Otherwise a caller waiting on
  // the deadline would wake for nothing.
  EXPECT_FALSE(lines.DeadlineMs());
  // The text already given out is not repeated: the rest comes as a piece of its own, and its flag
  // closes the line that the open piece began.
  lines.Add(" baud\r\n", 5000, out);
  EXPECT_EQ(out, (Pieces{Open("Connect 2400"), Line(" baud")}));
}

TEST(LineAssembler, ALineTooLongToHoldGoesOutInPieces) {
  LineAssembler lines;
  Pieces out;
  // Two full pieces and 10 bytes over. The full ones go out open, without waiting for a line end
  // or the quiet time, and the CR LF closes the 10 bytes left.
  const std::string longLine(LineAssembler::kLongestPiece * 2 + 10, 'x');
  lines.Add(longLine + "\r\n", 0, out);
  ASSERT_EQ(out.size(), 3U);
  EXPECT_EQ(out[0], Open(std::string(LineAssembler::kLongestPiece, 'x')));
  EXPECT_EQ(out[1], Open(std::string(LineAssembler::kLongestPiece, 'x')));
  EXPECT_EQ(out[2], Line(std::string(10, 'x')));
}

TEST(LineAssembler, ResetForgetsAHalfLineAndAPendingCarriageReturn) {
  LineAssembler lines;
  Pieces out;
  // The carriage return ends "a" at once and is remembered, so that a line feed right after it
  // would be swallowed as the second half of CR LF. Reset must drop that memory too, or the next
  // file's first empty line would be lost.
  lines.Add("a\r", 0, out);
  lines.Reset();
  lines.Add("\nb\r\n", 0, out);  // a new file: its line feed is a line end
  EXPECT_EQ(out, (Pieces{Line("a"), Line(""), Line("b")}));
}

// --- the last lines ------------------------------------------------------------

struct TailCase {
  const char* What;
  std::string File;
  std::size_t Lines;
  std::string Expected;  // the file from the start found
};

TEST(TailStart, FindsTheLastLinesAsTheAssemblerCutsThem) {
  // 170010 bytes, of which the last two lines take 70008, so the start to be found is offset
  // 100002. A search that loses its count or a line end between two blocks goes wrong here.
  const std::string big =
      std::string(100000, 'a') + "\r\n" + std::string(70000, 'b') + "\r\nlast\r\n";
  // The counting has to agree with LineAssembler, or the follower would start with too many or too
  // few lines. So CR LF is one end, a Ctrl-Z is not text, and a Ctrl-Z between CR and LF parts
  // them: in "a\r\x1a\nb\n" the last two lines are the empty one and "b".
  const std::vector<TailCase> cases = {
      {"two of three CR LF lines", "one\r\ntwo\r\nthree\r\n", 2, "two\r\nthree\r\n"},
      {"more lines than the file has", "one\r\ntwo\r\n", 5, "one\r\ntwo\r\n"},
      {"a last line without its end counts", "one\r\ntwo\r\nhal", 2, "two\r\nhal"},
      {"LF lines", "a\nb\nc\n", 1, "c\n"},
      {"CR lines", "a\rb\rc\r", 2, "b\rc\r"},
      {"an empty line is a line", "a\r\n\r\nb\r\n", 2, "\r\nb\r\n"},
      {"a trailing Ctrl-Z is no line", "a\r\nb\r\n\x1a", 1, "b\r\n\x1a"},
      {"a Ctrl-Z between CR and LF makes them two ends", "a\r\x1a\nb\n", 2, "\x1a\nb\n"},
      {"an empty file", "", 3, ""},
      {"over block boundaries", big, 2, std::string(70000, 'b') + "\r\nlast\r\n"},
  };
  for (const TailCase& c : cases) {
    // Reads as a file does: fewer bytes than asked for near the end, with the count returned. An
    // offset past the end would make substr throw, which fails the test.
    const auto readAt = [&](std::uint64_t at, char* buffer, std::size_t size) {
      const std::string part = c.File.substr(static_cast<std::size_t>(at), size);
      part.copy(buffer, part.size());
      return part.size();
    };
    const std::uint64_t start = TailStart(c.File.size(), c.Lines, readAt);
    EXPECT_EQ(c.File.substr(static_cast<std::size_t>(start)), c.Expected) << c.What;
  }
}

TEST(TailStart, LooksBackNoFurtherThanItsLimit) {
  // 5003 bytes with the one line end near the front. With a look back of 1000 the search stops at
  // 4003 without having found it, and that offset is the answer although it lies inside a line.
  const std::string file = "x\r\n" + std::string(5000, 'a');
  std::uint64_t lowest = file.size();
  const auto readAt = [&](std::uint64_t at, char* buffer, std::size_t size) {
    // Keeps the lowest offset asked for. Comparing it for equality shows both that the search went
    // all the way to its limit and that it read nothing before it.
    lowest = std::min(lowest, at);
    file.substr(static_cast<std::size_t>(at), size).copy(buffer, size);
    return size;
  };
  EXPECT_EQ(TailStart(file.size(), 2, readAt, 1000), file.size() - 1000)
      << "a line longer than the look back starts where the look ended";
  EXPECT_EQ(lowest, file.size() - 1000);
}

// --- each file's state ----------------------------------------------------------

NamedEntry File(std::uint64_t inode, std::uint64_t size) {
  // The first number is 1 in every identity filled in by these tests, so it is the inode that
  // tells one file from another.
  return {EntryKind::kRegularFile, {1, inode, size}};
}
NamedEntry Missing() {
  return {EntryKind::kMissing, {}};
}

// A file's bytes as the host would read them, for the state's looks.
struct FakeFile {
  std::uint64_t Inode = 7;
  std::string Bytes;
  // The size is copied at the time of the call. After changing Bytes a test has to take the
  // identity again, unless it wants an old look at the size, as the test of a cut between two
  // steps does.
  FileIdentity Identity() const { return {1, Inode, Bytes.size()}; }
  NamedEntry Named() const { return {EntryKind::kRegularFile, Identity()}; }
  // The reader holds a pointer to this object: it sees Bytes as they are when it is called, not
  // when it was made, and the FakeFile must outlive it.
  ReadAt Reader() const {
    return [this](std::uint64_t at, char* buffer, std::size_t size) {
      // Past the end there is nothing to read, which is no error. The check also keeps substr from
      // throwing when the file was cut below the offset asked for.
      if (at >= Bytes.size()) return std::size_t{0};
      const std::string part = Bytes.substr(static_cast<std::size_t>(at), size);
      part.copy(buffer, part.size());
      return part.size();
    };
  }
};

// Carries out a plan's reading as the host does, and gives what was read.
std::string Carry(FollowState& state, const FollowPlan& plan, const FakeFile& file) {
  // ReadTo may be kToItsEnd or a size seen earlier, so it is held to the bytes that are there.
  const std::uint64_t to = std::min<std::uint64_t>(plan.ReadTo, file.Bytes.size());
  if (to <= plan.ReadFrom) return {};
  std::string bytes = file.Bytes.substr(static_cast<std::size_t>(plan.ReadFrom),
                                        static_cast<std::size_t>(to - plan.ReadFrom));
  // The state is told the offset after the bytes and the bytes themselves. It needs both: the
  // offset to go on from, and the text to recognise at the next look whether the file was
  // rewritten.
  state.Read(to, bytes);
  return bytes;
}

// Opens `file` from its start and reads it whole at the first look; gives
// the identity the host holds for it.
FileIdentity OpenedAndReadWhole(FollowState& state, const FakeFile& file) {
  // FollowState does no input of its own. Plan says what is to be done, and the caller reports
  // back what it did: Opened after an open, Read after a read, Dropped after a close. This plan is
  // not looked at, as a regular file seen under the name with none held calls for an open.
  NamedEntry named = file.Named();
  state.Plan(nullptr, &named);
  state.Opened(0, file.Reader());
  FileIdentity held = file.Identity();
  Carry(state, state.Plan(&held, nullptr, file.Reader()), file);
  return held;
}

TEST(FollowState, ReadsWhatIsAppendedAndACutFileFromItsStart) {
  FollowState state;
  FakeFile file{7, std::string(100, 'a')};
  NamedEntry named = file.Named();
  FollowPlan plan = state.Plan(nullptr, &named);
  EXPECT_TRUE(plan.Open);
  EXPECT_EQ(plan.Note, FollowNote::kNone) << "a file there at the start is simply shown";
  // Opened at 60 of 100 bytes, as when the last lines to show begin there. The next plan reads 60
  // to 100 and leaves the first 60 alone.
  EXPECT_EQ(state.Opened(60, file.Reader()), FollowNote::kNone);
  FileIdentity held = file.Identity();
  plan = state.Plan(&held, nullptr, file.Reader());
  EXPECT_EQ(plan.ReadFrom, 60U);
  EXPECT_EQ(plan.ReadTo, 100U);
  Carry(state, plan, file);
  // Now the held file and the one under the name are both given. They are the same inode, so the
  // file is kept, and as its size is what was read, the range is empty.
  plan = state.Plan(&held, &named, file.Reader());
  EXPECT_EQ(plan.ReadTo, plan.ReadFrom) << "nothing new";
  EXPECT_FALSE(plan.Drop);
  // Cleared and written again before the look: all of it is new.
  file.Bytes = "after the cut 1\r\nafter the cut 2\r\n";
  // The new text is 34 bytes, less than the 100 already read, and that is what shows the cut.
  // Reading begins again at 0, so the plan covers all 34 bytes.
  held = file.Identity();
  plan = state.Plan(&held, nullptr, file.Reader());
  EXPECT_EQ(plan.Note, FollowNote::kCut);
  EXPECT_EQ(Carry(state, plan, file), file.Bytes) << "the lines written after the cut";
  // 40 bytes now. The position moved to 34 with the last read, so just the 6 new ones are read,
  // and the cut is not noted a second time.
  file.Bytes += "more\r\n";  // the board writes on
  held = file.Identity();
  plan = state.Plan(&held, nullptr, file.Reader());
  EXPECT_EQ(plan.Note, FollowNote::kNone);
  EXPECT_EQ(Carry(state, plan, file), "more\r\n");
}

TEST(FollowState, AFileRewrittenInPlaceIsReadFromItsStartWhateverItsSize) {
  struct Case {
    const char* What;
    std::string Now;  // the file at the next look, read before as "line 1..3"
    FollowNote Expected;
    std::string Read;
  };
  // 24 bytes, all read before the change. Sizes of 24 and more are where the size says nothing of
  // a rewrite: the state has to compare the bytes before its position with those it read.
  const std::string before = "line 1\r\nline 2\r\nline 3\r\n";
  const std::vector<Case> cases = {
      {"appended to", before + "line 4\r\n", FollowNote::kNone, "line 4\r\n"},
      {"rewritten longer than it was", "other 1\r\nother 2\r\nother 3\r\nother 4\r\n",
       FollowNote::kRewritten, "other 1\r\nother 2\r\nother 3\r\nother 4\r\n"},
      {"rewritten as long as it was", "LINE 1\r\nLINE 2\r\nLINE 3\r\n", FollowNote::kRewritten,
       "LINE 1\r\nLINE 2\r\nLINE 3\r\n"},
      {"only its last byte differs", before.substr(0, before.size() - 1) + "x+",
       FollowNote::kRewritten, before.substr(0, before.size() - 1) + "x+"},
      {"cut and written shorter", "new\r\n", FollowNote::kCut, "new\r\n"},
  };
  for (const Case& c : cases) {
    FollowState state;
    FakeFile file{7, before};
    OpenedAndReadWhole(state, file);
    file.Bytes = c.Now;
    const FileIdentity held = file.Identity();
    // No entry for the name is passed: a rewrite is found from the held file alone, its inode
    // unchanged.
    const FollowPlan plan = state.Plan(&held, nullptr, file.Reader());
    EXPECT_EQ(plan.Note, c.Expected) << c.What;
    EXPECT_EQ(Carry(state, plan, file), c.Read) << c.What;
  }
  // Cut between the look at its size and the read of the last bytes.
  FollowState state;
  FakeFile file{7, before};
  const FileIdentity held = OpenedAndReadWhole(state, file);
  // The identity still says 24 bytes while the reader finds none. The missing bytes must count as
  // a cut, not as a rewrite and not as a file with nothing new.
  file.Bytes.clear();
  EXPECT_EQ(state.Plan(&held, nullptr, file.Reader()).Note, FollowNote::kCut);
}

TEST(FollowState, ATrailingCtrlZIsReadAgainAtTheNextLook) {
  struct Case {
    const char* What;
    std::string Before;  // read whole at the first look
    std::string Now;
    std::string Read;  // at the next look
    FollowNote Expected;
  };
  // A closing Ctrl-Z is read but not counted as passed. "NO CARRIER\r\n" is 12 bytes and the
  // Ctrl-Z the 13th: the next look reads from 12, where DOS has written CONNECT over it. Going on
  // from 13 would lose the C. The padded record shrinks from 23 bytes to 6, yet is no cut, since
  // its text ended at 3.
  const std::vector<Case> cases = {
      {"a DOS append over the closing Ctrl-Z", "NO CARRIER\r\n\x1a",
       "NO CARRIER\r\nCONNECT 2400\r\n\x1a", "CONNECT 2400\r\n\x1a", FollowNote::kNone},
      {"a one-letter line written over it", "a\r\n\x1a", "a\r\nb\r\n\x1a", "b\r\n\x1a",
       FollowNote::kNone},
      {"a host tool appends after it", "a\r\n\x1a",
       "a\r\n\x1a"
       "b\n",
       "\x1a"
       "b\n",
       FollowNote::kNone},
      {"a record padded with Ctrl-Z", "a\r\n" + std::string(20, '\x1a'), "a\r\nb\r\n", "b\r\n",
       FollowNote::kNone},
      {"the text before it rewritten", "one\r\n\x1a", "two\r\nthree\r\n", "two\r\nthree\r\n",
       FollowNote::kRewritten},
  };
  for (const Case& c : cases) {
    FollowState state;
    FakeFile file{7, c.Before};
    OpenedAndReadWhole(state, file);
    file.Bytes = c.Now;
    const FileIdentity held = file.Identity();
    const FollowPlan plan = state.Plan(&held, nullptr, file.Reader());
    EXPECT_EQ(plan.Note, c.Expected) << c.What;
    EXPECT_EQ(Carry(state, plan, file), c.Read) << c.What;
  }
  // Read in two blocks, the Ctrl-Z alone in the second.
  FollowState state;
  FakeFile file{7, "abc\r\n\x1a"};
  NamedEntry named = file.Named();
  state.Plan(nullptr, &named);
  state.Opened(0, file.Reader());
  // The second block holds no text at all, so the state must step back over the Ctrl-Z to 5 and
  // still have the text of the first block to compare with. One that looked at the last block
  // alone would start at 6 and lose the X.
  state.Read(5, "abc\r\n");
  state.Read(6, "\x1a");
  file.Bytes = "abc\r\nX\r\n";
  FileIdentity held = file.Identity();
  FollowPlan plan = state.Plan(&held, nullptr, file.Reader());
  EXPECT_EQ(plan.Note, FollowNote::kNone);
  EXPECT_EQ(Carry(state, plan, file), "X\r\n");
}

TEST(FollowState, AFileRenamedAwayIsReadToItsRealEndBeforeItsNameIsFollowedAgain) {
  FollowState state;
  FakeFile file{7, std::string(10, 'a')};
  NamedEntry named = file.Named();
  state.Plan(nullptr, &named);
  state.Opened(0);
  state.Read(10, file.Bytes);
  FileIdentity held{1, 7, 25};                   // written to before the rename
  named = {EntryKind::kRegularFile, {1, 8, 0}};  // the new log under the name
  // The inode held is 7 and the one under the name is 8. One plan carries the whole change, to be
  // done in order: read the old file out, drop it, open the new one. Dropping first would lose
  // what was written after offset 10.
  FollowPlan plan = state.Plan(&held, &named);
  EXPECT_EQ(plan.ReadFrom, 10U);
  EXPECT_EQ(plan.ReadTo, FollowPlan::kToItsEnd)
      << "not only to the size seen: the board may have written after that look";
  EXPECT_TRUE(plan.Drop);
  EXPECT_TRUE(plan.Open);
  EXPECT_EQ(plan.Note, FollowNote::kNone);
  // Dropped comes before Opened, as the state follows one file at a time. The note about the new
  // file waits for Opened, because until then the open may still fail.
  state.Dropped();
  EXPECT_EQ(state.Opened(0), FollowNote::kReplaced) << "said once the new file is open";

  // Renamed away with nothing in its place: read out, then waited for.
  FollowState other;
  named = file.Named();
  other.Plan(nullptr, &named);
  other.Opened(0);
  // This file was opened but not read, so its 12 bytes are still owed when its name is found
  // missing. They are read before the file is let go.
  held = {1, 7, 12};
  named = Missing();
  plan = other.Plan(&held, &named);
  EXPECT_EQ(plan.ReadTo, FollowPlan::kToItsEnd);
  EXPECT_TRUE(plan.Drop);
  EXPECT_FALSE(plan.Open);
  EXPECT_EQ(plan.LeftNote, FollowNote::kGone);
  other.Dropped();
  plan = other.Plan(nullptr, &named);
  EXPECT_EQ(plan.LeftNote, FollowNote::kNone) << "said once";
  // A file under the name again, after the loss was noted. It is noted as appeared, not as
  // replaced, because nothing was held when it came.
  named = File(9, 3);
  plan = other.Plan(nullptr, &named);
  EXPECT_TRUE(plan.Open);
  EXPECT_EQ(other.Opened(0), FollowNote::kAppeared);
}

TEST(FollowState, EachNoteIsGivenOnceUntilTheFileChangesAgain) {
  struct Step {
    NamedEntry Named;
    FollowNote Expected;
  };
  const NamedEntry notAFile{EntryKind::kDirectory, {}};
  const NamedEntry refused{EntryKind::kNoPermission, {}};
  // One state goes through all the steps, so a note depends on what came before: a missing name is
  // kWaiting at the start but kGone once something had been seen there.
  const std::vector<Step> steps = {
      {Missing(), FollowNote::kWaiting},  // at the start
      {Missing(), FollowNote::kNone},     // still waiting: nothing more
      {notAFile, FollowNote::kNotAFile},  // a directory in its place
      {notAFile, FollowNote::kNone},     {refused, FollowNote::kRefused},
      {Missing(), FollowNote::kGone},    {Missing(), FollowNote::kNone},
  };
  FollowState state;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    NamedEntry named = steps[i].Named;
    EXPECT_EQ(state.Plan(nullptr, &named).LeftNote, steps[i].Expected) << "step " << i;
  }
  NamedEntry named = File(3, 0);
  EXPECT_TRUE(state.Plan(nullptr, &named).Open);
  EXPECT_EQ(state.Opened(0), FollowNote::kAppeared);
}

TEST(FollowState, AFileThatCannotBeOpenedIsSaidOnceForItsCauseAndNeverSaidToBeThere) {
  struct Step {
    NamedEntry Named;
    FollowNote Failure;  // the open's (kNone: it opens)
    FollowNote Expected;
  };
  // What was last said is remembered with its cause and its file. Growing from 10 to 12 bytes
  // makes no new case; another cause does, and so does another inode with the same cause, or the
  // user would not learn that the new file fails as well.
  const std::vector<Step> steps = {
      {File(5, 10), FollowNote::kRefused, FollowNote::kRefused},  // at the start
      {File(5, 10), FollowNote::kRefused, FollowNote::kNone},     // each look after
      {File(5, 12), FollowNote::kRefused, FollowNote::kNone},     // written to, still refused
      {File(5, 12), FollowNote::kNoDescriptors, FollowNote::kNoDescriptors},  // another cause
      {File(5, 12), FollowNote::kNoDescriptors, FollowNote::kNone},
      {File(6, 0), FollowNote::kNoDescriptors, FollowNote::kNoDescriptors},  // another file
      {File(6, 0), FollowNote::kNone, FollowNote::kAppeared},                // readable at last
  };
  FollowState state;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    NamedEntry named = steps[i].Named;
    const FollowPlan plan = state.Plan(nullptr, &named);
    EXPECT_TRUE(plan.Open) << "step " << i << ": tried at every look";
    EXPECT_EQ(plan.LeftNote, FollowNote::kNone) << "step " << i << ": nothing said before the open";
    // Each plan that asks for an open must be answered by one of these two calls, and the note to
    // show comes from the answer.
    const FollowNote note = steps[i].Failure == FollowNote::kNone
                                ? state.Opened(0)
                                : state.OpenFailed(steps[i].Failure);
    EXPECT_EQ(note, steps[i].Expected) << "step " << i;
  }
}

// --- the tagged output ------------------------------------------------------------

class RecordingSink final : public FollowSink {
 public:
  // Writes the printer's calls down as text, so that a test compares their order in one string.
  // Notes go into a string of their own, and notesAmongLines sets which of the printer's two ways
  // of treating an open line is tried.
  explicit RecordingSink(bool notesAmongLines) : notesAmongLines_(notesAmongLines) {}
  void LineStart(const LineHead& head) override {
    if (!head.Tag.empty()) out += "[" + std::string(head.Tag) + "]";
    if (head.Continues) out += "...";
    // A plain line gets no mark, which keeps the tests without kinds readable. The others show the
    // number of their LineKind, so a change in the order of that enum changes the texts expected
    // below.
    if (head.Kind != LineKind::kPlain) {
      out += "<" + std::to_string(static_cast<int>(head.Kind)) + ">";
    }
  }
  void Called() override { out += "(call)"; }
  void Text(std::string_view text) override { out += text; }
  void EndLine() override { out += "\n"; }
  void Note(std::string_view line) override { notes += std::string(line) + "\n"; }
  bool NotesAmongLines() const override { return notesAmongLines_; }
  std::string out;
  std::string notes;

 private:
  bool notesAmongLines_;
};

TEST(FollowTags, AreShortUpperCaseNamesOfOneWidthNumberedWhereTheyClash) {
  EXPECT_EQ(FollowTags({"FD.LOG"}), std::vector<std::string>{""}) << "one file: no tag";
  // The longest tag sets the width: HEYSYSOP with its colon and blank takes 10 characters, so
  // "FD:" is filled up with seven blanks. In the next case the longest is FD-1, and the width is
  // 6.
  EXPECT_EQ(FollowTags({"FD.LOG", "C:\\SF\\Callers.Log", "C:\\SF\\Heysysop.Log"}),
            (std::vector<std::string>{"FD:       ", "CALLERS:  ", "HEYSYSOP: "}));
  // Names clash by their last part without its extension, in either case, whether the path is a
  // DOS one or the host's.
  EXPECT_EQ(FollowTags({"/srv/a/fd.log", "D:\\NODE2\\FD.LOG"}),
            (std::vector<std::string>{"FD-1: ", "FD-2: "}));
  EXPECT_EQ(FollowTags({"/var/log/averyverylongname.txt", "x"}),
            (std::vector<std::string>{"AVERYVER: ", "X:        "}));
}

TEST(FollowPrinter, KeepsLinesWholeWhenFilesInterleaveAndAQuietLineIsContinued) {
  RecordingSink sink(true);
  FollowPrinter printer(sink, {"A.LOG", "B.LOG"});
  printer.Piece(0, Open("Connect 24"));  // went quiet
  printer.Piece(0, Line("00"));          // its rest: no second tag
  // B's line is still open when A's comes. The printer ends it first, and B's rest then starts a
  // line of its own, with the tag and the mark for a continuation; without that, A's text would
  // run on behind "half".
  printer.Piece(1, Open("half"));
  printer.Piece(0, Line("next"));  // another file's line ends it first
  printer.Piece(1, Line("rest"));
  printer.Note(1, FollowNote::kCut);
  printer.Piece(1, Open("open"));
  printer.Note(1, FollowNote::kCannotOpen, "Input/output error");
  printer.Note(1, FollowNote::kGone);
  printer.Finish();
  EXPECT_EQ(sink.out,
            "[A: ]Connect 2400\n"
            "[B: ]half\n"
            "[A: ]next\n"
            "[B: ]...rest\n"
            "[B: ]open\n");
  // Notes name the file as it was given, not by its tag, and the cause handed over with
  // kCannotOpen goes into the brackets.
  EXPECT_EQ(sink.notes,
            "B.LOG: cut short; reading it again from its start\n"
            "B.LOG: cannot be opened (Input/output error); trying again as it changes\n"
            "B.LOG: renamed away or deleted; waiting for it to come back\n");
}

TEST(FollowPrinter, NotesElsewhereLeaveAnOpenLineOpen) {
  // With notes going elsewhere, the note does not end the open line, and "00" joins it with no
  // mark. The first sink in these tests is told the opposite.
  RecordingSink sink(false);
  FollowPrinter printer(sink, {"A.LOG"});
  printer.Piece(0, Open("Connect 24"));
  printer.Note(0, FollowNote::kCut);
  printer.Piece(0, Line("00"));
  EXPECT_EQ(sink.out, "Connect 2400\n") << "a pipe gets the file's bytes as they are";
}

// --- the board's logs --------------------------------------------------------------

TEST(BoardLogNames, AreTheFrontDoorLogHereAndTheTwoLogsWhereSfnodeSays) {
  FakeClock clock;
  FakeDos dos{clock};
  // Just that there is a problem text is checked, here and for the short record, so its wording
  // can change freely.
  EXPECT_NE(BoardLogNames(dos).Problem, "") << "no SFNODE.DAT";
  dos.AddFile("SFNODE.DAT", "short");
  EXPECT_NE(BoardLogNames(dos).Problem, "") << "not a whole record";
  dos.AddFile("SFNODE.DAT", NodeRecordBytes("D:\\SPITFIRE", "ATZ"));
  const BoardLogs logs = BoardLogNames(dos);
  EXPECT_EQ(logs.Problem, "");
  // The order counts: FrontDoor's log first, by its bare name, then the two logs in the folder
  // that the node record names.
  EXPECT_EQ(logs.Names, (std::vector<std::string>{"FD.LOG", "D:\\SPITFIRE\\Callers.Log",
                                                  "D:\\SPITFIRE\\Heysysop.Log"}));
  // Counted after all three calls, so the one that gave up on the short record must have closed
  // the file as well.
  EXPECT_EQ(dos.OpenFiles(), 0) << "SFNODE.DAT closed again";
}

TEST(BoardLogNames, TakeTheFrontDoorLogThatTheSettingNames) {
  FakeClock clock;
  FakeDos dos{clock};
  dos.AddFile("SFNODE.DAT", NodeRecordBytes("D:\\SPITFIRE", "ATZ"));
  dos.SetEnvironment("ORVANTIS_FD_LOG", "D:\\FD\\FD.LOG");
  // The setting replaces the first name and leaves the two from the node record as they were.
  EXPECT_EQ(BoardLogNames(dos).Names,
            (std::vector<std::string>{"D:\\FD\\FD.LOG", "D:\\SPITFIRE\\Callers.Log",
                                      "D:\\SPITFIRE\\Heysysop.Log"}));
  dos.SetEnvironment("ORVANTIS_FD_LOG", "");
  EXPECT_EQ(BoardLogNames(dos).Names.front(), "FD.LOG") << "set empty: the default";
}

// Keeps a refusal apart from an empty list: no arguments are accepted and give no names, while an
// unknown option gives nullopt.
std::optional<std::vector<std::string>> NamesOf(const std::vector<std::string>& arguments) {
  const std::optional<FollowArguments> parsed = ParseFollowArguments(arguments);
  if (!parsed) return std::nullopt;
  return parsed->Names;
}

TEST(FollowArguments, TakeNamesAfterDoubleDashAndRefuseUnknownOptions) {
  EXPECT_EQ(NamesOf({}), std::vector<std::string>{});
  EXPECT_EQ(NamesOf({"A.LOG", "/var/log/b log"}),
            (std::vector<std::string>{"A.LOG", "/var/log/b log"}));
  EXPECT_EQ(NamesOf({"--", "-odd.log"}), std::vector<std::string>{"-odd.log"});
  EXPECT_FALSE(NamesOf({"--ansi"}));
  // 24 lines are shared out among the files: 24 for one, 8 each for three. For forty the share
  // would come to 0, and it is held at 1 so that each file shows something.
  EXPECT_EQ(TailLinesEach(1), 24U);
  EXPECT_EQ(TailLinesEach(3), 8U);
  EXPECT_EQ(TailLinesEach(40), 1U);
}

TEST(FollowArguments, ThePollSettingIsOneOrZero) {
  // A null pointer stands for a setting that is not there. An empty optional does not equal false,
  // so these checks also tell "off" from "refused".
  EXPECT_EQ(ParsePollSetting(nullptr), false);
  EXPECT_EQ(ParsePollSetting(""), false);
  EXPECT_EQ(ParsePollSetting("0"), false);
  EXPECT_EQ(ParsePollSetting("1"), true);
  EXPECT_EQ(ParsePollSetting("yes"), std::nullopt) << "a value it cannot use is refused";
}

TEST(FollowArguments, TakeEachFilterTextAsOftenAsGivenAndRefuseOneWithoutItsText) {
  // Read from the left, each option takes the next word whatever it looks like, so "-x" is a
  // filter text and "" is one too. After "--" no word is an option, and the last "--only" is a
  // file name.
  const std::optional<FollowArguments> parsed =
      ParseFollowArguments({"--only", "Smith", "A.LOG", "--hide", "RING", "--only", "-x", "--alert",
                            "", "--", "--only"});
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->Names, (std::vector<std::string>{"A.LOG", "--only"}));
  EXPECT_EQ(parsed->Filter.Only, (std::vector<std::string>{"Smith", "-x"}))
      << "the word after an option is its text, a dash or not";
  EXPECT_EQ(parsed->Filter.Hide, std::vector<std::string>{"RING"});
  EXPECT_EQ(parsed->Filter.Alert, std::vector<std::string>{""});
  for (const char* option : {"--only", "--hide", "--alert"}) {
    EXPECT_FALSE(ParseFollowArguments({"A.LOG", option})) << option << " without its text";
  }
}

// --- what shows, what stands out, what calls ----------------------------------

struct FilterCase {
  const char* What;
  // Filled by position as only, hide, alert. All three are lists of texts, so changing their order
  // in LineFilter would still compile and swap their meaning in these tables.
  LineFilter Filter;
  const char* Line;
  bool Shows;
  bool Alerts;
};

TEST(LineFilter, ShowsALineHoldingAnOnlyTextAndNoHideTextInEitherCase) {
  const std::vector<FilterCase> cases = {
      {"no filter: everything", {}, "anything", true, false},
      {"only, other case", {{"smith"}, {}, {}}, "01-11-92 Ann SMITH logged on", true, false},
      {"only, not held", {{"smith"}, {}, {}}, "01-11-92 Bo Marsh logged on", false, false},
      {"only texts: any of them", {{"smith", "marsh"}, {}, {}}, "Bo Marsh", true, false},
      {"hide, other case", {{}, {"ring"}, {}}, "  14:00:01  RING", false, false},
      {"hide wins over only", {{"14:00"}, {"ring"}, {}}, "  14:00:01  RING", false, false},
      {"hide texts: any of them", {{}, {"busy", "ring"}, {}}, "BUSY", false, false},
      {"alert, other case", {{}, {}, {"carrier"}}, "NO CARRIER", true, true},
      {"alert on a hidden line", {{}, {"no"}, {"carrier"}}, "NO CARRIER", false, true},
      {"letters only fold: code page bytes stay", {{"\x81"}, {}, {}}, "\x9a", false, false},
      {"text longer than the line", {{"a long text"}, {}, {}}, "a long", false, false},
      {"a text at the very end", {{"on"}, {}, {}}, "logged ON", true, false},
  };
  for (const FilterCase& c : cases) {
    EXPECT_EQ(c.Filter.Shows(c.Line), c.Shows) << c.What;
    // Alerts is asked apart from Shows and does not depend on it: "NO CARRIER" can be hidden by
    // one text and still match an alert.
    EXPECT_EQ(c.Filter.Alerts(c.Line), c.Alerts) << c.What;
  }
}

TEST(LineKinds, TheFrontDoorTypeCharacterThenPagesThenAlertsAboveBoth) {
  const struct {
    const char* Line;
    LineKind Expected;
  } mailer[] = {
      {"* 12:03:44  Sent FILES.ZIP", LineKind::kFilesSent},
      {"$  9:03:44  Cost: 0.24 for 3 minutes", LineKind::kAccount},
      {"+  0:00:00  Line 1, waiting for calls", LineKind::kBrief},
      {"% 23:59:59  File request: LANTRN22.ZIP", LineKind::kFileRequest},
      {"  14:00:01  RING", LineKind::kPlain},
      {"----------  Sat 11 Jan 92, FrontDoor 2.02", LineKind::kPlain},
      {"* the text of a plain line", LineKind::kPlain},
      {"* 12:03", LineKind::kPlain},
      {"*", LineKind::kPlain},
      {"", LineKind::kPlain},
  };
  // The type character counts only with a time in its columns behind it, the hour filled up with a
  // blank or not: "* the text of a plain line" is plain. The short lines and the empty one must be
  // plain too, without a look past their end.
  for (const auto& c : mailer) EXPECT_EQ(FrontDoorKind(c.Line), c.Expected) << c.Line;

  const LineFilter filter{{}, {}, {"carrier"}};
  // Its asterisk and time would make this line kFilesSent, so the result shows that the alert text
  // is asked first.
  EXPECT_EQ(KindOfLine("* 12:03:44  NO CARRIER", false, filter), LineKind::kAlert);
  EXPECT_EQ(KindOfLine("Ann Smith paged the sysop", true, filter), LineKind::kPage);
  EXPECT_EQ(KindOfLine("", true, filter), LineKind::kPlain) << "a blank line calls no one";
  EXPECT_EQ(KindOfLine("* 12:03:44  Sent A.ZIP", true, filter), LineKind::kPage)
      << "every line of the page log is a page";
  EXPECT_EQ(KindOfLine("* 12:03:44  Sent A.ZIP", false, filter), LineKind::kFilesSent);

  // The whole last part of the path is compared, after either kind of slash and in either case. A
  // match on the ending alone would take NotHeysysop.Log for the page log.
  EXPECT_TRUE(IsPageLog("C:\\SF\\Heysysop.Log"));
  EXPECT_TRUE(IsPageLog("/srv/board/HEYSYSOP.LOG"));
  EXPECT_FALSE(IsPageLog("C:\\SF\\Heysysop.Old"));
  EXPECT_FALSE(IsPageLog("NotHeysysop.Log"));
}

TEST(BellGate, RingsAtMostOnceASecond) {
  // The second is counted from the last ring, not from the last call: if the refused call at 999
  // started it anew, the one at 1000 would stay silent. The first call comes at time 0 and must
  // ring, so 0 cannot stand for a ring just made.
  BellGate gate;
  const struct {
    std::uint64_t AtMs;
    bool Rings;
  } calls[] = {{0, true},    {1, false},    {999, false},  {1000, true}, {1500, false},
               {5000, true}, {5000, false}, {5999, false}, {6000, true}};
  for (const auto& call : calls) EXPECT_EQ(gate.Ring(call.AtMs), call.Rings) << call.AtMs;
}

TEST(FollowPrinter, AFilterJudgesALineByItsFirstPieceAndItsRestGoesWithIt) {
  RecordingSink sink(true);
  FollowPrinter printer(sink, {"A.LOG", "Heysysop.Log"}, LineFilter{{}, {"ring"}, {"no car"}});
  // Its first piece ends in "RI", which holds no hide text, so the line shows, and the verdict
  // stays although the whole line reads RING. Text already printed cannot be taken back.
  printer.Piece(0, Open("  14:00:01  RI"));  // the line went quiet half-way
  printer.Piece(0, Line("NG"));
  // Hidden from its first piece on, so the sink hears nothing of it, not even a tag. " again"
  // holds no hide text, and judged alone it would show as a line without its beginning.
  printer.Piece(0, Open("  14:00:09  RING"));
  printer.Piece(0, Line(" again"));  // hidden with its first piece
  printer.Piece(0, Open("* 14:00:12  NO CAR"));
  printer.Piece(1, Line("Ann Smith paged you"));
  // "RIER" does not match "no car" by itself. The kind has to be kept for each file while another
  // file's line comes between, and the call is not made twice.
  printer.Piece(0, Line("RIER"));  // the alert goes on after the page, still an alert
  printer.Piece(1, Line(""));
  EXPECT_EQ(sink.out,
            "[A:        ]  14:00:01  RING\n"
            "[A:        ]<6>(call)* 14:00:12  NO CAR\n"
            "[HEYSYSOP: ]<5>(call)Ann Smith paged you\n"
            "[A:        ]...<6>RIER\n"
            "[HEYSYSOP: ]\n")
      << "a line judged by its first piece and hidden whole; an alert's kind kept for its rest "
         "(kinds as numbers), which continues it and calls no more";
}

TEST(FollowPrinter, ALineBrokenOffAsItsFileIsLeftIsNotContinuedByTheNextLine) {
  for (const bool notesAmongLines : {true, false}) {
    RecordingSink sink(notesAmongLines);
    FollowPrinter printer(sink, {"A.LOG"}, LineFilter{{}, {"hide"}, {}});
    printer.Piece(0, Open("half"));
    // Break ends the line and drops its verdict. Without it "hide me" would go on the line "half"
    // and show with it, and further down "shown" would vanish as the rest of a hidden line.
    printer.Break(0);
    printer.Piece(0, Line("hide me"));
    printer.Piece(0, Open("hide this half"));
    printer.Break(0);
    printer.Piece(0, Line("shown"));
    EXPECT_EQ(sink.out, "half\nshown\n") << "notes among lines: " << notesAmongLines;
  }
}

}  // namespace
