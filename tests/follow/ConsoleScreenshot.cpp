// The README's picture of the live console: the demo board's three logs
// followed in a 100 x 30 pty while a caller's evening is written into them,
// the terminal's cells (as libvterm holds them) laid out as a page of
// coloured cells, and Chromium's screenshot of that page.
//
//   follow_console_screenshot OUT.png
//
// The program is $ORVANTIS_BINARY (else the build's); chromium is looked
// for on the PATH (or named by ORVANTIS_TEST_CHROMIUM).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/Chromium.h"
#include "tests/e2e/Harness.h"
#include "tests/e2e/RunCommand.h"
#include "tools/DemoBoard.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// These two numbers size the pty, the loops in Page and the browser's window, so the picture
// follows a change made here.
constexpr int kRows = 30;
constexpr int kColumns = 100;

// xterm's 16 colours, by the palette's index.
constexpr const char* kPalette[16] = {
    "#000000", "#cd0000", "#00cd00", "#cdcd00", "#0000ee", "#cd00cd", "#00cdcd", "#e5e5e5",
    "#7f7f7f", "#ff0000", "#00ff00", "#ffff00", "#5c5cff", "#ff00ff", "#00ffff", "#ffffff"};

// The stream is a temporary, closed at the end of the statement, so the text has reached the file
// before the caller's next step.
void Append(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

// The code points of a row's text, one a cell.
std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  for (std::size_t at = 0; at < row.size();) {
    const auto lead = static_cast<unsigned char>(row[at]);
    // The lead byte tells how many bytes the character takes: 'A' (0x41) one, a box line (0xE2
    // first) three. The row is taken to be valid UTF-8, as continuation bytes are not looked at.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    cells.push_back(row.substr(at, length));
    at += length;
  }
  // A row shorter than the window is filled with blanks, so that Page can index each column up to
  // 99.
  cells.resize(kColumns, " ");
  return cells;
}

std::string Escaped(const std::string& glyph) {
  if (glyph == "<") return "&lt;";
  if (glyph == ">") return "&gt;";
  if (glyph == "&") return "&amp;";
  return glyph;
}

// Gives each cell a span of its own, blanks too, since a blank may carry a background that belongs
// in the picture.
std::string Page(TerminalSession& session) {
  std::string html =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
      "body{margin:0;background:#000}"
      "pre{margin:8px;font:15px/18px 'DejaVu Sans Mono',monospace;color:#e5e5e5}"
      "</style></head><body><pre>";
  for (int row = 0; row < kRows; ++row) {
    const std::vector<std::string> cells = Cells(session.Row(row));
    for (int column = 0; column < kColumns; ++column) {
      const CellColours colours = session.ColoursAt(row, column);
      // A negative colour is the terminal's default, drawn as the page's light grey on black; any
      // other must be an index below 16.
      const char* foreground = colours.Foreground < 0 ? "#e5e5e5" : kPalette[colours.Foreground];
      const char* background = colours.Background < 0 ? "#000000" : kPalette[colours.Background];
      html += std::string("<span style=\"color:") + foreground + ";background:" + background +
              "\">" + Escaped(cells[static_cast<std::size_t>(column)]) + "</span>";
    }
    html += "\n";
  }
  return html + "</pre></body></html>\n";
}

