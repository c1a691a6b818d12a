// The forms of orvantis --users over records made here byte by byte: every
// field under its name, cut lengths, flags and negative numbers; the
// secrets in every form; the bulletin drawn back through the screen
// interpreter of --show, cell for cell.
#include "userlist/UserListWriters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screenfile/AnsiScreen.h"
#include "tests/users/UserRecordWriter.h"

namespace {

namespace L = UserLayout;

UserRow RowOf(std::uint64_t number, const std::string& bytes) {
  return {number, DecodeUserRecord(UserRecordBytes(bytes.data(), L::kRecordSize))};
}

// A damaged record: a name with quotes, a backslash, a comma, code page 437
// letters and control codes; a length byte beyond its room; no password;
// the widest numbers.
std::string OddRecord() {
  return UserRecordWriter('\x55')
      .String(L::UserName, "Ren\x82 \"Q\" O\\Br\x94, \x1b[2J\x07x")
      .String(L::Address, "1 Rue \x1b]0;pwned\x07")
      .String(L::Password, "")
      .String(L::Phone, std::string(12, '9'))
      .LengthByte(L::Phone, 200)
      .String(L::Birthdate, "")
      .Integer(L::Security, -32768)
      .Integer(L::Uploads, -2147483647 - 1)
      .Integer(L::Downloads, 2147483647)
      .Integer(L::TimesOn, -1)
      .Integer(L::TimeLeft, 32767)
      .Integer(L::LastConf, 0)
      .Integer(L::LastFileArea, -2)
      .Integer(L::XferProtocol, 0)
      .String(L::FirstLoggedOn, std::string(119, 'F'))
      .LengthByte(L::FirstLoggedOn, 255)
      .Flag(L::AllowPurge, 0)
      .Flag(L::BadLogOff, 1)
      .Flag(L::ScrollBack, 0)
      .Flag(L::ExpertMode, 128)
      .Flag(L::LockedOut, 0)
      .Flag(L::Deleted, 255)
      .Integer(L::TimesOnToday, 255)
      .Integer(L::IllegalLogOns, 0)
      .Integer(L::DownloadsToday, 1)
      .String(L::NewFileCheck, "")
      .Integer(L::OrigSecurity, 32767)
      .Integer(L::ChatsToday, -32768)
      .Bytes();
}

std::string Written(ListLayout layout, const std::vector<UserRow>& rows,
                    const Charset& charset = Charset::Utf8()) {
  std::string out;
  UserListWriter writer(layout, charset, out);
  writer.Begin();
  for (const UserRow& row : rows) writer.Row(row);
  writer.End();
  return out;
}

ListLayout Form(ListForm form, bool withPrivate = false) {
  ListLayout layout;
  layout.Form = form;
  layout.WithPrivate = withPrivate;
  return layout;
}

const std::vector<UserRow>& TwoRows() {
  static const std::vector<UserRow> rows = {RowOf(1, EveryFieldRecord('\xAA', "Sw0rdf1sh")),
                                            RowOf(2, OddRecord())};
  return rows;
}

TEST(UserListFields, EveryFieldUnderItsNameInJsonLines) {
  const std::string expected =
      R"({"Record":1,"UserName":"John Smith","Address":"12 High St, Ely","PasswordSet":true,)"
      R"("Phone":"555-0123","Birthdate":"03/14/61","Security":100,"Uploads":123456,)"
      R"("Downloads":-7,"TimesOn":42,"TimeLeft":-60,"LastConf":3,"LastFileArea":12,)"
      R"("XferProtocol":2,"FirstLoggedOn":"01/11/92 14:05","AllowPurge":true,"BadLogOff":false,)"
      R"("ScrollBack":true,"ExpertMode":false,"LockedOut":true,"Deleted":false,"TimesOnToday":3,)"
      R"("IllegalLogOns":9,"DownloadsToday":255,"NewFileCheck":"01/10/92","OrigSecurity":-1,)"
      R"("ChatsToday":258})"
      "\n"
      // Each code its glyph (é ö ← •), the quote and the backslash escaped;
      // the phone's and the first log-on's length bytes cut to their rooms.
      R"({"Record":2,"UserName":"René \"Q\" O\\Brö, ←[2J•x","Address":"1 Rue ←]0;pwned•",)"
      R"("PasswordSet":false,"Phone":"999999999999","Birthdate":"","Security":-32768,)"
      R"("Uploads":-2147483648,"Downloads":2147483647,"TimesOn":-1,"TimeLeft":32767,)"
      R"("LastConf":0,"LastFileArea":-2,"XferProtocol":0,"FirstLoggedOn":")" +
      std::string(119, 'F') +
      R"(","AllowPurge":false,"BadLogOff":true,"ScrollBack":false,"ExpertMode":true,)"
      R"("LockedOut":false,"Deleted":true,"TimesOnToday":255,"IllegalLogOns":0,)"
      R"("DownloadsToday":1,"NewFileCheck":"","OrigSecurity":32767,"ChatsToday":-32768})"
      "\n";
  EXPECT_EQ(Written(Form(ListForm::Json, true), TwoRows()), expected);
}

