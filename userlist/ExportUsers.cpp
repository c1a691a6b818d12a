/*
 * Turns the arguments after --users into a request and carries it out against the user file.
 * Parsing gives back either a request or one line of complaint. The export then finds the file,
 * reads it block by block and decodes each record into a row. Without a sort field a row goes
 * straight to the list writer; with one it waits in SortedRows until reading is over. The writer
 * appends to one string, which is emptied through the caller's write as it fills.
 */
#include "userlist/ExportUsers.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "base/EscapedText.h"
#include "bbsfiles/NodeConfig.h"
#include "bbsfiles/RecordFile.h"
#include "bbsfiles/UserFile.h"
#include "bbsrecords/NodeRecord.h"
#include "dos/FileErrorLine.h"

namespace {

constexpr std::size_t kRecordSize = UserLayout::kRecordSize;
// What is written is handed on in blocks of about this size.
constexpr std::size_t kWriteBlock = 64 * 1024;

ParsedUsers Mistake(std::string line) {
  return {std::nullopt, std::move(line)};
}

// The whole text must be digits: from_chars stops at the x of "12x", and the end check then
// refuses it. A sign or a leading blank is refused too, a value past 64 bits gives an error, and 0
// is turned away here.
std::optional<std::uint64_t> PositiveNumber(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value == 0) return std::nullopt;
  return value;
}

// The name of the user file: the one given, else SFUSERS.DAT where the
// node's configuration says, as the menu's U opens it.
bool UserFileNameOf(Dos& dos, const UsersRequest& request, std::string& name,
                    const std::function<void(std::string_view)>& note) {
  if (!request.File.empty()) {
    name = request.File;
    return true;
  }
  const DosResult<FileHandle> node = dos.OpenRead(kNodeFileName);
  if (!node.Ok()) {
    note("SFNODE.DAT is not in the current directory: name the user file (orvantis --users FILE)");
    return false;
  }
  char record[NodeLayout::kRecordSize];
  const DosError read = ReadRecord(dos, node.Value, record, sizeof record);
  // Closed before the read's outcome is looked at, so that both ways out release the handle.
  dos.Close(node.Value);
  if (read != DosErrors::kNone) {
    note("SFNODE.DAT holds no whole record: name the user file (orvantis --users FILE)");
    return false;
  }
  name = UserFileName(DecodeNodeRecord(record).SpitfirePath).View();
  return true;
}

// Rows kept for --sort: all of them, or with --limit only as many as may
// still be among the first N.
class SortedRows {
 public:
  SortedRows(const UserField& field, std::optional<std::uint64_t> limit)
      : before_{&field}, limit_(limit) {}

  // A limit of 10 lets 1034 rows gather before they are cut back to 10; a limit of 5000 lets 10000
  // gather. The size is compared with the limit first, since the unsigned subtraction would wrap
  // round below it.
  void Add(const UserRow& row) {
    rows_.push_back(row);
    // Cut back to the first N whenever N more (1024 at least) have gathered,
    // so that memory stays within twice the limit whatever the file's size.
    if (limit_ && rows_.size() > *limit_ &&
        rows_.size() - *limit_ >= std::max<std::uint64_t>(*limit_, 1024)) {
      const auto end = rows_.begin() + static_cast<std::ptrdiff_t>(*limit_);
      // nth_element only parts the rows, leaving the first N in no set order before `end`. That is
      // enough: a row dropped here has N rows ahead of it, and later rows cannot bring it back.
      std::nth_element(rows_.begin(), end, rows_.end(), before_);
      rows_.erase(end, rows_.end());
    }
  }

  std::vector<UserRow>& Sorted() {
    std::sort(rows_.begin(), rows_.end(), before_);
    if (limit_ && rows_.size() > *limit_) rows_.resize(*limit_);
    return rows_;
  }

 private:
  struct Before {
    const UserField* Field;
    bool operator()(const UserRow& a, const UserRow& b) const { return SortsBefore(*Field, a, b); }
  };
  Before before_;
  std::optional<std::uint64_t> limit_;
  std::vector<UserRow> rows_;
};

}  // namespace

ParsedUsers ParseUsersArguments(const std::vector<std::string>& arguments) {
  UsersRequest request;
  // After "--" an argument is taken as a FILE whatever it looks like, so a name that begins with a
  // dash can still be given.
  bool options = true;
  bool formNamed = false;
  bool fileNamed = false;
  std::string sortName;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (options && argument == "--") {
      options = false;
      continue;
    }
    std::optional<ListForm> form;
    if (options && argument == "--csv") form = ListForm::Csv;
    if (options && argument == "--json") form = ListForm::Json;
    if (options && argument == "--html") form = ListForm::Html;
    if (options && argument == "--ansi") form = ListForm::Ansi;
    if (form) {
      if (formNamed && request.Layout.Form != *form) return Mistake("one form at a time");
      request.Layout.Form = *form;
      formNamed = true;
    } else if (options && argument == "--private") {
      request.Layout.WithPrivate = true;
    } else if (options && (argument == "--sort" || argument == "--limit")) {
      if (i + 1 == arguments.size()) return Mistake(argument + " needs a value");
      // Steps past the value so that the loop does not read it as an argument of its own. Whatever
      // comes next is the value, even "--csv", and a later --limit replaces an earlier one.
      const std::string& value = arguments[++i];
      if (argument == "--sort") {
        sortName = value;
      } else if (const std::optional<std::uint64_t> limit = PositiveNumber(value)) {
        request.Layout.Limit = limit;
      } else {
        return Mistake("--limit takes a whole number from 1 up, not \"" + EscapedText(value) +
                       "\"");
      }
    } else if (options && argument.size() > 1 && argument[0] == '-') {
      return Mistake("no option " + EscapedText(argument));
    } else {
      if (fileNamed) return Mistake("one FILE at a time");
      request.File = argument;
      fileNamed = true;
    }
  }
  if (!sortName.empty()) {
    // Only a field that is listed sorts: a private one's order would tell
    // what the list leaves out.
    const std::vector<const UserField*> listed = ListedFields(request.Layout.WithPrivate);
    // Searches the private fields as well, so that the message can tell a field that needs
    // --private from a name that does not exist. The lookup waits until the loop is done because
    // --private may follow --sort.
    const UserField* field = FindUserField(sortName);
    if (field == nullptr || std::find(listed.begin(), listed.end(), field) == listed.end()) {
      std::string line = "--sort: no field \"" + EscapedText(sortName) + "\"";
      if (field != nullptr) line += " without --private";
      return Mistake(line + "; the fields: " + FieldNames(listed));
    }
    request.Layout.SortField = field;
  }
  return {request, {}};
}

