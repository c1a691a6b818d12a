// orvantis --users --html in a real browser, as the screens' page is
// checked: Chromium, headless, parses the page (its DOM, dumped) and draws
// it (a screenshot). Every record is a row and every field a cell with the
// record's text as text; names made of markup stay text, nothing runs and
// nothing loads; the table shows in the palette's colours on the page's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "screenfile/ScreenWriters.h"
#include "tests/e2e/Chromium.h"
#include "tests/e2e/RunCommand.h"
#include "tests/e2e/TempBoard.h"
#include "tests/users/UserRecordWriter.h"

namespace {

namespace L = UserLayout;

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

class UsersHtmlInABrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    chromium_ = FindChromium();
    if (chromium_.empty()) GTEST_SKIP() << kNoChromium;
  }

  // Chromium on the page, doing `what` (--dump-dom, or --screenshot=...).
  Finished Browse(const std::string& page, const std::string& what, const std::string& name) {
    const std::string html = board_.Root() + "/" + name + ".html";
    std::ofstream(html, std::ios::binary) << page;
    return RunCommand(ChromiumCommand(chromium_, board_.Root() + "/profile-" + name,
                                      {what, "--window-size=1400,600", "file://" + html}),
                      {{"HOME", board_.Root()}}, board_.Root(), 90);
  }

  std::string chromium_;
  TempBoard board_;
};

TEST_F(UsersHtmlInABrowser, EachRecordARowAndMarkupInANameStaysText) {
  board_.Write("SF/SFUSERS.DAT",
               UserRecordWriter()
                       .String(L::UserName, "<img src=http://127.0.0.1:9/x>")
                       .String(L::Password, "Sw0rdf1sh")
                       .String(L::Address, "</td><script>alert(1)</script>")
                       .Integer(L::Uploads, -5)
                       .Bytes() +
                   UserRecordWriter().String(L::UserName, "Ren\x82 & \"Q\" \x1b[31m").Bytes() +
                   UserNamed("<style>*{display:none}</style>"));
  const Finished page = RunCommand({ORVANTIS_BINARY_PATH, "--users", "--html", "--private"},
                                   {{"ORVANTIS_DRIVE_C", board_.Root()}}, board_.NodeDirectory());
  ASSERT_EQ(page.ExitCode, 0) << page.Err;

  const Finished dom = Browse(page.Out, "--dump-dom", "dom");
  ASSERT_NE(dom.Out.find("</html>"), std::string::npos) << dom.Err;
  // As the browser parsed it: one header row and a row a record, 27 cells
  // in each, and no element of the names' markup.
  EXPECT_EQ(Count(dom.Out, "<tr>"), 4U);
  EXPECT_EQ(Count(dom.Out, "<th>"), 27U);
  EXPECT_EQ(Count(dom.Out, "<td"), 3U * 27U);
  EXPECT_EQ(Count(dom.Out, "<img"), 0U);
  EXPECT_EQ(Count(dom.Out, "<script"), 0U);
  EXPECT_EQ(Count(dom.Out, "<style"), 1U) << "the page's own";
  EXPECT_EQ(dom.Out.find("Sw0rdf1sh"), std::string::npos);
  // The texts, re-serialised from the DOM: their markup is character data.
  for (const char* text :
       {"<td>&lt;img src=http://127.0.0.1:9/x&gt;</td>",
        "<td>&lt;/td&gt;&lt;script&gt;alert(1)&lt;/script&gt;</td>",
        "<td>René &amp; \"Q\" ←[31m</td>", "<td>&lt;style&gt;*{display:none}&lt;/style&gt;</td>",
        "<td class=\"n\">-5</td>"}) {
    EXPECT_NE(dom.Out.find(text), std::string::npos) << text << "\n" << dom.Out;
  }

  const std::string png = board_.Root() + "/page.png";
  const Finished shot = Browse(page.Out, "--screenshot=" + png, "shot");
  Picture picture;
  ASSERT_TRUE(ReadPng(png, picture)) << shot.Err;
  // The page's colour around the table, the table black, its caption yellow,
  // its header white and its cells light grey: the page's style applies.
  EXPECT_TRUE(Near(picture.At(2, 2), kHtmlPageColour));
  std::size_t black = 0;
  std::size_t yellow = 0;
  std::size_t white = 0;
  std::size_t grey = 0;
  for (int y = 0; y < picture.Height; ++y) {
    for (int x = 0; x < picture.Width; ++x) {
      const std::uint32_t colour = picture.At(x, y);
      black += Near(colour, kVgaPalette[0]) ? 1 : 0;
      yellow += colour == kVgaPalette[14] ? 1 : 0;
      white += colour == kVgaPalette[15] ? 1 : 0;
      grey += colour == kVgaPalette[7] ? 1 : 0;
    }
  }
  EXPECT_GT(black, 10000U);
  EXPECT_GT(yellow, 20U);
  EXPECT_GT(white, 100U);
  EXPECT_GT(grey, 100U);
}

}  // namespace
