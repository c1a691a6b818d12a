/*
 * Writes a user list in one of five forms, appending to a string that the caller owns and may
 * empty between calls. Begin comes first, then Row for each user in the order wanted, then End.
 * The text form and the bulletin are tables of chosen columns; CSV, JSON and HTML carry every
 * listed field. Table lines are cut and padded while they are still code page 437 codes, one byte
 * to a column, and only then turned into output bytes.
 */
#include "userlist/UserListWriters.h"

#include <algorithm>
#include <charconv>

namespace {

// The text form's table: the width of a terminal.
constexpr std::size_t kTextWidth = ScreenModel::kColumns;

void AppendInteger(std::int64_t value, std::string& out) {
  // The widest 64-bit value takes 20 characters, so to_chars cannot run out of room and its error
  // is not looked at.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

std::string_view FlagText(bool value) {
  return value ? "true" : "false";
}

// A value of the tables as code page 437 codes: numbers and flags whole,
// a text cut to its column.
std::string TableValue(const TableColumn& column, const UserRow& row) {
  std::string value;
  switch (column.Field->Kind) {
    case FieldKind::Number:
      // Left uncut, because a number with its end missing would read as another number.
      AppendInteger(column.Field->Number(row), value);
      break;
    case FieldKind::Flag:
      value = FlagText(column.Field->Flag(row));
      break;
    case FieldKind::Text:
      value = column.Field->Text(row).substr(0, column.Width);
      break;
  }
  return value;
}

// One line of a table as codes: numbers to the right of their column, the
// rest to the left, a blank between columns.
std::string TableLine(const std::vector<TableColumn>& columns,
                      const std::vector<std::string>& values) {
  // `values` must match `columns` one for one. In a column 8 wide the number 100 gets 5 blanks
  // before it and the flag true gets 4 after it. A value wider than its column gets none: the test
  // keeps the unsigned difference from wrapping round.
  std::string line;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) line += ' ';
    const std::string& value = values[i];
    const std::size_t pad = columns[i].Width > value.size() ? columns[i].Width - value.size() : 0;
    const bool right = columns[i].Field->Kind == FieldKind::Number;
    if (right) line.append(pad, ' ');
    line += value;
    if (!right) line.append(pad, ' ');
  }
  return line;
}

// Goes through TableLine, so that a number's name stands to the right like its values. A name is
// cut where its column was narrowed.
std::string HeaderLine(const std::vector<TableColumn>& columns) {
  std::vector<std::string> names;
  names.reserve(columns.size());
  for (const TableColumn& column : columns) {
    names.emplace_back(column.Field->Name.substr(0, column.Width));
  }
  return TableLine(columns, names);
}

std::string RuleLine(const std::vector<TableColumn>& columns) {
  std::vector<std::string> rules;
  rules.reserve(columns.size());
  for (const TableColumn& column : columns) rules.emplace_back(column.Width, '-');
  return TableLine(columns, rules);
}

std::string RowLine(const std::vector<TableColumn>& columns, const UserRow& row) {
  std::vector<std::string> values;
  values.reserve(columns.size());
  for (const TableColumn& column : columns) values.push_back(TableValue(column, row));
  return TableLine(columns, values);
}

// CSV quotes a field that holds its separator or its quote; a record's text
// holds no line end in any form (each code is its glyph).
bool NeedsQuotes(std::string_view codes) {
  return codes.find_first_of(",\"") != std::string_view::npos;
}

// A cell a spreadsheet would take for a formula (a caller chose the text):
// written after a ' so that it stays text there.
bool StartsLikeAFormula(std::string_view codes) {
  return !codes.empty() &&
         std::string_view("=+-@\t\r").find(codes.front()) != std::string_view::npos;
}

std::string HexColour(std::uint32_t colour) {
  std::string text;
  AppendHexColour(colour, text);
  return text;
}

