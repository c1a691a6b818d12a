/*
 * Holds the board's made-up users and turns them into a binary user file, along with a separate
 * text list of purged accounts. BoardUsers hands out the same table that UserFileBytes walks
 * through, so the planner of the logs and the user file agree on who exists, since when, and who
 * is locked out. For each user, FillRecord combines the fixed values of the profile with random
 * ones and writes them into one record. The generator is seeded from the date and passed from user
 * to user, so a new draw, or a user added in the middle, changes the records that follow.
 */
#include "tools/DemoUsers.h"

#include <array>
#include <cstdio>
#include <limits>
#include <vector>

#include "bbsrecords/RecordLayout.h"
#include "tools/BoardRandom.h"
#include "tools/BoardText.h"
#include "tools/RecordBytes.h"

namespace {

// All names, towns and numbers are made up; 555-01xx numbers are never
// given out.
const UserProfile kUsers[] = {
    {.name = "Hollis Brandtmeier",
     .address = "Brindlewick Station",
     .password = "KETTLEDRUM",
     .phone = "503-555-0100",
     .birthdate = "02-14-68",
     .security = 255,
     .callsPerWeek = 10,
     .firstOnDaysAgo = 2210,
     .expertMode = 1,
     .allowPurge = 0,
     .firstOnNote = "Sysop account, the board's first log-on"},
    {.name = "Wren Castellane",
     .address = "Pike Landing, WA",
     .password = "HERONWING",
     .phone = "360-555-0112",
     .birthdate = "09-30-72",
     .security = 200,
     .callsPerWeek = 6,
     .firstOnDaysAgo = 1984,
     .expertMode = 255,
     .allowPurge = 0},
    {.name = "Tobias Quarrington",
     .address = "Marrow Falls, ID",
     .password = "GRANITE7",
     .phone = "208-555-0131",
     .birthdate = "11-02-75",
     .security = 50,
     .callsPerWeek = 5,
     .firstOnDaysAgo = 1402,
     .expertMode = 1},
    {.name = "Marisol Fenwick",
     .address = "Cedar Hollow, OR",
     .password = "MOTHLIGHT",
     .phone = "541-555-0147",
     .birthdate = "06-21-80",
     .security = 50,
     .callsPerWeek = 7,
     .firstOnDaysAgo = 866,
     .previousAddress = "412 Larkspur Lane, Cedar Hollow"},
    {.name = "Bartholomew Fennimore-Ashcroft",
     .address = "1187 Old Quarry Rd, Tern Bluff",
     .password = "QUILLPEN",
     .phone = "503-555-0158",
     .birthdate = "01-05-59",
     .security = 30,
     .callsPerWeek = 2,
     .firstOnDaysAgo = 1210,
     // With the date in front this fills the field's whole room.
     .firstOnNote = "Came over when the Tern Bluff board closed; record typed in by hand, "
                    "all older counts were lost"},
    {.name = "NIGHT OWL",
     .address = "Somewhere after midnight",
     .password = "HOOTHOOT",
     .phone = "000-000-0000",
     .birthdate = "00-00-00",
     .security = 20,
     .callsPerWeek = 6,
     .firstOnDaysAgo = 640,
     .badLogOff = 1,
     .uploads = -1,
     .chatsToday = -1},
    {.name = "Delphine Ravensworth",
     .address = "Gullwater, OR",
     .password = "TIDEPOOL",
     .phone = "541-555-0163",
     .birthdate = "03-17-83",
     .security = 50,
     .callsPerWeek = 3,
     .firstOnDaysAgo = 1090,
     .expertMode = 1},
    {.name = "Cyrus Maddock",
     .address = "Fallow Creek, WA",
     .password = "LETMEIN",
     .phone = "509-555-0174",
     .birthdate = "12-24-90",
     .security = 0,
     .callsPerWeek = 4,
     .firstOnDaysAgo = 420,
     .lastOnDaysAgo = 19,
     .origSecurity = 20,
     .lockedOut = 1,
     .illegalLogOns = 9},
    {.name = "Dorian Flatt",
     .address = "Harrow Point, OR",
     .password = "FLATTIRON",
     .phone = "503-555-0185",
     .birthdate = "07-08-77",
     .security = 20,
     .callsPerWeek = 2,
     .firstOnDaysAgo = 1500,
     .lastOnDaysAgo = 41,
     .deleted = 255},
    {.name = "Eunice Trammel",
     .address = "Larchmont Ferry, WA",
     .password = "",
     .phone = "360-555-0196",
     .birthdate = "05-29-49",
     .security = 20,
     .callsPerWeek = 1,
     .firstOnDaysAgo = 300,
     .previousPassword = "GRANDKIDS"},
    {.name = "Lyle Pettibone",
     .address = "Marrow Falls, ID",
     .password = "SPROCKET",
     .phone = "208-555-0109",
     .birthdate = "10-10-66",
     .security = 30,
     .callsPerWeek = 4,
     .firstOnDaysAgo = 730,
     .badLogOff = 255,
     .downloads = -3,
     .timeLeft = -12},
    {.name = "Agatha Nimmons",
     .address = "Quillan Bay, OR",
     .password = "MARMALADE",
     .phone = "541-555-0120",
     .birthdate = "04-01-61",
     .security = 50,
     .callsPerWeek = 3,
     .firstOnDaysAgo = 1777},
    {.name = "Ferris Calloway",
     .address = "Tern Bluff, OR",
     .password = "WHEELHOUSE",
     .phone = "503-555-0138",
     .birthdate = "08-19-88",
     .security = 20,
     .callsPerWeek = 2,
     .firstOnDaysAgo = 210},
    {.name = "Juniper Ashgrove",
     .address = "Pike Landing, WA",
     .password = "FERNSONG",
     .phone = "360-555-0142",
     .birthdate = "02-29-84",
     .security = 50,
     .callsPerWeek = 5,
     .firstOnDaysAgo = 955,
     .expertMode = 1},
    {.name = "Rolf Underhay",
     .address = "Gullwater, OR",
     .password = "ANCHOR",
     .phone = "541-555-0151",
     .birthdate = "12-01-70",
     .security = 20,
     .callsPerWeek = 1,
     .firstOnDaysAgo = 45},
    {.name = "Beatrix Coyle",
     .address = "Fallow Creek, WA",
     .password = "PAPERMOON",
     .phone = "509-555-0166",
     .birthdate = "06-06-92",
     .security = 20,
     .callsPerWeek = 3,
     .firstOnDaysAgo = 33},
    {.name = "Otis Wendelmann",
     .address = "Cedar Hollow, OR",
     .password = "BAROMETER",
     .phone = "541-555-0177",
     .birthdate = "09-09-55",
     .security = 100,
     .callsPerWeek = 4,
     .firstOnDaysAgo = 2001,
     .expertMode = 1,
     .allowPurge = 0},
    {.name = "Priya Dunmore",
     .address = "Quillan Bay, OR",
     .password = "SAFFRON",
     .phone = "541-555-0189",
     .birthdate = "03-03-86",
     .security = 50,
     .callsPerWeek = 3,
     .firstOnDaysAgo = 512},
    {.name = "Gideon Harlowe",
     .address = "Harrow Point, OR",
     .password = "LIGHTHOUSE",
     .phone = "503-555-0102",
     .birthdate = "01-31-79",
     .security = 30,
     .callsPerWeek = 2,
     .firstOnDaysAgo = 688},
    {.name = "Moss Ketteridge",
     .address = "Larchmont Ferry, WA",
     .password = "BRAMBLE",
     .phone = "360-555-0115",
     .birthdate = "11-11-81",
     .security = 20,
     .callsPerWeek = 0,
     .firstOnDaysAgo = 380,
     .lastOnDaysAgo = 75},
    {.name = "Celeste Varnum",
     .address = "Tern Bluff, OR",
     .password = "STARCHART",
     .phone = "503-555-0127",
     .birthdate = "07-22-74",
     .security = 50,
     .callsPerWeek = 2,
     .firstOnDaysAgo = 1333},
    {.name = "Ignatius Perrow",
     .address = "Marrow Falls, ID",
     .password = "CHESSCLOCK",
     .phone = "208-555-0134",
     .birthdate = "05-05-63",
     .security = 30,
     .callsPerWeek = 1,
     .firstOnDaysAgo = 902},
    {.name = "Dorian Flatt",
     .address = "Harrow Point, OR",
     .password = "FLATTIRON2",
     .phone = "503-555-0185",
     .birthdate = "07-08-77",
     .security = 10,
     .callsPerWeek = 2,
     .firstOnDaysAgo = 39,
     .firstOnNote = "New account; the old one was deleted by mistake"},
    {.name = "Sable Winterbourne",
     .address = "Gullwater, OR",
     .password = "FROSTLINE",
     .phone = "541-555-0143",
     .birthdate = "12-12-95",
     .security = 20,
     .callsPerWeek = 3,
     .firstOnDaysAgo = 120,
     .scrollBack = 0},
    {.name = "Quentin Ashby",
     .address = "Pike Landing, WA",
     .password = "NEWBIE",
     .phone = "360-555-0168",
     .birthdate = "08-08-99",
     .security = 10,
     .callsPerWeek = 1,
     .firstOnDaysAgo = 0},
};

}  // namespace

