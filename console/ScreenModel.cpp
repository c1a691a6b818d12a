#include "console/ScreenModel.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

ScreenModel::ScreenModel() {
  for (int row = 0; row < kRows; ++row) order_[row] = static_cast<std::uint8_t>(row);
  dirty_.set();
}

namespace {

static_assert(sizeof(Cell) == 2, "cells are filled and written as pairs of bytes");

// Whether any of the eight bytes of `word` is below 16: the control bytes
// that act (7, 8, 10, 13) all are, and plain text seldom is.
constexpr bool AnyBelowSixteen(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighs = 0x8080808080808080;
  return ((word - 16 * kOnes) & ~word & kHighs) != 0;
}

// The bytes the screen acts on instead of showing them: the bell rings,
// backspace, line feed and carriage return move the cursor. Every other
// byte, below 32 too, is a glyph.
constexpr bool MovesCursorOrRings(std::uint8_t c) {
  return c == 7 || c == 8 || c == 10 || c == 13;
}

// How many bytes from `from` on are plain characters, eight at a time where
// none of them may be a control byte.
std::size_t PlainRun(std::string_view bytes, std::size_t from) {
  std::size_t at = from;
  while (bytes.size() - at >= 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + at, 8);
    if (AnyBelowSixteen(word)) break;
    at += 8;
  }
  while (at < bytes.size() && !MovesCursorOrRings(static_cast<std::uint8_t>(bytes[at]))) ++at;
  return at - from;
}

// The line feeds among the 64 bytes at `at`, one bit each.
std::uint64_t LineFeeds64(const char* at) {
  std::uint64_t mask = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  for (int i = 0; i < 4; ++i) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * i));
    mask |= static_cast<std::uint64_t>(
                static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf))))
            << (16 * i);
  }
#else
  for (int i = 0; i < 64; ++i) mask |= std::uint64_t{at[i] == '\n'} << i;
#endif
  return mask;
}

std::size_t LineFeedsIn64(const char* at) {
  return static_cast<std::size_t>(std::popcount(LineFeeds64(at)));
}

std::uint64_t CountBells(std::string_view text) {
  std::uint64_t bells = 0;
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at < end) {
    const void* bell = std::memchr(at, '\a', static_cast<std::size_t>(end - at));
    if (bell == nullptr) break;
    ++bells;
    at = static_cast<const char*>(bell) + 1;
  }
  return bells;
}

// Cells of one value, eight to a 128-bit store where the processor has
// them (a scroll blanks a whole row each line), then four to a 64-bit one.
void FillCells(Cell* cells, int count, Cell value) {
  const std::uint64_t pair = value.Glyph | std::uint64_t{value.Attribute} << 8;
  const std::uint64_t pattern = pair * 0x0001000100010001;
  auto* bytes = reinterpret_cast<unsigned char*>(cells);
  int i = 0;
#if defined(__SSE2__)
  const __m128i wide = _mm_set1_epi64x(static_cast<long long>(pattern));
  for (; i + 8 <= count; i += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 2 * i), wide);
#endif
  for (; i + 4 <= count; i += 4) std::memcpy(bytes + 2 * i, &pattern, 8);
  for (; i < count; ++i) cells[i] = value;
}

// Cells for `count` glyphs in one attribute, sixteen at a time where the
// processor interleaves bytes.
void PutGlyphs(Cell* cells, const char* glyphs, std::size_t count, std::uint8_t attribute) {
  auto* out = reinterpret_cast<unsigned char*>(cells);
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i attributes = _mm_set1_epi8(static_cast<char>(attribute));
  for (; i + 16 <= count; i += 16) {
    const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(glyphs + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi8(text, attributes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16),
                     _mm_unpackhi_epi8(text, attributes));
  }
  // The rest of a run of sixteen or more as its last sixteen, over cells
  // just written with the same values: no loop a cell for the tail.
  if (i < count && count >= 16) {
    i = count - 16;
    const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(glyphs + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi8(text, attributes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16),
                     _mm_unpackhi_epi8(text, attributes));
    i = count;
  }
#endif
  for (; i < count; ++i) {
    out[2 * i] = static_cast<unsigned char>(glyphs[i]);
    out[2 * i + 1] = attribute;
  }
}

}  // namespace

