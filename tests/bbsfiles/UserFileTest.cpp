/*
 * Checks how 315-byte user records are decoded, encoded and read from SFUSERS.DAT. The decoding
 * tests build record bytes in memory, decode them and compare fields through tables of offsets and
 * accessor functions, with filler chosen so that a wrong offset, width or length shows. The file
 * tests share a fixture holding a fake DOS, console and program: users are added first, the file
 * is then opened, which fixes the count, and records are read by zero-based index until the close.
 * A failed open returns false, while later failures end the program through an exception.
 */
#include "bbsfiles/UserFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/TestConsole.h"
#include "dos/FakeDos.h"
#include "tests/users/UserRecordWriter.h"

namespace {

namespace L = UserLayout;

// The view is given the record size, not the string's own, so the string must hold at least 315
// bytes.
UserRecord Decode(const std::string& bytes) {
  return DecodeUserRecord(UserRecordBytes(bytes.data(), L::kRecordSize));
}

// --- Decoding ------------------------------------------------------------------

struct IntegerCase {
  const char* Field;
  std::size_t Offset;
  std::vector<std::uint8_t> Bytes;  // as stored, little-endian
  // Wide enough for each stored width, so sign errors stay visible: FE FF read as signed 16 bits
  // is -2, unsigned it would be 65534.
  long long Expected;
  long long (*Decoded)(const UserRecord&);
};

// All of them are written into one record, so that a field read at a wrong
// offset or width picks up its neighbour's bytes and shows it.
const IntegerCase kIntegers[] = {
    {"Security",
     L::Security.Offset,
     {0xFE, 0xFF},
     -2,
     [](const UserRecord& r) -> long long { return r.Security; }},
    {"Uploads",
     L::Uploads.Offset,
     {0x78, 0x56, 0x34, 0x12},
     0x12345678,
     [](const UserRecord& r) -> long long { return r.Uploads; }},
    {"Downloads",
     L::Downloads.Offset,
     {0x00, 0x00, 0x00, 0x80},
     -2147483648LL,
     [](const UserRecord& r) -> long long { return r.Downloads; }},
    {"TimesOn",
     L::TimesOn.Offset,
     {0x01, 0x02},
     0x0201,
     [](const UserRecord& r) -> long long { return r.TimesOn; }},
    {"TimeLeft",
     L::TimeLeft.Offset,
     {0xFF, 0x7F},
     32767,
     [](const UserRecord& r) -> long long { return r.TimeLeft; }},
    {"LastConf",
     L::LastConf.Offset,
     {0x00, 0x80},
     -32768,
     [](const UserRecord& r) -> long long { return r.LastConf; }},
    {"LastFileArea",
     L::LastFileArea.Offset,
     {0x85, 0xFF},
     -123,
     [](const UserRecord& r) -> long long { return r.LastFileArea; }},
    {"XferProtocol",
     L::XferProtocol.Offset,
     {0x05, 0x00},
     5,
     [](const UserRecord& r) -> long long { return r.XferProtocol; }},
    {"TimesOnToday",
     L::TimesOnToday.Offset,
     {0xFF},
     255,
     [](const UserRecord& r) -> long long { return r.TimesOnToday; }},
    {"IllegalLogOns",
     L::IllegalLogOns.Offset,
     {0x80},
     128,
     [](const UserRecord& r) -> long long { return r.IllegalLogOns; }},
    {"DownloadsToday",
     L::DownloadsToday.Offset,
     {0x07},
     7,
     [](const UserRecord& r) -> long long { return r.DownloadsToday; }},
    {"OrigSecurity",
     L::OrigSecurity.Offset,
     {0xFF, 0xFF},
     -1,
     [](const UserRecord& r) -> long long { return r.OrigSecurity; }},
    {"ChatsToday",
     L::ChatsToday.Offset,
     {0x34, 0x92},
     -28108,
     [](const UserRecord& r) -> long long { return r.ChatsToday; }},
};

TEST(DecodeUserRecord, IntegersAreLittleEndianOfTheirWidthAndSign) {
  // Nonzero filler in the bytes no case sets, so a read that is too wide or misplaced does not
  // pass by meeting zeros.
  std::string bytes(L::kRecordSize, '\xA5');
  for (const IntegerCase& c : kIntegers) {
    std::copy(c.Bytes.begin(), c.Bytes.end(), bytes.begin() + static_cast<long>(c.Offset));
  }
  const UserRecord record = Decode(bytes);
  for (const IntegerCase& c : kIntegers) EXPECT_EQ(c.Decoded(record), c.Expected) << c.Field;
}

struct FlagCase {
  const char* Field;
  FlagField Flag;
  bool (*Decoded)(const UserRecord&);
};
const FlagCase kFlags[] = {
    {"AllowPurge", L::AllowPurge, [](const UserRecord& r) { return r.AllowPurge; }},
    {"BadLogOff", L::BadLogOff, [](const UserRecord& r) { return r.BadLogOff; }},
    {"ScrollBack", L::ScrollBack, [](const UserRecord& r) { return r.ScrollBack; }},
    {"ExpertMode", L::ExpertMode, [](const UserRecord& r) { return r.ExpertMode; }},
    {"LockedOut", L::LockedOut, [](const UserRecord& r) { return r.LockedOut; }},
    {"Deleted", L::Deleted, [](const UserRecord& r) { return r.Deleted; }},
};

TEST(DecodeUserRecord, OnlyAZeroFlagByteIsFalse) {
  // 2 and 0x80 have bit 0 clear and 255 has every bit set, so neither a test of the lowest bit nor
  // a comparison with 1 would pass.
  for (const std::uint8_t byte : {0, 1, 2, 0x80, 255}) {
    for (const FlagCase& set : kFlags) {
      // This flag holds the byte, every other one its opposite in truth.
      const std::uint8_t others = byte == 0 ? 1 : 0;
      UserRecordWriter writer('\x5A');
      for (const FlagCase& flag : kFlags) writer.Flag(flag.Flag, others);
      // Must follow the loop above, which gave this flag the opposite value as well.
      writer.Flag(set.Flag, byte);
      const UserRecord record = Decode(writer);
      for (const FlagCase& flag : kFlags) {
        // With byte 2 the others hold 0, so just the flag under test is expected true; with byte 0
        // it is the one false.
        const bool expected = flag.Flag.Offset == set.Flag.Offset ? byte != 0 : others != 0;
        EXPECT_EQ(flag.Decoded(record), expected)
            << set.Field << " = " << int(byte) << ", " << flag.Field;
      }
    }
  }
}

struct StringCase {
  const char* Field;
  StringField String;
  // Returns a copy because a view would dangle once the temporary record it is called on is gone.
  std::string (*Decoded)(const UserRecord&);
};
const StringCase kStrings[] = {
    {"UserName", L::UserName, [](const UserRecord& r) { return std::string(r.UserName.View()); }},
    {"Address", L::Address, [](const UserRecord& r) { return std::string(r.Address.View()); }},
    {"Password", L::Password, [](const UserRecord& r) { return std::string(r.Password.View()); }},
    {"Phone", L::Phone, [](const UserRecord& r) { return std::string(r.Phone.View()); }},
    {"Birthdate", L::Birthdate,
     [](const UserRecord& r) { return std::string(r.Birthdate.View()); }},
    {"FirstLoggedOn", L::FirstLoggedOn,
     [](const UserRecord& r) { return std::string(r.FirstLoggedOn.View()); }},
    {"NewFileCheck", L::NewFileCheck,
     [](const UserRecord& r) { return std::string(r.NewFileCheck.View()); }},
};

// Characters that tell their position apart, code page 437 bytes above 127
// included.
std::string Pattern(std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    // Length 4 gives 'A', 0x81, 'C', 0x83, so a shift by one character swaps letters with high
    // bytes.
    text += static_cast<char>(i % 2 != 0 ? 0x80 + i : 'A' + i % 26);
  }
  return text;
}