// The table's own rules, in the VGA colours of the page's screens.
std::string HtmlTableStyle() {
  // Runs of blanks in a value are kept by white-space:pre. The class n is the one Row gives to
  // number cells.
  return "table{border-collapse:collapse;margin:0 0 16px;background:" + HexColour(kVgaPalette[0]) +
         ";color:" + HexColour(kVgaPalette[7]) +
         ";font:14px/1.4 \"DejaVu Sans Mono\",\"Cascadia Mono\",\"Liberation Mono\",Menlo,"
         "Consolas,\"Courier New\",monospace}\n"
         "caption{text-align:left;padding:4px 0;font-weight:bold;color:" +
         HexColour(kVgaPalette[14]) + "}\nth,td{padding:2px 8px;border:1px solid " +
         HexColour(kVgaPalette[8]) +
         ";white-space:pre;text-align:left}\nth{color:" + HexColour(kVgaPalette[15]) +
         "}\ntd.n{text-align:right}\n";
}

constexpr std::uint8_t kBoxTopLeft = 0xC9;      // ╔
constexpr std::uint8_t kBoxTopRight = 0xBB;     // ╗
constexpr std::uint8_t kBoxBottomLeft = 0xC8;   // ╚
constexpr std::uint8_t kBoxBottomRight = 0xBC;  // ╝
constexpr std::uint8_t kBoxAcross = 0xCD;       // ═
constexpr std::uint8_t kBoxDown = 0xBA;         // ║
constexpr std::uint8_t kRuleLeft = 0xC7;        // ╟
constexpr std::uint8_t kRuleRight = 0xB6;       // ╢
constexpr std::uint8_t kRuleAcross = 0xC4;      // ─

BulletinLine BlankLine() {
  BulletinLine line;
  line.fill(Cell{' ', 7});
  return line;
}

BulletinLine AcrossLine(std::uint8_t left, std::uint8_t across, std::uint8_t right) {
  BulletinLine line = BlankLine();
  line[0] = Cell{left, kBulletinBox};
  for (int column = 1; column < kBulletinColumns - 1; ++column) {
    line[static_cast<std::size_t>(column)] = Cell{across, kBulletinBox};
  }
  line[kBulletinColumns - 1] = Cell{right, kBulletinBox};
  return line;
}

// The box's sides, and `codes` between them (a blank on each side), in
// `attribute`; each code as code page 437 output spells it, so that a control
// code is its stand-in already in the cell.
BulletinLine BoxedLine(std::string_view codes, std::uint8_t attribute) {
  static const Charset cp437 = Charset::Cp437();
  // Starts from a line with sides and a blank inside, then recolours only the inside, so that the
  // sides keep the box's attribute.
  BulletinLine line = AcrossLine(kBoxDown, ' ', kBoxDown);
  for (std::size_t i = 1; i < kBulletinColumns - 1; ++i) line[i].Attribute = attribute;
  // The text starts at cell 2, past the side and a blank; the cut keeps it off the right side.
  codes = codes.substr(0, kBulletinInside);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    line[2 + i].Glyph =
        static_cast<std::uint8_t>(cp437.Glyph(static_cast<std::uint8_t>(codes[i]))[0]);
  }
  return line;
}

}  // namespace

std::string ListTitle(const ListLayout& layout) {
  std::string limit;
  if (layout.Limit) AppendInteger(static_cast<std::int64_t>(*layout.Limit), limit);
  // The pair is tested first, or one half would be lost: Uploads with a limit of 10 gives "Top 10
  // users by Uploads", while either alone falls to a line below.
  if (layout.SortField != nullptr && layout.Limit) {
    return "Top " + limit + " users by " + std::string(layout.SortField->Name);
  }
  if (layout.SortField != nullptr) return "Users by " + std::string(layout.SortField->Name);
  if (layout.Limit) return "The first " + limit + " users";
  return "Users";
}

// Fields and columns are settled here for the whole list, so that the rows match the heading. The
// bulletin's columns have to fit inside its box, the text form's across a terminal. `out` must
// outlive the writer.
UserListWriter::UserListWriter(const ListLayout& layout, const Charset& textCharset,
                               std::string& out)
    : layout_(layout),
      fields_(ListedFields(layout.WithPrivate)),
      columns_(TableColumns(layout.Form == ListForm::Ansi ? kBulletinInside : kTextWidth,
                            layout.SortField)),
      textGlyphs_(textCharset),
      utf8Glyphs_(Charset::Utf8()),
      cp437Glyphs_(Charset::Cp437()),
      out_(out) {}

