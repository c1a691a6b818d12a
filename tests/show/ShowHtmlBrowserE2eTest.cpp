// orvantis --show --html in a real browser: Chromium, headless, takes a
// screenshot of the page of the example screen and of a small fixture, and
// the colour at the centre of cells is held against the palette: every cell
// that is a blank (its background) or a full block (its foreground), as the
// interpreter drew it. The 80 columns must end in the same place on every
// row, and the 25th row where the screen ends.
#include <png.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "screenfile/AnsiScreen.h"
#include "screenfile/ScreenWriters.h"
#include "tests/e2e/RunCommand.h"

namespace {

namespace fs = std::filesystem;

// The browser: ORVANTIS_TEST_CHROMIUM, else chromium on PATH.
std::string FindChromium() {
  if (const char* set = std::getenv("ORVANTIS_TEST_CHROMIUM"); set != nullptr && *set != '\0') {
    return set;
  }
  const char* path = std::getenv("PATH");
  std::string list = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t at = 0;
  while (at <= list.size()) {
    const std::size_t end = std::min(list.find(':', at), list.size());
    for (const char* name : {"chromium", "chromium-browser"}) {
      const fs::path candidate = fs::path(list.substr(at, end - at)) / name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    at = end + 1;
  }
  return {};
}

struct Picture {
  int Width = 0;
  int Height = 0;
  std::vector<unsigned char> Rgb;

  std::uint32_t At(int x, int y) const {
    const auto i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                    static_cast<std::size_t>(x)) *
                   3;
    return static_cast<std::uint32_t>(Rgb[i] << 16 | Rgb[i + 1] << 8 | Rgb[i + 2]);
  }
};

bool ReadPng(const std::string& path, Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  image.format = PNG_FORMAT_RGB;
  picture.Width = static_cast<int>(image.width);
  picture.Height = static_cast<int>(image.height);
  picture.Rgb.resize(PNG_IMAGE_SIZE(image));
  const bool read = png_image_finish_read(&image, nullptr, picture.Rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return read;
}

// Rendering keeps the colours exact; a step or two allows for a browser
// that converts them.
bool Near(std::uint32_t a, std::uint32_t b) {
  for (int shift = 0; shift <= 16; shift += 8) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
        3) {
      return false;
    }
  }
  return true;
}

std::string Hex(std::uint32_t colour) {
  char text[8];
  std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(colour));
  return text;
}

// The drawing's rows, cell by cell, as the page shows them.
struct Rows : RowSink {
  std::vector<std::vector<Cell>> All;
  void Add(const ScreenModel& model, int row) {
    const CellRow cells = RowOf(model, row);
    All.emplace_back(cells.begin(), cells.end());
  }
  void RowOut(const ScreenModel& model) override { Add(model, 0); }
};