// Works in a fixed order: open the file, count its whole records, begin the list, read, close the
// file, write the sorted rows, end the list. A failed write stops the work but does not change the
// exit code; the caller has to look at writeFailed as well.
int ExportUsers(Dos& dos, const UsersRequest& request, const Charset& textCharset,
                const std::function<bool(std::string_view)>& write,
                const std::function<void(std::string_view)>& note, bool& writeFailed) {
  writeFailed = false;
  std::string name;
  if (!UserFileNameOf(dos, request, name, note)) return 1;
  const DosResult<FileHandle> opened = dos.OpenRead(name);
  if (!opened.Ok()) {
    note(FileErrorLine(name, opened.Error));
    return 1;
  }
  UserFile file{opened.Value, 0};
  const DosResult<std::uint64_t> size = dos.FileSize(file.Handle);
  if (!size.Ok()) {
    note(FileErrorLine(name, size.Error));
    dos.Close(file.Handle);
    return 1;
  }
  file.Count = WholeUserRecords(size.Value);
  // A file of three records and 10 bytes leaves a rest of 10. A file shorter than one record gets
  // this note alone, not the one about holding no records.
  if (const std::uint64_t rest = size.Value % kRecordSize; rest != 0) {
    note(EscapedText(name) + ": its last " + std::to_string(rest) +
         " bytes are no whole record of " + std::to_string(kRecordSize) + " and are left out");
  } else if (file.Count == 0) {
    note(EscapedText(name) + " holds no user records");
  }

  std::string out;
  // Hands `out` on once it holds `atLeast` bytes; 0 sends whatever is left, but an empty block is
  // not written. The string is emptied even when the write fails, and false tells the loops to
  // stop.
  const auto drain = [&](std::size_t atLeast) {
    if (out.size() >= atLeast && !out.empty() && !writeFailed) {
      if (!write(out)) writeFailed = true;
      out.clear();
    }
    return !writeFailed;
  };
  UserListWriter writer(request.Layout, textCharset, out);
  writer.Begin();

  const ListLayout& layout = request.Layout;
  std::optional<SortedRows> sorted;
  if (layout.SortField != nullptr) sorted.emplace(*layout.SortField, layout.Limit);
  // Without a sort, the first N records are all that is read.
  const UserIndex wanted = layout.SortField == nullptr && layout.Limit
                               ? std::min<UserIndex>(*layout.Limit, file.Count)
                               : file.Count;
  int exitCode = 0;
  std::vector<char> block(kUserBlockRecords * kRecordSize);
  UserRow row;
  for (UserIndex index = 0; index < wanted && !writeFailed;) {
    // The last block is cut to what is still wanted. ReadUserRecords is not told of the limit and
    // may give more than that, hence the second min.
    const UserIndex expected = std::min<UserIndex>(kUserBlockRecords, wanted - index);
    const UserIndex whole = std::min(ReadUserRecords(dos, file, index, block), expected);
    for (UserIndex i = 0; i < whole; ++i) {
      row.Number = index + i + 1;
      row.Record = DecodeUserRecord(UserRecordBytes(block.data() + i * kRecordSize, kRecordSize));
      if (sorted) {
        sorted->Add(row);
      } else {
        writer.Row(row);
      }
    }
    // Moved on before the check for a short block, so that index is the first record not read:
    // after 3 good records from index 0 it is 3, and the note speaks of record 4.
    index += whole;
    if (!drain(kWriteBlock)) break;
    if (whole < expected) {
      // The block came short: the record where it stopped, read on its own,
      // says why (the file cut short meanwhile, or a read that failed).
      DosError error = dos.Seek(file.Handle, index * kRecordSize);
      std::array<char, kRecordSize> bytes{};
      if (error == DosErrors::kNone) {
        error = ReadRecord(dos, file.Handle, bytes.data(), kRecordSize);
      }
      const std::string at = "record " + std::to_string(index + 1) + " of " +
                             std::to_string(file.Count) + " could not be read";
      note(error == DosErrors::kShortRead || error == DosErrors::kNone
               ? EscapedText(name) + ": " + at + ": the file is shorter than when it was opened"
               : FileErrorLine(name, error) + " (" + at + ")");
      exitCode = 1;
      break;
    }
  }
  dos.Close(file.Handle);
  if (sorted) {
    for (const UserRow& kept : sorted->Sorted()) {
      writer.Row(kept);
      if (!drain(kWriteBlock)) break;
    }
  }
  if (!writeFailed) writer.End();
  // What is left under kWriteBlock, the form's end included, goes out here.
  drain(0);
  return exitCode;
}