// The span refers to a static array, so it and pointers to its elements stay valid while the
// program runs. The order of the table is also the order of the records in the user file.
std::span<const UserProfile> BoardUsers() {
  return kUsers;
}

namespace {

// The logs use stream 2 for the same date. With separate generators, an extra draw here doesn't
// shift what the logs draw.
constexpr std::uint64_t kUserStream = 1;

// Puts together the weekday cut to three letters, the date, a time and, if the profile has one, a
// note after " - ". One note in the table is sized to fill the field together with this prefix, so
// a longer prefix would no longer fit the room.
std::string FirstLoggedOnText(const UserProfile& user, CalendarDay today, BoardRandom& random) {
  const CalendarDay first = today - std::chrono::days{user.firstOnDaysAgo};
  char text[160];
  // Today's log-ons were all in the morning (the logs show the same).
  const int hour = user.firstOnDaysAgo == 0 ? random.Between(6, 11) : random.Between(0, 23);
  std::snprintf(text, sizeof text, "%.3s %s at %02d:%02d", DayName(first).c_str(),
                NumericDate(first).c_str(), hour, random.Between(0, 59));
  std::string result = text;
  if (user.firstOnNote != nullptr) {
    result += " - ";
    result += user.firstOnNote;
  }
  return result;
}

// Limits a computed count to what the field's type can hold: for a 16-bit field, 40000 becomes
// 32767, where a plain cast would give a negative number. There is no lower limit, so values must
// not be below the type's minimum; the counts passed in here are not negative.
template <class T>
T Clamped(long value) {
  constexpr long high = std::numeric_limits<T>::max();
  return static_cast<T>(value > high ? high : value);
}

void FillRecord(std::span<std::uint8_t> record, const UserProfile& user, CalendarDay today,
                BoardRandom& random) {
  using namespace UserLayout;
  // The first test short-circuits: a user whose last call lies in the past takes no draw here, so
  // changing lastOnDaysAgo from or to 0 shifts the draws that follow.
  const bool callsToday = user.lastOnDaysAgo == 0 && random.Between(1, 14) <= user.callsPerWeek;
  const long daysActive = user.firstOnDaysAgo - user.lastOnDaysAgo + 1;
  // Multiplying before dividing keeps the fraction of a week. For a user with firstOnDaysAgo 420,
  // lastOnDaysAgo 19 and four calls a week, daysActive is 402, then 402 * 4 / 7 = 229, so the
  // result lies between 230 and 239.
  const long timesOn = 1 + daysActive * user.callsPerWeek / 7 + random.Between(0, 9);
  // Comes to between 0 and 3 downloads per log-on: 230 log-ons and a draw of 15 give 345.
  const long downloads = timesOn * random.Between(0, 30) / 10;

  // What an earlier, longer value left in the room comes first, the current
  // value over it.
  if (user.previousAddress != nullptr) PutString(record, Address, user.previousAddress);
  if (user.previousPassword != nullptr) PutString(record, Password, user.previousPassword);

  // The current values have to be written after the earlier ones above. The other way round, the
  // previous address or password would end up as the one in force.
  PutString(record, UserName, user.name);
  PutString(record, Address, user.address);
  PutString(record, Password, user.password);
  PutString(record, Phone, user.phone);
  PutString(record, Birthdate, user.birthdate);
  PutInteger(record, Security, user.security);
  // The argument of value_or is evaluated even when the profile sets a value, so the draw takes
  // place either way and fixing a number for one user doesn't shift the rest. A fixed value skips
  // Clamped and goes in as it is, which is how the table's negative counts reach the record.
  PutInteger(record, Uploads,
             user.uploads.value_or(Clamped<std::int32_t>(downloads / random.Between(3, 12))));
  PutInteger(record, Downloads, user.downloads.value_or(Clamped<std::int32_t>(downloads)));
  // The junk fields draw from the same generator, so changing the size or place of one can alter
  // the random values written after it.
  PutJunk(record, Unread1, random);
  // A user whose first day is today has logged on once. The formula above would add up to nine
  // more.
  PutInteger(record, TimesOn, Clamped<std::int16_t>(user.firstOnDaysAgo == 0 ? 1 : timesOn));
  PutInteger(record, TimeLeft,
             user.timeLeft.value_or(static_cast<std::int16_t>(random.Between(0, 90))));
  PutInteger(record, LastConf, static_cast<std::int16_t>(random.Between(0, 6)));
  PutInteger(record, LastFileArea, static_cast<std::int16_t>(random.Between(1, 14)));
  PutInteger(record, XferProtocol, static_cast<std::int16_t>(random.Between(0, 5)));
  PutJunk(record, Unread2, random);
  PutString(record, FirstLoggedOn, FirstLoggedOnText(user, today, random));
  // The profile's flag values are passed on as they are: the table has both 1 and 255 for a flag
  // that is set, so code that reads these fields should test for non-zero.
  PutFlag(record, AllowPurge, user.allowPurge);
  PutFlag(record, BadLogOff, user.badLogOff);
  PutFlag(record, ScrollBack, user.scrollBack);
  PutFlag(record, ExpertMode, user.expertMode);
  PutFlag(record, LockedOut, user.lockedOut);
  PutFlag(record, Deleted, user.deleted);
  PutJunk(record, Unread3, random);
  // A first-day user counts one log-on whatever callsToday says. The two other counts for today
  // depend on this value: with no log-on today, the downloads are 0, and so are the chats unless
  // the profile sets them.
  const auto timesOnToday = static_cast<std::uint8_t>(user.firstOnDaysAgo == 0 ? 1
                                                      : callsToday ? random.Between(1, 3)
                                                                   : 0);
  PutInteger(record, TimesOnToday, timesOnToday);
  PutInteger(record, IllegalLogOns, user.illegalLogOns);
  PutInteger(record, DownloadsToday,
             static_cast<std::uint8_t>(timesOnToday > 0 ? random.Between(0, 4) : 0));
  PutJunk(record, Unread4, random);
  // Falls on the day of the last call or up to two days before it.
  PutString(record, NewFileCheck,
            NumericDate(today - std::chrono::days{user.lastOnDaysAgo + random.Between(0, 2)}));
  // A zero in the profile stands for "not given" and yields the current level. The locked-out user
  // needs the field, having level 0 now and 20 originally.
  PutInteger(record, OrigSecurity, user.origSecurity != 0 ? user.origSecurity : user.security);
  PutInteger(record, ChatsToday,
             user.chatsToday.value_or(
                 static_cast<std::int16_t>(timesOnToday > 0 ? random.Between(0, 1) : 0)));
  PutJunk(record, Unread5, random);
}

}  // namespace

