#include "terminal/ScreenView.h"

#include <algorithm>
#include <vector>

std::string TooSmallMessage(int terminalRows, int terminalColumns) {
  const std::string text = "ORVANTIS needs " + std::to_string(ScreenView::kLeastColumns) + " x " +
                           std::to_string(ScreenView::kLeastRows) + "; this window is " +
                           std::to_string(terminalColumns) + " x " + std::to_string(terminalRows) +
                           ".";
  // Short of the last column, so that no terminal wraps or scrolls on it.
  const std::size_t width = terminalColumns > 1 ? static_cast<std::size_t>(terminalColumns - 1) : 1;
  std::string wrapped;
  std::size_t lineStart = 0;
  while (text.size() - lineStart > width) {
    std::size_t cut = text.rfind(' ', lineStart + width);
    if (cut == std::string::npos || cut <= lineStart) cut = lineStart + width;
    wrapped.append(text, lineStart, cut - lineStart);
    wrapped += "\r\n";
    lineStart = cut;
    while (lineStart < text.size() && text[lineStart] == ' ') ++lineStart;
  }
  wrapped.append(text, lineStart);
  return wrapped;
}

void AppendLastRows(const ScreenModel& model, const Charset& charset, int terminalRows,
                    int terminalColumns, std::string& out) {
  const int columns = std::max(terminalColumns, 1);
  int budget = std::max(terminalRows - 1, 1);  // a line stays for the shell's prompt
  // The rows as the window will wrap them, from the cursor's row up.
  std::vector<std::string> rows;
  for (int row = model.CursorRow(); row >= 0 && budget > 0; --row) {
    std::string text;
    int length = 0;
    for (int column = 0; column < ScreenModel::kColumns; ++column) {
      if (charset.Glyph(model.At(row, column).Glyph) != " ") length = column + 1;
    }
    for (int column = 0; column < length; ++column) {
      text += charset.Glyph(model.At(row, column).Glyph);
    }
    const int lines = std::max(1, (length + columns - 1) / columns);
    if (row == model.CursorRow() && length == 0) continue;  // the line the program ended
    if (lines > budget) break;
    budget -= lines;
    rows.push_back(std::move(text));
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();  // blank rows above it all
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    out += *row;
    out += "\r\n";
  }
}