TEST(DecodeUserRecord, StringsTakeTheirLengthByteCutToTheirRoom) {
  struct LengthCase {
    const char* What;
    std::size_t LengthByte;  // as a count of the room: room + delta, or absolute
    bool RelativeToRoom;
    long Delta;
  };
  const LengthCase kLengths[] = {
      {"empty", 0, false, 0},
      {"one character", 1, false, 0},
      {"one short of the room", 0, true, -1},
      {"the whole room", 0, true, 0},
      {"one beyond the room", 0, true, 1},
      {"255, far beyond the room", 255, false, 0},
  };
  for (const LengthCase& length : kLengths) {
    for (const StringCase& field : kStrings) {
      // Every byte of the record holds a character, so that a length not cut
      // to the room would show the neighbouring field's bytes.
      UserRecordWriter writer('#');
      const std::size_t room = field.String.Room;
      writer.Fill(field.String.Offset + 1, room, 'x');
      writer.String(field.String, Pattern(room));
      // For a room of 10, a Delta of 1 stores 11 and the whole 10 characters are expected; -1
      // stores 9 and the last one is left off. The sum is done in signed long because Delta can be
      // negative.
      const std::size_t stored =
          length.RelativeToRoom ? static_cast<std::size_t>(static_cast<long>(room) + length.Delta)
                                : length.LengthByte;
      // Comes after the string, since writing that also sets its length byte.
      writer.LengthByte(field.String, static_cast<std::uint8_t>(stored));
      const std::string decoded = field.Decoded(Decode(writer));
      EXPECT_EQ(decoded, Pattern(std::min(stored, room))) << field.Field << ": " << length.What;
    }
  }
}

