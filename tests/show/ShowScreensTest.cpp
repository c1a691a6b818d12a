// orvantis --show: on the console's screen with scripted keys, and as a
// stream of text or ANSI, over files in the fake DOS.
#include "show/ShowScreens.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "console/TestConsole.h"
#include "dos/FakeDos.h"
#include "posix/PosixDos.h"

namespace {

// Builds numbered test lines, each closed by CR LF, so the last one also moves the cursor to a new
// row. That last move matters to the cases that count rows: 25 such lines need 26 rows. Both ends
// are included, and `from` above `to` gives an empty string.
std::string Lines(int from, int to) {
  std::string out;
  for (int line = from; line <= to; ++line) out += "line " + std::to_string(line) + "\r\n";
  return out;
}

// The smallest record these tests need: the id and version, padded with blanks to the 128 bytes a
// SAUCE record has. Byte 104 holds the number of comment lines and must be set to zero, as the
// blank left there by the padding would announce 32 of them.
std::string Sauce() {
  std::string record = "SAUCE00";
  record.resize(128, ' ');
  record[104] = 0;
  return record;
}

// With `ice` left empty the request carries no wish about bit 7, so the file's own record decides;
// true or false stands for an option given by the user.
ShowRequest Request(std::vector<std::string> files, ShowForm form = ShowForm::Screen,
                    std::optional<bool> ice = std::nullopt) {
  ShowRequest request;
  request.Files = std::move(files);
  request.Form = form;
  request.Ice = ice;
  return request;
}

constexpr std::string_view kMorePrompt = " -- More --  Enter or Space: next screen   Q or Esc: end";
constexpr std::string_view kEndPrompt = " -- End --  Enter, Space, Q or Esc: end";
// Expected in place of kEndPrompt when another file of the same request follows, as there Enter or
// Space goes on instead of ending the show.
constexpr std::string_view kNextFilePrompt =
    " -- End --  Enter or Space: next file   Q or Esc: end";

// Runs the show against a scripted console and an in-memory DOS. A test types its keys first,
// calls Show, then reads the screen as it was left, either after the show ended or at the prompt
// where the keys ran out.
class ShowOnScreenTest : public ::testing::Test {
 protected:
  // Comes before console and dos because both take it in their initialisers, and members are built
  // in the order of their declaration.
  FakeClock clock;
  TestConsole console{clock};
  FakeDos dos{clock};
  ShowErrors errors;
  bool waiting = false;  // the keys ran out at a prompt

  // A test that types too few keys does not hang: the console throws KeysExhausted, which is
  // turned into `waiting`. The throw skips the assignment, so `errors` then keeps its former value
  // and tells nothing about this run.
  void Show(std::vector<std::string> files) {
    try {
      errors = ShowOnScreen(console, dos, Request(std::move(files)));
    } catch (const KeysExhausted&) {
      waiting = true;
    }
  }
  std::string Row(int row) const { return console.Screen().RowText(row); }
  const Cell& At(int row, int column) const { return console.Screen().At(row, column); }
};

TEST_F(ShowOnScreenTest, DrawsTheFileAndWaitsAtItsEndWithAPromptOnTheBottomRow) {
  // The file writes on row 25 itself, the row the prompt needs, so the test sees the prompt win
  // over the picture's own text. SGR 1;31 gives attribute 0x0C: red is 4, and bold adds 8.
  dos.AddFile("SCREEN.ANS", "\x1b[2J\x1b[1;31mHello\x1b[25;1H\x1b[0;32mbottom line");
  Show({"SCREEN.ANS"});
  ASSERT_TRUE(waiting);
  EXPECT_EQ(Row(0), "Hello");
  EXPECT_EQ(At(0, 0), (Cell{'H', 0x0C}));
  EXPECT_EQ(Row(24), std::string(kEndPrompt) + "   SCREEN.ANS");
  EXPECT_EQ(At(24, 0).Attribute, 0x70);
  EXPECT_EQ(At(24, 79), (Cell{' ', 0x70})) << "the prompt's colour fills its row";
  EXPECT_EQ(console.Screen().CursorRow(), 24);
  // The row's text comes back without its trailing blanks, so its length is the column just after
  // the file name, where the cursor has to stand.
  EXPECT_EQ(console.Screen().CursorColumn(), static_cast<int>(Row(24).size()));
  EXPECT_EQ(console.Transcript(), "") << "nothing of the file goes out as a stream";
}

TEST_F(ShowOnScreenTest, TheKeyErasesThePromptAndPutsBackWhatItHid) {
  // The last sequence, CSI 3;5H, leaves the cursor away from the bottom row. It counts from 1, so
  // row 2 and column 4 are expected below, counted from 0; a prompt that did not put the cursor
  // back would leave it on row 24.
  dos.AddFile("SCREEN.ANS", "\x1b[1;31mHello\x1b[25;1H\x1b[0;32mbottom line\x1b[3;5H");
  console.Type("\r");
  Show({"SCREEN.ANS"});
  EXPECT_FALSE(waiting);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(Row(24), "bottom line");
  EXPECT_EQ(At(24, 0), (Cell{'b', 0x02}));
  // The far end of the row was blank in the picture, so 0x07 here shows that the prompt's 0x70 was
  // removed over the full width and not just under its text.
  EXPECT_EQ(At(24, 79), (Cell{' ', 0x07}));
  EXPECT_EQ(console.Screen().CursorRow(), 2);
  EXPECT_EQ(console.Screen().CursorColumn(), 4);
  EXPECT_EQ(dos.OpenFiles(), 0);
}

// The screens of a 60-line file after a number of keys.
TEST(ShowOnScreen, ALongFileWaitsAtEachFullScreen) {
  struct {
    std::string Keys;
    std::string Top;
    std::string AboveThePrompt;
    std::string_view Prompt;
  } const cases[] = {
      {"", "line 1", "line 24", kMorePrompt},    // the prompt hides line 25 ...
      {" ", "line 25", "line 48", kMorePrompt},  // ... which comes round to the top
      // The end: the screen moves up a row for the prompt, as the top row
      // was seen, so that the last line shows.
      {" \r", "line 37", "line 60", kEndPrompt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Keys);
    FakeClock clock;
    TestConsole console{clock};
    FakeDos dos{clock};
    dos.AddFile("LONG.ANS", Lines(1, 60));
    console.Type(c.Keys);
    // The throw is the expected way out: each case types one key fewer than the file has prompts,
    // so the screen can be examined while a prompt is still up.
    EXPECT_THROW(ShowOnScreen(console, dos, Request({"LONG.ANS"})), KeysExhausted);
    EXPECT_EQ(console.Screen().RowText(0), c.Top);
    EXPECT_EQ(console.Screen().RowText(23), c.AboveThePrompt);
    EXPECT_TRUE(console.Screen().RowText(24).starts_with(c.Prompt));
  }
}

TEST_F(ShowOnScreenTest, OtherKeysAtThePromptAreIgnored) {
  dos.AddFile("LONG.ANS", Lines(1, 30));
  console.Type("xn5\t");
  // 81 is also the ASCII code of Q. A prompt that read the scan code as a character would
  // therefore end the show, and `waiting` would be false below.
  console.TypeExtended(81);  // PgDn: its scan code must not count as a key
  Show({"LONG.ANS"});
  ASSERT_TRUE(waiting);
  EXPECT_TRUE(Row(24).starts_with(kMorePrompt));
  // An empty key queue proves that the five keys were read and passed over at the prompt, rather
  // than left unread.
  EXPECT_EQ(console.KeysLeft(), 0u);
}

TEST_F(ShowOnScreenTest, QOrEscapeEndsTheShowAndTheFilesAfter) {
  for (const char* key : {"q", "Q", "\x1b"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(key)));
    // A console, a DOS and a clock of its own for each key, as the list of opened names and the
    // screen would otherwise carry over from the key before.
    FakeClock runClock;
    TestConsole run{runClock};
    FakeDos files{runClock};
    files.AddFile("LONG.ANS", Lines(1, 30));
    files.AddFile("NEXT.ANS", "next");
    run.Type(key);
    const ShowErrors shown = ShowOnScreen(run, files, Request({"LONG.ANS", "NEXT.ANS"}));
    EXPECT_TRUE(shown.empty());
    // The second file must not even be opened: quitting at a prompt of the first ends the whole
    // request, not just the file on the screen.
    EXPECT_EQ(files.OpenedNames(), (std::vector<std::string>{"LONG.ANS"}));
    EXPECT_EQ(run.Screen().RowText(24), "line 25") << "the prompt is erased";
    EXPECT_EQ(files.OpenFiles(), 0);
  }
}

