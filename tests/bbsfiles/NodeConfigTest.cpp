/*
 * Loads a node's settings from SFNODE.DAT in a fake DOS and checks which bytes are taken and how
 * each failure ends the program. Each test puts a file into a fresh Board, calls LoadNodeConfig
 * and then reads the path and modem string from the Program. Failures arrive as a ProgramEnded
 * exception that carries the exit code, while the message is read from the test console's screen.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "bbsfiles/NodeConfig.h"
#include "bbsrecords/RecordLayout.h"
#include "console/TestConsole.h"
#include "dos/FakeDos.h"
#include "tests/bbsfiles/NodeRecordBytes.h"

namespace {

// A node record with the given length bytes and texts; every other byte is
// junk the program must not look at.
std::string NodeRecord(int pathLength, std::string_view path, int initLength,
                       std::string_view init) {
  std::string record = NodeRecordBytes(path, init, '\x5A');
  // The length bytes are set after the texts are in place, so a test can give a length that
  // disagrees with its text.
  record[NodeLayout::SystemPath.Offset] = static_cast<char>(pathLength);
  record[NodeLayout::ModemInit.Offset] = static_cast<char>(initLength);
  return record;
}

// The clock is declared first because the console and DOS are built on it, and the program comes
// last because it takes both. Members are constructed in this order.
struct Board {
  FakeClock clock;
  TestConsole console{clock};
  FakeDos dos{clock};
  Program program{console, dos};
  Board() { dos.SetCurrentDirectory("C:\\SF\\NODE1"); }
};

// The second record holds a different path and modem string, so reading too far, or reading the
// last record, would show.
TEST(LoadNodeConfig, TakesBothFieldsOfTheFirstRecordOnly) {
  Board board;
  board.dos.AddFile("C:\\SF\\NODE1\\SFNODE.DAT", NodeRecord(5, "C:\\SF", 10, "ATZ S0=1 M") +
                                                     NodeRecord(7, "D:\\OTHER", 3, "ATX"));
  LoadNodeConfig(board.program);
  EXPECT_EQ(board.program.SpitfirePath, "C:\\SF");
  EXPECT_EQ(board.program.ModemInit, "ATZ S0=1 M");
  EXPECT_EQ(board.dos.OpenFiles(), 0);
  EXPECT_EQ(board.console.Transcript(), "");
  EXPECT_EQ(board.dos.OpenedNames().front(), "SFNODE.DAT") << "looked for in the current directory";
}

// The path's text starts at byte 19 of a 231-byte record. A length of 212 therefore ends exactly
// at 19 + 212 = 231, while 255 would run 43 bytes past the end and is cut there.
TEST(LoadNodeConfig, CutsOrHonoursLengthBytes) {
  const std::string init60(60, 'M');
  std::string recordWithLongInit = NodeRecord(0, "", 60, init60);
  struct Case {
    const char* Shows;
    std::string Record;
    std::string Path;
    std::string Init;
  } cases[] = {
      {"a modem string of 60 is cut to the 56 from offset 135", recordWithLongInit, "",
       std::string(56, 'M')},
      {"an empty path stays empty", NodeRecord(0, "", 0, ""), "", ""},
      // The path's length byte is not bounded by the field after it...
      {"a path length of 212 reaches the record's last byte", NodeRecord(212, "C:\\SF", 0, ""),
       NodeRecord(212, "C:\\SF", 0, "").substr(19, 212), ""},
      // ...but nothing beyond the record is read.
      {"a damaged path length of 255 is cut at the record's end", NodeRecord(255, "C:\\SF", 0, ""),
       NodeRecord(255, "C:\\SF", 0, "").substr(19), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Shows);
    Board board;
    board.dos.AddFile("SFNODE.DAT", c.Record);
    LoadNodeConfig(board.program);
    EXPECT_EQ(board.program.SpitfirePath, c.Path);
    EXPECT_EQ(board.program.ModemInit, c.Init);
  }
}

TEST(LoadNodeConfig, MissingFileEndsWithItsMessageAndCodeOne) {
  Board board;
  board.console.WriteText("Accomplished!");
  board.console.WriteLine();
  try {
    LoadNodeConfig(board.program);
    // Reached only if LoadNodeConfig returns, which would mean that the failure went unnoticed.
    FAIL() << "the program should have ended";
  } catch (const ProgramEnded& ended) {
    EXPECT_EQ(ended.ExitCode, 1);
  }
  EXPECT_EQ(board.console.ScreenText(), "Accomplished!\nSFNODE.DAT.Dat Not Found!!\n");
}

TEST(LoadNodeConfig, ShortFileIsARecordReadCutShort) {
  // An empty file, and one a single byte short of the 231 that a record takes.
  for (const std::size_t size : {std::size_t{0}, std::size_t{230}}) {
    SCOPED_TRACE(size);
    Board board;
    board.dos.AddFile("SFNODE.DAT", std::string(size, '\0'));
    try {
      LoadNodeConfig(board.program);
      FAIL() << "the program should have ended";
    } catch (const ProgramEnded& ended) {
      EXPECT_EQ(ended.ExitCode, 100);
    }
    EXPECT_TRUE(board.console.ScreenText().starts_with("Runtime error 100 at "));
    EXPECT_TRUE(board.program.SpitfirePath.Empty());
  }
}

TEST(LoadNodeConfig, AFailedCloseEndsWithItsRuntimeError) {
  // FailNextFileOperation would fail the record's read first: only the close
  // fails here, after both fields have been taken.
  for (const DosError error : {DosErrors::kInvalidHandle, DosErrors::kGeneralFailure}) {
    SCOPED_TRACE(error);
    Board board;
    board.dos.AddFile("SFNODE.DAT", NodeRecord(5, "C:\\SF", 3, "ATZ"));
    board.dos.FailNextClose(error);
    try {
      LoadNodeConfig(board.program);
      FAIL() << "the program should have ended";
    } catch (const ProgramEnded& ended) {
      EXPECT_EQ(ended.ExitCode, error);
    }
    char expected[32];
    // The code is padded to three digits, so an error of 6 would read "Runtime error 006 at ". The
    // address after it is left unchecked.
    std::snprintf(expected, sizeof expected, "Runtime error %03d at ", error);
    EXPECT_TRUE(board.console.ScreenText().starts_with(expected)) << board.console.ScreenText();
    // The path was stored before the close failed, and it stays.
    EXPECT_EQ(board.program.SpitfirePath, "C:\\SF");
  }
}

}  // namespace
