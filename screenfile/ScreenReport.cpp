/*
 * Builds the plain-text report on one drawn screen file by appending to the caller's string.
 * Control runs from AppendScreenReport, which writes the file's name, through AppendSauce for the
 * record or a line on its absence, and back for the drawn rows and a table of notes with a count
 * above zero. The small helpers turn a field into text and keep no state between calls, so the
 * order of the appends is the order of the report.
 */
#include "screenfile/ScreenReport.h"

#include <cstdio>

#include "base/EscapedText.h"

namespace {

// The cast keeps each code in 0-255: where char is signed, byte 0xC4 would otherwise be negative
// instead of 196.
void AppendGlyphs(std::string_view text, const Charset& charset, std::string& out) {
  for (const char c : text) out += charset.Glyph(static_cast<std::uint8_t>(c));
}

void AppendLine(std::string_view label, const std::string& value, std::string& out) {
  out += "    ";
  out += label;
  // Values line up after 15 characters of label: "title" gets 10 blanks. A label of 15 or more
  // gets one, and the test also keeps the unsigned subtraction from wrapping.
  out.append(label.size() < 15 ? 15 - label.size() : 1, ' ');
  out += value;
  out += '\n';
}

// Padding is already dropped from a record's texts, so a field of blanks arrives empty and shows
// as "(none)".
std::string Glyphs(std::string_view text, const Charset& charset) {
  if (text.empty()) return "(none)";
  std::string shown;
  AppendGlyphs(text, charset, shown);
  return shown;
}

std::string Number(std::uint64_t value) {
  return std::to_string(value);
}

// Checks the shape only: "19960231" becomes "1996-02-31". The length test comes first because the
// substr calls need all eight characters; an empty date fails it too and gives "(none)".
std::string DateText(std::string_view date, const Charset& charset) {
  bool digits = date.size() == 8;
  for (const char c : date) digits = digits && c >= '0' && c <= '9';
  if (!digits) return date.empty() ? "(none)" : Glyphs(date, charset) + " (not a date)";
  return std::string(date.substr(0, 4)) + "-" + std::string(date.substr(4, 2)) + "-" +
         std::string(date.substr(6, 2));
}

// Indexed by the record's number, so the order of the names matters in both tables.
constexpr const char* kDataTypes[] = {"none",        "character", "bitmap",  "vector",    "audio",
                                      "binary text", "XBin",      "archive", "executable"};
constexpr const char* kCharacterTypes[] = {"ASCII",  "ANSi", "ANSiMation", "RIP script", "PCBoard",
                                           "Avatar", "HTML", "source",     "TundraDraw"};

// N comes from the table itself, so the bound follows when a name is added. With the nine data
// types, 8 gives "8, executable" and 9 gives "9, unknown".
template <std::size_t N>
std::string Named(unsigned value, const char* const (&names)[N]) {
  return Number(value) + (value < N ? std::string(", ") + names[value] : std::string(", unknown"));
}

void AppendSauce(const SauceFound& found, const Charset& charset, std::string& out) {
  if (!found.Record) {
    if (found.CutShortBytes > 0) {
      out += "  SAUCE record cut short: " + Number(found.CutShortBytes) + " of " +
             Number(SauceLayout::kRecordSize) + " bytes; drawn as part of the file\n";
    } else {
      out += "  no SAUCE record\n";
    }
    return;
  }
  const SauceRecord& sauce = *found.Record;
  out += "  SAUCE record, version " + Glyphs(sauce.Version, charset) + "\n";
  AppendLine("title", Glyphs(sauce.Title, charset), out);
  AppendLine("author", Glyphs(sauce.Author, charset), out);
  AppendLine("group", Glyphs(sauce.Group, charset), out);
  AppendLine("date", DateText(sauce.Date, charset), out);
  // The size the record gives is the file's before the record (and the
  // Ctrl-Z before it) was added.
  const std::uint64_t before = found.DataEnd;
  std::string size = Number(sauce.FileSize) + " bytes";
  // With DataEnd at 1001, a recorded 1001 or 1000 (the Ctrl-Z left out) passes, while 999 gets the
  // remark.
  if (sauce.FileSize != before && sauce.FileSize + 1 != before) {
    size += " (the file holds " + Number(before) + " before the record)";
  }
  AppendLine("file size", size, out);
  AppendLine("data type", Named(sauce.DataType, kDataTypes), out);
  if (sauce.DataType == SauceLayout::kCharacterData) {
    AppendLine("file type", Named(sauce.FileType, kCharacterTypes), out);
  } else {
    AppendLine("file type", Number(sauce.FileType), out);
  }
  // Binary text keeps half its width in the file type byte: 80 there means 160 columns.
  if (sauce.DataType == SauceLayout::kBinaryTextData) {
    AppendLine("width", Number(sauce.FileType * 2U) + " columns", out);
  } else if (sauce.DataType == SauceLayout::kCharacterData || sauce.DataType == 6) {
    AppendLine("width", sauce.Info1 == 0 ? "(not given)" : Number(sauce.Info1) + " columns", out);
    AppendLine("lines", sauce.Info2 == 0 ? "(not given)" : Number(sauce.Info2), out);
  } else {
    // For the other data types the four numbers go out raw, without a meaning attached.
    AppendLine("type info",
               Number(sauce.Info1) + " " + Number(sauce.Info2) + " " + Number(sauce.Info3) + " " +
                   Number(sauce.Info4),
               out);
  }
  if (sauce.HasTextFlags()) {
    // Four entries each, one for every value that "& 3" can leave. Flags of 0x0C give spacing 2,
    // "9 pixels", and aspect 1, "stretched (as on a CRT)".
    constexpr const char* kSpacing[] = {"legacy", "8 pixels", "9 pixels", "invalid (3)"};
    constexpr const char* kAspect[] = {"legacy", "stretched (as on a CRT)", "square pixels",
                                       "invalid (3)"};
    AppendLine("iCE colours",
               sauce.IceColours() ? "yes: bit 7 is a bright background" : "no: bit 7 blinks", out);
    AppendLine("letter space", kSpacing[(sauce.Flags >> SauceLayout::kLetterSpacingShift) & 3],
               out);
    AppendLine("aspect", kAspect[(sauce.Flags >> SauceLayout::kAspectShift) & 3], out);
    // Bits 5-7 lie above the iCE bit, the spacing and the aspect. The whole byte is printed, not
    // just these bits.
    if ((sauce.Flags & 0xE0) != 0) {
      char flags[8];
      std::snprintf(flags, sizeof flags, "0x%02X", static_cast<unsigned>(sauce.Flags));
      AppendLine("other flags", std::string(flags) + " (not defined)", out);
    }
    AppendLine("font", Glyphs(sauce.FontName, charset), out);
  } else if (sauce.Flags != 0) {
    AppendLine("flags", Number(sauce.Flags) + " (not defined for this data type)", out);
  }
  if (sauce.CommentLines == 0) {
    AppendLine("comments", "none", out);
  } else if (sauce.Comments.empty()) {
    AppendLine("comments",
               Number(sauce.CommentLines) + " announced, but no comment block before the record",
               out);
  } else {
    // Counts the lines found in the block, not the number the record announces.
    AppendLine("comments", Number(sauce.Comments.size()), out);
    for (const auto& line : sauce.Comments) {
      out += "      ";
      // Not Glyphs(), so that an empty comment line stays blank instead of reading "(none)".
      AppendGlyphs(line, charset, out);
      out += '\n';
    }
  }
}

struct NoteName {
  ScreenNote Note;
  const char* Text;
};
// Rows print in this order; each carries its own ScreenNote, so the order need not follow the
// enum.
constexpr NoteName kNoteNames[] = {
    {ScreenNote::XtermColour, "xterm colours (SGR 38 and 48), dropped"},
    {ScreenNote::TrueColour, "24-bit colours (CSI ... t), dropped"},
    {ScreenNote::StringSequence, "OSC, DCS, APC, PM and SOS strings, dropped"},
    {ScreenNote::PrivateMode, "private modes (CSI ? ... and the like), dropped"},
    {ScreenNote::OtherRendition, "SGR codes a DOS terminal lacks, dropped"},
    {ScreenNote::OtherSequence, "other escape sequences, dropped"},
    {ScreenNote::ClippedMove, "cursor moves stopped at the screen's edge"},
    {ScreenNote::WrapDependent, "rows that go on past column 80 by the wrap"},
    {ScreenNote::BlinkNotIce, "blink (SGR 5) without the iCE flag"},
    {ScreenNote::IceBackground, "bright backgrounds (iCE), which a DOS terminal blinks"},
    {ScreenNote::BareLineFeed, "line ends without a carriage return (stairs on DOS)"},
};
// A note added to the enum without a text here stops the build. Only the counts are compared, so
// each note must be listed exactly once.
static_assert(std::size(kNoteNames) == static_cast<std::size_t>(ScreenNote::Count));

}  // namespace