// A file that never fills a screen (NUL bytes: blank rows that only scroll)
// has no prompt until its end: the keys are looked at while it is drawn.
// Q or Escape end it there; Enter or Space wait for the next prompt.
TEST(ShowOnScreen, KeysTypedWhileAFileIsDrawnAreHeardBeforeItsEnd) {
  const struct {
    std::string_view key;
    bool quits;
  } cases[] = {{"q", true}, {"\x1b", true}, {"\r", false}, {" ", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.key)));
    FakeClock clock;
    TestConsole console{clock};
    FakeDos dos{clock};
    // One MiB of NULs at 80 cells a row is more than 13,000 blank rows, enough for the drawing to
    // look for keys several times before it reaches the tail.
    dos.AddFile("BLANK.ANS", std::string(std::size_t{1} << 20, '\0') + "the tail");
    dos.AddFile("NEXT.ANS", "next");
    console.TypeAfterLooks(3, c.key);  // some way into the drawing
    bool waiting = false;
    try {
      // For Enter and Space the typed key stays valid until the first file's end prompt and
      // answers it. NEXT.ANS is then drawn, and its own prompt finds no key left, which raises
      // KeysExhausted. For Q and Escape the call returns normally.
      ShowOnScreen(console, dos, Request({"BLANK.ANS", "NEXT.ANS"}));
    } catch (const KeysExhausted&) {
      waiting = true;
    }
    const std::string text = console.Screen().Text();
    if (c.quits) {
      EXPECT_FALSE(waiting);
      EXPECT_EQ(text.find("the tail"), std::string::npos) << "ended before the end";
      EXPECT_EQ(dos.OpenedNames(), (std::vector<std::string>{"BLANK.ANS"}));
    } else {
      EXPECT_TRUE(waiting) << "at the next file's prompt";
      EXPECT_EQ(console.Screen().RowText(0), "next") << "the key answered the first file's prompt";
      EXPECT_EQ(console.Screen().RowText(24), std::string(kEndPrompt) + "   NEXT.ANS");
    }
    EXPECT_EQ(dos.OpenFiles(), 0);
  }
}

TEST_F(ShowOnScreenTest, EachFileStartsOnAClearedScreen) {
  // The first file sets a blue background and does not reset it, so both its text and its colour
  // state could leak into the second file.
  dos.AddFile("ONE.ANS", "\x1b[44mfirst");
  dos.AddFile("TWO.ANS", "second");
  Show({"ONE.ANS", "TWO.ANS"});
  ASSERT_TRUE(waiting);
  EXPECT_EQ(Row(24), std::string(kNextFilePrompt) + "   ONE.ANS");

  FakeClock runClock;
  TestConsole run{runClock};
  // One Enter for the prompt after each file. The show then ends by itself, and the screen holds
  // the last picture without its prompt.
  run.Type("\r\r");
  EXPECT_TRUE(ShowOnScreen(run, dos, Request({"ONE.ANS", "TWO.ANS"})).empty());
  EXPECT_EQ(run.Screen().Text(), "second\n");
  EXPECT_EQ(run.Screen().At(0, 10), (Cell{' ', 0x07})) << "the blue of the first is gone";
}

TEST_F(ShowOnScreenTest, AFileThatCannotBeReadIsNamedAndTheOthersAreShown) {
  dos.AddFile("GOOD.ANS", "good");
  dos.AddFile("LOCKED.ANS", "secret");
  dos.FailOpen("LOCKED.ANS", DosErrors::kAccessDenied);
  // The good file needs one key for its prompt. Prompts for the four failed names as well would
  // use up both keys and set `waiting`.
  console.Type("\r\r");
  Show({"NOPE.ANS", "GOOD.ANS", "LOCKED.ANS", "NO\\SUCH\\DIR.ANS", "\x1b]0;x\x07.ANS"});
  // The errors come in the order of the request. The control bytes of the last name appear as \x1B
  // and \x07, so that printing the message cannot act on a terminal.
  EXPECT_FALSE(waiting) << "a file not shown has no prompt";
  EXPECT_EQ(errors, (ShowErrors{"NOPE.ANS: file not found", "LOCKED.ANS: access denied",
                                "NO\\SUCH\\DIR.ANS: path not found",
                                "\\x1B]0;x\\x07.ANS: file not found"}));
  EXPECT_EQ(console.Screen().Text(), "good\n");
}

