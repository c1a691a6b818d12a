#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/ScreenModel.h"
#include "glyphs/Charset.h"
#include "screenfile/ScreenWriters.h"
#include "userlist/UserFields.h"

// The forms of `orvantis --users`: rows in, text out, no descriptor. A
// record's text is code page 437: every code goes out as its glyph (UTF-8,
// or the terminal's set in the text form, or code page 437 itself in the
// bulletin with stand-ins for the control codes), so that no byte of a
// record reaches a terminal or a parser as a control.
enum class ListForm : std::uint8_t {
  Text,  // an aligned table of 80 columns
  Csv,   // RFC 4180: a header row, CR LF line ends
  Json,  // JSON Lines: an object a record
  Html,  // one standalone page, as --show --html writes it
  Ansi,  // a bulletin screen: code page 437, colours, a box, CR LF, Ctrl-Z
};

struct ListLayout {
  ListForm Form = ListForm::Text;
  bool WithPrivate = false;
  const UserField* SortField = nullptr;
  std::optional<std::uint64_t> Limit;
};

// What a list is called on its page and its bulletin: "Users", "Users by
// Uploads", "Top 10 users by Uploads", "The first 10 users".
std::string ListTitle(const ListLayout& layout);

// The bulletin's lines: its box is 79 columns wide, so that no line ends in
// the 80th, where a DOS terminal wraps before the line end comes.
inline constexpr int kBulletinColumns = 79;
// What a bulletin row holds between the box's sides and a blank on each.
inline constexpr std::size_t kBulletinInside = kBulletinColumns - 4;
using BulletinLine = std::array<Cell, ScreenModel::kColumns>;

// The colours of the bulletin (PC attributes).
inline constexpr std::uint8_t kBulletinBox = 0x0B;     // bright cyan
inline constexpr std::uint8_t kBulletinTitle = 0x0E;   // yellow
inline constexpr std::uint8_t kBulletinHeader = 0x0F;  // bright white
inline constexpr std::uint8_t kBulletinName = 0x0A;    // bright green
inline constexpr std::uint8_t kBulletinValue = 0x07;   // light grey

class UserListWriter {
 public:
  // `textCharset` spells the text form's glyphs; the other forms have their
  // own set.
  UserListWriter(const ListLayout& layout, const Charset& textCharset, std::string& out);

  // The header, one row, the end: what each form puts there.
  void Begin();
  void Row(const UserRow& row);
  void End();

  // The bulletin's lines as cells, for Begin, each Row and End: what a DOS
  // caller's terminal draws of them.
  std::vector<BulletinLine> BulletinBegin() const;
  BulletinLine BulletinRow(const UserRow& row) const;
  static BulletinLine BulletinEnd();

 private:
  void AppendValue(const UserField& field, const UserRow& row, std::string& to) const;
  void AppendBulletinLine(const BulletinLine& line);
  void AppendTextLine(std::string_view codes);
  void AppendCsvRow(const UserRow& row);

  ListLayout layout_;
  std::vector<const UserField*> fields_;  // of the data forms
  std::vector<TableColumn> columns_;      // of the tables
  GlyphBytes textGlyphs_;
  GlyphBytes utf8Glyphs_;
  GlyphBytes cp437Glyphs_;
  std::string& out_;
  std::string scratch_;
};
