// The live console's view without a terminal: the lines kept, what the
// filters and toggles let show, pausing and scrolling back, rows of a wide
// line, the status line, the bell's limit and the opening backlog's shares.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "follow/FollowView.h"

namespace {

// Passed as the first argument of Key, because the code alone is ambiguous: 81 is PageDown as an
// extended key and the letter 'Q' as a plain one.
constexpr bool kPlainKey = false;
constexpr bool kExtendedKey = true;
constexpr std::uint8_t kUp = 72;
constexpr std::uint8_t kDown = 80;
constexpr std::uint8_t kPageUp = 73;
constexpr std::uint8_t kPageDown = 81;
constexpr std::uint8_t kHome = 71;
constexpr std::uint8_t kEnd = 79;

// Joins the glyphs of a row's runs and drops the attributes. Trailing blanks go too, so an
// expectation need not spell out padding, and a test that cares about padding or colour has to
// look at the runs themselves.
std::string Text(const ViewRow& row) {
  std::string text;
  for (const RowRun& run : row) text += run.Glyphs;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::vector<std::string> Texts(const std::vector<ViewRow>& rows) {
  std::vector<std::string> texts;
  texts.reserve(rows.size());
  for (const ViewRow& row : rows) texts.push_back(Text(row));
  return texts;
}

// Passes one whole line through Begin, Append and End. The false marks it as the start of a line;
// tests that need a continued or still open line make the three calls themselves.
void Add(FollowView& view, std::uint32_t file, const std::string& text,
         LineKind kind = LineKind::kPlain) {
  view.Begin(file, kind, false);
  view.Append(text);
  view.End();
}

// Drops the action each key returns, so tests that check the action call Key directly.
void Type(FollowView& view, const std::string& keys) {
  for (const char key : keys) view.Key(kPlainKey, static_cast<std::uint8_t>(key));
}

std::string Numbered(int n) {
  return "line " + std::to_string(n);
}

// A view of one file, `rows` rows high, with lines 0..count-1.
FollowView OneFile(int count, int rows = 5) {
  FollowView view({""}, {});
  view.Resize(rows, 80);
  for (int i = 0; i < count; ++i) Add(view, 0, Numbered(i));
  return view;
}

// An even share of 24 rows for {100, 2} is 12 each; the second file can fill only 2, so its other
// 10 go to the first, which gets 22. Rows that don't divide evenly fall to the later files: 25
// over three gives 8, 8, 9, and the 21 left beside a file of 3 give 10 and 11.
TEST(ShareRows, GiveEachFileAnEvenShareAndWhatOneCannotUseToTheOthers) {
  const struct {
    std::vector<std::size_t> Available;
    std::size_t Rows;
    std::vector<std::size_t> Expected;
  } cases[] = {
      {{100, 2}, 24, {22, 2}},          {{100, 100, 100}, 24, {8, 8, 8}},
      {{5, 100, 0}, 24, {5, 19, 0}},    {{1, 1, 1}, 24, {1, 1, 1}},
      {{100, 100, 100}, 25, {8, 8, 9}}, {{10, 10, 10}, 2, {0, 1, 1}},
      {{3, 40, 40}, 24, {3, 10, 11}},   {{}, 24, {}},
  };
  for (const auto& c : cases) {
    const std::vector<std::size_t> shares = ShareRows(c.Available, c.Rows);
    EXPECT_EQ(shares, c.Expected) << "rows " << c.Rows << ", first " << c.Available.size();
  }
}

TEST(FollowView, TheOpeningBacklogKeepsEachFilesShareSoNoRowStaysEmpty) {
  FollowView view({"A: ", "B: "}, {});
  view.Resize(6, 80);
  // Six lines of A, the note and one line of B make eight rows for a window of six, so the sharing
  // has to drop a0 and a1.
  for (int i = 0; i < 6; ++i) Add(view, 0, "a" + std::to_string(i));
  view.AddNote("B.LOG: there now");
  Add(view, 1, "b0");
  view.ShareBacklog();
  EXPECT_EQ(Texts(view.WindowRows()), (std::vector<std::string>{"A: a2", "A: a3", "A: a4", "A: a5",
                                                                "*** B.LOG: there now", "B: b0"}))
      << "the note's row, one for B, the rest for A";
  // Lines dropped by the sharing also leave the count: A had six and now counts four. That differs
  // from lines pushed out of the full ring later, which stay counted.
  EXPECT_EQ(view.Seen(0), 4U);
  EXPECT_EQ(view.Seen(1), 1U);
  // What is kept is numbered without a gap: each number finds its line,
  // and the lines after it come as the new rows.
  for (std::uint64_t n = 0; n < view.Kept(); ++n) ASSERT_NE(view.Line(n), nullptr) << n;
  EXPECT_EQ(view.Line(0)->Text, "a2");
  EXPECT_EQ(view.Line(5)->Text, "b0");
  // Marks everything so far as on the screen. Without it TakeNewRows would have the backlog to
  // report as well, not b1 alone.
  view.Drawn();
  Add(view, 1, "b1");
  EXPECT_EQ(Texts(view.TakeNewRows().Rows), std::vector<std::string>{"B: b1"});
}

TEST(FollowView, APauseHoldsTheRowsWhileEveryNewLineIsKeptInOrder) {
  FollowView view = OneFile(30);
  // Copied out before the pause, as the rows to compare with once 500 more lines have come in.
  const std::vector<std::string> before = Texts(view.WindowRows());
  EXPECT_EQ(before.back(), "line 29");
  EXPECT_EQ(view.Key(kPlainKey, ' '), ViewAction::kStatus) << "nothing moves: the status only";
  EXPECT_FALSE(view.Live());
  for (int i = 30; i < 530; ++i) Add(view, 0, Numbered(i));
  EXPECT_EQ(Texts(view.WindowRows()), before) << "the window holds still";
  EXPECT_EQ(view.Waiting(), 500U);
  EXPECT_NE(Text(view.StatusRow()).find("PAUSED, 500 new"), std::string::npos)
      << Text(view.StatusRow());
  EXPECT_EQ(view.Key(kExtendedKey, kEnd), ViewAction::kRedraw);
  EXPECT_TRUE(view.Live());
  EXPECT_EQ(Texts(view.WindowRows()),
            (std::vector<std::string>{"line 525", "line 526", "line 527", "line 528", "line 529"}));
  // The default capacity must hold at least 530 lines for this loop. It shows that the lines which
  // arrived during the pause went in behind the first 30 with no gap and no change of order.
  for (std::uint64_t n = 0; n < 530; ++n) {
    ASSERT_NE(view.Line(n), nullptr) << n;
    EXPECT_EQ(view.Line(n)->Text, Numbered(static_cast<int>(n)));
  }
}

TEST(FollowView, KeysMoveThroughTheKeptLinesAndOnlyQOrEscapeEnd) {
  const struct {
    const char* What;
    std::vector<std::pair<bool, std::uint8_t>> Keys;
    const char* Bottom;  // the window's last row after them
    bool Live;
  } cases[] = {
      {"Up pauses a line back", {{kExtendedKey, kUp}}, "line 18", false},
      {"Up twice, Down once",
       {{kExtendedKey, kUp}, {kExtendedKey, kUp}, {kExtendedKey, kDown}},
       "line 18",
       false},
      {"PgUp a page less a row", {{kExtendedKey, kPageUp}}, "line 15", false},
      {"PgUp, PgDn: back", {{kExtendedKey, kPageUp}, {kExtendedKey, kPageDown}}, "line 19", false},
      {"PgDn while live does nothing", {{kExtendedKey, kPageDown}}, "line 19", true},
      {"Down while live does nothing", {{kExtendedKey, kDown}}, "line 19", true},
      {"Home: the first line at the top", {{kExtendedKey, kHome}}, "line 4", false},
      {"Home, Up: nothing above, it stays",
       {{kExtendedKey, kHome}, {kExtendedKey, kUp}},
       "line 4",
       false},
      {"Home then End: live", {{kExtendedKey, kHome}, {kExtendedKey, kEnd}}, "line 19", true},
      {"Home then F: live", {{kExtendedKey, kHome}, {kPlainKey, 'f'}}, "line 19", true},
      {"Home then Space: live", {{kExtendedKey, kHome}, {kPlainKey, ' '}}, "line 19", true},
      {"PgDn at the newest stays paused",
       {{kExtendedKey, kUp}, {kExtendedKey, kPageDown}, {kExtendedKey, kPageDown}},
       "line 19",
       false},
  };
  for (const auto& c : cases) {
    // A fresh view for each case, since the position and the pause would carry over.
    FollowView view = OneFile(20);
    for (const auto& [extended, code] : c.Keys) {
      EXPECT_NE(view.Key(extended, code), ViewAction::kQuit) << c.What;
    }
    EXPECT_EQ(Texts(view.WindowRows()).back(), c.Bottom) << c.What;
    EXPECT_EQ(view.Live(), c.Live) << c.What;
  }
  FollowView home = OneFile(20);
  home.Key(kExtendedKey, kHome);
  home.Key(kExtendedKey, kUp);
  EXPECT_EQ(Texts(home.WindowRows()).front(), "line 0") << "nothing above the first";

  for (const std::uint8_t key : {'q', 'Q', '\x1b'}) {
    FollowView view = OneFile(3);
    EXPECT_EQ(view.Key(kPlainKey, key), ViewAction::kQuit) << key;
  }
  FollowView view = OneFile(3);
  // 'Q' is 81, the code of PageDown. The extended flag must be looked at before the letter, or
  // paging down would quit; here the view is live, so paging down has nothing to do.
  EXPECT_EQ(view.Key(kExtendedKey, 'Q'), ViewAction::kNone) << "a scan code that is Q's code";
}

TEST(FollowView, FiltersApplyToTheHistoryAndToNewLinesAndStillCountWhatTheyHide) {
  // The second list of the filter holds the texts to hide. Case does not matter: "ring" hides the
  // line with RING.
  FollowView view({"FD: ", "CA: "}, LineFilter{{}, {"ring"}, {}});
  view.Resize(10, 80);
  Add(view, 0, "  14:00:01  RING");
  Add(view, 1, "Ann Smith logged on");
  Add(view, 0, "* 14:00:09  Sent SMITH.ZIP");
  Add(view, 1, "Bo Marsh logged on");
  EXPECT_EQ(Texts(view.WindowRows()),
            (std::vector<std::string>{"CA: Ann Smith logged on", "FD: * 14:00:09  Sent SMITH.ZIP",
                                      "CA: Bo Marsh logged on"}))
      << "--hide from the command line";

  // The slash opens a text entry shown in the status line with a trailing underscore. The filter
  // takes effect at Enter, not while it is typed.
  Type(view, "/smith");
  EXPECT_NE(Text(view.StatusRow()).find("Only lines holding: smith_"), std::string::npos);
  EXPECT_EQ(view.Key(kPlainKey, '\r'), ViewAction::kRedraw);
  Add(view, 1, "ann SMITH logged off");
  Add(view, 1, "Cy Node logged on");
  EXPECT_EQ(Texts(view.WindowRows()),
            (std::vector<std::string>{"CA: Ann Smith logged on", "FD: * 14:00:09  Sent SMITH.ZIP",
                                      "CA: ann SMITH logged off"}));
  // The doubled backslash is one key, which opens the entry for a text to hide. The new text joins
  // "ring" instead of replacing it, and hiding wins: the SMITH.ZIP line holds "smith" but goes
  // because it also holds "zip".
  Type(view, "\\zip\r");
  EXPECT_EQ(Texts(view.WindowRows()),
            (std::vector<std::string>{"CA: Ann Smith logged on", "CA: ann SMITH logged off"}));
  // CA counts four lines, though the filters let only two of them show.
  const std::string status = Text(view.StatusRow());
  EXPECT_NE(status.find("1 FD 2"), std::string::npos) << status;
  EXPECT_NE(status.find("2 CA 4"), std::string::npos) << "hidden lines still counted: " << status;
  EXPECT_NE(status.find("only \"smith\""), std::string::npos) << status;
  EXPECT_NE(status.find("hide \"ring\" \"zip\""), std::string::npos) << status;

  Type(view, "1");
  EXPECT_NE(Text(view.StatusRow()).find("1 FD 2 off"), std::string::npos);
  // Clears the switched-off first file along with the texts, which is why all six lines come back.
  Type(view, "c");
  EXPECT_EQ(Texts(view.WindowRows()).size(), 6U) << "c clears every filter";
  Type(view, "2");
  EXPECT_EQ(Texts(view.WindowRows()),
            (std::vector<std::string>{"FD:   14:00:01  RING", "FD: * 14:00:09  Sent SMITH.ZIP"}))
      << "2 hides the second file";
  Type(view, "2");
  EXPECT_EQ(Texts(view.WindowRows()).size(), 6U) << "and shows it again";

  // Backspace removes the x, leaving "y" when Escape is pressed. Had it been applied, only the
  // line with "Cy" would show, so six lines prove it was dropped.
  Type(view, "/x\x08y\x1b");
  EXPECT_EQ(Texts(view.WindowRows()).size(), 6U) << "Escape leaves the text unused";
  // No line holds a q, so the empty window shows that the filter was applied and that the key did
  // not act as the quit command.
  Type(view, "/q\r");
  EXPECT_TRUE(Texts(view.WindowRows()).empty()) << "a Q typed into a filter is its text";
}

TEST(FollowView, TheRestOfALineShowsWhereItsStartShows) {
  FollowView view({"A: ", "B: "}, LineFilter{{}, {"secret"}, {}});
  view.Resize(10, 80);
  view.Begin(0, LineKind::kPlain, false);
  view.Append("a secret ");  // went quiet half-way
  view.End();
  Add(view, 1, "b line");
  // The true marks this as the rest of file 0's earlier line, although a line of file 1 came
  // between. The text lacks "secret", so judged by itself it would show; it has to follow the
  // verdict on its start.
  view.Begin(0, LineKind::kPlain, true);
  view.Append("and its rest");
  view.End();
  EXPECT_EQ(Texts(view.WindowRows()), std::vector<std::string>{"B: b line"});
  Type(view, "c");
  // The literal is split after \xAF because a hex escape takes every hex digit that follows, and
  // the "a" of "and" would become part of it.
  EXPECT_EQ(Texts(view.WindowRows()), (std::vector<std::string>{"A: a secret", "B: b line",
                                                                "A: \xAF"
                                                                "and its rest"}));
}

TEST(FollowView, ALineWiderThanTheWindowGoesOnOnMarkedRowsAndNothingIsCut) {
  FollowView view({"CALLERS:  ", "FD:       "}, {});
  view.Resize(10, 80);
  // The tag takes 10 of the 80 columns and leaves 70 for text, so these 143 characters need rows
  // of 70, 70 and 3. Later rows carry the mark and nine blanks in place of the tag, which keeps
  // the text aligned. At 160 columns the 153 characters fit on one row.
  const std::string wide = std::string(70, 'a') + std::string(70, 'b') + "ccc";
  Add(view, 0, wide, LineKind::kPage);
  const std::vector<ViewRow> rows = view.WindowRows();
  EXPECT_EQ(Texts(rows),
            (std::vector<std::string>{"CALLERS:  " + std::string(70, 'a'),
                                      "\xAF         " + std::string(70, 'b'), "\xAF         ccc"}));
  ASSERT_EQ(rows[0].size(), 2U);
  EXPECT_EQ(rows[0][0].Attribute, kTagAttribute);
  EXPECT_EQ(rows[0][1].Attribute, KindAttribute(LineKind::kPage));
  EXPECT_EQ(rows[1][0], (RowRun{kTagAttribute, "\xAF         "}));
  EXPECT_EQ(rows[1][1].Attribute, KindAttribute(LineKind::kPage));

  view.Resize(10, 160);
  EXPECT_EQ(Texts(view.WindowRows()), (std::vector<std::string>{"CALLERS:  " + wide}))
      << "a wider window: one row";
}

TEST(FollowView, ANoteWiderThanTheWindowBreaksAtAWord) {
  FollowView view({""}, {});
  view.Resize(10, 80);
  const std::string name = "C:\\SPITFIRE\\" + std::string(40, 'X') + ".LOG";
  // The name is 56 characters, so "*** ", the name and ": renamed away or" fill 77 columns. The
  // next word would pass column 80 and moves down whole, and the blank at the break is dropped.
  view.AddNote(name + ": renamed away or deleted; waiting for it to come back");
  EXPECT_EQ(Texts(view.WindowRows()),
            (std::vector<std::string>{"*** " + name + ": renamed away or",
                                      "\xAF"
                                      "deleted; waiting for it to come back"}));
  // A word longer than the row is cut where the row ends, as nothing else can be.
  view.AddNote(std::string(90, 'y'));
  const std::vector<std::string> rows = Texts(view.WindowRows());
  EXPECT_EQ(rows[rows.size() - 2], "*** " + std::string(76, 'y'));
  EXPECT_EQ(rows.back(), "\xAF" + std::string(14, 'y'));
}

TEST(FollowView, NAndShiftNJumpToThePagesAndAlerts) {
  FollowView view({"A: "}, {});
  view.Resize(3, 80);
  for (int i = 0; i < 20; ++i) {
    Add(view, 0, Numbered(i), i == 4 || i == 12 ? LineKind::kAlert : LineKind::kPlain);
  }
  // From the live end, N goes back to the nearest alert and puts it on the bottom row. The next N
  // searches from there, not from the newest line.
  Type(view, "N");
  EXPECT_EQ(Texts(view.WindowRows()).back(), "A: line 12");
  Type(view, "N");
  EXPECT_EQ(Texts(view.WindowRows()).back(), "A: line 4");
  Type(view, "N");
  EXPECT_EQ(Texts(view.WindowRows()).back(), "A: line 4") << "none before: it stays";
  Type(view, "n");
  EXPECT_EQ(Texts(view.WindowRows()).back(), "A: line 12");
  FollowView live = OneFile(5);
  Type(live, "n");
  EXPECT_TRUE(live.Live()) << "nothing after the newest: still live";
}

TEST(FollowView, TheHistoryIsARingOfItsCapacity) {
  FollowView view({""}, {}, 5);
  view.Resize(10, 80);
  for (int i = 0; i < 8; ++i) Add(view, 0, Numbered(i));
  EXPECT_EQ(view.Kept(), 5U);
  EXPECT_EQ(view.Line(2), nullptr);
  ASSERT_NE(view.Line(3), nullptr);
  EXPECT_EQ(view.Line(3)->Text, "line 3");
  EXPECT_EQ(Texts(view.WindowRows()).front(), "line 3");
  EXPECT_EQ(view.Seen(0), 8U) << "counted though gone";

  // Paused on a line that then leaves the ring: the oldest kept takes its
  // place.
  view.Key(kExtendedKey, kHome);
  for (int i = 8; i < 20; ++i) Add(view, 0, Numbered(i));
  EXPECT_EQ(Texts(view.WindowRows()),
            (std::vector<std::string>{"line 15", "line 16", "line 17", "line 18", "line 19"}))
      << "from the oldest kept, and no row left empty";
  EXPECT_FALSE(view.Live());
}

TEST(FollowView, LiveRowsComeAsTheNewLinesOnlyAndAGrownLineComesAgain) {
  FollowView view({"A: ", "B: "}, LineFilter{{}, {"hidden"}, {}});
  view.Resize(10, 80);
  Add(view, 0, "one");
  view.Drawn();
  Add(view, 1, "two");
  Add(view, 1, "hidden");
  view.Begin(0, LineKind::kPlain, false);
  // The line is still open, yet its text so far is given out as a row. That row is on the screen
  // when the line grows, so it has to be replaced later.
  view.Append("thr");
  FollowView::NewRows rows = view.TakeNewRows();
  EXPECT_EQ(rows.Replaced, 0U);
  EXPECT_EQ(Texts(rows.Rows), (std::vector<std::string>{"B: two", "A: thr"}));
  // The tag, "three" and 72 of the x's fill the 80 columns, and the other 8 go on a marked row.
  // Replaced counts the one old row to draw over, not the two new ones.
  view.Append("ee" + std::string(80, 'x'));
  view.End();
  rows = view.TakeNewRows();
  EXPECT_EQ(rows.Replaced, 1U) << "the row of the line as it was drawn";
  EXPECT_EQ(Texts(rows.Rows),
            (std::vector<std::string>{"A: three" + std::string(72, 'x'), "\xAF  xxxxxxxx"}));
  // Taking the rows also marks them as drawn, so a second call without new text returns none.
  EXPECT_TRUE(view.TakeNewRows().Rows.empty()) << "nothing new";
}

TEST(FollowView, TheBellRingsOnceASecondAtMostAndBTurnsItOff) {
  FollowView view = OneFile(1);
  // The time is in milliseconds. The limit runs from the last ring, not the last call: 1500 is
  // refused, and 2000 rings because a full second has passed since 1000.
  EXPECT_TRUE(view.Call(1000));
  EXPECT_FALSE(view.Call(1500));
  EXPECT_TRUE(view.Call(2000));
  EXPECT_EQ(view.Key(kPlainKey, 'b'), ViewAction::kStatus);
  EXPECT_FALSE(view.Call(9000)) << "off";
  // The four are the calls at 1000, 1500, 2000 and 9000, including the one held back by the limit
  // and the one made with the bell off.
  EXPECT_NE(Text(view.StatusRow()).find("bell off 4"), std::string::npos)
      << "the calls counted still: " << Text(view.StatusRow());
  view.Key(kPlainKey, 'b');
  EXPECT_TRUE(view.Call(20000));
}

TEST(FollowView, TheStatusLineNamesTheFilesTheTimeAndTheStateAndTheHelpShowsTheKeys) {
  FollowView view({"FD:       ", "CALLERS:  "}, {});
  view.Resize(10, 100);
  Add(view, 0, "x");
  Add(view, 1, "y");
  Add(view, 1, "z");
  view.SetLastTime("14:05:33");
  const std::string status = Text(view.StatusRow());
  // Each file shows its number key, its tag without colon and padding, and its count of lines.
  EXPECT_EQ(status, " 1 FD 1  2 CALLERS 2 \xB3 14:05:33 \xB3 LIVE \xB3 bell 0 \xB3 ? keys");
  // Measured on the run itself, since Text strips the blanks that pad the row to its width.
  EXPECT_EQ(view.StatusRow()[0].Glyphs.size(), 100U) << "as wide as the window";
  view.Resize(10, 30);
  EXPECT_EQ(view.StatusRow()[0].Glyphs.size(), 30U) << "cut to the window";

  EXPECT_EQ(view.Key(kPlainKey, '?'), ViewAction::kRedraw);
  EXPECT_EQ(Texts(view.WindowRows()).front(), "The live console's keys");
  // While the help is open, q closes it and does not quit, so the action is a redraw and the lines
  // return.
  EXPECT_EQ(view.Key(kPlainKey, 'q'), ViewAction::kRedraw) << "any key leaves the help first";
  EXPECT_EQ(Texts(view.WindowRows()).back(), "CALLERS:  z");
}

}  // namespace