TEST(UserListFields, CsvHasAHeaderRowQuotesWhatNeedsItAndEndsLinesInCrLf) {
  const std::string out = Written(Form(ListForm::Csv, true), TwoRows());
  const std::string expected =
      "Record,UserName,Address,PasswordSet,Phone,Birthdate,Security,Uploads,Downloads,TimesOn,"
      "TimeLeft,LastConf,LastFileArea,XferProtocol,FirstLoggedOn,AllowPurge,BadLogOff,ScrollBack,"
      "ExpertMode,LockedOut,Deleted,TimesOnToday,IllegalLogOns,DownloadsToday,NewFileCheck,"
      "OrigSecurity,ChatsToday\r\n"
      "1,John Smith,\"12 High St, Ely\",true,555-0123,03/14/61,100,123456,-7,42,-60,3,12,2,"
      "01/11/92 14:05,true,false,true,false,true,false,3,9,255,01/10/92,-1,258\r\n"
      "2,\"René \"\"Q\"\" O\\Brö, ←[2J•x\",1 Rue ←]0;pwned•,false,999999999999,,-32768,"
      "-2147483648,2147483647,-1,32767,0,-2,0," +
      std::string(119, 'F') + ",false,true,false,true,false,true,255,0,1,,32767,-32768\r\n";
  EXPECT_EQ(out, expected);
}