TEST(DecodeUserRecord, BytesThatAreNotReadChangeNothing) {
  UserRecordWriter plain;
  plain.String(L::UserName, "John Smith").String(L::Password, "secret").Integer(L::Security, 10);
  UserRecordWriter junk = plain;
  for (const SkippedBytes stretch : {L::Unread1, L::Unread2, L::Unread3, L::Unread4, L::Unread5}) {
    junk.Fill(stretch.Offset, stretch.Size, '\xFF');
  }
  // Nor do the characters past a string's length inside its room.
  junk.Fill(L::UserName.Offset + 1 + 10, L::UserName.Room - 10, '\x01');
  // This field was never given text, so its whole room lies past its length.
  junk.Fill(L::FirstLoggedOn.Offset + 1, L::FirstLoggedOn.Room, 'z');
  EXPECT_EQ(Decode(junk), Decode(plain));
  EXPECT_EQ(Decode(junk).UserName, "John Smith");
}

// Encoding is decoding's inverse for every field, odd values included: the
// demo board and the tests write records with the readers' own layout.
TEST(EncodeUserRecord, DecodesBackToTheSameRecord) {
  // Starts from a decoded record, so lengths are already cut to their rooms and the round trip can
  // be exact. Records are compared rather than bytes, as the filler in unread places need not come
  // back.
  const UserRecord original = Decode(EveryFieldRecord('\x5A', "secret"));
  // Zeros instead of the source's filler, so nothing of the original bytes can stand in for a
  // field the encoder left out.
  std::string bytes(L::kRecordSize, '\0');
  EncodeUserRecord(original, std::span<char, L::kRecordSize>(bytes.data(), L::kRecordSize));
  EXPECT_EQ(Decode(bytes), original);
  EXPECT_EQ(Decode(bytes).UserName, "John Smith");
  EXPECT_TRUE(Decode(bytes).LockedOut);
}

// --- The file ------------------------------------------------------------------