// The hour is padded with a blank, the rest with zeros: 9, 5, 3 gives " 9:05:03".
std::string Clock(int hour, int minute, int second) {
  char text[16];
  std::snprintf(text, sizeof text, "%2d:%02d:%02d", hour, minute, second);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: follow_console_screenshot OUT.png\n", stderr);
    return 2;
  }
  const std::string chromium = FindChromium();
  if (chromium.empty()) {
    std::fprintf(stderr, "%s\n", kNoChromium);
    return 1;
  }
  // Made absolute now, because Chromium is run from the board's folder, where a relative name
  // would mean another place.
  const fs::path out = fs::absolute(argv[1]);
  char pattern[] = "/tmp/orvantis-console-shot-XXXXXX";
  const fs::path board = mkdtemp(pattern);
  // A fixed day, the same as the 12-22-26 written into the callers and page logs below.
  const auto today = std::chrono::sys_days{std::chrono::year{2026} / 12 / 22};
  if (const auto problem = WriteDemoBoard(board, today)) {
    std::fprintf(stderr, "%s\n", problem->c_str());
    return 1;
  }
  const fs::path node = board / "SF" / "NODE1";
  RunOptions options;
  options.Arguments = {"--follow", "--alert", "no carrier"};
  options.Environment = {{"ORVANTIS_DRIVE_C", board.string()}, {"TZ", "UTC"}};
  options.WorkingDirectory = node.string();
  options.Rows = kRows;
  options.Columns = kColumns;
  {
    TerminalSession session(options);
    // The lines below are written only once the status line is up, so they arrive as new ones and
    // not as part of the opening backlog.
    if (!session.WaitForText("LIVE")) return 1;
    // An evening's few minutes, every kind of line.
    const fs::path fd = node / "FD.LOG";
    const fs::path callers = board / "SF" / "CALLERS.LOG";
    const fs::path pages = board / "SF" / "HEYSYSOP.LOG";
    // Writes one front door line with its kind in the first column: door('+', 41, 10, "...") gives
    // "+ 19:41:10  ...". The short sleep lets the lines come in one after another, as in real use.
    const auto door = [&fd](char kind, int minute, int second, const std::string& text) {
      Append(fd, std::string(1, kind) + " " + Clock(19, minute, second) + "  " + text + "\r\n");
      std::this_thread::sleep_for(20ms);
    };
    door(' ', 41, 2, "RING");
    door(' ', 41, 9, "CONNECT 14400/ARQ/V42BIS");
    door('+', 41, 10, "Human caller, passing the line to Spitfire");
    Append(callers,
           "12-22-26 19:41  Marigold Fenwick                14400 baud  Node 1\r\n"
           "               From Quillan Bay\r\n"
           " 19:42   Read 12 messages in Swap Shop\r\n"
           " 19:44   Paged the sysop\r\n");
    Append(pages,
           "12-22-26 19:44  Marigold Fenwick paged the sysop from Node 1\r\n"
           "    Reason: Is the Swap Shop still open?\r\n");
    // Lines of different logs are shown as they are read, so the call and the page get time to
    // appear before the carrier drops.
    std::this_thread::sleep_for(300ms);
    door(' ', 47, 30, "NO CARRIER");
    door('+', 47, 31, "Begin, line 1, 1:3412/27");
    door('+', 52, 2, "Incoming session from 1:3412/9 (Quillan Bay Relay)");
    door('*', 52, 40, "Received 5C1A03F2.PKT, 18,204 bytes, 1480 cps");
    door('%', 53, 1, "File request: LANTRN22.ZIP for 1:3412/9");
    door('*', 53, 3, "Sent LANTRN22.ZIP, 301,776 bytes, 1512 cps");
    door('+', 55, 0, "Calling 1:3412/1 (Harbourlight Hub), 555-0190");
    door('$', 58, 12, "Cost: 0.36 for 3 minutes to 1:3412/1");
    session.Settle(600);
    const fs::path html = board / "console.html";
    // The cells are read here, while the program still runs; only then may "q" end it. The closed
    // stream leaves a whole page for Chromium to load.
    std::ofstream(html, std::ios::binary) << Page(session);
    session.Type("q");
    session.WaitForExit();

    // The window fits the page exactly: 100 columns of 9 pixels and 30 rows of 18, with the 8
    // pixel margin on both sides, make 916 x 556. A change to the font in Page has to be carried
    // over here.
    const std::vector<std::string> command =
        ChromiumCommand(chromium, (board / "profile").string(),
                        {"--screenshot=" + out.string(),
                         "--window-size=" + std::to_string(kColumns * 9 + 16) + "," +
                             std::to_string(kRows * 18 + 16),
                         "file://" + html.string()});
    // HOME and the profile both lie in the temporary board, so what Chromium leaves there goes
    // when the board is removed.
    const Finished shot = RunCommand(command, {{"HOME", board.string()}}, board.string(), 90);
    if (!fs::exists(out)) {
      std::fprintf(stderr, "no screenshot: %s\n", shot.Err.c_str());
      fs::remove_all(board);
      return 1;
    }
  }
  fs::remove_all(board);
  return 0;
}