void ScreenModel::Write(std::string_view bytes, std::uint8_t attribute, bool bells) {
  if (!pending_.empty() && attribute != pendingAttribute_) PutPending();
  pendingAttribute_ = attribute;
  // A write that by itself scrolls what came before it out of the window
  // (many lines at once): the text pending and the write's own first lines
  // cost their bells only, and are never copied.
  if (bytes.size() >= kPendingLimit / 16) {
    if (const std::size_t unseen = UnseenLength(bytes); unseen > 0) {
      bells_ += CountBells(pending_) + (bells ? CountBells(bytes.substr(0, unseen)) : 0);
      pending_.clear();
      cursorRow_ = window_.Bottom - 1;
      cursorColumn_ = window_.Left - 1;
      bytes.remove_prefix(unseen);
    }
  }
  pending_.append(bytes);
  if (pending_.size() >= kPendingLimit) PutPending();
}

void ScreenModel::PutPending() const {
  const std::string_view text = pending_;
  const std::size_t unseen = UnseenLength(text);
  if (unseen > 0) {
    bells_ += CountBells(text.substr(0, unseen));
    cursorRow_ = window_.Bottom - 1;
    cursorColumn_ = window_.Left - 1;
  }
  Apply(text.substr(unseen), pendingAttribute_);
  pending_.clear();
}

// A window's height of line feeds from anywhere in the window leaves the
// cursor on its bottom row, and a carriage return and line feed then at its
// bottom left; as many line feeds after that scroll every row of the window
// out. So the text up to such a line end (and at least that many line feeds
// before the end) changes nothing that shows but the bell count.
std::size_t ScreenModel::UnseenLength(std::string_view text) const {
  const int rows = window_.Bottom - window_.Top + 1;
  const auto height = static_cast<std::size_t>(rows);
  const bool cursorInWindow = cursorRow_ >= window_.Top - 1 && cursorRow_ <= window_.Bottom - 1 &&
                              cursorColumn_ >= window_.Left - 1 &&
                              cursorColumn_ <= window_.Right - 1;
  if (!cursorInWindow || text.size() < 4 * height) return 0;
  // Back from the end past `height` line feeds, to the first line end
  // before them that is a carriage return and line feed; 64 bytes at a time
  // while they hold too few line feeds to reach that far.
  std::size_t feeds = 0;
  std::size_t at = text.size();
  while (at >= 64) {
    const std::size_t count = LineFeedsIn64(text.data() + at - 64);
    if (feeds + count > height) break;
    feeds += count;
    at -= 64;
  }
  std::size_t split = 0;
  while (at > 0) {
    const void* found = memrchr(text.data(), '\n', at);
    if (found == nullptr) return 0;
    const auto feed = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    at = feed;
    if (++feeds > height && feed > 0 && text[feed - 1] == '\r') {
      split = feed + 1;
      break;
    }
  }
  if (split == 0) return 0;
  // At least a window's height of line feeds before the split.
  std::size_t before = 0;
  std::size_t from = 0;
  while (split - from >= 64) {
    const std::size_t count = LineFeedsIn64(text.data() + from);
    if (before + count >= height) break;
    before += count;
    from += 64;
  }
  while (before < height) {
    const std::size_t feed = text.find('\n', from);
    if (feed == std::string_view::npos || feed >= split) return 0;
    ++before;
    from = feed + 1;
  }
  return split;
}

void ScreenModel::Apply(std::string_view bytes, std::uint8_t attribute) const {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto c = static_cast<std::uint8_t>(bytes[at]);
    switch (c) {
      case 7:
        ++bells_;
        ++at;
        continue;
      case 8:
        if (cursorColumn_ > window_.Left - 1) --cursorColumn_;
        ++at;
        continue;
      case 10:
        LineFeed(attribute);
        ++at;
        continue;
      case 13:
        cursorColumn_ = window_.Left - 1;
        ++at;
        continue;
      default:
        break;
    }
    // A run of plain characters: as many as the row holds go in at once,
    // with the cursor in locals.
    std::size_t run = PlainRun(bytes, at);
    const int right = window_.Right - 1;
    while (run > 0) {
      const int column = cursorColumn_;
      // A cursor right of the window (never left there by this model) takes
      // one character and wraps, as one put at a time would.
      const auto room = static_cast<std::size_t>(column <= right ? right - column + 1 : 1);
      const std::size_t count = std::min(run, room);
      PutGlyphs(RowCells(cursorRow_) + column, bytes.data() + at, count, attribute);
      dirty_.set(static_cast<std::size_t>(cursorRow_));
      at += count;
      run -= count;
      // The cursor wraps as soon as the right edge is written, as DOS does.
      if (count == room) {
        cursorColumn_ = window_.Left - 1;
        LineFeed(attribute);
      } else {
        cursorColumn_ = column + static_cast<int>(count);
      }
    }
  }
}

