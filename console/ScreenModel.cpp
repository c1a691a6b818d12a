#include "console/ScreenModel.h"

#include <algorithm>

ScreenModel::ScreenModel() {
  for (int row = 0; row < kRows; ++row) order_[row] = static_cast<std::uint8_t>(row);
  dirty_.set();
}

void ScreenModel::Write(std::string_view bytes, std::uint8_t attribute) {
  for (const char c : bytes) {
    switch (static_cast<std::uint8_t>(c)) {
      case 7:
        ++bells_;
        break;
      case 8:
        if (cursorColumn_ > window_.Left - 1) --cursorColumn_;
        break;
      case 10:
        LineFeed(attribute);
        break;
      case 13:
        cursorColumn_ = window_.Left - 1;
        break;
      default:
        Put(static_cast<std::uint8_t>(c), attribute);
        break;
    }
  }
}

void ScreenModel::Put(std::uint8_t glyph, std::uint8_t attribute) {
  RowCells(cursorRow_)[cursorColumn_] = Cell{glyph, attribute};
  dirty_.set(cursorRow_);
  // The cursor wraps as soon as the right edge is written, as DOS does.
  if (++cursorColumn_ > window_.Right - 1) {
    cursorColumn_ = window_.Left - 1;
    LineFeed(attribute);
  }
}

void ScreenModel::LineFeed(std::uint8_t attribute) {
  if (cursorRow_ < window_.Bottom - 1) {
    ++cursorRow_;
  } else {
    ScrollUp(attribute);
  }
}

void ScreenModel::ScrollUp(std::uint8_t attribute) {
  const int top = window_.Top - 1;
  const int bottom = window_.Bottom - 1;
  const int left = window_.Left - 1;
  const int right = window_.Right - 1;
  if (left == 0 && right == kColumns - 1) {
    const std::uint8_t freed = order_[top];
    std::copy(order_.begin() + top + 1, order_.begin() + bottom + 1, order_.begin() + top);
    order_[bottom] = freed;
  } else {
    for (int row = top; row < bottom; ++row) {
      std::copy_n(RowCells(row + 1) + left, right - left + 1, RowCells(row) + left);
    }
  }
  std::fill_n(RowCells(bottom) + left, right - left + 1, Cell{' ', attribute});
  for (int row = top; row <= bottom; ++row) dirty_.set(row);
}

void ScreenModel::ClearWindow(std::uint8_t attribute) {
  for (int row = window_.Top - 1; row <= window_.Bottom - 1; ++row) {
    std::fill_n(RowCells(row) + window_.Left - 1, window_.Right - window_.Left + 1,
                Cell{' ', attribute});
    dirty_.set(row);
  }
  cursorRow_ = window_.Top - 1;
  cursorColumn_ = window_.Left - 1;
}

void ScreenModel::ClearLineEnd(std::uint8_t attribute) {
  std::fill(RowCells(cursorRow_) + cursorColumn_, RowCells(cursorRow_) + window_.Right,
            Cell{' ', attribute});
  dirty_.set(cursorRow_);
}

void ScreenModel::SetCell(int row, int column, Cell cell) {
  // Indexed through the arrays, so that a checked build (the fuzz target's)
  // catches a cell outside the screen.
  rows_[order_[row]][column] = cell;
  dirty_.set(row);
}

void ScreenModel::SetCursor(int row, int column) {
  cursorRow_ = std::clamp(row, 0, kRows - 1);
  cursorColumn_ = std::clamp(column, 0, kColumns - 1);
}

bool ScreenModel::SetWindow(int left, int top, int right, int bottom) {
  if (!(1 <= left && left <= right && right <= kColumns && 1 <= top && top <= bottom &&
        bottom <= kRows)) {
    return false;
  }
  window_ = WindowCorners{left, top, right, bottom};
  cursorRow_ = top - 1;
  cursorColumn_ = left - 1;
  return true;
}

std::string ScreenModel::RowText(int row) const {
  std::string text;
  text.reserve(kColumns);
  for (int column = 0; column < kColumns; ++column) {
    text.push_back(static_cast<char>(At(row, column).Glyph));
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string ScreenModel::Text() const {
  std::string text;
  for (int row = 0; row < kRows; ++row) {
    text += RowText(row);
    text += '\n';
  }
  while (text.size() >= 2 && text[text.size() - 1] == '\n' && text[text.size() - 2] == '\n') {
    text.pop_back();
  }
  if (text == "\n") text.clear();
  return text;
}

std::bitset<ScreenModel::kRows> ScreenModel::TakeDirtyRows() {
  const auto taken = dirty_;
  dirty_.reset();
  return taken;
}