// Takes a line already padded as codes, because a glyph may be several bytes in the output's
// charset and padding by bytes would then go wrong. Trailing blanks are dropped first, so a line
// ends with its last visible character. Put returns the end of the bytes it wrote, which gives
// each glyph's length.
void UserListWriter::AppendTextLine(std::string_view codes) {
  while (!codes.empty() && codes.back() == ' ') codes.remove_suffix(1);
  char bytes[4];
  for (const char code : codes) {
    out_.append(bytes, static_cast<std::size_t>(
                           textGlyphs_.Put(static_cast<std::uint8_t>(code), bytes) - bytes));
  }
  out_ += '\n';
}

// Adds to `to` without clearing it, so a caller that reuses a buffer clears it first. Numbers and
// flags come out bare, which JSON takes as they stand; text comes out as UTF-8 glyphs whatever
// charset the text form uses.
void UserListWriter::AppendValue(const UserField& field, const UserRow& row,
                                 std::string& to) const {
  switch (field.Kind) {
    case FieldKind::Number:
      AppendInteger(field.Number(row), to);
      return;
    case FieldKind::Flag:
      to += FlagText(field.Flag(row));
      return;
    case FieldKind::Text: {
      const std::string_view codes = field.Text(row);
      char bytes[4];
      for (const char code : codes) {
        to.append(bytes, static_cast<std::size_t>(
                             utf8Glyphs_.Put(static_cast<std::uint8_t>(code), bytes) - bytes));
      }
      return;
    }
  }
}

void UserListWriter::AppendBulletinLine(const BulletinLine& line) {
  // The one ANSI row writer of the screens; the bulletin's line ends are a
  // DOS file's.
  AppendAnsiRow(CellRow(line), false, cp437Glyphs_, out_);
  // The row's last byte, its line end, is overwritten, so that "\n" becomes "\r\n". This needs
  // AppendAnsiRow to end the row with that single byte.
  out_.back() = '\r';
  out_ += '\n';
}

std::vector<BulletinLine> UserListWriter::BulletinBegin() const {
  const std::string title = ListTitle(layout_);
  // With 76 characters inside, "Users" gets (76 - 5) / 2 = 35 blanks. A title longer than the
  // inside gets none, since min keeps the difference from wrapping round, and BoxedLine cuts it.
  std::string centred((kBulletinInside - std::min(title.size(), kBulletinInside)) / 2, ' ');
  centred += title;
  return {AcrossLine(kBoxTopLeft, kBoxAcross, kBoxTopRight), BoxedLine(centred, kBulletinTitle),
          AcrossLine(kRuleLeft, kRuleAcross, kRuleRight),
          BoxedLine(HeaderLine(columns_), kBulletinHeader)};
}

BulletinLine UserListWriter::BulletinRow(const UserRow& row) const {
  BulletinLine line = BoxedLine(RowLine(columns_, row), kBulletinValue);
  // The name stands out; it is the second column, after the record's number.
  const std::size_t nameStart = 2 + columns_[0].Width + 1;
  // With the record column 7 wide, the name starts at cell 2 + 7 + 1 = 10. This rests on
  // TableColumns putting Record and UserName first.
  for (std::size_t i = 0; i < columns_[1].Width; ++i) line[nameStart + i].Attribute = kBulletinName;
  return line;
}

BulletinLine UserListWriter::BulletinEnd() {
  return AcrossLine(kBoxBottomLeft, kBoxAcross, kBoxBottomRight);
}

