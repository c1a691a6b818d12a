/*
 * Builds a board's ANSI screens as byte strings: each is a frame 46 columns wide, written from top
 * to bottom, with a prompt line under it. ArtLine counts visible columns apart from bytes,
 * FramedScreen turns such lines into framed rows and collects them in a BoardText, and Logo, Wave
 * and Shades add their rows through it. A row is opened by Row, filled through the reference that
 * returns, and stored by EndRow; without EndRow it never reaches the text. Finish comes last and
 * hands out the result.
 */
#include "tools/DemoScreens.h"

#include <cstdint>
#include <iterator>
#include <string_view>

#include "tools/BoardText.h"

namespace {

// Code page 437 glyphs the art is drawn with.
constexpr std::uint8_t kLightShade = 0xB0;
constexpr std::uint8_t kMediumShade = 0xB1;
constexpr std::uint8_t kDarkShade = 0xB2;
constexpr std::uint8_t kDoubleVertical = 0xBA;
constexpr std::uint8_t kDoubleTopRight = 0xBB;
constexpr std::uint8_t kDoubleBottomRight = 0xBC;
constexpr std::uint8_t kDoubleBottomLeft = 0xC8;
constexpr std::uint8_t kDoubleTopLeft = 0xC9;
constexpr std::uint8_t kDoubleVerticalAndRight = 0xCC;
constexpr std::uint8_t kDoubleHorizontal = 0xCD;
constexpr std::uint8_t kDoubleVerticalAndLeft = 0xB9;
constexpr std::uint8_t kFullBlock = 0xDB;
constexpr std::uint8_t kLowerHalf = 0xDC;
constexpr std::uint8_t kUpperHalf = 0xDF;
constexpr std::uint8_t kBullet = 0xFE;

// With the two frame glyphs a row is 46 columns wide.
constexpr int kInner = 44;  // columns inside the frame

// Builds one screen line, counting the columns a caller's terminal shows:
// the colour sequences take none there.
class ArtLine {
 public:
  ArtLine& Colour(std::string_view codes) {
    bytes_ += "\x1b[";
    bytes_ += codes;
    bytes_ += 'm';
    return *this;
  }
  // One byte counts as one column, as in code page 437. An escape sequence passed here would be
  // counted too and leave the row short on screen, so those go through Colour.
  ArtLine& Text(std::string_view text) {
    bytes_ += text;
    columns_ += static_cast<int>(text.size());
    return *this;
  }
  // count must not be negative: the cast would turn it into a huge size. PadTo checks before it
  // calls.
  ArtLine& Glyphs(std::uint8_t glyph, int count = 1) {
    bytes_.append(static_cast<std::size_t>(count), static_cast<char>(glyph));
    columns_ += count;
    return *this;
  }
  // Only ever adds blanks. A line already at or past the column stays as it is, so content that is
  // too long pushes the right frame edge out instead of being cut.
  ArtLine& PadTo(int column) {
    if (columns_ < column) Glyphs(' ', column - columns_);
    return *this;
  }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
  int columns_ = 0;
};

// A screen inside a double frame. Every row starts bold in the frame's
// colour and then changes the colour alone, so that the sequences stay
// short and a row stays within 80 bytes.
class FramedScreen {
 public:
  // colour: the frame's, a single code from 31 to 37.
  explicit FramedScreen(std::string_view colour) : colour_(colour) {
    text_.Append("\x1b[0m\x1b[2J");
  }

  void Top() { Rule(kDoubleTopLeft, kDoubleTopRight); }
  void Divider() { Rule(kDoubleVerticalAndRight, kDoubleVerticalAndLeft); }
  void Bottom() { Rule(kDoubleBottomLeft, kDoubleBottomRight); }

