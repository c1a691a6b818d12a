/*
 * Keeps one constant table of the fields a user list can show, each with its kind, its width and
 * the getter that fits its kind. Lookup, listing, sorting and table layout all work from this
 * table and hand round pointers into it, which stay good for the whole run. Two pointers to the
 * same field are therefore equal, and fields are compared that way. SortsBefore gives the order of
 * rows, and TableColumns picks and sizes the columns for a given width.
 */
#include "userlist/UserFields.h"

#include <algorithm>
#include <array>
#include <limits>

#include "base/AsciiCase.h"

namespace {

// The characters of the widest value of an integer type: its sign and digits.
template <class T>
constexpr std::size_t WidestOf() {
  // For a signed 16-bit type, 32767 is divided down to 3 in four steps, so 5 digits and a sign
  // make 6; an unsigned 8-bit type needs 3. The lowest signed value has as many digits as the
  // highest.
  std::size_t digits = 1;
  for (auto value = static_cast<std::uint64_t>(std::numeric_limits<T>::max()); value >= 10;
       value /= 10) {
    ++digits;
  }
  return digits + (std::numeric_limits<T>::is_signed ? 1 : 0);
}

// The record's numbers are written out of this much: for a file of any size.
constexpr std::size_t kRecordNumberWidth = 7;

// NAME serves three ways: as the heading, as the member whose type sets the width, and as the
// member that is read. A 16-bit Security would need 6 characters for its values but gets 8 for its
// heading.
#define NUMBER_FIELD(NAME, PRIVATE)                                                             \
  UserField {                                                                                   \
#NAME, FieldKind::Number, PRIVATE,                                                          \
        std::max(sizeof #NAME - 1, WidestOf <decltype(UserRecord::NAME)>()),                    \
        [](const UserRow& row) { return static_cast<std::int64_t>(row.Record.NAME); }, nullptr, \
                                                                                    nullptr     \
  }
#define TEXT_FIELD(NAME, PRIVATE)                                                                \
  UserField {                                                                                    \
#NAME, FieldKind::Text, PRIVATE, std::max(sizeof #NAME - 1, UserLayout::NAME.Room), nullptr, \
        [](const UserRow& row) { return row.Record.NAME.View(); }, nullptr                       \
  }
#define FLAG_FIELD(NAME)                                                                           \
  UserField {                                                                                      \
#NAME, FieldKind::Flag, false, std::max < std::size_t>(sizeof #NAME - 1, 5), nullptr, nullptr, \
        [](const UserRow& row) { return row.Record.NAME; }                                         \
  }

// The order here is the order of the listed fields. TableColumns looks up Record, UserName,
// Security, Uploads, Downloads and TimesOn by these names, so one renamed here must be renamed
// there too.
const std::array kFields = {
    UserField{"Record", FieldKind::Number, false, kRecordNumberWidth,
              [](const UserRow& row) { return static_cast<std::int64_t>(row.Number); }, nullptr,
              nullptr},
    TEXT_FIELD(UserName, false),
    TEXT_FIELD(Address, true),
    UserField{"PasswordSet", FieldKind::Flag, false, 11, nullptr, nullptr,
              [](const UserRow& row) { return !row.Record.Password.Empty(); }},
    TEXT_FIELD(Phone, true),
    TEXT_FIELD(Birthdate, true),
    NUMBER_FIELD(Security, false),
    NUMBER_FIELD(Uploads, false),
    NUMBER_FIELD(Downloads, false),
    NUMBER_FIELD(TimesOn, false),
    NUMBER_FIELD(TimeLeft, false),
    NUMBER_FIELD(LastConf, false),
    NUMBER_FIELD(LastFileArea, false),
    NUMBER_FIELD(XferProtocol, false),
    TEXT_FIELD(FirstLoggedOn, false),
    FLAG_FIELD(AllowPurge),
    FLAG_FIELD(BadLogOff),
    FLAG_FIELD(ScrollBack),
    FLAG_FIELD(ExpertMode),
    FLAG_FIELD(LockedOut),
    FLAG_FIELD(Deleted),
    NUMBER_FIELD(TimesOnToday, false),
    NUMBER_FIELD(IllegalLogOns, false),
    NUMBER_FIELD(DownloadsToday, false),
    TEXT_FIELD(NewFileCheck, false),
    NUMBER_FIELD(OrigSecurity, false),
    NUMBER_FIELD(ChatsToday, false),
};

#undef NUMBER_FIELD
#undef TEXT_FIELD
#undef FLAG_FIELD

// A-Z as a sysop reads it: ASCII letters alike in either case, other codes
// by their value.
int CompareText(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    // Unsigned, so that codes from 0x80 up sort after the ASCII ones and not as negative numbers.
    const auto x = static_cast<unsigned char>(UpperCaseChar(a[i]));
    const auto y = static_cast<unsigned char>(UpperCaseChar(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

std::span<const UserField> AllUserFields() {
  return kFields;
}

const UserField* FindUserField(std::string_view name) {
  for (const UserField& field : kFields) {
    if (field.Name == name) return &field;
  }
  return nullptr;
}

std::vector<const UserField*> ListedFields(bool withPrivate) {
  std::vector<const UserField*> fields;
  for (const UserField& field : kFields) {
    if (withPrivate || !field.Private) fields.push_back(&field);
  }
  return fields;
}

std::string FieldNames(const std::vector<const UserField*>& fields) {
  std::string names;
  for (const UserField* field : fields) {
    if (!names.empty()) names += ", ";
    names += field->Name;
  }
  return names;
}

bool SortsBefore(const UserField& field, const UserRow& a, const UserRow& b) {
  int order = 0;
  switch (field.Kind) {
    case FieldKind::Number: {
      const std::int64_t x = field.Number(a);
      const std::int64_t y = field.Number(b);
      // Compared, not subtracted, so that values far apart cannot overflow; the higher one gives
      // -1 and so comes first.
      order = x == y ? 0 : (x > y ? -1 : 1);
      break;
    }
    case FieldKind::Flag:
      order = field.Flag(a) == field.Flag(b) ? 0 : (field.Flag(a) ? -1 : 1);
      break;
    case FieldKind::Text:
      order = CompareText(field.Text(a), field.Text(b));
      break;
  }
  if (order != 0) return order < 0;
  // Rows of one file differ in their number, so no two of them tie, and the result does not depend
  // on how a sort treats equals.
  return a.Number < b.Number;
}

std::vector<TableColumn> TableColumns(std::size_t width, const UserField* sortField) {
  std::vector<const UserField*> wanted = {FindUserField("Record"), FindUserField("UserName")};
  const auto absent = [&](const UserField* field) {
    // Compares by address. Sorting by Record or UserName therefore adds no second column, and two
    // columns stay required instead of three.
    return std::find(wanted.begin(), wanted.end(), field) == wanted.end();
  };
  if (sortField != nullptr && absent(sortField)) wanted.push_back(sortField);
  // These shown for certain; the rest as they fit.
  const std::size_t required = wanted.size();
  for (const char* name : {"Security", "Uploads", "Downloads", "TimesOn"}) {
    if (absent(FindUserField(name))) wanted.push_back(FindUserField(name));
  }
  std::vector<TableColumn> columns;
  std::size_t used = 0;
  for (const UserField* field : wanted) {
    const std::size_t gap = columns.empty() ? 0 : 1;
    if (used + gap + field->Width <= width) {
      columns.push_back({field, field->Width});
    } else if (columns.size() < required && used + gap < width) {
      // With 38 of 76 characters used, a sort column 40 wide is cut to 76 - 38 - 1 = 37. Only the
      // required columns are cut; the others are left out whole.
      columns.push_back({field, width - used - gap});
    } else {
      // Goes on instead of stopping, as a narrower field further on may still fit.
      continue;
    }
    used += gap + columns.back().Width;
  }
  return columns;
}
