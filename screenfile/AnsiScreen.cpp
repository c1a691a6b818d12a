#include "screenfile/AnsiScreen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kLastRow = ScreenModel::kRows - 1;
constexpr int kLastColumn = ScreenModel::kColumns - 1;

constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kEndOfFile = 26;  // Ctrl-Z
constexpr std::uint8_t kEscape = 27;

// ANSI colour order (black red green yellow blue magenta cyan white) in the
// PC's attribute bits (blue 1, green 2, red 4).
constexpr std::uint8_t kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool Intermediate(std::uint8_t byte) {
  return byte >= 0x20 && byte <= 0x2F;
}
bool Final(std::uint8_t byte) {
  return byte >= 0x40 && byte <= 0x7E;
}

// The rendition's bits (see rendition_).
constexpr std::uint16_t kForegroundBits = 0x07;
constexpr std::uint16_t kBrightBit = 0x08;
constexpr std::uint16_t kBackgroundBits = 0x70;
constexpr std::uint16_t kBlinkBit = 0x80;
constexpr std::uint16_t kReverseBit = 0x100;
constexpr std::uint16_t kConcealedBit = 0x200;
constexpr std::uint16_t kAllBits = 0x3FF;

// What one SGR code does to the rendition: the bits it keeps and those it
// sets, and whether it asks for more than that. A table, not a switch, as
// art changes colour every few glyphs and the codes follow no pattern.
enum class CodeKind : std::uint8_t { kBits, kBlink, kExtended, kOther };
struct CodeEffect {
  std::uint16_t Keep = kAllBits;
  std::uint16_t Set = 0;
  CodeKind Kind = CodeKind::kOther;
};
constexpr int kTabledCodes = 50;

constexpr std::array<CodeEffect, kTabledCodes> BuildCodeEffects() {
  std::array<CodeEffect, kTabledCodes> effects{};
  const auto bits = [&](int code, std::uint16_t clear, std::uint16_t set) {
    effects[code] = CodeEffect{static_cast<std::uint16_t>(kAllBits & ~clear), set, CodeKind::kBits};
  };
  bits(0, kAllBits, 7);
  bits(1, kBrightBit, kBrightBit);
  bits(7, kReverseBit, kReverseBit);
  bits(8, kConcealedBit, kConcealedBit);
  bits(22, kBrightBit, 0);
  bits(25, kBlinkBit, 0);
  bits(27, kReverseBit, 0);
  bits(28, kConcealedBit, 0);
  for (int colour = 0; colour < 8; ++colour) {
    bits(30 + colour, kForegroundBits, kPcColour[colour]);
    bits(40 + colour, kBackgroundBits, static_cast<std::uint16_t>(kPcColour[colour] << 4));
  }
  effects[5] =
      CodeEffect{static_cast<std::uint16_t>(kAllBits & ~kBlinkBit), kBlinkBit, CodeKind::kBlink};
  effects[38].Kind = CodeKind::kExtended;
  effects[48].Kind = CodeKind::kExtended;
  return effects;
}

constexpr std::array<CodeEffect, kTabledCodes> kCodeEffects = BuildCodeEffects();

// Every byte but these is a glyph in the text state.
constexpr std::uint32_t kActingControls = 1U << kBell | 1U << kBackspace | 1U << kTab |
                                          1U << kLineFeed | 1U << kCarriageReturn |
                                          1U << kEndOfFile | 1U << kEscape;
constexpr bool GlyphByte(std::uint8_t byte) {
  return byte >= 32 || ((kActingControls >> byte) & 1U) == 0;
}

bool ParameterByte(char byte) {
  return (byte >= '0' && byte <= '9') || byte == ';';
}