std::vector<std::vector<Cell>> Draw(const std::string& bytes) {
  ScreenModel model;
  Rows rows;
  AnsiScreen screen(model, &rows);
  screen.Draw(bytes);
  screen.EndOfFile();
  for (int row = 0; row <= LastShownRow(model); ++row) rows.Add(model, row);
  return rows.All;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ShowHtmlInABrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    chromium_ = FindChromium();
    if (chromium_.empty()) {
      GTEST_SKIP() << "no chromium on PATH (the Debian package chromium; scripts/test installs "
                      "it), nor ORVANTIS_TEST_CHROMIUM";
    }
    char pattern[] = "/tmp/orvantis-browser-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
  }
  void TearDown() override {
    if (!directory_.empty()) fs::remove_all(directory_);
  }

  // The page of `screen` as Chromium draws it in a window of the size given.
  Picture Screenshot(const std::string& screen, const std::string& name, int width, int height,
                     const std::string& option = "--html") {
    const Finished page =
        RunCommand({ORVANTIS_BINARY_PATH, "--show", "--html", option, screen}, {}, directory_);
    EXPECT_EQ(page.ExitCode, 0) << page.Err;
    const std::string html = directory_ + "/" + name + ".html";
    std::ofstream(html, std::ios::binary) << page.Out;
    const std::string png = directory_ + "/" + name + ".png";
    std::vector<std::string> command = {
        chromium_,
        "--headless",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--hide-scrollbars",
        "--force-device-scale-factor=1",
        "--user-data-dir=" + directory_ + "/profile-" + name,
        "--screenshot=" + png,
        "--window-size=" + std::to_string(width) + "," + std::to_string(height)};
    // Its sandbox cannot start as root (a container's build), and only then.
    if (geteuid() == 0) command.emplace_back("--no-sandbox");
    command.push_back("file://" + html);
    const Finished shot = RunCommand(command, {{"HOME", directory_}}, directory_, 90);
    Picture picture;
    EXPECT_TRUE(ReadPng(png, picture)) << "no screenshot: " << shot.Err;
    // ORVANTIS_SCREENSHOTS: a folder to keep them in (the README's picture).
    if (const char* keep = std::getenv("ORVANTIS_SCREENSHOTS"); keep != nullptr && *keep != '\0') {
      fs::copy_file(png, fs::path(keep) / (name + ".png"), fs::copy_options::overwrite_existing);
    }
    return picture;
  }

  // Where the screen's columns end on a pixel row: the first pixel, from the
  // right, that is not the page's own colour.
  static int RightEdge(const Picture& picture, int y) {
    int x = picture.Width - 1;
    while (x > 0 && Near(picture.At(x, y), kHtmlPageColour)) --x;
    return x + 1;
  }

  // Every blank cell shows its background and every full block its
  // foreground, at the cell's centre. Cells with bit 7 (blink) are left out.
  static int CheckCells(const Picture& picture, const std::vector<std::vector<Cell>>& rows,
                        double cellWidth) {
    int checked = 0;
    for (std::size_t row = 0; row < rows.size(); ++row) {
      for (int column = 0; column < ScreenModel::kColumns; ++column) {
        const Cell& cell = rows[row][static_cast<std::size_t>(column)];
        if ((cell.Attribute & 0x80) != 0 || (cell.Glyph != ' ' && cell.Glyph != 0xDB)) continue;
        const std::uint32_t expected =
            kVgaPalette[cell.Glyph == ' ' ? cell.Attribute >> 4 : cell.Attribute & 0x0F];
        const int x = kHtmlMarginPixels + static_cast<int>(std::floor((column + 0.5) * cellWidth));
        const int y =
            kHtmlMarginPixels + static_cast<int>(row) * kHtmlRowPixels + kHtmlRowPixels / 2;
        EXPECT_TRUE(Near(picture.At(x, y), expected))
            << "row " << row + 1 << " column " << column + 1 << ": " << Hex(picture.At(x, y))
            << ", not " << Hex(expected);
        ++checked;
      }
    }
    return checked;
  }

  std::string chromium_;
  std::string directory_;
};

TEST_F(ShowHtmlInABrowser, TheExampleScreenInThePalettesColours) {
  const std::string example = std::string(ORVANTIS_SOURCE_DIR) + "/examples/demo-screen.ans";
  const Picture picture = Screenshot(example, "demo-screen", 820, 420);
  ASSERT_GT(picture.Width, 0);
  std::string bytes = ReadWhole(example);
  bytes.resize(FindSauce(bytes.size(), bytes).DataEnd);
  const auto rows = Draw(bytes);
  const int right = RightEdge(picture, kHtmlMarginPixels + kHtmlRowPixels / 2);
  const double cellWidth = (right - kHtmlMarginPixels) / 80.0;
  EXPECT_GT(cellWidth, 6.0);
  EXPECT_LT(cellWidth, 14.0);
  EXPECT_GT(CheckCells(picture, rows, cellWidth), 400);
  // Every row of the screen ends where the first does.
  for (std::size_t row = 0; row < rows.size(); ++row) {
    const int y = kHtmlMarginPixels + static_cast<int>(row) * kHtmlRowPixels + kHtmlRowPixels / 2;
    EXPECT_EQ(RightEdge(picture, y), right) << "row " << row + 1;
  }
}