TEST_F(ShowOnScreenTest, TheNameInThePromptIsCellsAndIsCutAtTheEdge) {
  // 100 characters, more than a whole row. The expected prompt is " -- End --" (10 columns), three
  // blanks, "..." and the last 63 characters of the name: 10 + 3 + 3 + 63 = 79, which leaves
  // column 79 for the cursor.
  const std::string name = "C:\\SF\\" + std::string(90, 'N') + ".ANS";
  dos.AddFile(name, "x");
  Show({name});
  ASSERT_TRUE(waiting);
  EXPECT_EQ(Row(24).size(), 79u);
  EXPECT_EQ(console.Screen().CursorColumn(), 79);
  EXPECT_EQ(Row(24), " -- End --   ..." + name.substr(name.size() - 63))
      << "the keys give way first; then the name keeps its end";
}

TEST_F(ShowOnScreenTest, TheKeysGiveWayToANameTheRowHasRoomFor) {
  // The full end prompt takes 39 columns and three blanks before the name, which together with
  // this name is more than the 79 columns in use. Without the list of keys the name starts at
  // column 13 and fits uncut.
  const std::string name = "C:\\SPITFIRE\\SCREENS\\NEWUSER\\WELCOME1.ANS";  // 41
  dos.AddFile(name, "x");
  Show({name});
  ASSERT_TRUE(waiting);
  EXPECT_EQ(Row(24), " -- End --   " + name) << "the name whole, the keys left out";
}

// --- as a stream ----------------------------------------------------------------

class ShowAsStreamTest : public ::testing::Test {
 protected:
  FakeClock clock;
  FakeDos dos{clock};
  // Collects what the writer is given, over several calls to Show. A test that runs more than one
  // case on the same fixture has to clear it in between.
  std::string out;
  // Passed by reference to ShowAsStream, which sets it when the writer returns false. A file that
  // cannot be read is told through the returned errors instead.
  bool failed = false;

  // Here ShowForm::Screen means plain text without colours. The writer accepts every piece, so a
  // run through this helper has no write failures.
  ShowErrors Show(std::vector<std::string> files, ShowForm form = ShowForm::Screen,
                  std::optional<bool> ice = std::nullopt) {
    return ShowAsStream(
        dos, Request(std::move(files), form, ice), Charset::Utf8(),
        [&](std::string_view text) {
          out += text;
          return true;
        },
        failed);
  }
  // The text of `files` as a stream in `charset`, apart from `out`.
  std::string Streamed(std::vector<std::string> files, const Charset& charset,
                       ShowForm form = ShowForm::Screen) {
    // Keeps its own text and its own failure flag, so a test can compare one drawing in several
    // character sets without touching the fixture's state.
    std::string text;
    bool writeFailed = false;
    ShowAsStream(
        dos, Request(std::move(files), form), charset,
        [&](std::string_view piece) {
          text += piece;
          return true;
        },
        writeFailed);
    return text;
  }
};

TEST_F(ShowAsStreamTest, TheFinishedScreenAsTextWithItsGlyphsInUtf8) {
  // The box is drawn in code page 437 bytes. The cursor then jumps to row 10, column 20, so three
  // box rows are followed by six empty ones and 19 blanks before the blocks. The line ends after
  // that add rows with nothing in them, which are not written.
  dos.AddFile("BOX.ANS",
              "\x1b[0m\x1b[2J\x1b[1;34m\xc9\xcd\xcd\xbb\r\n\xba\x1b[33mHi\x1b[34m\xba\r\n"
              "\xc8\xcd\xcd\xbc\x1b[0m\r\n\x1b[10;20H\x1b[5;31m\xdb\xdb\xb1\x01\r\n\r\n\r\n");
  EXPECT_TRUE(Show({"BOX.ANS"}).empty());
  EXPECT_EQ(out,
            "╔══╗\n"
            "║Hi║\n"
            "╚══╝\n"
            "\n\n\n\n\n\n"
            "                   ██▒☺\n")
      << "trailing blanks and the empty rows below are dropped";
}

TEST_F(ShowAsStreamTest, TheGlyphsAreInTheCharacterSetOfTheStream) {
  dos.AddFile("BOX.ANS", "\xc9\xcd\xbb \xdb\x01");
  // Code 1 is a glyph on a DOS screen but a control byte in a stream, so even the CP437 form may
  // not pass it on as it is and writes "o".
  out = Streamed({"BOX.ANS"}, Charset::Cp437());
  EXPECT_EQ(out, "\xc9\xcd\xbb \xdbo\n") << "the codes themselves, 1 as a stand-in";
  const std::string ascii = Streamed({"BOX.ANS"}, Charset::Ascii());
  for (const char c : ascii) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
  // Six cells and the line end: each glyph must become exactly one ASCII character, or the columns
  // of a drawing would shift.
  EXPECT_EQ(ascii.size(), 7u);
}

TEST_F(ShowAsStreamTest, ALongFileGivesEachLineOnce) {
  // Part of the rows is written as it scrolls out and the rest when the file ends. A row lost or
  // doubled where the two parts meet would break the comparison.
  dos.AddFile("LONG.ANS", Lines(1, 60));
  Show({"LONG.ANS"});
  std::string expected;
  for (int line = 1; line <= 60; ++line) expected += "line " + std::to_string(line) + "\n";
  EXPECT_EQ(out, expected);
}