  // The row's content goes into the line returned; EndRow pads it to the
  // frame and closes it.
  ArtLine& Row() {
    // The same member serves every row, so a reference kept from an earlier Row call writes into
    // the row now open.
    row_ = ArtLine{};
    // The frame glyph takes the first column, so n columns of content or blanks end at PadTo(1 +
    // n).
    row_.Colour(std::string("1;") + colour_).Glyphs(kDoubleVertical);
    return row_;
  }
  void EndRow() {
    // Bold is still on from Row, so the colour code alone restores the frame's look. Padding to 45
    // and one glyph more give the 46 columns of Rule.
    row_.PadTo(kInner + 1).Colour(colour_).Glyphs(kDoubleVertical);
    text_.Line(row_.Bytes());
  }
  void Blank() {
    Row();
    EndRow();
  }
  void Centred(std::string_view colour, std::string_view text) {
    // A text of 30 columns gets (44 - 30) / 2 = 7 blanks on the left, and EndRow adds the 7 on the
    // right. With an odd width the spare blank falls on the right.
    Row().Colour(colour).PadTo(1 + (kInner - static_cast<int>(text.size())) / 2).Text(text);
    EndRow();
  }
  // Two menu entries side by side, a key and its label each.
  void Entries(std::string_view keyA, std::string_view labelA, std::string_view keyB = {},
               std::string_view labelB = {}) {
    ArtLine& row = Row();
    // This is the row type with the most colour changes: 46 columns, 7 bytes for the opening
    // sequence and five of 5 bytes make 78. One more change would break the limit of 80.
    row.Text("  ").Colour("33").Text("[").Text(keyA).Text("] ").Colour("37").Text(labelA);
    if (!keyB.empty()) {
      // The second entry starts after column 24. With a one-character key, either label has room
      // for 17 columns; a longer first label would run straight into the second key.
      row.PadTo(1 + kInner / 2 + 1).Colour("33").Text("[").Text(keyB).Text("] ").Colour("37");
      row.Text(labelB);
    }
    EndRow();
  }

  // The leading 0 drops the frame's attributes before the prompt sets its own, and the last
  // sequence leaves the terminal at its defaults for what follows. Call it once, since it appends
  // to the stored text.
  std::string Finish(std::string_view prompt) {
    ArtLine line;
    line.Colour("0;1;32").Text(prompt).Colour("0");
    text_.Line(line.Bytes());
    return text_.Bytes();
  }

 private:
  void Rule(std::uint8_t left, std::uint8_t right) {
    ArtLine line;
    line.Colour(std::string("1;") + colour_).Glyphs(left).Glyphs(kDoubleHorizontal, kInner);
    line.Glyphs(right);
    text_.Line(line.Bytes());
  }

  std::string colour_;
  BoardText text_;
  ArtLine row_;
};

// The board's initials in block letters, shaded as a shadow left of each
// stroke and under the bottom row.
void Logo(FramedScreen& screen) {
  // Each string must be as long as the first, which sets the width. The blank first column leaves
  // room for the shadow of the leftmost stroke.
  static const std::string_view kLetters[] = {
      " ######     ######", " ##   ##   ##     ", " ######     ##### ",
      " ##   ##        ##", " ######    ###### ",
  };
  constexpr int kRows = static_cast<int>(std::size(kLetters));
  const int width = static_cast<int>(kLetters[0].size());
  // Answers false outside the letters, which lets the loops below probe one column too far and one
  // row too low.
  auto block = [&](int row, int column) {
    return row >= 0 && row < kRows && column >= 0 && column < width &&
           kLetters[row][static_cast<std::size_t>(column)] == '#';
  };
  // Runs one row past the letters, for the shadow under them.
  for (int row = 0; row <= kRows; ++row) {
    ArtLine& line = screen.Row();
    line.PadTo(1 + (kInner - width) / 2).Colour("36");
    for (int column = 0; column < width; ++column) {
      // A cell is shaded when its right neighbour is a stroke. In the extra row the bottom row is
      // looked up instead, so its strokes in columns 1 to 6 cast a shadow in columns 0 to 5.
      const bool shadow = block(row, column + 1) || (row == kRows && block(row - 1, column + 1));
      line.Glyphs(block(row, column) ? kFullBlock : shadow ? kMediumShade : std::uint8_t{' '});
    }
    screen.EndRow();
  }
}

void Wave(FramedScreen& screen, std::string_view colour) {
  ArtLine& line = screen.Row();
  line.Text(" ").Colour(colour);
  // 42 glyphs and the blank before them fill 43 of the 44 columns, and EndRow supplies the
  // matching blank on the right.
  for (int i = 0; i < kInner - 2; ++i) line.Glyphs(i % 2 == 0 ? kLowerHalf : kUpperHalf);
  screen.EndRow();
}

void Shades(FramedScreen& screen, std::string_view title) {
  ArtLine& line = screen.Row();
  // The 8 stands for three shades and a space on either side of the title. FILE AREAS takes 10 + 8
  // = 18 columns, so 13 blanks go before it.
  line.PadTo(1 + (kInner - static_cast<int>(title.size()) - 8) / 2).Colour("34");
  line.Glyphs(kLightShade).Glyphs(kMediumShade).Glyphs(kDarkShade);
  line.Colour("37").Text(" ").Text(title).Text(" ").Colour("34");
  line.Glyphs(kDarkShade).Glyphs(kMediumShade).Glyphs(kLightShade);
  screen.EndRow();
}

}  // namespace