// The length of the whole colour change (ESC [ digits and separators m) at
// the front of `bytes`; 0 for anything else, or one cut short.
std::size_t RenditionLength(std::string_view bytes) {
  if (bytes.size() < 3 || bytes[0] != '\x1b' || bytes[1] != '[') return 0;
  std::size_t at = 2;
#if defined(__SSE2__)
  // The first byte that is no digit and no separator, of sixteen looked at
  // together.
  if (bytes.size() >= 18) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + 2));
    const __m128i digit = _mm_sub_epi8(chunk, _mm_set1_epi8('0'));
    const __m128i parameter =
        _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit),
                     _mm_cmpeq_epi8(chunk, _mm_set1_epi8(';')));
    const auto other = ~static_cast<unsigned>(_mm_movemask_epi8(parameter)) & 0xFFFFU;
    at = other != 0 ? 2 + static_cast<std::size_t>(std::countr_zero(other)) : 18;
  }
#endif
  while (at < bytes.size() && ParameterByte(bytes[at])) ++at;
  return at < bytes.size() && bytes[at] == 'm' ? at + 1 : 0;
}

// How many bytes from the front of `bytes` are glyphs, up to `most`; the
// first is one.
std::size_t GlyphRun(std::string_view bytes, std::size_t most) {
  std::size_t run = 1;
#if defined(__SSE2__)
  // Sixteen at a time to the first byte below 32, the only bytes that may
  // act: art's runs are short, so the end is found without a loop a byte.
  const __m128i last = _mm_set1_epi8(31);
  while (run < most && bytes.size() - run >= 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + run));
    const auto low =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(chunk, last), chunk)));
    if (low == 0 && run + 16 <= most) {
      run += 16;
      continue;
    }
    const std::size_t limit = std::min<std::size_t>(most - run, 16);
    const auto first = static_cast<std::size_t>(std::countr_zero(low | 1U << limit));
    run += first;
    if (first < limit) {
      if (!GlyphByte(static_cast<std::uint8_t>(bytes[run]))) break;
      ++run;
    }
  }
#endif
  while (run < most && GlyphByte(static_cast<std::uint8_t>(bytes[run]))) ++run;
  return run;
}

}  // namespace

bool BlankCell(const Cell& cell, bool brightBackgrounds) {
  return (cell.Glyph == ' ' || cell.Glyph == 0 || cell.Glyph == 255) &&
         (cell.Attribute & (brightBackgrounds ? 0xF0 : 0x70)) == 0;
}

int LastShownRow(const ScreenModel& model) {
  for (int row = kLastRow; row >= 0; --row) {
    for (int column = 0; column < ScreenModel::kColumns; ++column) {
      if (!BlankCell(model.At(row, column), model.BrightBackgrounds())) return row;
    }
  }
  return -1;
}

AnsiScreen::AnsiScreen(ScreenModel& model, RowSink* sink, ScreenNotes* notes)
    : model_(model),
      sink_(sink),
      notes_(notes),
      colours_(sink == nullptr || notes != nullptr || sink->ShowsColours()) {
  const int row = model_.CursorRow();
  const int column = model_.CursorColumn();
  model_.SetWindow(1, 1, ScreenModel::kColumns, ScreenModel::kRows);
  model_.SetCursor(row, column);
}

std::uint8_t AnsiScreen::Attribute() const {
  const unsigned rendition = rendition_;
  if ((rendition & (kReverseBit | kConcealedBit)) == 0) return static_cast<std::uint8_t>(rendition);
  const unsigned foreground = rendition & kForegroundBits;
  const unsigned background = (rendition & kBackgroundBits) >> 4;
  const bool reverse = (rendition & kReverseBit) != 0;
  const unsigned shownForeground = reverse ? background : foreground;
  const unsigned shownBackground = reverse ? foreground : background;
  const unsigned blink = rendition & kBlinkBit;
  if ((rendition & kConcealedBit) != 0) {
    // The foreground drawn as the background, bright where that is.
    const bool brightBackground = blink != 0 && model_.BrightBackgrounds();
    return static_cast<std::uint8_t>(shownBackground | (brightBackground ? kBrightBit : 0) |
                                     shownBackground << 4 | blink);
  }
  return static_cast<std::uint8_t>(shownForeground | (rendition & kBrightBit) |
                                   shownBackground << 4 | blink);
}

void AnsiScreen::Note(ScreenNote note, std::uint64_t row, int column) {
  NoteCount& count = (*notes_)[static_cast<std::size_t>(note)];
  if (count.Count++ == 0) {
    count.Row = row;
    count.Column = column;
  }
}