// A caller chooses the texts: in CSV one that a spreadsheet would run as a
// formula stays text there behind a '; JSON Lines, for scripts, keeps it as
// it is; numbers are never touched.
TEST(UserListFields, CsvKeepsACallersFormulaText) {
  const std::vector<UserRow> rows = {RowOf(1, UserRecordWriter('\0')
                                                  .String(L::UserName, "=HYPERLINK(\"http://x\")")
                                                  .String(L::Address, "@SUM(A1)")
                                                  .String(L::Phone, "+1 555")
                                                  .String(L::Birthdate, "-3")
                                                  .Integer(L::Downloads, -7)
                                                  .Bytes())};
  const std::string csv = Written(Form(ListForm::Csv, true), rows);
  EXPECT_NE(csv.find("\r\n1,\"'=HYPERLINK(\"\"http://x\"\")\",\"'@SUM(A1)\",false,\"'+1 555\","
                     "\"'-3\",0,0,-7,"),
            std::string::npos)
      << csv;
  const std::string json = Written(Form(ListForm::Json, true), rows);
  EXPECT_NE(json.find(R"j("UserName":"=HYPERLINK(\"http://x\")","Address":"@SUM(A1)")j"),
            std::string::npos)
      << json;
}

TEST(UserListFields, TheTextTableIsAlignedInEightyColumns) {
  std::vector<UserRow> rows = {
      RowOf(1, EveryFieldRecord('\0', "x")),
      RowOf(2, UserRecordWriter()
                   .String(L::UserName, std::string(30, 'N'))
                   .LengthByte(L::UserName, 250)
                   .Integer(L::Security, -32768)
                   .Integer(L::Uploads, -2147483647 - 1)
                   .Integer(L::Downloads, 2147483647)
                   .Integer(L::TimesOn, -1)),
  };
  EXPECT_EQ(Written(Form(ListForm::Text), rows),
            " Record UserName                       Security     Uploads   Downloads TimesOn\n"
            "------- ------------------------------ -------- ----------- ----------- -------\n"
            "      1 John Smith                          100      123456          -7      42\n"
            "      2 NNNNNNNNNNNNNNNNNNNNNNNNNNNNNN   -32768 -2147483648  2147483647      -1\n");
}

TEST(UserListFields, TheTextTableShowsTheSortFieldAfterTheNameAndStillFits) {
  struct Case {
    const char* Field;
    const char* Header;
  } const cases[] = {
      // Uploads moves up; the others follow as before.
      {"Uploads",
       " Record UserName                           Uploads Security   Downloads TimesOn"},
      // A flag's column: Downloads no longer fits, TimesOn does.
      {"LockedOut",
       " Record UserName                       LockedOut Security     Uploads TimesOn"},
      // A text wider than what is left is cut to it, and nothing follows.
      {"FirstLoggedOn", " Record UserName                       FirstLoggedOn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Field);
    ListLayout layout = Form(ListForm::Text);
    layout.SortField = FindUserField(c.Field);
    const std::string out = Written(layout, TwoRows());
    EXPECT_EQ(out.substr(0, out.find('\n')), c.Header);
    std::size_t start = 0;
    while (start < out.size()) {
      const std::size_t end = out.find('\n', start);
      // Columns, not bytes: the glyphs of UTF-8 take more than one.
      std::size_t columns = 0;
      for (std::size_t i = start; i < end; ++i) {
        columns += (static_cast<unsigned char>(out[i]) & 0xC0) != 0x80 ? 1 : 0;
      }
      EXPECT_LE(columns, 80U) << out.substr(start, end - start);
      start = end + 1;
    }
  }
  ListLayout layout = Form(ListForm::Text);
  layout.SortField = FindUserField("FirstLoggedOn");
  const std::string out = Written(layout, TwoRows());
  EXPECT_NE(out.find("      2 Ren\xC3\xA9 \"Q\" O\\Br\xC3\xB6, \xE2\x86\x90[2J\xE2\x80\xA2x" +
                     std::string(8, ' ') + " " + std::string(41, 'F') + "\n"),
            std::string::npos)
      << out;
}

// The password in no form; Address, Phone and Birthdate only when asked
// for, and then in every form that lists every field.
TEST(UserListSecrets, ThePasswordNeverAndThePrivateFieldsOnlyWhenAsked) {
  const std::vector<UserRow> rows = {
      RowOf(1, UserRecordWriter()
                   .String(L::UserName, "Ada Byron")
                   .String(L::Address, "Ockham Park")
                   .String(L::Password, "Sw0rdf1sh")
                   .String(L::Phone, "555-7777")
                   .String(L::Birthdate, "12/10/15")),
      // A password cut short by its length byte leaves its characters in the
      // room: they are never read.
      RowOf(2, UserRecordWriter()
                   .String(L::UserName, "Bob")
                   .String(L::Password, "Hunter2Hunter2")
                   .LengthByte(L::Password, 0)),
  };
  const char* const privateTexts[] = {"Ockham Park", "555-7777", "12/10/15"};
  for (const ListForm form :
       {ListForm::Text, ListForm::Csv, ListForm::Json, ListForm::Html, ListForm::Ansi}) {
    for (const bool withPrivate : {false, true}) {
      SCOPED_TRACE(static_cast<int>(form) * 2 + (withPrivate ? 1 : 0));
      ListLayout layout = Form(form, withPrivate);
      for (const char* sort : {static_cast<const char*>(nullptr), "PasswordSet"}) {
        layout.SortField = sort != nullptr ? FindUserField(sort) : nullptr;
        const std::string out = Written(layout, rows);
        EXPECT_NE(out.find("Ada Byron"), std::string::npos);
        for (const char* secret :
             {"Sw0rdf1sh", "Hunter2", "Password\"", "Password,", "Password<", "Password\r"}) {
          EXPECT_EQ(out.find(secret), std::string::npos) << secret;
        }
        const bool everyField =
            form == ListForm::Csv || form == ListForm::Json || form == ListForm::Html;
        for (const char* text : privateTexts) {
          EXPECT_EQ(out.find(text) != std::string::npos, withPrivate && everyField) << text;
        }
        if (everyField) {
          EXPECT_NE(out.find("PasswordSet"), std::string::npos);
          EXPECT_EQ(out.find("Address") != std::string::npos, withPrivate);
        }
      }
    }
  }
}

TEST(UserListHtml, OneStandalonePageWithEveryTextEscaped) {
  const std::string page = Written(Form(ListForm::Html, true), TwoRows());
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0U);
  EXPECT_NE(page.find("default-src 'none'"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("src="), std::string::npos);
  EXPECT_NE(page.find("<td>René &quot;Q&quot; O\\Brö, ←[2J•x</td>"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"n\">-2147483648</td>"), std::string::npos);
  EXPECT_EQ(page.substr(page.size() - 16), "</body>\n</html>\n");
  // A name made of markup stays text.
  const std::string hostile = Written(
      Form(ListForm::Html),
      {RowOf(1, UserNamed("<img src=x onerror=alert(1)>")), RowOf(2, UserNamed("</td><script>"))});
  EXPECT_EQ(hostile.find("<img"), std::string::npos);
  EXPECT_EQ(hostile.find("<script"), std::string::npos);
  EXPECT_NE(hostile.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
}

// No byte of a record reaches a terminal as a control: in the text form only
// the line ends are controls, whatever the character set.
TEST(UserListText, NoRecordByteIsAControlInAnyCharacterSet) {
  std::string name;
  for (int code = 0; code < 32; ++code) name += static_cast<char>(code);
  name[10] = '\x7f';
  name[11] = '\x9b';  // a C1 control in 8-bit sets: the CSI
  const std::vector<UserRow> rows = {RowOf(1, UserNamed(name.substr(0, 30))),
                                     RowOf(2, UserNamed(name.substr(2)))};
  const Charset sets[] = {Charset::Utf8(), Charset::Cp437(), Charset::Ascii(),
                          *Charset::EightBit("ISO-8859-1")};
  for (const Charset& set : sets) {
    SCOPED_TRACE(set.Name());
    const std::string out = Written(Form(ListForm::Text), rows, set);
    for (const char c : out) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte == '\n') continue;
      EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << static_cast<int>(byte);
      // A terminal set to code page 437 shows 128-159 as its letters.
      if (set.SetKind() == Charset::Kind::kEightBit || set.SetKind() == Charset::Kind::kAscii) {
        EXPECT_FALSE(byte >= 0x80 && byte < 0xA0) << static_cast<int>(byte);
      }
    }
  }
}

// --- the bulletin ------------------------------------------------------------------

struct DrawnRows : RowSink {
  std::vector<BulletinLine> All;
  void Add(const ScreenModel& model, int row) {
    BulletinLine line;
    for (int column = 0; column < ScreenModel::kColumns; ++column) {
      line[static_cast<std::size_t>(column)] = model.At(row, column);
    }
    All.push_back(line);
  }
  void RowOut(const ScreenModel& model) override { Add(model, 0); }
  void Cleared(const ScreenModel& model) override {
    for (int row = 0; row <= LastShownRow(model); ++row) Add(model, row);
  }
};

// The bulletin as --show draws it: every row, and what the interpreter met
// that a DOS caller's terminal would not understand.
std::vector<BulletinLine> DrawnBack(const std::string& bulletin, ScreenNotes& notes, bool& ended) {
  ScreenModel model;
  DrawnRows rows;
  AnsiScreen screen(model, &rows, &notes);
  const std::size_t taken = screen.Draw(bulletin);
  ended = screen.Ended() && taken == bulletin.size();
  screen.EndOfFile();
  for (int row = 0; row <= LastShownRow(model); ++row) rows.Add(model, row);
  return rows.All;
}

TEST(UserListBulletin, DrawsBackThroughTheScreenInterpreterCellForCell) {
  // More rows than a screen holds, so that the drawing scrolls; names that
  // hold escape sequences, a bell, a Ctrl-Z, a line end and code 255.
  std::vector<UserRow> rows;
  for (std::uint64_t number = 1; number <= 40; ++number) {
    rows.push_back(RowOf(
        number, UserRecordWriter()
                    .String(L::UserName, number % 3 == 0 ? "Eve\x1b[2J\x1b[31m\x07\x1a\r\n\xff!"
                                                         : "User " + std::to_string(number))
                    .Integer(L::Uploads, static_cast<std::int32_t>(number * 1000))
                    .Integer(L::Security, -5)));
  }
  ListLayout layout = Form(ListForm::Ansi);
  layout.SortField = FindUserField("Uploads");
  layout.Limit = 40;
  std::string out;
  UserListWriter writer(layout, Charset::Utf8(), out);
  writer.Begin();
  std::vector<BulletinLine> expected = writer.BulletinBegin();
  for (const UserRow& row : rows) {
    writer.Row(row);
    expected.push_back(writer.BulletinRow(row));
  }
  writer.End();
  expected.push_back(UserListWriter::BulletinEnd());

  ScreenNotes notes{};
  bool ended = false;
  const std::vector<BulletinLine> drawn = DrawnBack(out, notes, ended);
  EXPECT_TRUE(ended) << "the Ctrl-Z is the last byte, and the only one";
  ASSERT_EQ(drawn.size(), expected.size());
  for (std::size_t row = 0; row < drawn.size(); ++row) {
    for (std::size_t column = 0; column < ScreenModel::kColumns; ++column) {
      EXPECT_EQ(drawn[row][column], expected[row][column])
          << "row " << row + 1 << " column " << column + 1;
    }
  }
  for (std::size_t note = 0; note < notes.size(); ++note) {
    EXPECT_EQ(notes[note].Count, 0U) << "note " << note;
  }

  // What the rows hold: the box, the title, the header, a hostile name as
  // its stand-ins, in the name's colour.
  const auto text = [&](std::size_t row, std::size_t from, std::size_t length) {
    std::string codes;
    for (std::size_t i = from; i < from + length; ++i) {
      codes += static_cast<char>(drawn[row][i].Glyph);
    }
    return codes;
  };
  EXPECT_EQ(text(0, 0, 2), "\xC9\xCD");
  EXPECT_EQ(drawn[0][78].Glyph, 0xBB);
  EXPECT_EQ(drawn[0][79].Glyph, ' ');
  EXPECT_NE(text(1, 0, 79).find("Top 40 users by Uploads"), std::string::npos);
  EXPECT_EQ(text(3, 2, 14), " Record UserNa");
  EXPECT_EQ(text(4, 2, 21), "      1 User 1       ");
  // Record 3 is the first whose name is Eve's.
  EXPECT_EQ(text(6, 2, 22), "      3 Eve<[2J<[31m.>");
  EXPECT_EQ(drawn[6][10].Attribute, kBulletinName);
  EXPECT_EQ(drawn[6][2].Attribute, kBulletinValue);
  EXPECT_EQ(text(drawn.size() - 1, 77, 2), "\xCD\xBC");
}

TEST(UserListBulletin, IsADosTextFileOfCodePage437) {
  const std::string out = Written(Form(ListForm::Ansi), TwoRows());
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J", 0), 0U);
  EXPECT_EQ(out.back(), '\x1a');
  EXPECT_EQ(out.find('\x1a'), out.size() - 1);
  // Every line ends in CR LF, and only there is either.
  std::size_t lines = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\n') {
      EXPECT_EQ(out[i - 1], '\r') << i;
      ++lines;
    } else if (out[i] == '\r') {
      EXPECT_EQ(out[i + 1], '\n') << i;
    }
  }
  EXPECT_EQ(lines, 4U + 2U + 1U);
  // Code page 437 itself, not UTF-8: the box's corner is one byte.
  EXPECT_NE(out.find('\xC9'), std::string::npos);
  EXPECT_EQ(out.find("\xE2\x95\x94"), std::string::npos);
}

TEST(UserListTitle, SaysWhatTheListHolds) {
  struct Case {
    const char* Sort;
    std::optional<std::uint64_t> Limit;
    const char* Title;
  } const cases[] = {
      {nullptr, std::nullopt, "Users"},
      {"Uploads", std::nullopt, "Users by Uploads"},
      {"Uploads", 10, "Top 10 users by Uploads"},
      {nullptr, 5, "The first 5 users"},
  };
  for (const Case& c : cases) {
    ListLayout layout;
    layout.SortField = c.Sort != nullptr ? FindUserField(c.Sort) : nullptr;
    layout.Limit = c.Limit;
    EXPECT_EQ(ListTitle(layout), c.Title);
  }
}

}  // namespace