std::string NewUserScreen() {
  FramedScreen screen("35");
  screen.Top();
  screen.Blank();
  Logo(screen);
  screen.Blank();
  Shades(screen, "WELCOME, NEW CALLER");
  screen.Divider();
  screen.Centred("37", "One line, open all night long.");
  screen.Blank();
  const std::string_view kRules[] = {
      "New accounts: security 10, 45 min a day.", "The sysop validates callers within a day.",
      "Real names here, handles in the doors.",   "Each upload earns three downloads.",
      "Be kind. Page the sysop any time.",
  };
  for (std::string_view rule : kRules) {
    ArtLine& row = screen.Row();
    // Blank, bullet and blank take 3 columns, leaving 41 for the rule. The longest one above uses
    // all of them.
    row.Text(" ").Colour("35").Glyphs(kBullet).Colour("37").Text(" ").Text(rule);
    screen.EndRow();
  }
  screen.Blank();
  Wave(screen, "35");
  screen.Bottom();
  return screen.Finish("Press ENTER for the new-user questions... ");
}

std::string MainScreen(int number) {
  switch (number) {
    case 1: {
      FramedScreen screen("34");
      screen.Top();
      Logo(screen);
      Shades(screen, "BRINDLEWICK STATION");
      screen.Centred("36", "Main Menu  -  Node 1");
      screen.Divider();
      screen.Entries("M", "Messages", "F", "File Areas");
      screen.Entries("D", "Doors & Games", "B", "Bulletins");
      screen.Entries("Q", "QWK Mail", "W", "Who Is On");
      screen.Entries("P", "Page Sysop", "C", "Comment");
      screen.Entries("S", "Settings", "G", "Goodbye");
      Wave(screen, "34");
      screen.Bottom();
      return screen.Finish("Main Menu Choice: ");
    }
    case 2: {
      FramedScreen screen("32");
      screen.Top();
      Shades(screen, "FILE AREAS");
      screen.Divider();
      screen.Entries("1", "New Uploads", "8", "Tide Tables");
      screen.Entries("2", "Comms", "9", "Recipes");
      screen.Entries("3", "Archivers", "10", "Ham Radio");
      screen.Entries("4", "Door Games", "11", "Pictures");
      screen.Entries("5", "Fonts", "12", "Sounds");
      screen.Entries("6", "Text Files", "13", "Sysop Picks");
      screen.Entries("7", "Programming", "14", "Board Info");
      screen.Blank();
      screen.Entries("L", "List Files", "N", "New Files");
      screen.Entries("D", "Download", "U", "Upload");
      screen.Entries("Z", "Search", "X", "Main Menu");
      screen.Bottom();
      return screen.Finish("File Areas Choice: ");
    }
    // Takes every number but 1 and 2, so the function returns a screen whatever it is given.
    default: {
      FramedScreen screen("31");
      screen.Top();
      Shades(screen, "MESSAGE CONFERENCES");
      screen.Divider();
      screen.Entries("0", "General", "3", "Ham Radio");
      screen.Entries("1", "Swap Shop", "4", "Recipes");
      screen.Entries("2", "Tech Talk", "5", "Sysop Corner");
      screen.Blank();
      screen.Entries("R", "Read", "E", "Enter Message");
      screen.Entries("S", "Scan Subjects", "J", "Join");
      screen.Entries("Y", "Your Mail", "X", "Main Menu");
      Wave(screen, "31");
      screen.Bottom();
      return screen.Finish("Message Menu Choice: ");
    }
  }
}