class UserFileTest : public ::testing::Test {
 protected:
  UserFileTest() { program.SpitfirePath = "C:\\SF"; }

  // Calling it again replaces the file, which the loops below rely on.
  void AddUsers(std::string contents) {
    dos.AddDirectory("C:\\SF");
    dos.AddFile("C:\\SF\\SFUSERS.DAT", std::move(contents));
  }
  // The live file contents, so a test can change them behind an open handle as the board would.
  std::string& Contents() { return dos.Contents("C:\\SF\\SFUSERS.DAT"); }

  // An expectation is used because the fatal ASSERT macros work just in functions returning void.
  UserFile Open() {
    UserFile file;
    EXPECT_TRUE(OpenUserFile(program, file));
    return file;
  }
  // -1 means that the action came back without ending the program; exceptions of other types pass
  // through to the test.
  int ExitCodeOf(auto action) {
    try {
      action();
    } catch (const ProgramEnded& ended) {
      return ended.ExitCode;
    }
    return -1;
  }

  FakeClock clock;
  TestConsole console{clock};
  FakeDos dos{clock};
  Program program{console, dos};
};

// The size is divided by 315 and the rest ignored: 314 gives 0, and 700 gives 2 with 70 bytes left
// over.
TEST_F(UserFileTest, CountsWholeRecordsOnly) {
  const struct {
    std::size_t Bytes;
    UserIndex Records;
  } kSizes[] = {{0, 0}, {314, 0}, {315, 1}, {630, 2}, {700, 2}};
  for (const auto& size : kSizes) {
    AddUsers(std::string(size.Bytes, 'u'));
    UserFile file = Open();
    EXPECT_EQ(UserCount(file), size.Records) << size.Bytes << " bytes";
    CloseUserFile(program, file);
  }
  EXPECT_EQ(dos.OpenFiles(), 0);
}

TEST_F(UserFileTest, NameIsTheSystemPathAndTheFileNameAsTheyAre) {
  const struct {
    const char* SpitfirePath;
    const char* Opened;
  } kNames[] = {
      {"C:\\SF", "C:\\SF\\SFUSERS.DAT"},
      {"C:\\SF\\", "C:\\SF\\\\SFUSERS.DAT"},  // a trailing backslash stays: two of them
      {"", "\\SFUSERS.DAT"},                  // the root of the current drive
  };
  AddUsers(UserNamed("A"));
  // For the empty path, whose name points to the root instead of C:\SF.
  dos.AddFile("C:\\SFUSERS.DAT", UserNamed("B"));
  for (const auto& name : kNames) {
    program.SpitfirePath = name.SpitfirePath;
    UserFile file = Open();
    EXPECT_EQ(dos.OpenedNames().back(), name.Opened);
    CloseUserFile(program, file);
  }
}

TEST_F(UserFileTest, OpenFailsQuietly) {
  for (const DosError error : {DosErrors::kFileNotFound, DosErrors::kAccessDenied}) {
    AddUsers(UserNamed("A"));
    dos.FailOpen("C:\\SF\\SFUSERS.DAT", error);
    UserFile file;
    EXPECT_FALSE(OpenUserFile(program, file));
  }
  // Here no failure is injected: the directory simply does not exist.
  program.SpitfirePath = "C:\\NOWHERE";
  UserFile file;
  EXPECT_FALSE(OpenUserFile(program, file));
  EXPECT_EQ(console.Transcript(), "");
  EXPECT_EQ(dos.OpenFiles(), 0);
}