// Each row of a drawing once, in its final state: a row is final once it
// scrolls out of the screen, the rest at the end. The same rows in every
// form of the stream.
std::vector<std::string> RowsOf(const std::string& out, ShowForm form) {
  // Reduces a stream to its plain rows so that the three forms can be compared with one table. For
  // HTML it takes the inside of the first pre element, for ANSI it removes the SGR sequences, and
  // text is used as it stands. HTML entities are not decoded, so the drawings compared here hold
  // no markup characters.
  std::string body = out;
  if (form == ShowForm::Html) {
    const std::size_t start = body.find("\">\n", body.find("<pre"));
    const std::size_t end = body.find("</pre>");
    // The 3 skips the quote, the bracket and the line end that close the opening tag; the same 3
    // comes off the length.
    body = body.substr(start + 3, end - start - 3);
    body = std::regex_replace(body, std::regex("<[^>]*>"), "");
  } else if (form == ShowForm::Ansi) {
    body = std::regex_replace(body, std::regex("\x1b\\[[0-9;]*m"), "");
  }
  std::vector<std::string> rows;
  std::size_t at = 0;
  while (at < body.size()) {
    const std::size_t end = body.find('\n', at);
    std::string row = body.substr(at, end - at);
    // For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the row is
    // erased whole and becomes an empty string.
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
    at = end + 1;
  }
  return rows;
}

TEST_F(ShowAsStreamTest, EachRowOnceInItsFinalState) {
  const std::string line25 = "line 25" + std::string(72, ' ') + "X";
  struct {
    const char* What;
    std::string File;
    std::size_t Rows;
    std::vector<std::pair<std::size_t, std::string>> Checks;  // row (from 0), text
  } const cases[] = {
      {"a blank first row stays",
       "\r\n" + Lines(1, 30),
       31,
       {{0, ""}, {1, "line 1"}, {30, "line 30"}}},
      {"24 lines and a line end", Lines(1, 24) + "\r\n", 24, {{23, "line 24"}}},
      {"the same with Ctrl-Z after them",
       Lines(1, 24) + "\r\n\x1a",
       24,
       {{0, "line 1"}, {23, "line 24"}}},
      {"25 lines with Ctrl-Z", Lines(1, 25) + "\x1a", 25, {{0, "line 1"}, {24, "line 25"}}},
      {"a row changed after the next scroll is written once, changed",
       Lines(1, 25) + "\x1b[A\x1b[79CX",
       25,
       {{0, "line 1"}, {23, "line 24"}, {24, line25}}},
      {"rows changed on the screen before they scroll out",
       Lines(1, 30) + "\x1b[1;1HTOP\r\n" + Lines(31, 31),
       30,
       {{5, "line 6"}, {6, "TOPe 7"}, {7, "line 31"}, {8, "line 9"}, {29, "line 30"}}},
      {"each screen before a clear, then the next below it",
       "one\x1b[2J\x1b[2;1Htwo\r\n",
       3,
       {{0, "one"}, {1, ""}, {2, "two"}}},
  };
  for (const ShowForm form : {ShowForm::Screen, ShowForm::Ansi, ShowForm::Html}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.What) + ", form " + std::to_string(static_cast<int>(form)));
      out.clear();
      // The same name is used for every case, so adding it again has to replace the content of the
      // case before.
      dos.AddFile("ROWS.ANS", c.File);
      EXPECT_TRUE(Show({"ROWS.ANS"}, form).empty());
      const std::vector<std::string> rows = RowsOf(out, form);
      // Stops the case here on a wrong count, since the checks below index the rows without a
      // bound of their own.
      ASSERT_EQ(rows.size(), c.Rows) << out;
      for (const auto& [row, text] : c.Checks) EXPECT_EQ(rows[row], text) << "row " << row;
    }
  }
}

TEST_F(ShowAsStreamTest, BlankLinesInAFullScreenStay) {
  // The bare line feeds keep the column, which the CR before them has set to 0; "end" therefore
  // starts at the left edge, after 30 empty rows.
  dos.AddFile("GAPS.ANS", "top\r\n" + std::string(30, '\n') + "end\r\n");
  Show({"GAPS.ANS"});
  EXPECT_EQ(out, "top\n" + std::string(30, '\n') + "end\n");
}

TEST_F(ShowAsStreamTest, EachScreenBeforeAClearAndTheLast) {
  // There are four clears and two drawings. The first clear finds an empty screen, and so does the
  // last; the screen left at the end is empty too. None of these adds a row. The two empty rows in
  // the result come from the second drawing, which starts on row 3.
  dos.AddFile("FRAMES.ANS", "\x1b[2Jframe one\x1b[2J\x1b[3;1Hframe two\x1b[2J\x1b[2J");
  Show({"FRAMES.ANS"});
  EXPECT_EQ(out, "frame one\n\n\nframe two\n") << "a blank screen gives nothing";
}

TEST_F(ShowAsStreamTest, FilesFollowEachOtherAndSauceIsNotDrawn) {
  // The first file has a Ctrl-Z before its record, where drawing ends anyway. The second has none,
  // so its record has to be recognised by its place in the last 128 bytes, or it would be drawn
  // after "two".
  dos.AddFile("ONE.ANS", "one\r\n\x1a" + Sauce());
  dos.AddFile("TWO.ANS", "two" + Sauce());  // no Ctrl-Z before its record
  Show({"ONE.ANS", "TWO.ANS"});
  EXPECT_EQ(out, "one\ntwo\n");
}

TEST_F(ShowAsStreamTest, AnsiHoldsOnlyOurColourChanges) {
  // The two blanks on blue have to stay, while the two after the reset are trailing and go. In the
  // second line reverse video swaps white on black, so 5;7 comes out as 5;30;47. Every colour
  // change is written as a full state starting with 0, without relying on the one before.
  dos.AddFile("COLOURS.ANS", "\x1b[1;31mRed\x1b[0m plain \x1b[44m  \x1b[0m  \r\n\x1b[5;7mX");
  Show({"COLOURS.ANS"}, ShowForm::Ansi);
  EXPECT_EQ(out,
            "\x1b[0;1;31;40mRed\x1b[0m plain \x1b[0;37;44m  \x1b[0m\n"
            "\x1b[0;5;30;47mX\x1b[0m\n")
      << "blanks on a colour show; each line ends plain";
}

