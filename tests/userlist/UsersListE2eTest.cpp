// orvantis --users, the program itself on a board of records made here: the
// top-ten bulletin saved among the screens and drawn back by --show cell for
// cell; the file's problems as lines on standard error and exit codes; the
// output that cannot be written.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/RunCommand.h"
#include "tests/e2e/TempBoard.h"
#include "tests/users/UserRecordWriter.h"
#include "userlist/UserListWriters.h"

namespace {

namespace L = UserLayout;

// Thirty users: uploads scrambled with ties, names with escape sequences,
// code page 437 letters and a Ctrl-Z, passwords in each.
std::string BoardUsers(std::vector<UserRow>* rows = nullptr) {
  std::string file;
  for (int i = 1; i <= 30; ++i) {
    std::string name = "User " + std::to_string(i);
    if (i % 7 == 0) name = "\x1b[2J\x1b]0;title\x07Z\x82ro\x1a" + std::to_string(i);
    const std::string bytes = UserRecordWriter('\x5a')
                                  .String(L::UserName, name)
                                  .String(L::Password, "pw" + std::to_string(i) + "secret")
                                  .String(L::Phone, "555-01" + std::to_string(i))
                                  .Integer(L::Uploads, (i * 11) % 13)
                                  .Integer(L::Security, 10 + i)
                                  .Integer(L::Downloads, -i)
                                  .Bytes();
    file += bytes;
    if (rows != nullptr) {
      rows->push_back({static_cast<std::uint64_t>(i),
                       DecodeUserRecord(UserRecordBytes(bytes.data(), L::kRecordSize))});
    }
  }
  return file;
}

Finished Orvantis(const TempBoard& board, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), ORVANTIS_BINARY_PATH);
  return RunCommand(arguments, {{"ORVANTIS_DRIVE_C", board.Root()}}, board.NodeDirectory());
}

TEST(UsersListE2e, TheTopTenBulletinDrawsBackThroughShowCellForCell) {
  TempBoard board;
  std::vector<UserRow> rows;
  board.Write("SF/SFUSERS.DAT", BoardUsers(&rows));
  const Finished bulletin =
      Orvantis(board, {"--users", "--ansi", "--sort", "Uploads", "--limit", "10"});
  ASSERT_EQ(bulletin.ExitCode, 0) << bulletin.Err;
  EXPECT_EQ(bulletin.Err, "");
  board.Write("SF/BULLET3.ANS", bulletin.Out);

  // What the bulletin should show: the ten most uploads, alike ones by
  // their record, in the writer's lines.
  std::stable_sort(rows.begin(), rows.end(), [](const UserRow& a, const UserRow& b) {
    return a.Record.Uploads > b.Record.Uploads;
  });
  rows.resize(10);
  ListLayout layout;
  layout.Form = ListForm::Ansi;
  layout.SortField = FindUserField("Uploads");
  layout.Limit = 10;
  std::string unused;
  const UserListWriter writer(layout, Charset::Utf8(), unused);
  std::vector<BulletinLine> lines = writer.BulletinBegin();
  for (const UserRow& row : rows) lines.push_back(writer.BulletinRow(row));
  lines.push_back(UserListWriter::BulletinEnd());

  // --show --ansi writes each cell's glyph and colour; so does the one ANSI
  // row writer for the lines expected.
  std::string expected;
  const GlyphBytes glyphs(Charset::Utf8());
  for (const BulletinLine& line : lines) AppendAnsiRow(CellRow(line), false, glyphs, expected);
  const Finished shown = Orvantis(board, {"--show", "--ansi", "C:\\SF\\BULLET3.ANS"});
  ASSERT_EQ(shown.ExitCode, 0) << shown.Err;
  EXPECT_EQ(shown.Out, expected);
  const Finished info = Orvantis(board, {"--show", "--info", "C:\\SF\\BULLET3.ANS"});
  EXPECT_NE(info.Out.find("would not understand: nothing"), std::string::npos) << info.Out;
  for (const char* secret : {"secret", "555-01"}) {
    EXPECT_EQ(bulletin.Out.find(secret), std::string::npos);
  }
}

TEST(UsersListE2e, EachProblemIsOneLineAndItsExitCode) {
  TempBoard board;
  const std::string users = BoardUsers();
  board.Write("SF/SFUSERS.DAT", users);
  board.Write("SF/PART.DAT", users.substr(0, 2 * L::kRecordSize + 100));
  board.Write("SF/EMPTY.DAT", "");
  ASSERT_EQ(mkfifo((board.Root() + "/SF/FIFO.DAT").c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> Arguments;
    int ExitCode;
    std::string Err;
    std::size_t Lines;  // of standard output
  } const cases[] = {
      {{"--users", "--csv"}, 0, "", 31},
      {{"--users", "--json", "C:\\SF\\PART.DAT"},
       0,
       "orvantis: C:\\SF\\PART.DAT: its last 100 bytes are no whole record of 315 and are left "
       "out\n",
       2},
      {{"--users", "--csv", "../EMPTY.DAT"},
       0,
       "orvantis: ../EMPTY.DAT holds no user records\n",
       1},
      {{"--users", "C:\\SF\\NONE.DAT"}, 1, "orvantis: C:\\SF\\NONE.DAT: file not found\n", 0},
      {{"--users", "--json", ".."}, 1, "orvantis: ..: access denied\n", 0},
      // A FIFO is no file to read: refused, never waited on.
      {{"--users", "C:\\SF\\FIFO.DAT"}, 1, "orvantis: C:\\SF\\FIFO.DAT: access denied\n", 0},
      {{"--users", "--limit", "ten"},
       2,
       "orvantis: --limit takes a whole number from 1 up, not \"ten\"\n"
       "usage: orvantis --users [--csv | --json | --html | --ansi] [--private] [FILE]\n",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Arguments));
    const Finished run = Orvantis(board, c.Arguments);
    EXPECT_EQ(run.ExitCode, c.ExitCode);
    EXPECT_EQ(run.Err, c.Err);
    EXPECT_EQ(static_cast<std::size_t>(std::count(run.Out.begin(), run.Out.end(), '\n')), c.Lines);
  }
}

TEST(UsersListE2e, OutputThatCannotBeWrittenIsAFailure) {
  TempBoard board;
  board.Write("SF/SFUSERS.DAT", BoardUsers());
  const Finished run = RunCommand({"/bin/sh", "-c",
                                   std::string("exec '") + ORVANTIS_BINARY_PATH +
                                       "' --users --csv C:\\\\SF\\\\SFUSERS.DAT > /dev/full"},
                                  {{"ORVANTIS_DRIVE_C", board.Root()}}, board.NodeDirectory());
  EXPECT_EQ(run.ExitCode, 101);
  EXPECT_NE(run.Err.find("Runtime error 101"), std::string::npos) << run.Err;
}

}  // namespace