void ScreenModel::Put(std::uint8_t glyph, std::uint8_t attribute) const {
  RowCells(cursorRow_)[cursorColumn_] = Cell{glyph, attribute};
  dirty_.set(cursorRow_);
  // The cursor wraps as soon as the right edge is written, as DOS does.
  if (++cursorColumn_ > window_.Right - 1) {
    cursorColumn_ = window_.Left - 1;
    LineFeed(attribute);
  }
}

void ScreenModel::LineFeed(std::uint8_t attribute) const {
  if (cursorRow_ < window_.Bottom - 1) {
    ++cursorRow_;
  } else {
    ScrollUp(attribute);
  }
}

void ScreenModel::ScrollUp(std::uint8_t attribute) const {
  const int top = window_.Top - 1;
  const int bottom = window_.Bottom - 1;
  const int left = window_.Left - 1;
  const int right = window_.Right - 1;
  if (left == 0 && right == kColumns - 1) {
    const std::uint8_t freed = order_[top];
    if (top == 0 && bottom == kRows - 1) {
      // The whole screen, the common case: a move of a size known here,
      // which the compiler makes a few register moves instead of a call.
      std::memmove(order_.data(), order_.data() + 1, kRows - 1);
    } else {
      std::memmove(order_.data() + top, order_.data() + top + 1,
                   static_cast<std::size_t>(bottom - top));
    }
    order_[bottom] = freed;
  } else {
    for (int row = top; row < bottom; ++row) {
      std::copy_n(RowCells(row + 1) + left, right - left + 1, RowCells(row) + left);
    }
  }
  FillCells(RowCells(bottom) + left, right - left + 1, Cell{' ', attribute});
  // Rows top to bottom, in one operation.
  dirty_ |= (~std::bitset<kRows>() >> (kRows - 1 - (bottom - top))) << top;
}

void ScreenModel::ClearWindow(std::uint8_t attribute) {
  Settle();
  for (int row = window_.Top - 1; row <= window_.Bottom - 1; ++row) {
    FillCells(RowCells(row) + window_.Left - 1, window_.Right - window_.Left + 1,
              Cell{' ', attribute});
    dirty_.set(row);
  }
  cursorRow_ = window_.Top - 1;
  cursorColumn_ = window_.Left - 1;
}

void ScreenModel::ClearLineEnd(std::uint8_t attribute) {
  Settle();
  std::fill(RowCells(cursorRow_) + cursorColumn_, RowCells(cursorRow_) + window_.Right,
            Cell{' ', attribute});
  dirty_.set(cursorRow_);
}

void ScreenModel::SetCell(int row, int column, Cell cell) {
  Settle();
  // Indexed through the arrays, so that a checked build (the fuzz target's)
  // catches a cell outside the screen.
  rows_[order_[row]][column] = cell;
  dirty_.set(row);
}

void ScreenModel::SetCells(int row, int column, std::string_view glyphs, std::uint8_t attribute) {
  Settle();
  const auto count = std::min(glyphs.size(), static_cast<std::size_t>(kColumns - column));
  PutGlyphs(rows_[order_[row]].data() + column, glyphs.data(), count, attribute);
  dirty_.set(row);
}

bool ScreenModel::SetWindow(int left, int top, int right, int bottom) {
  Settle();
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
  Settle();
  std::string text;
  text.reserve(kColumns);
  for (int column = 0; column < kColumns; ++column) {
    text.push_back(static_cast<char>(At(row, column).Glyph));
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string ScreenModel::Text() const {
  Settle();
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
  Settle();
  const auto taken = dirty_;
  dirty_.reset();
  return taken;
}