TEST_F(ShowAsStreamTest, NoByteOfAForeignSequenceIsPassedOn) {
  const std::string hostile =
      "\x1b]0;pwned\x07\x1b]52;c;ZXZpbA==\x1b\\\x1bP+q544e\x1b\\\x1b[?1049h\x1b[6n\x1b[2;1H"
      "\x1b[1;32mok\x1b[0m\x1b_apc\x1b\\\x1b[?25l\x9b\x31m\x07\x1b[25;1Hend";
  dos.AddFile("HOSTILE.ANS", hostile);
  for (const bool ansi : {false, true}) {
    SCOPED_TRACE(ansi);
    out.clear();
    Show({"HOSTILE.ANS"}, ansi ? ShowForm::Ansi : ShowForm::Screen);
    EXPECT_EQ(out.find("pwned"), std::string::npos);
    EXPECT_EQ(out.find("ZXZpbA"), std::string::npos);
    EXPECT_EQ(out.find("544e"), std::string::npos);
    EXPECT_EQ(out.find('\x07'), std::string::npos);
    // Every byte below 32 is a line end or the start of one of our SGRs.
    const std::regex ours("\x1b\\[0(;[0-9]+)*m");
    std::string rest = std::regex_replace(out, ours, "");
    for (const char c : rest) {
      EXPECT_TRUE(static_cast<unsigned char>(c) >= 32 || c == '\n') << static_cast<int>(c);
    }
    if (!ansi) {
      EXPECT_EQ(out.find('\x1b'), std::string::npos);
    }
    EXPECT_NE(out.find("ok"), std::string::npos);
    // The literal is in two parts because a hex escape takes in every hex digit after it: written
    // in one piece, the 1 would become part of \xa2.
    EXPECT_NE(out.find("\xc2\xa2"
                       "1m"),
              std::string::npos)
        << "0x9B is the glyph ¢";
  }
}

TEST_F(ShowAsStreamTest, AMissingFileWritesNothingAndIsNamed) {
  dos.AddFile("GOOD.ANS", "good");
  EXPECT_EQ(Show({"NOPE.ANS", "GOOD.ANS"}), (ShowErrors{"NOPE.ANS: file not found"}));
  EXPECT_EQ(out, "good\n");
  // A missing file is no failed write, so the stream goes on and the flag stays false.
  EXPECT_FALSE(failed);
}

TEST_F(ShowAsStreamTest, AFailedWriteStopsEverything) {
  dos.AddFile("LONG.ANS", Lines(1, 60));
  dos.AddFile("NEXT.ANS", "next");
  int writes = 0;
  ShowAsStream(
      dos, Request({"LONG.ANS", "NEXT.ANS"}), Charset::Utf8(),
      [&](std::string_view) {
        ++writes;
        // Refuses the first piece. The show has to stop there: no second write, no second file
        // opened, and the first file closed again.
        return false;
      },
      failed);
  EXPECT_TRUE(failed);
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(dos.OpenedNames().size(), 1u);
  EXPECT_EQ(dos.OpenFiles(), 0);
}

TEST_F(ShowAsStreamTest, AReadErrorIsNamed) {
  dos.AddFile("BAD.ANS", "bad");
  // The file exists, so the message cannot come from a failed lookup. The file also has to be
  // closed on this path, which the last check covers.
  dos.FailNextFileOperation(DosErrors::kReadFault);
  EXPECT_EQ(Show({"BAD.ANS"}), (ShowErrors{"BAD.ANS: read fault"}));
  EXPECT_EQ(out, "");
  EXPECT_EQ(dos.OpenFiles(), 0);
}

// An absolute host path that no DOS name reaches, as tab completion gives it:
// the host's DOS layer opens it, the in-memory one does not.
TEST_F(ShowAsStreamTest, AHostPathIsOpenedByTheHostsDos) {
  // An array and not a pointer to the literal, because mkdtemp writes the final name over the X's.
  char pattern[] = "/tmp/orvantis-show-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string path = std::string(pattern) + "/My Screen.ans";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before anything reads it. The text after the Ctrl-Z must not be drawn.
  std::ofstream(path, std::ios::binary) << "\x1b[31mhost file\x1a ignored";
  ShowRequest request = Request({path});
  const auto write = [&](std::string_view text) {
    out += text;
    return true;
  };
  // This run comes first and adds nothing to `out`, so the comparison after the host run sees the
  // text of that run alone.
  EXPECT_EQ(ShowAsStream(dos, request, Charset::Utf8(), write, failed).size(), 1u)
      << "the in-memory DOS knows no host files";
  PosixDos host;
  EXPECT_TRUE(ShowAsStream(host, request, Charset::Utf8(), write, failed).empty());
  EXPECT_EQ(out, "host file\n");
  request.Files = {pattern};  // a directory is no screen file
  EXPECT_EQ(ShowAsStream(host, request, Charset::Utf8(), write, failed).size(), 1u);
  std::filesystem::remove_all(pattern);
}

// The example in examples/ and its capture there (and in the README) agree.
TEST_F(ShowAsStreamTest, TheExampleScreenGivesItsCapture) {
  const std::string examples = std::string(ORVANTIS_SOURCE_DIR) + "/examples/";
  ShowRequest request = Request({examples + "demo-screen.ans"});
  PosixDos host;
  EXPECT_TRUE(ShowAsStream(
                  host, request, Charset::Utf8(),
                  [&](std::string_view text) {
                    out += text;
                    return true;
                  },
                  failed)
                  .empty());
  std::ifstream capture(examples + "demo-screen.txt", std::ios::binary);
  const std::string expected((std::istreambuf_iterator<char>(capture)),
                             std::istreambuf_iterator<char>());
  // A capture that could not be opened reads as an empty string. This stops the test with a clear
  // cause instead of a long difference.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(out, expected);
  EXPECT_EQ(out.find("SAUCE"), std::string::npos);
  EXPECT_EQ(out.find("title"), std::string::npos);
}

// --- --info ---------------------------------------------------------------------

