#include "users/BrowseUsers.h"

#include <string_view>

#include "bbsfiles/UserFile.h"

namespace {

using NameString = FixedString<40>;

void ShowUserRecord(Console& console, const UserRecord& record, UserIndex number, UserIndex count) {
  console.WriteText("Record #");
  console.WriteText(number);
  console.WriteText(" Of ");
  console.WriteText(count);
  console.WriteLine();
  console.WriteText("User Name......: ");
  console.WriteText(record.UserName);
  console.WriteLine();
  console.WriteText("Address........: ");
  console.WriteText(record.Address);
  console.WriteLine();
  // The password's length is shown, never its characters.
  FixedString<UserLayout::Password.Room> masked;
  for (std::size_t i = 0; i < record.Password.Length(); ++i) masked += '*';
  console.WriteText("Password.......: ");
  console.WriteText(masked);
  console.WriteLine();
  console.WriteText("Phone #........: ");
  console.WriteText(record.Phone);
  console.WriteLine();
  console.WriteText("Birthdate......: ");
  console.WriteText(record.Birthdate);
  console.WriteLine();
  console.WriteText("Security.......: ");
  console.WriteText(record.Security);
  console.WriteText(" : Origional Security: ");
  console.WriteText(record.OrigSecurity);
  console.WriteLine();
  console.WriteText("Uploads........: ");
  console.WriteText(record.Uploads);
  console.WriteLine();
  console.WriteText("Downloads......: ");
  console.WriteText(record.Downloads);
  console.WriteLine();
  console.WriteText("Times On.......: ");
  console.WriteText(record.TimesOn);
  console.WriteLine();
  console.WriteText("Time Left......: ");
  console.WriteText(record.TimeLeft);
  console.WriteLine();
  console.WriteText("Last Conf......: ");
  console.WriteText(record.LastConf);
  console.WriteText(" : Last File Area: ");
  console.WriteText(record.LastFileArea);
  console.WriteLine();
  console.WriteText("First Logged On: ");
  console.WriteText(record.FirstLoggedOn);
  console.WriteLine();
  console.WriteText("X-Fer Protocol.: ");
  console.WriteText(record.XferProtocol);
  console.WriteLine();
  console.WriteText("New File Check.: ");
  console.WriteText(record.NewFileCheck);
  console.WriteLine();
  console.WriteText("Allow Purge: ");
  console.WriteText(record.AllowPurge);
  console.WriteText(" : Bad Log Off: ");
  console.WriteText(record.BadLogOff);
  console.WriteText(" : Scroll Back: ");
  console.WriteText(record.ScrollBack);
  console.WriteLine();
  console.WriteText("Expert Mode: ");
  console.WriteText(record.ExpertMode);
  console.WriteText(" : Locked Out: ");
  console.WriteText(record.LockedOut);
  console.WriteText(" : Deleted: ");
  console.WriteText(record.Deleted);
  console.WriteLine();
  console.WriteText("Times On Today: ");
  console.WriteText(record.TimesOnToday);
  console.WriteText(" : Downloads Today: ");
  console.WriteText(record.DownloadsToday);
  console.WriteText(" : Chats Today:");
  console.WriteText(record.ChatsToday);
  console.WriteText(" : Illegal Log Ons: ");
  console.WriteText(record.IllegalLogOns);
  console.WriteLine();
  console.WriteLine();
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
  for (UserIndex index = 0; index < UserCount(file); ++index) {
    console.WriteText(".");
    if (ReadUserRecord(program, file, index).UserName == searchName) {
      console.WriteText("Found ");
      console.WriteText(searchName);
      console.WriteLine();
      return index;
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
