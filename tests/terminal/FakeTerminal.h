/*
 * Wraps libvterm so that a test can feed it the bytes a console wrote and then ask how the cells,
 * rows and cursor look. Feed changes the state held in the VTerm and the queries read it back,
 * with rows and columns counted from 0.
 */
#pragma once

#include <vterm.h>

#include <string>
#include <string_view>

// A terminal emulator in memory: bytes in, the screen as a person would see
// it out. For checking what the console sends, without a real terminal.
class FakeTerminal {
 public:
  FakeTerminal(int rows, int columns) : rows_(rows), columns_(columns) {
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.bell = [](void* self) {
      ++static_cast<FakeTerminal*>(self)->bells_;
      return 1;
    };
    // libvterm keeps the pointer to callbacks_ and passes this object back to the handler, so both
    // must stay where they are, which is one reason copying is deleted. The reset has to come
    // before the screen is first used.
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  // The screen belongs to vt_ and is freed with it.
  ~FakeTerminal() { vterm_free(vt_); }
  FakeTerminal(const FakeTerminal&) = delete;
  FakeTerminal& operator=(const FakeTerminal&) = delete;

  void Feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  void Resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    vterm_set_size(vt_, rows, columns);
  }

  VTermScreenCell Cell(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    return cell;
  }
  char32_t Char(int row, int column) const {
    const auto cell = Cell(row, column);
    return cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  }
  // -1: the terminal's default colour.
  static int Index(const VTermColor& colour, bool foreground) {
    // The default is tested first because such a colour carries an ordinary type as well. -2
    // stands for a direct RGB colour, which has no index.
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
      return -1;
    }
    return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -2;
  }
  // Reverse video does not swap the two colours here; it shows in the attrs of Cell.
  int Foreground(int row, int column) const { return Index(Cell(row, column).fg, true); }
  int Background(int row, int column) const { return Index(Cell(row, column).bg, false); }
  bool Bold(int row, int column) const { return Cell(row, column).attrs.bold != 0; }

  // The row as UTF-8, trailing blanks dropped.
  std::string RowText(int row) const {
    std::string text;
    for (int column = 0; column < columns_; ++column) AppendUtf8(Char(row, column), text);
    // On a blank row the search gives npos, which wraps to 0 when 1 is added, so the whole text is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  VTermPos Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }
  int Bells() const { return bells_; }

  static void AppendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      // U+263A, for example, becomes E2 98 BA.
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  int rows_;
  int columns_;
  int bells_ = 0;
};