void UserListWriter::Begin() {
  switch (layout_.Form) {
    case ListForm::Text: {
      for (const std::string& line : {HeaderLine(columns_), RuleLine(columns_)}) {
        AppendTextLine(line);
      }
      return;
    }
    case ListForm::Csv:
      for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (i > 0) out_ += ',';
        out_ += fields_[i]->Name;
      }
      out_ += "\r\n";
      return;
    // JSON has no heading and no enclosing array: Row writes one object a line, so a list that
    // stops early is still made of whole objects.
    case ListForm::Json:
      return;
    case ListForm::Html: {
      const std::string title = ListTitle(layout_);
      AppendHtmlHead(title, out_, HtmlTableStyle());
      out_ += "<table>\n<caption>";
      AppendHtmlText(title, out_);
      out_ += "</caption>\n<thead>\n<tr>";
      for (const UserField* field : fields_) {
        out_ += "<th>";
        out_ += field->Name;
        out_ += "</th>";
      }
      out_ += "</tr>\n</thead>\n<tbody>\n";
      return;
    }
    case ListForm::Ansi:
      // From a cleared screen, in plain colours.
      out_ += "\x1b[0m\x1b[2J";
      for (const BulletinLine& line : BulletinBegin()) AppendBulletinLine(line);
      return;
  }
}

// A text =A1,"x" gets a ' in front and is then quoted with its own quotes doubled, as
// "'=A1,""x""". Only text is treated so: a count of -5 is written bare and stays a number.
void UserListWriter::AppendCsvRow(const UserRow& row) {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (i > 0) out_ += ',';
    const UserField& field = *fields_[i];
    const bool formula = field.Kind == FieldKind::Text && StartsLikeAFormula(field.Text(row));
    if (field.Kind == FieldKind::Text && (formula || NeedsQuotes(field.Text(row)))) {
      scratch_.clear();
      if (formula) scratch_ += '\'';
      AppendValue(field, row, scratch_);
      out_ += '"';
      for (const char c : scratch_) {
        if (c == '"') out_ += '"';
        out_ += c;
      }
      out_ += '"';
    } else {
      AppendValue(field, row, out_);
    }
  }
  out_ += "\r\n";
}

void UserListWriter::Row(const UserRow& row) {
  switch (layout_.Form) {
    case ListForm::Text:
      AppendTextLine(RowLine(columns_, row));
      return;
    case ListForm::Csv:
      AppendCsvRow(row);
      return;
    case ListForm::Json:
      out_ += '{';
      for (std::size_t i = 0; i < fields_.size(); ++i) {
        const UserField& field = *fields_[i];
        if (i > 0) out_ += ',';
        out_ += '"';
        out_ += field.Name;
        out_ += "\":";
        if (field.Kind != FieldKind::Text) {
          AppendValue(field, row, out_);
          continue;
        }
        scratch_.clear();
        AppendValue(field, row, scratch_);
        out_ += '"';
        // Every glyph is printable: only the quote and the backslash are
        // escaped.
        for (const char c : scratch_) {
          // A text a"b becomes a\"b. Going byte by byte finds no false match, as the bytes of a
          // longer UTF-8 character are all 0x80 or higher.
          if (c == '"' || c == '\\') out_ += '\\';
          out_ += c;
        }
        out_ += '"';
      }
      out_ += "}\n";
      return;
    case ListForm::Html:
      out_ += "<tr>";
      for (const UserField* field : fields_) {
        out_ += field->Kind == FieldKind::Number ? "<td class=\"n\">" : "<td>";
        if (field->Kind == FieldKind::Text) {
          AppendHtmlGlyphs(field->Text(row), out_);
        } else {
          AppendValue(*field, row, out_);
        }
        out_ += "</td>";
      }
      out_ += "</tr>\n";
      return;
    case ListForm::Ansi:
      AppendBulletinLine(BulletinRow(row));
      return;
  }
}

// Text, CSV and JSON leave nothing open, so they need no ending. HTML closes the tags that Begin
// opened, and the bulletin draws the bottom of its box; both are needed even when no row was
// written.
void UserListWriter::End() {
  switch (layout_.Form) {
    case ListForm::Text:
    case ListForm::Csv:
    case ListForm::Json:
      return;
    case ListForm::Html:
      out_ += "</tbody>\n</table>\n";
      AppendHtmlEnd(out_);
      return;
    case ListForm::Ansi:
      AppendBulletinLine(BulletinEnd());
      out_ += '\x1a';  // the end of a DOS text file
      return;
  }
}