void AnsiScreen::Note(ScreenNote note) {
  if (notes_ != nullptr) {
    Note(note, rowsOut_ + static_cast<std::uint64_t>(model_.CursorRow()) + 1,
         model_.CursorColumn() + 1);
  }
}

void AnsiScreen::AfterWrap(bool dependsOnTheCursor) {
  if (!wrapped_) return;
  wrapped_ = false;
  if (dependsOnTheCursor && notes_ != nullptr) {
    Note(ScreenNote::WrapDependent, wrappedRow_, ScreenModel::kColumns);
  }
}

std::size_t AnsiScreen::Draw(std::string_view bytes) {
  full_ = false;
  clearing_ = false;
  std::size_t taken = 0;
  while (!ended_ && taken < bytes.size()) {
    const auto byte = static_cast<std::uint8_t>(bytes[taken]);
    // The scroll a last line end owes is made only once more comes (and
    // not for the end of the file), so a screen that ends on its bottom row
    // keeps its top row.
    if (scrollOwed_ && byte != kEndOfFile) {
      if (!MayScroll()) break;
      Scroll();
    }
    if (bareFeed_) {
      bareFeed_ = false;
      if (byte != kCarriageReturn && notes_ != nullptr) {
        Note(ScreenNote::BareLineFeed, bareFeedRow_, bareFeedColumn_);
      }
    }
    if (state_ == State::Text && GlyphByte(byte)) {
      taken += PutRun(bytes.substr(taken));
      continue;
    }
    if (state_ == State::Text && byte == kEscape) {
      if (const std::size_t used = TakeRendition(bytes.substr(taken))) {
        taken += used;
        continue;
      }
    }
    if (state_ == State::Csi && ((byte >= '0' && byte <= '9') || byte == ';')) {
      taken += TakeParameters(bytes.substr(taken));
      continue;
    }
    if (state_ == State::Text && byte == kCarriageReturn) {
      taken += TakeLineEnd(bytes.substr(taken));
      continue;
    }
    const Step step = Take(byte);
    if (step == Step::Wait) break;
    ++taken;
    if (step == Step::End) ended_ = true;
  }
  full_ = !ended_ && taken < bytes.size();
  return taken;
}

void AnsiScreen::Seen(int rows) {
  for (int row = 0; row < std::clamp(rows, 0, ScreenModel::kRows); ++row) {
    seen_.set(static_cast<std::size_t>(row));
  }
}

int AnsiScreen::FirstUnseenRow() const {
  for (int row = 0; row < ScreenModel::kRows; ++row) {
    if (!seen_.test(static_cast<std::size_t>(row))) return row;
  }
  return ScreenModel::kRows;
}

void AnsiScreen::EndOfFile() {
  state_ = State::Text;
  scrollOwed_ = false;
  ended_ = true;
}

void AnsiScreen::FreeBottomRow() {
  if (RowShows(kLastRow) && MayScroll()) Scroll();
}

AnsiScreen::Step AnsiScreen::Take(std::uint8_t byte) {
  switch (state_) {
    case State::Text:
      return TakeText(byte);
    case State::Escape:
    case State::EscapeIntermediate:
      return TakeEscape(byte);
    case State::Csi:
      return TakeCsi(byte);
    case State::String:
    case State::StringEscape:
      return TakeString(byte);
  }
  return Step::Taken;
}

AnsiScreen::Step AnsiScreen::TakeText(std::uint8_t byte) {
  switch (byte) {
    case kEscape:
      state_ = State::Escape;
      break;
    case kEndOfFile:
      return Step::End;
    case kBell:
      model_.Write("\a", Attribute());
      break;
    case kBackspace:
      AfterWrap(true);
      model_.SetCursor(model_.CursorRow(), model_.CursorColumn() - 1);
      break;
    case kTab:
      AfterWrap(true);
      // To the next tab stop, over what is there; never past the edge.
      model_.SetCursor(model_.CursorRow(), (model_.CursorColumn() / 8 + 1) * 8);
      break;
    case kLineFeed:
      AfterWrap(true);
      if (notes_ != nullptr && model_.CursorColumn() != 0) {
        bareFeed_ = true;
        bareFeedRow_ = rowsOut_ + static_cast<std::uint64_t>(model_.CursorRow()) + 1;
        bareFeedColumn_ = model_.CursorColumn() + 1;
      }
      LineFeed();
      break;
    case kCarriageReturn:
      AfterWrap(true);
      model_.SetCursor(model_.CursorRow(), 0);
      break;
    default:
      AfterWrap(true);
      Put(byte);
      break;
  }
  return Step::Taken;
}