TEST_F(UserFileTest, EachReadSeesTheRecordAsItIsOnDiskNow) {
  AddUsers(UserNamed("Ann Able") + UserNamed("Bob Baker"));
  UserFile file = Open();
  // Reading record 1 before record 0 shows that each read positions the file itself.
  EXPECT_EQ(ReadUserRecord(program, file, 1).UserName, "Bob Baker");
  EXPECT_EQ(ReadUserRecord(program, file, 0).UserName, "Ann Able");

  // The board rewrites record 2 and appends a third meanwhile.
  Contents().replace(L::kRecordSize, L::kRecordSize, UserNamed("Bea Baker"));
  Contents() += UserNamed("Cy Cole");
  EXPECT_EQ(ReadUserRecord(program, file, 1).UserName, "Bea Baker");
  EXPECT_EQ(UserCount(file), 2u);  // counted once, at the open
  CloseUserFile(program, file);
}

// Hands out reads a few bytes at a time, as a pipe or a network file may.
class TrickleDos : public FakeDos {
 public:
  using FakeDos::FakeDos;
  // Capped at 7 bytes, so a 315-byte record takes 45 reads and a caller relying on one read would
  // get a fragment.
  DosResult<std::size_t> Read(FileHandle file, char* buffer, std::size_t size) override {
    return FakeDos::Read(file, buffer, std::min<std::size_t>(size, 7));
  }
};

TEST_F(UserFileTest, ReadsGatherAWholeRecordFromShortPieces) {
  TrickleDos trickle{clock};
  Program trickleProgram{console, trickle};
  trickleProgram.SpitfirePath = "C:\\SF";
  trickle.AddFile(
      "C:\\SF\\SFUSERS.DAT",
      UserNamed("Ann Able") +
          UserRecordWriter().String(L::UserName, "Bob Baker").Integer(L::ChatsToday, -3).Bytes());
  UserFile file;
  ASSERT_TRUE(OpenUserFile(trickleProgram, file));
  // The record at index 1 starts at byte 315, and its fields come out right just if the pieces are
  // joined in order.
  const UserRecord record = ReadUserRecord(trickleProgram, file, 1);
  EXPECT_EQ(record.UserName, "Bob Baker");
  EXPECT_EQ(record.ChatsToday, -3);
}

TEST_F(UserFileTest, ARecordCutShortByTheBoardEndsTheProgram) {
  AddUsers(UserNamed("Ann Able") + UserNamed("Bob Baker"));
  UserFile file = Open();
  // Cut after the open, so the count still says 2: record 1 starts at 315 and just 100 of its
  // bytes are left.
  Contents().resize(L::kRecordSize + 100);
  EXPECT_EQ(ExitCodeOf([&] { ReadUserRecord(program, file, 1); }), 100);
  EXPECT_TRUE(console.Transcript().starts_with("Runtime error 100 at ")) << console.Transcript();
}

// Each error is armed right before the call it should hit, since it strikes the next operation on
// an open file. The opening itself is not counted, so the first one reaches the size query.
TEST_F(UserFileTest, FailedFileOperationsEndTheProgram) {
  AddUsers(UserNamed("Ann Able"));
  // The size query, right after the open.
  dos.FailNextFileOperation(DosErrors::kAccessDenied);
  UserFile sized;
  EXPECT_EQ(ExitCodeOf([&] { OpenUserFile(program, sized); }), 5);
  // The positioning before a read.
  UserFile file = Open();
  dos.FailNextFileOperation(DosErrors::kInvalidHandle);
  EXPECT_EQ(ExitCodeOf([&] { ReadUserRecord(program, file, 0); }), 6);
  // The close.
  dos.FailNextFileOperation(DosErrors::kGeneralFailure);
  EXPECT_EQ(ExitCodeOf([&] { CloseUserFile(program, file); }), 162);
  // The console keeps all three messages, as the exceptions end no real process; the first must
  // open the transcript and the others follow somewhere after it.
  EXPECT_EQ(console.Transcript().find("Runtime error 005 at "), 0u) << console.Transcript();
  EXPECT_NE(console.Transcript().find("Runtime error 006 at "), std::string::npos);
  EXPECT_NE(console.Transcript().find("Runtime error 162 at "), std::string::npos);
}

}  // namespace