// A SAUCE record: title, date, flags and comment lines as given.
std::string SauceWith(std::string_view title, std::string_view date, std::uint8_t flags,
                      int commentLines, bool withBlock) {
  // Fills a 128-byte record at the offsets of the SAUCE layout: title at 7, author at 42, date at
  // 82, size at 90, types at 94 and 95, width at 96, lines at 98, comment count at 104 and flags
  // at 105. Each replace swaps as many bytes as it puts in, which keeps the length at 128. Titles
  // must fit in the 35 bytes before the author.
  std::string record = "SAUCE00";
  record.resize(128, ' ');
  record.replace(7, title.size(), title);
  record.replace(42, 5, "Sysop");
  record.replace(82, date.size(), date);
  std::fill(record.begin() + 90, record.begin() + 94, '\0');  // the file's size: none given
  record[94] = 1;                                             // character
  record[95] = 1;                                             // ANSi
  record[96] = 80;
  record[97] = 0;
  record[98] = 25;
  record[99] = 0;
  record[104] = static_cast<char>(commentLines);
  record[105] = static_cast<char>(flags);
  std::fill(record.begin() + 106, record.end(), '\0');
  std::string block;
  // Without the block, a count above zero makes a record that announces comments the file does not
  // have. With it, the block of 5 + 64 bytes a line stands directly before the record.
  if (withBlock) {
    block = "COMNT";
    for (int line = 0; line < commentLines; ++line) {
      std::string text = "comment " + std::to_string(line + 1);
      text.resize(64, ' ');
      block += text;
    }
  }
  return block + record;
}

TEST_F(ShowAsStreamTest, InfoGivesTheSauceFieldsAndWhatADosTerminalLacks) {
  // The flags combine bit 0, iCE colours, with the value 2 in bits 1 and 2, 9-pixel letters. The
  // bytes before the comment block are 7 for the colour, 6 for "bright", 4 for the reset, 2 for
  // the line end and the Ctrl-Z: the 20 of the report.
  dos.AddFile("ICE.ANS", "\x1b[5;44mbright\x1b[0m\r\n\x1a" +
                             SauceWith("Ice \x1b]0;pwned\x07", "19940612", 0x01 | 0x04, 2, true));
  // Each oddity has a place that can be traced. After x the cursor is at column 2, where the title
  // string and the bare line feed are met. The feed keeps the column, so "next" fills columns 2 to
  // 5 of row 2, and the next two sequences are met at column 6. The move to row 99 stops at row
  // 25, where the 81st # wraps and makes a 26th row.
  dos.AddFile("PLAIN.ANS",
              "\x1b[38;5;200mx\x1b]0;t\x07\nnext\x1b[?25l\x1b[99;1H" + std::string(81, '#'));
  EXPECT_TRUE(Show({"ICE.ANS", "PLAIN.ANS"}, ShowForm::Info).empty());
  for (const char* expected : {
           "ICE.ANS\n  SAUCE record, version 00\n",
           "    title          Ice ←]0;pwned•\n",
           "    author         Sysop\n",
           "    group          (none)\n",
           "    date           1994-06-12\n",
           "    data type      1, character\n",
           "    file type      1, ANSi\n",
           "    width          80 columns\n",
           "    lines          25\n",
           "    iCE colours    yes: bit 7 is a bright background\n",
           "    letter space   9 pixels\n",
           "    aspect         legacy\n",
           "    comments       2\n      comment 1\n      comment 2\n",
           "  drawn: 1 row, bit 7 a bright background\n",
           "bright backgrounds (iCE), which a DOS terminal blinks",
           "PLAIN.ANS\n  no SAUCE record\n  drawn: 26 rows, bit 7 blinks\n",
           "    file size      0 bytes (the file holds 20 before the record)\n",
       }) {
    EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
  }
  // One pattern over all six lines, so their order is checked as well as their counts and
  // positions.
  const std::regex kinds(
      "xterm colours \\(SGR 38 and 48\\), dropped +1, first at row 1, column 1\n"
      "    OSC, DCS, APC, PM and SOS strings, dropped +1, first at row 1, column 2\n"
      "    private modes \\(CSI \\? ... and the like\\), dropped +1, first at row 2, column 6\n"
      "    cursor moves stopped at the screen's edge +1, first at row 2, column 6\n"
      "    rows that go on past column 80 by the wrap +1, first at row 25, column 80\n"
      "    line ends without a carriage return \\(stairs on DOS\\) +1, first at row 1, column 2\n");
  EXPECT_TRUE(std::regex_search(out, kinds)) << out;
  for (const char c : out) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 32) << int(c);
}

// A host name in UTF-8 is its characters in a UTF-8 report; any other set
// gets its bytes above 127 as \xNN, as it gets every control byte.
TEST_F(ShowAsStreamTest, InfoShowsAUtf8NameAsItsCharacters) {
  const std::string name = "Caf\xC3\xA9\x1b.ANS";
  dos.AddFile(name, "art");
  EXPECT_TRUE(Show({name}, ShowForm::Info).empty());
  EXPECT_TRUE(out.starts_with("Caf\xC3\xA9\\x1B.ANS\n")) << out;
  // The escape byte is written as \x1B in both character sets; the two bytes of the é differ, as
  // ASCII has no character for them.
  const std::string ascii = Streamed({name}, Charset::Ascii(), ShowForm::Info);
  EXPECT_TRUE(ascii.starts_with("Caf\\xC3\\xA9\\x1B.ANS\n")) << ascii;
}