// A carriage return, with the line feed after it in the same step: a line
// that ends there leaves the cursor on the left edge, so the feed is no bare
// one, and it follows the return before any scroll a feed owes is made.
std::size_t AnsiScreen::TakeLineEnd(std::string_view bytes) {
  AfterWrap(true);
  const int row = model_.CursorRow();
  if (bytes.size() < 2 || bytes[1] != kLineFeed) {
    model_.SetCursor(row, 0);
    return 1;
  }
  if (row < kLastRow) {
    model_.SetCursor(row + 1, 0);
  } else {
    model_.SetCursor(row, 0);
    scrollOwed_ = true;
  }
  return 2;
}

// After ESC, and after ESC and intermediates (ESC ( B and the like).
AnsiScreen::Step AnsiScreen::TakeEscape(std::uint8_t byte) {
  const bool first = state_ == State::Escape;
  if (byte == kEndOfFile) return Step::End;
  if (byte == kEscape) {
    state_ = State::Escape;  // the first one is dropped
  } else if (first && byte == '[') {
    StartCsi();
  } else if (first && (byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_')) {
    Note(ScreenNote::StringSequence);
    state_ = State::String;
    oscString_ = byte == ']';
    stringLength_ = 0;
  } else if (Intermediate(byte)) {
    state_ = State::EscapeIntermediate;
  } else if (byte >= 0x30 && byte <= 0x7E) {
    Note(ScreenNote::OtherSequence);
    state_ = State::Text;  // a sequence of its own, dropped
  } else {
    // A control or an eight-bit byte cuts the sequence off; it is text.
    state_ = State::Text;
    return TakeText(byte);
  }
  return Step::Taken;
}

void AnsiScreen::StartCsi() {
  state_ = State::Csi;
  parameterCount_ = 0;
  std::fill(std::begin(parameters_), std::end(parameters_), std::uint16_t{0});
  privateMarker_ = false;
  dropSequence_ = false;
  subParameter_ = false;
}

// A whole colour change (ESC [ digits and separators m), the most of what a
// screen file holds besides its glyphs, in one step; 0 for anything else,
// or one cut short, which then goes through the states byte by byte.
// The codes are read into locals and nothing changes before the "m": a
// sequence that is not one, or has more codes than are kept, is left whole.
std::size_t AnsiScreen::TakeRendition(std::string_view bytes) {
  // Where colours go nowhere, a colour change does nothing, however many
  // codes it holds: only its end is wanted.
  if (!colours_) return RenditionLength(bytes);
  if (bytes.size() < 3 || bytes[1] != '[') return 0;
  std::uint16_t codes[kParameterCount];
  int kept = 0;
  std::size_t at = 2;
  const std::size_t size = bytes.size();
  for (;;) {
    int value = 0;
    for (; at < size && bytes[at] >= '0' && bytes[at] <= '9'; ++at) {
      value = std::min(value * 10 + (bytes[at] - '0'), kParameterLimit);
    }
    if (at >= size || kept == kParameterCount) return 0;
    codes[kept++] = static_cast<std::uint16_t>(value);
    if (bytes[at] == 'm') break;
    if (bytes[at] != ';') return 0;
    ++at;
  }
  SelectGraphicRendition(codes, kept);
  return at + 1;
}

// The digits and separators of a sequence's parameters, as many as come;
// each number is read in a local and stored once.
std::size_t AnsiScreen::TakeParameters(std::string_view bytes) {
  std::size_t at = 0;
  const std::size_t size = bytes.size();
  while (at < size) {
    const auto byte = static_cast<std::uint8_t>(bytes[at]);
    if (byte == ';') {
      NextParameter();
      ++at;
      continue;
    }
    if (byte < '0' || byte > '9') break;
    if (parameterCount_ == 0) parameterCount_ = 1;
    const bool kept = parameterCount_ <= kParameterCount && !subParameter_;
    int value = kept ? parameters_[parameterCount_ - 1] : 0;
    for (; at < size && bytes[at] >= '0' && bytes[at] <= '9'; ++at) {
      value = std::min(value * 10 + (bytes[at] - '0'), kParameterLimit);
    }
    if (kept) parameters_[parameterCount_ - 1] = static_cast<std::uint16_t>(value);
  }
  return at;
}

AnsiScreen::Step AnsiScreen::TakeCsi(std::uint8_t byte) {
  if (byte >= '0' && byte <= '9') {
    if (parameterCount_ == 0) parameterCount_ = 1;
    if (parameterCount_ <= kParameterCount && !subParameter_) {
      std::uint16_t& value = parameters_[parameterCount_ - 1];
      value = static_cast<std::uint16_t>(std::min(value * 10 + (byte - '0'), kParameterLimit));
    }
  } else if (byte == ';') {
    NextParameter();
  } else if (byte >= 0x3C && byte <= 0x3F) {
    // "?", "=", "<" or ">" leading: a private sequence; later: malformed.
    if (parameterCount_ == 0 && !privateMarker_) {
      privateMarker_ = true;
    } else {
      dropSequence_ = true;
    }
  } else if (byte == ':' || Intermediate(byte)) {
    dropSequence_ = true;  // sub-parameters and intermediates: not ours
    subParameter_ = subParameter_ || byte == ':';
  } else if (Final(byte)) {
    return Execute(byte);
  } else if (byte == kEndOfFile) {
    return Step::End;
  } else if (byte == kEscape) {
    state_ = State::Escape;
  } else {
    state_ = State::Text;
    return TakeText(byte);
  }
  return Step::Taken;
}

AnsiScreen::Step AnsiScreen::TakeString(std::uint8_t byte) {
  if (state_ == State::StringEscape) {
    if (byte == '\\') {
      state_ = State::Text;  // ST
      return Step::Taken;
    }
    // ESC and anything else: the string is over and a new sequence begins.
    state_ = State::Escape;
    return TakeEscape(byte);
  }
  if (byte == kEndOfFile) return Step::End;
  if (byte == kEscape) {
    state_ = State::StringEscape;
  } else if (byte == kBell && oscString_) {
    state_ = State::Text;
  } else if (++stringLength_ > kStringLimit) {
    state_ = State::Text;
    return TakeText(byte);
  }
  return Step::Taken;
}

int AnsiScreen::Parameter(int index, int fallback) const {
  if (index >= std::min(parameterCount_, kParameterCount)) return fallback;
  return parameters_[index];
}

int AnsiScreen::Count() const {
  return std::max(Parameter(0, 1), 1);
}

AnsiScreen::Step AnsiScreen::Execute(std::uint8_t final) {
  if (privateMarker_ || dropSequence_) {
    const int first = Parameter(0, 0);
    if (privateMarker_) {
      Note(ScreenNote::PrivateMode);
    } else if (final == 'm' && (first == 38 || first == 48)) {
      Note(ScreenNote::XtermColour);  // the colon form, 38:5:n
    } else {
      Note(ScreenNote::OtherSequence);
    }
    state_ = State::Text;
    return Step::Taken;
  }
  const int row = model_.CursorRow();
  const int column = model_.CursorColumn();
  // Where a move is stopped at the edge, a terminal that is not 80 x 25 (or
  // that scrolls) would have gone elsewhere.
  const auto move = [&](int toRow, int toColumn) {
    if (toRow < 0 || toRow > kLastRow || toColumn < 0 || toColumn > kLastColumn) {
      Note(ScreenNote::ClippedMove);
    }
    model_.SetCursor(toRow, toColumn);
  };
  switch (final) {
    case 'H':
    case 'f':
      AfterWrap(false);
      move(std::max(Parameter(0, 1), 1) - 1, std::max(Parameter(1, 1), 1) - 1);
      break;
    case 'A':
      AfterWrap(true);
      move(row - Count(), column);
      break;
    case 'B':
      AfterWrap(true);
      move(row + Count(), column);
      break;
    case 'C':
      AfterWrap(true);
      move(row, column + Count());
      break;
    case 'D':
      AfterWrap(true);
      move(row, column - Count());
      break;
    case 's':
      AfterWrap(true);
      savedRow_ = row;
      savedColumn_ = column;
      break;
    case 'u':
      AfterWrap(false);
      model_.SetCursor(savedRow_, savedColumn_);
      break;
    case 'J':
      // Clearing the screen loses what it holds: it waits until that is
      // seen, or hands it to the sink.
      if (Parameter(0, 0) == 2) {
        if (sink_ == nullptr && UnseenShown()) {
          clearing_ = true;
          return Step::Wait;
        }
        if (sink_ != nullptr) sink_->Cleared(model_);
        rowsOut_ += static_cast<std::uint64_t>(LastShownRow(model_) + 1);
      }
      AfterWrap(Parameter(0, 0) != 2);
      clearing_ = false;
      EraseDisplay(Parameter(0, 0));
      break;
    case 'K':
      AfterWrap(true);
      switch (Parameter(0, 0)) {
        case 0:
          Erase(row, column, kLastColumn);
          break;
        case 1:
          Erase(row, 0, column);
          break;
        case 2:
          Erase(row, 0, kLastColumn);
          break;
        default:
          break;
      }
      break;
    case 'm':
      SelectGraphicRendition();
      break;
    case 't':
      Note(ScreenNote::TrueColour);
      break;
    default:
      Note(ScreenNote::OtherSequence);
      break;  // any other sequence: consumed, dropped
  }
  state_ = State::Text;
  return Step::Taken;
}

void AnsiScreen::SelectGraphicRendition(const std::uint16_t* codes, int kept) {
  if (!colours_) return;
  const int count = std::max(kept, 1);
  std::uint16_t rendition = rendition_;
  for (int i = 0; i < count; ++i) {
    // A missing first code (ESC [ m) is 0, as every missing code is.
    const int code = i < kept ? codes[i] : 0;
    const CodeEffect effect = code < kTabledCodes ? kCodeEffects[code] : CodeEffect{};
    rendition = static_cast<std::uint16_t>((rendition & effect.Keep) | effect.Set);
    switch (effect.Kind) {
      case CodeKind::kBits:
        break;
      case CodeKind::kBlink:
        Note(model_.BrightBackgrounds() ? ScreenNote::IceBackground : ScreenNote::BlinkNotIce);
        break;
      case CodeKind::kExtended: {
        // An extended colour: its numbers are not codes of their own ("5" is
        // not blink there). Skipped, since the PC has no such colours.
        Note(ScreenNote::XtermColour);
        const int form = i + 1 < kept ? codes[i + 1] : -1;
        if (form == 5) i += 2;
        if (form == 2) i += 4;
        break;
      }
      case CodeKind::kOther:
        Note(ScreenNote::OtherRendition);
        break;
    }
  }
  rendition_ = rendition;
}

// A run of glyphs into the cursor's row at once, as far as the row holds it;
// a glyph in the last column goes in on its own, as it wraps.
std::size_t AnsiScreen::PutRun(std::string_view bytes) {
  AfterWrap(true);
  const int row = model_.CursorRow();
  const int column = model_.CursorColumn();
  const auto room = static_cast<std::size_t>(ScreenModel::kColumns - column);
  std::size_t taken = GlyphRun(bytes, std::min(bytes.size(), room));
  std::string_view glyphs = bytes.substr(0, taken);
  // Where colours go nowhere, the colour changes between runs do nothing:
  // the runs of a row are gathered across them and go in at once.
  char gathered[ScreenModel::kColumns];
  while (!colours_ && glyphs.size() < room) {
    const std::size_t change = RenditionLength(bytes.substr(taken));
    if (change == 0) break;
    taken += change;
    if (taken == bytes.size() || !GlyphByte(static_cast<std::uint8_t>(bytes[taken]))) break;
    if (glyphs.data() != gathered) {
      std::memcpy(gathered, glyphs.data(), glyphs.size());
      glyphs = std::string_view(gathered, glyphs.size());
    }
    const std::string_view rest = bytes.substr(taken);
    const std::size_t run = GlyphRun(rest, std::min(rest.size(), room - glyphs.size()));
    std::memcpy(gathered + glyphs.size(), rest.data(), run);
    glyphs = std::string_view(gathered, glyphs.size() + run);
    taken += run;
  }
  const std::size_t inRow = glyphs.size() == room ? glyphs.size() - 1 : glyphs.size();
  if (inRow > 0) {
    model_.SetCells(row, column, glyphs.substr(0, inRow), Attribute());
    model_.SetCursor(row, column + static_cast<int>(inRow));
    MarkChanged(row);
  }
  if (glyphs.size() == room) Put(static_cast<std::uint8_t>(glyphs.back()));
  return taken;
}

void AnsiScreen::Put(std::uint8_t glyph) {
  const int row = model_.CursorRow();
  const int column = model_.CursorColumn();
  model_.SetCell(row, column, Cell{glyph, Attribute()});
  MarkChanged(row);
  // The cursor wraps as soon as the right edge is written, as DOS does.
  if (column < kLastColumn) {
    model_.SetCursor(row, column + 1);
  } else {
    wrapped_ = true;
    wrappedRow_ = rowsOut_ + static_cast<std::uint64_t>(row) + 1;
    model_.SetCursor(row, 0);
    LineFeed();
  }
}

void AnsiScreen::LineFeed() {
  const int row = model_.CursorRow();
  if (row < kLastRow) {
    model_.SetCursor(row + 1, model_.CursorColumn());
  } else {
    scrollOwed_ = true;
  }
}

bool AnsiScreen::RowShows(int row) const {
  for (int column = 0; column < ScreenModel::kColumns; ++column) {
    if (!BlankCell(model_.At(row, column), model_.BrightBackgrounds())) return true;
  }
  return false;
}

bool AnsiScreen::UnseenShown() const {
  for (int row = 0; row < ScreenModel::kRows; ++row) {
    if (!seen_.test(static_cast<std::size_t>(row)) && RowShows(row)) return true;
  }
  return false;
}

bool AnsiScreen::MayScroll() const {
  return sink_ != nullptr || seen_.test(0) || !RowShows(0);
}

void AnsiScreen::Scroll() {
  scrollOwed_ = false;
  if (sink_ != nullptr) sink_->RowOut(model_);
  ++rowsOut_;
  // The model scrolls its window (the whole screen) at a line feed on the
  // bottom row, filling the new row in the colour given.
  const int column = model_.CursorColumn();
  model_.SetCursor(kLastRow, column);
  model_.ScrollWindow(Attribute());
  seen_ >>= 1;
  seen_.reset(kLastRow);
}

void AnsiScreen::Erase(int row, int fromColumn, int toColumn) {
  // A row's blanks in one run write, not a cell at a time: a clear is 25 calls.
  static constexpr std::string_view kBlanks =
      "                                                                                ";
  static_assert(kBlanks.size() == ScreenModel::kColumns);
  if (toColumn >= fromColumn) {
    const int count = toColumn - fromColumn + 1;
    model_.SetCells(row, fromColumn, kBlanks.substr(0, static_cast<std::size_t>(count)),
                    Attribute());
  }
  MarkChanged(row);
}

void AnsiScreen::EraseDisplay(int mode) {
  const int row = model_.CursorRow();
  const int column = model_.CursorColumn();
  switch (mode) {
    case 0:
      Erase(row, column, kLastColumn);
      for (int r = row + 1; r <= kLastRow; ++r) Erase(r, 0, kLastColumn);
      break;
    case 1:
      for (int r = 0; r < row; ++r) Erase(r, 0, kLastColumn);
      Erase(row, 0, column);
      break;
    case 2:
      for (int r = 0; r <= kLastRow; ++r) Erase(r, 0, kLastColumn);
      model_.SetCursor(0, 0);  // ANSI.SYS homes the cursor too
      break;
    default:
      break;
  }
}