void AppendScreenReport(std::string_view name, const ScreenFacts& facts, const ScreenNotes& notes,
                        const Charset& charset, std::string& out) {
  // A host name's UTF-8 characters show as they are where the output is
  // UTF-8; every other byte that is no printable ASCII is written \xNN.
  out +=
      EscapedText(name, charset.SetKind() == Charset::Kind::kUtf8 ? PrintableUtf8Length : nullptr);
  out += '\n';
  AppendSauce(facts.Sauce, charset, out);
  // Bit 7 is told as the file was drawn, from facts.Ice, apart from the record's own flag above.
  out += "  drawn: " + Number(facts.Rows) + (facts.Rows == 1 ? " row" : " rows") + ", bit 7 " +
         (facts.Ice ? "a bright background" : "blinks") + "\n";
  out += "  what a DOS caller's terminal would not understand:";
  // The heading above is still without its line end: the first note with a count supplies it, or "
  // nothing" finishes the same line.
  bool any = false;
  for (const NoteName& kind : kNoteNames) {
    const NoteCount& count = notes[static_cast<std::size_t>(kind.Note)];
    if (count.Count == 0) continue;
    if (!any) out += '\n';
    any = true;
    // Room for the widest line: 54 columns of text, two 20-digit numbers and the column come to
    // under 140 characters.
    char line[160];
    std::snprintf(line, sizeof line, "    %-54s %6llu, first at row %llu, column %d\n", kind.Text,
                  static_cast<unsigned long long>(count.Count),
                  static_cast<unsigned long long>(count.Row), count.Column);
    out += line;
  }
  if (!any) out += " nothing\n";
}