TEST_F(ShowAsStreamTest, InfoOnShortAndDamagedRecords) {
  // The flags 0x1E set bits 1 to 4, which puts the value 3 into both the letter space and the
  // aspect; neither field has a meaning for 3. The date has seven digits instead of eight. Such
  // values are shown with a remark, and the rest of the report still follows.
  struct {
    const char* What;
    std::string File;
    std::vector<std::string> Lines;
  } const cases[] = {
      {"a record cut short",
       "art\x1a" + SauceWith("T", "19940612", 0, 0, false).substr(0, 60),
       {"  SAUCE record cut short: 60 of 128 bytes; drawn as part of the file\n"}},
      {"comments announced without their block",
       "art\x1a" + SauceWith("T", "1994061", 0x1E, 3, false),
       {"    comments       3 announced, but no comment block before the record\n",
        "    date           1994061 (not a date)\n", "    letter space   invalid (3)\n",
        "    aspect         invalid (3)\n",
        "  what a DOS caller's terminal would not understand: nothing\n"}},
      {"a file shorter than a record", "SAUCE00", {"  SAUCE record cut short: 7 of 128 bytes"}},
      {"an empty file", "", {"  no SAUCE record\n  drawn: 0 rows"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    out.clear();
    dos.AddFile("DAMAGED.ANS", c.File);
    EXPECT_TRUE(Show({"DAMAGED.ANS"}, ShowForm::Info).empty());
    for (const std::string& line : c.Lines) {
      EXPECT_NE(out.find(line), std::string::npos) << line << out;
    }
  }
}

// The fields --info reads from numbers: the size the record gives against
// the bytes before it (the Ctrl-Z the record's writer adds is no
// difference), a binary text's width (two columns a unit of its file type)
// and the letter space and aspect of the flags.
TEST_F(ShowAsStreamTest, InfoReadsTheRecordsNumbersAsTheyAreMeant) {
  // The record's own bytes patched: its size (little-endian), its data and
  // file type, its flags.
  const auto record = [](std::uint32_t size, std::uint8_t dataType, std::uint8_t fileType,
                         std::uint8_t flags) {
    std::string sauce = SauceWith("T", "19940612", flags, 0, false);
    // The lowest byte goes first: a size of 16 is stored as 16, 0, 0, 0 in bytes 90 to 93.
    for (int i = 0; i < 4; ++i) sauce[90 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    sauce[94] = static_cast<char>(dataType);
    sauce[95] = static_cast<char>(fileType);
    return sauce;
  };
  const std::string art = "\x1b[1;33mart\x1b[0m\r\n";  // 16 bytes
  // With a Ctrl-Z the file holds 17 bytes before the record, and a size of 16 is still accepted
  // without a remark; 9 fits neither count. For binary text the file type 80 gives 2 x 80 = 160
  // columns, and no lines are reported. The flags 0x02 and 0x08 put 1 into letter space and
  // aspect, while 0x10 puts 2 into the aspect.
  struct {
    const char* What;
    std::string File;
    std::vector<std::string> Lines;  // each in the report
    std::vector<std::string> Absent;
  } const cases[] = {
      {"the size as the file has it",
       art + record(16, 1, 1, 0),
       {"    file size      16 bytes\n"},
       {"before the record"}},
      {"the size before the Ctrl-Z was added",
       art + "\x1a" + record(16, 1, 1, 0),
       {"    file size      16 bytes\n"},
       {"before the record"}},
      {"a size the file does not have",
       art + "\x1a" + record(9, 1, 1, 0),
       {"    file size      9 bytes (the file holds 17 before the record)\n"},
       {}},
      {"binary text 160 columns wide",
       art + "\x1a" + record(16, 5, 80, 0),
       {"    data type      5, binary text\n", "    width          160 columns\n"},
       {"    lines"}},
      {"8-pixel letters, stretched",
       art + "\x1a" + record(16, 1, 1, 0x02 | 0x08),
       {"    letter space   8 pixels\n", "    aspect         stretched (as on a CRT)\n"},
       {}},
      {"square pixels",
       art + "\x1a" + record(16, 5, 80, 0x10),
       {"    letter space   legacy\n", "    aspect         square pixels\n"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    out.clear();
    dos.AddFile("SAUCED.ANS", c.File);
    EXPECT_TRUE(Show({"SAUCED.ANS"}, ShowForm::Info).empty());
    for (const std::string& line : c.Lines) {
      EXPECT_NE(out.find(line), std::string::npos) << line << out;
    }
    for (const std::string& text : c.Absent) {
      EXPECT_EQ(out.find(text), std::string::npos) << text << out;
    }
  }
}

// On the screen the display takes bit 7 as the file's record says, or as
// --ice and --blink say; each file its own.
TEST(ShowOnScreen, TheDisplaysBitSevenFollowsTheFileOrTheOption) {
  // Both files draw the same cell, and the option, when given, wins over the record in either
  // direction.
  struct {
    const char* File;
    std::optional<bool> Ice;
    bool Bright;
  } const cases[] = {
      {"ICE.ANS", std::nullopt, true},
      {"ICE.ANS", false, false},
      {"BLINK.ANS", std::nullopt, false},
      {"BLINK.ANS", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.File) + " " + ::testing::PrintToString(c.Ice));
    FakeClock clock;
    TestConsole console{clock};
    FakeDos dos{clock};
    dos.AddFile("ICE.ANS", "\x1b[5;41mX\x1a" + SauceWith("T", "", 0x01, 0, false));
    dos.AddFile("BLINK.ANS", "\x1b[5;41mX");
    EXPECT_THROW(ShowOnScreen(console, dos, Request({c.File}, ShowForm::Screen, c.Ice)),
                 KeysExhausted);
    EXPECT_EQ(console.Screen().BrightBackgrounds(), c.Bright);
    // The stored attribute is the same in all four cases: bit 7 for SGR 5, 4 in the background
    // bits for red, and 7 for the foreground make 0xC7. What changes is how the display is told to
    // read bit 7.
    EXPECT_EQ(console.Screen().At(0, 0), (Cell{'X', 0xC7}));
  }
}

TEST_F(ShowAsStreamTest, IceAndBlinkOverrideTheFile) {
  dos.AddFile("ICE.ANS", "\x1b[5;41mX\x1a" + SauceWith("T", "", 0x01, 0, false));
  dos.AddFile("BLINK.ANS", "\x1b[5;41mX");
  // Here the meaning of bit 7 has to be settled in the stream itself: as a bright background it
  // becomes 101, as blinking it becomes 5 with the plain background 41.
  struct {
    const char* File;
    std::optional<bool> Ice;
    std::string Ansi;
  } const cases[] = {
      {"ICE.ANS", std::nullopt, "\x1b[0;37;101mX\x1b[0m\n"},
      {"ICE.ANS", false, "\x1b[0;5;37;41mX\x1b[0m\n"},
      {"BLINK.ANS", std::nullopt, "\x1b[0;5;37;41mX\x1b[0m\n"},
      {"BLINK.ANS", true, "\x1b[0;37;101mX\x1b[0m\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.File) + " " + ::testing::PrintToString(c.Ice));
    out.clear();
    Show({c.File}, ShowForm::Ansi, c.Ice);
    EXPECT_EQ(out, c.Ansi);
  }
}

// --- --html -----------------------------------------------------------------------

TEST_F(ShowAsStreamTest, HtmlIsOnePageWithAScreenForEachFile) {
  dos.AddFile("ONE.ANS", "\x1b[1;31mone");
  dos.AddFile("TWO.ANS", "two");
  // The missing file stands between the two good ones, to show that it leaves no gap in the page.
  // Its name still appears in the page title, which lists the names as requested.
  EXPECT_EQ(Show({"ONE.ANS", "NOPE.ANS", "TWO.ANS"}, ShowForm::Html),
            (ShowErrors{"NOPE.ANS: file not found"}));
  EXPECT_TRUE(out.starts_with("<!DOCTYPE html>\n"));
  EXPECT_TRUE(out.ends_with("</body>\n</html>\n"));
  EXPECT_NE(out.find("<title>ONE.ANS, NOPE.ANS, TWO.ANS</title>"), std::string::npos);
  EXPECT_NE(
      out.find("<pre title=\"ONE.ANS\">\n<span class=\"f12 b0\" style=\"width:3ch\">one</span>\n"
               "</pre>\n<p class=\"n\">ONE.ANS</p>\n<pre title=\"TWO.ANS\">\n"),
      std::string::npos)
      << out;
  EXPECT_EQ(out.find("NOPE.ANS\">"), std::string::npos) << "no screen for a file not read";
  EXPECT_NE(out.find("</pre>\n<p class=\"n\">TWO.ANS</p>\n</body>"), std::string::npos)
      << "each screen's name under it, to be seen: " << out;
}

TEST_F(ShowAsStreamTest, AHostileFileGetsNoMarkupScriptOrLinkIntoThePage) {
  dos.AddFile("EVIL.ANS",
              "</pre><script>alert('x')</script><a href=\"http://evil/\">x</a>&amp;\r\n"
              "\x1b]8;;http://evil/\x07link\x1b]8;;\x07<img src=x onerror=alert(1)>\r\n"
              "<!-- -->\x1b[31m\"'<style>@import url(http://evil/)</style>\x1a" +
                  SauceWith("<script>", "", 0, 0, false));
  Show({"EVIL.ANS"}, ShowForm::Html);
  for (const char* absent :
       {"<script", "</script", "<a ", "<img", "<!--", "<style>@", "]8;;", "\x1b", "\x07"}) {
    EXPECT_EQ(out.find(absent), std::string::npos) << absent;
  }
  // The file's text is there, escaped.
  EXPECT_NE(out.find("&lt;/pre&gt;&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"),
            std::string::npos)
      << out;
  // The file already holds an entity as text. Its ampersand has to be escaped too, or a browser
  // would show "&" where the drawing has "&amp;".
  EXPECT_NE(out.find("&amp;amp;"), std::string::npos);
  const std::size_t body = out.find("<body>");
  const std::string rest =
      std::regex_replace(out.substr(body), std::regex("</?(span|pre|body|html|p)[^<>]*>"), "");
  // The check starts at the body and first removes the tags the page itself uses there. Any angle
  // bracket left over would be text of the file that got through unescaped.
  EXPECT_EQ(rest.find_first_of("<>"), std::string::npos) << rest;
}

TEST(ParseShowArguments, FilesAndOptionsAnywhereBeforeTheEndOfOptions) {
  // An option given twice counts once, and Ice stays empty unless --ice or --blink is given. After
  // "--" everything is a file name, so a later --blink neither contradicts --ice nor changes it.
  struct {
    std::vector<std::string> Arguments;
    std::vector<std::string> Files;
    ShowForm Form;
    std::optional<bool> Ice;
  } const cases[] = {
      {{"A.ANS"}, {"A.ANS"}, ShowForm::Screen, std::nullopt},
      {{"--ansi", "A.ANS", "B.ANS"}, {"A.ANS", "B.ANS"}, ShowForm::Ansi, std::nullopt},
      {{"A.ANS", "--ansi"}, {"A.ANS"}, ShowForm::Ansi, std::nullopt},
      {{"--", "--ansi"}, {"--ansi"}, ShowForm::Screen, std::nullopt},
      {{"my screen.ans"}, {"my screen.ans"}, ShowForm::Screen, std::nullopt},
      {{"--html", "A.ANS", "--ice"}, {"A.ANS"}, ShowForm::Html, true},
      {{"--info", "--blink", "A.ANS"}, {"A.ANS"}, ShowForm::Info, false},
      {{"--html", "--html", "--ice", "--ice", "A"}, {"A"}, ShowForm::Html, true},
      {{"--ice", "--", "--blink"}, {"--blink"}, ShowForm::Screen, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Arguments));
    const auto request = ParseShowArguments(c.Arguments);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->Files, c.Files);
    EXPECT_EQ(request->Form, c.Form);
    EXPECT_EQ(request->Ice, c.Ice);
  }
  // These give no request at all: no file is named, or two options exclude each other.
  EXPECT_FALSE(ParseShowArguments({}));
  EXPECT_FALSE(ParseShowArguments({"--ansi"}));
  EXPECT_FALSE(ParseShowArguments({"--"}));
  EXPECT_FALSE(ParseShowArguments({"--ansi", "--html", "A.ANS"})) << "two forms";
  EXPECT_FALSE(ParseShowArguments({"--info", "--ansi", "A.ANS"})) << "two forms";
  EXPECT_FALSE(ParseShowArguments({"--ice", "--blink", "A.ANS"})) << "both meanings of bit 7";
}

TEST_F(ShowOnScreenTest, ANameTheShellTookTheBackslashesFromGetsTheHint) {
  // C:\SF\X.ANS typed without quotes reaches the program as C:SFX.ANS.
  Show({"C:SFX.ANS", "SFX.ANS", "C:/SF/X.ANS"});
  // Asserted before the errors are indexed. The hint belongs to the first name, which has a drive
  // but no separator; the third has a drive and forward slashes, which a shell leaves alone.
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_TRUE(
      errors[0].starts_with("C:SFX.ANS: file not found (a drive and no \\ at all: did the "
                            "shell take the backslashes?"))
      << errors[0];
  EXPECT_EQ(errors[1], "SFX.ANS: file not found");  // no drive: no hint
  EXPECT_EQ(errors[2].find("backslashes"), std::string::npos) << errors[2];
}

}  // namespace