TEST_F(ShowHtmlInABrowser, TheTwentyFifthRowsLastColumnEndsWhereEightyColumnsEnd) {
  // Backgrounds across the first row, the sixteen colours as blocks on the
  // second, bright backgrounds (iCE) on the third, and the last two cells of
  // the 25th row in blue and red: writing the last cell wraps, and the
  // scroll it owes is not made at the end.
  std::string fixture = "\x1b[2J";
  for (int column = 0; column < 80; ++column) {
    fixture += "\x1b[4" + std::to_string(column % 8) + "m ";
  }
  fixture += "\x1b[0m";
  for (int colour = 0; colour < 16; ++colour) {
    fixture += std::string("\x1b[") + (colour >= 8 ? "1;" : "0;") + "3" +
               std::to_string(colour % 8) + "m\xdb";
  }
  fixture += "\r\n\x1b[0;5;44m   \x1b[0m\x1b[25;79H\x1b[44m \x1b[41m ";
  const std::string file = directory_ + "/fixture.ans";
  std::ofstream(file, std::ios::binary) << fixture;
  const Picture picture = Screenshot(file, "fixture", 900, 480);
  ASSERT_GT(picture.Width, 0);

  const int rowOne = kHtmlMarginPixels + kHtmlRowPixels / 2;
  const int rowTwentyFive = kHtmlMarginPixels + 24 * kHtmlRowPixels + kHtmlRowPixels / 2;
  const int right = RightEdge(picture, rowOne);
  const double cellWidth = (right - kHtmlMarginPixels) / 80.0;
  EXPECT_EQ(RightEdge(picture, rowTwentyFive), right) << "the 25th row ends where the first does";
  EXPECT_TRUE(Near(picture.At(right - 2, rowTwentyFive), kVgaPalette[4])) << "red in column 80";
  EXPECT_TRUE(Near(picture.At(right + 1, rowTwentyFive), kHtmlPageColour));
  const int lastCell = static_cast<int>(std::lround(right - cellWidth));
  EXPECT_TRUE(Near(picture.At(lastCell + 2, rowTwentyFive), kVgaPalette[4]));
  EXPECT_TRUE(Near(picture.At(lastCell - 2, rowTwentyFive), kVgaPalette[1])) << "blue in 79";
  // The screen is 25 rows high, no more.
  EXPECT_FALSE(Near(picture.At(kHtmlMarginPixels + 2, kHtmlMarginPixels + 25 * kHtmlRowPixels - 2),
                    kHtmlPageColour));
  EXPECT_TRUE(Near(picture.At(kHtmlMarginPixels + 2, kHtmlMarginPixels + 25 * kHtmlRowPixels + 2),
                   kHtmlPageColour));

  const auto rows = Draw(fixture);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(CheckCells(picture, rows, cellWidth), 25 * 80 - 3) << "every cell but the blinking";
}

TEST_F(ShowHtmlInABrowser, IceColoursAreBrightBackgrounds) {
  const std::string file = directory_ + "/ice.ans";
  std::ofstream(file, std::ios::binary) << "\x1b[5;41m    \x1b[5;46m    \x1b[0m";
  struct {
    const char* Option;
    std::uint32_t Red;
    std::uint32_t Cyan;
  } const cases[] = {
      {"--ice", kVgaPalette[12], kVgaPalette[11]},
      {"--blink", kVgaPalette[4], kVgaPalette[3]},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Option);
    const Picture picture = Screenshot(file, c.Option + 2, 900, 200, c.Option);
    ASSERT_GT(picture.Width, 0);
    const int right = RightEdge(picture, kHtmlMarginPixels + kHtmlRowPixels / 2);
    const double cellWidth = (right - kHtmlMarginPixels) / 80.0;
    const int y = kHtmlMarginPixels + kHtmlRowPixels / 2;
    EXPECT_TRUE(Near(picture.At(kHtmlMarginPixels + static_cast<int>(cellWidth * 1.5), y), c.Red))
        << Hex(picture.At(kHtmlMarginPixels + static_cast<int>(cellWidth * 1.5), y));
    EXPECT_TRUE(Near(picture.At(kHtmlMarginPixels + static_cast<int>(cellWidth * 5.5), y), c.Cyan));
  }
}

}  // namespace