// Joins the records with no header or separator, so the size is the number of users times
// kRecordSize and a reader finds a user by position alone.
std::string UserFileBytes(CalendarDay today) {
  BoardRandom random(BoardSeed(today.time_since_epoch().count(), kUserStream));
  std::string file;
  for (const UserProfile& user : kUsers) {
    // The braces set the whole record to zero for each user, so bytes that FillRecord leaves alone
    // are zero and nothing carries over from the user before.
    std::array<std::uint8_t, UserLayout::kRecordSize> record{};
    FillRecord(record, user, today, random);
    // The length is given explicitly because a record can contain zero bytes, at which a plain C
    // string would end.
    file.append(reinterpret_cast<const char*>(record.data()), record.size());
  }
  return file;
}

// Takes no random draws: the names, counts and reasons are fixed, and just the dates move along
// with today.
std::string PurgedUsersText(CalendarDay today) {
  struct Purged {
    const char* name;
    int lastOnDaysAgo;
    int timesOn;
    const char* reason;
  };
  // Sorted from the longest absence to the shortest. Entries with a reason such as "No calls in
  // 120 days" need a lastOnDaysAgo of at least that number. The smallest value, 95, lies before
  // the 60 days that the logs cover, so these names need not appear there.
  static const Purged kPurged[] = {
      {"Arlo Pennywhistle", 212, 12, "No calls in 120 days"},
      {"Tamsin Glebe", 190, 3, "No calls in 120 days"},
      {"Hector Vantongeren", 181, 58, "Asked to be removed"},
      {"WARP SPEED KID", 175, 1, "Fake name and phone"},
      {"Maudie Crisp", 160, 27, "No calls in 120 days"},
      {"Emory Blackwood-Tulle", 151, 6, "No calls in 120 days"},
      {"Nell Osterhout", 140, 41, "Moved out of the area"},
      {"Percival Dunning", 133, 2, "Never validated"},
      {"Imogen Fairweather", 126, 19, "No calls in 120 days"},
      {"Barnaby Quist", 122, 88, "Duplicate account"},
      {"Rosalind Acheson", 97, 9, "No calls in 90 days"},
      {"K. Thistlewood", 95, 1, "Never validated"},
  };
  BoardText text;
  text.Line("Purged Users - Brindlewick Station BBS");
  text.Line("");
  // The widths 30, 9 and 8 are repeated in the rule below and in the rows, so a change to one has
  // to be made in all three formats.
  text.Format("%-30s  %-9s  %8s  %s", "Name", "Last Call", "Times On", "Reason");
  text.Format("%-30s  %-9s  %8s  %s", std::string(30, '-').c_str(), "---------", "--------",
              "------------------------");
  for (const Purged& user : kPurged) {
    text.Format("%-30s  %-9s  %8d  %s", user.name,
                NumericDate(today - std::chrono::days{user.lastOnDaysAgo}).c_str(), user.timesOn,
                user.reason);
  }
  text.Line("");
  // The total is taken from the table itself, so it stays right when entries are added or removed.
  text.Format("%zu accounts purged.", std::size(kPurged));
  // Kept up by hand in a DOS editor, which ends the file with a Ctrl-Z.
  text.Append("\x1a");
  return text.Bytes();
}
