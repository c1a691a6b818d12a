#include "users/BrowseUsers.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "bbsfiles/UserFile.h"

namespace {

using NameString = FixedString<40>;
constexpr std::size_t kRecordSize = UserLayout::kRecordSize;

// One screen row: its pieces one after another, then the line end.
template <class... Pieces>
void Row(Console& console, const Pieces&... pieces) {
  (console.WriteText(pieces), ...);
  console.WriteLine();
}

void ShowUserRecord(Console& console, const UserRecord& record, UserIndex number, UserIndex count) {
  // The password's length is shown, never its characters.
  FixedString<UserLayout::Password.Room> masked;
  for (std::size_t i = 0; i < record.Password.Length(); ++i) masked += '*';

  Row(console, "Record #", number, " Of ", count);
  Row(console, "User Name......: ", record.UserName);
  Row(console, "Address........: ", record.Address);
  Row(console, "Password.......: ", masked);
  Row(console, "Phone #........: ", record.Phone);
  Row(console, "Birthdate......: ", record.Birthdate);
  Row(console, "Security.......: ", record.Security,
      " : Origional Security: ", record.OrigSecurity);
  Row(console, "Uploads........: ", record.Uploads);
  Row(console, "Downloads......: ", record.Downloads);
  Row(console, "Times On.......: ", record.TimesOn);
  Row(console, "Time Left......: ", record.TimeLeft);
  Row(console, "Last Conf......: ", record.LastConf, " : Last File Area: ", record.LastFileArea);
  Row(console, "First Logged On: ", record.FirstLoggedOn);
  Row(console, "X-Fer Protocol.: ", record.XferProtocol);
  Row(console, "New File Check.: ", record.NewFileCheck);
  Row(console, "Allow Purge: ", record.AllowPurge, " : Bad Log Off: ", record.BadLogOff,
      " : Scroll Back: ", record.ScrollBack);
  Row(console, "Expert Mode: ", record.ExpertMode, " : Locked Out: ", record.LockedOut,
      " : Deleted: ", record.Deleted);
  // No blank after "Chats Today:", unlike every other label.
  Row(console, "Times On Today: ", record.TimesOnToday,
      " : Downloads Today: ", record.DownloadsToday, " : Chats Today:", record.ChatsToday,
      " : Illegal Log Ons: ", record.IllegalLogOns);
  Row(console);
  console.WriteText("[+] Next [-] Previous [F]ind User [Q]uit - Your Choice: ");
}

// The typed name with its first character capitalised, the rest as typed.
NameString CapitalizedName(const NameString& typed) {
  if (typed.Empty()) return typed;
  FixedString<1> initial = typed.View().substr(0, 1);
  CapitalizeInitial(initial);
  return Join(initial, typed.View().substr(1));
}

// Asks for a name and looks for it from the first record on; gives the index
// of the first exact match, or `current` when no record matches.
UserIndex FindUser(Program& program, const UserFile& file, UserIndex current) {
  Console& console = program.console;
  console.WriteLine();
  NameString line;
  console.WriteText("Enter Users First Name: ");
  console.ReadLine(line);
  const NameString firstName = CapitalizedName(line);
  console.WriteText("Enter Users Last Name: ");
  console.ReadLine(line);
  NameString searchName = firstName;
  if (!line.Empty()) {
    const NameString lastName = CapitalizedName(line);
    searchName = Join(firstName, " ", lastName);
  }
  console.WriteText("Searching For ");
  console.WriteText(searchName);
  console.WriteText(".");
  // A dot for each record looked at, the dots of a block in one write; only
  // the names are compared, and the record found is read again to be shown.
  std::vector<char> block(kUserBlockRecords * kRecordSize);
  const std::string dots(kUserBlockRecords, '.');
  const auto found = [&](UserIndex index) {
    console.WriteText("Found ");
    console.WriteText(searchName);
    console.WriteLine();
    return index;
  };
  for (UserIndex index = 0; index < UserCount(file);) {
    const UserIndex wanted = std::min<UserIndex>(kUserBlockRecords, UserCount(file) - index);
    const UserIndex whole = ReadUserRecords(program, file, index, block);
    for (UserIndex i = 0; i < whole; ++i) {
      const UserRecordBytes record(block.data() + i * kRecordSize, kRecordSize);
      if (UserNameOf(record) == searchName.View()) {
        console.WriteText(std::string_view(dots).substr(0, i + 1));
        return found(index + i);
      }
    }
    if (whole > 0) console.WriteText(std::string_view(dots).substr(0, whole));
    index += whole;
    // A block cut short (the file shrank, or a read failed): the next record
    // is read on its own, which reports what went wrong as it always has.
    if (whole < wanted) {
      console.WriteText(".");
      if (ReadUserRecord(program, file, index).UserName == searchName) return found(index);
      ++index;
    }
  }
  return current;
}

}  // namespace

void CapitalizeInitial(FixedString<1>& initial) {
  if (initial.Length() == 1) initial[0] = UpperCaseChar(initial[0]);
}

void BrowseUsers(Program& program) {
  Console& console = program.console;
  UserFile file;
  if (!OpenUserFile(program, file)) {
    console.WriteText("SFUSERS.DAT not found! ... Halting !!!!");
    console.WriteText('\a');
    console.WriteLine();
    console.EndProgram(1);
  }
  const UserIndex count = UserCount(file);
  if (count == 0) {
    CloseUserFile(program, file);
    console.WriteText("SFUSERS.DAT holds no user records.");
    console.WriteLine();
    return;
  }

  UserIndex current = 0;
  bool done = false;
  while (!done) {
    const UserRecord record = ReadUserRecord(program, file, current);
    console.ClearScreen();
    ShowUserRecord(console, record, current + 1, count);
    program.MenuKey = UpperCaseChar(console.GetKey());
    switch (program.MenuKey) {
      case '+':
        current = current + 1 == count ? 0 : current + 1;
        break;
      case '-':
        current = current == 0 ? count - 1 : current - 1;
        break;
      case 'F':
        current = FindUser(program, file, current);
        break;
      case 'Q':
        done = true;
        break;
      default:
        break;
    }
  }
  CloseUserFile(program, file);
  console.WriteLine();
}
