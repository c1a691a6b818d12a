#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bbsrecords/UserRecord.h"

// The fields of a user list, by the names the record gives them, in the
// record's order. The password is never one of them: PasswordSet stands in
// its place. Address, Phone and Birthdate are private: listed only when the
// sysop asks for them.

// One row: a record as it was read, and its number in the file (from 1, as
// the browser numbers them).
struct UserRow {
  std::uint64_t Number = 0;
  UserRecord Record;
};

enum class FieldKind : std::uint8_t { Number, Text, Flag };

struct UserField {
  std::string_view Name;
  FieldKind Kind;
  bool Private;
  // The widest number's characters, or a text's room: a column this wide
  // holds every value.
  std::size_t Width;
  // The value, by its kind; the others are not called.
  std::int64_t (*Number)(const UserRow&);
  std::string_view (*Text)(const UserRow&);
  bool (*Flag)(const UserRow&);
};

// Every field, the private ones among them.
std::span<const UserField> AllUserFields();

// A field by its name (exactly as listed); nullptr for none.
const UserField* FindUserField(std::string_view name);

// The fields listed: every one, the private ones only with `withPrivate`.
std::vector<const UserField*> ListedFields(bool withPrivate);

// The names of `fields`, ", " between them: what a usage error offers.
std::string FieldNames(const std::vector<const UserField*>& fields);

// The order of --sort: numbers from the highest, flags true first, texts
// A-Z without regard to ASCII case; rows alike in the field by their number.
bool SortsBefore(const UserField& field, const UserRow& a, const UserRow& b);

// The columns of an 80-column table (the text form, the bulletin) that fit
// in `width` characters with a blank between them: the record's number, the
// name, the sort field, then those of Security, Uploads, Downloads and
// TimesOn that fit. A sort field's text column too wide for what is left is
// cut to it.
struct TableColumn {
  const UserField* Field;
  std::size_t Width;
};
std::vector<TableColumn> TableColumns(std::size_t width, const UserField* sortField);
