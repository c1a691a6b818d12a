/*
 * Builds the three log texts of a board for the kLogDays days up to a given date, with content
 * drawn from one seeded generator. Starting with the oldest day, PlanDay turns the user table into
 * a list of wished-for activities, Schedule moves them apart, and a DayWriter puts them into
 * words. The writer's methods share the text buffers and the generator, so one call leaves
 * matching lines in more than one log. Because the draws form a single sequence, adding or moving
 * one changes what is drawn after it, later days included.
 */
#include "tools/DemoLogs.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "tools/BoardRandom.h"
#include "tools/BoardText.h"
#include "tools/DemoUsers.h"

namespace {

constexpr std::uint64_t kLogStream = 2;
constexpr int kDaySeconds = 24 * 60 * 60;
constexpr const char* kMailer = "FrontDoor 2.02";
constexpr const char* kOwnAddress = "1:3412/27";

std::string HourMinute(int seconds) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", seconds / 3600, seconds / 60 % 60);
  return text;
}

// The hour is padded with a blank instead of a zero, so 25509 becomes " 7:05:09" and the time
// column keeps its width.
std::string DoorTime(int seconds) {
  char text[24];
  std::snprintf(text, sizeof text, "%2d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return text;
}

// 212,417: thousands grouped as the BBS writes byte counts.
std::string Grouped(long value) {
  // A comma goes in where the digits still to come are a multiple of three: 1234567 gets one
  // before index 1 (six left) and index 4 (three left). The value must not be negative, since a
  // minus sign would count as a digit.
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

struct MailPeer {
  const char* address;
  const char* board;
  const char* sysop;
  const char* phone;
};
// PlanDay draws peer numbers from 0 to 3 to match these four entries, and MailIn uses the number
// directly as an index. If the table gets shorter, those draws have to shrink with it.
const std::vector<MailPeer> kPeers = {
    {"1:3412/1", "Harbourlight Hub", "Ambrose Tillinghast", "555-0190"},
    {"1:3412/9", "Quillan Bay Relay", "Odette Marchbank", "555-0123"},
    {"1:3412/44", "Marsh Creek Point", "Silas Penhallow", "555-0171"},
    {"1:3412/60", "Tidewater Archive", "Verity Galloway", "555-0106"},
};

const std::vector<std::string_view> kConferences = {"General",   "Swap Shop", "Tech Talk",
                                                    "Ham Radio", "Recipes",   "Sysop Corner"};
const std::vector<std::string_view> kSubjects = {
    "Anyone selling a 14.4 modem?", "Ferry schedule this winter", "Re: Best sourdough starter",
    "Door game high scores",        "Lost my QWK packets again",  "Re: Antenna on a tin roof",
    "Board picnic in the spring",   "Which compressor is best?",  "Re: Tide tables for March"};
const std::vector<std::string_view> kFiles = {
    "LANTRN22.ZIP", "QWKRDR41.ZIP", "CHESS3D.ARJ",  "TIDECHRT.ZIP", "FONTPK12.ZIP",
    "MODEMFAQ.TXT", "BRINDLE.NFO",  "STARMAP2.ZIP", "RECIPES5.ZIP", "KETTLE10.ZIP",
    "MAPEDIT.ARJ",  "GULLSND.ZIP",  "PUZZLBOX.ZIP", "FERRYTBL.TXT"};
const std::vector<std::string_view> kProtocols = {"Zmodem", "Zmodem", "Ymodem-G", "Xmodem-1K"};
const std::vector<std::string_view> kDoors = {"Starlane Traders", "Kettle Quest", "Word Ladder",
                                              "Gullwater Poker"};
const std::vector<std::string_view> kPageReasons = {"Can you validate my account?",
                                                    "Upload area says it is full",
                                                    "Is the Swap Shop still open?",
                                                    "Door game froze on me",
                                                    "Want to chat about the picnic",
                                                    "My ratio is wrong, I uploaded!",
                                                    "How do I get QWK packets?",
                                                    "Lost my password for the door",
                                                    "Just saying hello",
                                                    "Can I get more time today?"};
const std::vector<int> kBauds = {2400, 9600, 9600, 14400, 14400, 14400, 16800, 19200};
// Callers favour the evening.
const std::vector<int> kCallHours = {0,  1,  7,  8,  12, 12, 16, 17, 18, 18, 19, 19,
                                     19, 20, 20, 20, 21, 21, 21, 22, 22, 23, 23};

// Lockout is the call on which the account gets locked, LockedOut a later attempt that is refused.
// Local is a session at the keyboard, logged without ring or connect speed. HangUp, Noise and the
// two mail kinds have no user.
enum class Kind { Member, NewUser, Lockout, LockedOut, Local, HangUp, Noise, MailEvent, MailIn };

struct Activity {
  int start = 0;  // seconds after midnight
  int duration = 0;
  Kind kind = Kind::Member;
  // Must be set for the kinds that reach MemberCall or RefusedCall, which dereference it. It
  // points into the static user table, so copying or moving an Activity leaves it valid.
  const UserProfile* user = nullptr;
  int baud = 0;
  std::size_t peer = 0;
};

// The day's logs, written as the line's activities happen.
struct DayWriter {
  BoardText& callers;
  BoardText& heysysop;
  BoardText& frontDoor;
  BoardRandom& random;
  CalendarDay day;
  // Both date strings are built from day, so day has to stay declared above them: members are
  // initialised in the order of their declaration.
  std::string date = NumericDate(day);
  std::string doorDate = FrontDoorDate(day);

  // The mailer's own layout: the kind of line, the hour right-aligned in
  // two columns, two blanks before the text ("* 12:03:44  Sent FILES.ZIP").
  // The kinds: '*' a file sent or received, '$' an account entry, '+' a
  // brief message, '%' a file request; a blank for the modem's words.
  void Status(char mark, int at, std::string_view text) {
    frontDoor.Format("%c %s  %.*s", mark, DoorTime(at).c_str(), static_cast<int>(text.size()),
                     text.data());
  }
  void Header(std::string_view why) {
    frontDoor.Format("----------  %s, %s; %.*s", doorDate.c_str(), kMailer,
                     static_cast<int>(why.size()), why.data());
  }
  void Event(int at, std::string_view text) {
    callers.Format(" %s   %.*s", HourMinute(at).c_str(), static_cast<int>(text.size()),
                   text.data());
  }

  void CallerHeader(const Activity& call, std::string_view name, std::string_view town) {
    char baud[16];
    if (call.kind == Kind::Local) {
      std::snprintf(baud, sizeof baud, "Local");
    } else {
      std::snprintf(baud, sizeof baud, "%d baud", call.baud);
    }
    callers.Line(std::string(64, '-'));
    callers.Format("%s %s  %-30.*s  %-10s  Node 1", date.c_str(), HourMinute(call.start).c_str(),
                   static_cast<int>(name.size()), name.data(), baud);
    if (!town.empty()) {
      callers.Format("%15s%.*s", "From ", static_cast<int>(town.size()), town.data());
    }
  }

  // The mailer answers, sees a human and hands the line to the BBS; when the
  // BBS is done the batch file starts the mailer again.
  void HandOver(const Activity& call) {
    if (call.kind == Kind::Local) {
      Status('+', call.start, "Local session requested at the keyboard");
    } else {
      // These times lie before call.start. Schedule starts nothing earlier than second 90, so the
      // ring comes at second 82 or later and can't fall before midnight.
      Status(' ', call.start - 8, "RING");
      Status(' ', call.start - 1,
             "CONNECT " + std::to_string(call.baud) + (call.baud > 2400 ? "/ARQ/V42BIS" : ""));
      Status('+', call.start, "Human caller, passing the line to Spitfire");
    }
    Status('+', call.start,
           call.kind == Kind::Local ? "Exit with errorlevel 99" : "Exit with errorlevel 100");
  }
  // Callers pass five seconds after the call's end. Schedule starts the next activity at least 40
  // seconds after that end, and its ring comes at most eight seconds before its start, so the
  // restart is logged first.
  void TakeBack(int at) {
    Header("restarted after the BBS");
    Status('+', at, std::string("Begin, line 1, ") + kOwnAddress);
  }

  // Writes to the sysop's log alone; the matching lines in the callers' log are up to the caller.
  // An empty reason means that one is drawn, while a given reason uses up no draw.
  void Page(int at, const UserProfile& user, bool answered, int chatMinutes,
            std::string_view reason = {}) {
    heysysop.Format("%s %s  %s paged the sysop from Node 1", date.c_str(), HourMinute(at).c_str(),
                    user.name);
    if (reason.empty()) reason = random.Pick(kPageReasons);
    heysysop.Format("    Reason: %.*s", static_cast<int>(reason.size()), reason.data());
    if (answered) {
      heysysop.Format("    Sysop answered - chatted for %d minutes", chatMinutes);
    } else {
      heysysop.Line("    No answer after 30 seconds - comment left for the sysop");
    }
    heysysop.Line("");
  }

  void MemberCall(const Activity& call) {
    const UserProfile& user = *call.user;
    HandOver(call);
    CallerHeader(call, user.name, call.kind == Kind::Local ? "" : user.address);
    const int end = call.start + call.duration;
    int at = call.start + 40;
    // These fixed steps bring at to 40 + 240 + 60 + 60 = 400 seconds after the start. PlanDay adds
    // 600 seconds to a first call, making it at least 840 seconds long, so they fit and leave time
    // for the events below.
    if (call.kind == Kind::NewUser) {
      Event(at, "New user application completed, security 10");
      at += 240;
      Event(at, "Answered the new-user questionnaire");
      at += 60;
      // New callers want their account validated.
      Event(at, "Paged the sysop");
      Page(at, user, false, 0, "New here - can you validate my account?");
      Event(at, "Left a comment for the sysop");
      at += 60;
    }
    const int events = random.Between(1, 4);
    bool chatted = false;
    // The drawn number is an upper limit. The loop also stops once at reaches the call's last
    // minute, so its events stay ahead of the log-off line.
    for (int i = 0; i < events && at < end - 60; ++i) {
      char line[96];
      switch (random.Between(0, 8)) {
        case 0:
        case 1: {
          const std::string_view where = random.Pick(kConferences);
          std::snprintf(line, sizeof line, "Read %d messages in %.*s", random.Between(2, 60),
                        static_cast<int>(where.size()), where.data());
          break;
        }
        case 2: {
          const std::string_view where = random.Pick(kConferences);
          const std::string_view subject = random.Pick(kSubjects);
          std::snprintf(line, sizeof line, "Posted in %.*s: \"%.*s\"",
                        static_cast<int>(where.size()), where.data(),
                        static_cast<int>(subject.size()), subject.data());
          break;
        }
        case 3:
        case 4: {
          const std::string_view file = random.Pick(kFiles);
          const std::string_view protocol = random.Pick(kProtocols);
          std::snprintf(line, sizeof line, "Downloaded %-12.*s %9s bytes  %.*s",
                        static_cast<int>(file.size()), file.data(),
                        Grouped(random.Between(2000, 900000)).c_str(),
                        static_cast<int>(protocol.size()), protocol.data());
          break;
        }
        case 5: {
          const std::string_view file = random.Pick(kFiles);
          std::snprintf(line, sizeof line, "Uploaded   %-12.*s %9s bytes  Zmodem",
                        static_cast<int>(file.size()), file.data(),
                        Grouped(random.Between(2000, 400000)).c_str());
          break;
        }
        case 6: {
          const std::string_view door = random.Pick(kDoors);
          std::snprintf(line, sizeof line, "Opened door: %.*s", static_cast<int>(door.size()),
                        door.data());
          break;
        }
        case 7: {
          // The loop pages the sysop at most once per call, answered or not. A second 7 becomes a
          // file scan, and so does a 7 in a local session.
          if (call.kind == Kind::Local || chatted) {
            std::snprintf(line, sizeof line, "Scanned for new files, %d found",
                          random.Between(0, 25));
            break;
          }
          const bool answered = random.Chance(35);
          // Drawn even when nobody answers. Page and the line below get the same value, so both
          // logs give the same length for the chat.
          const int minutes = random.Between(2, 12);
          Event(at, "Paged the sysop");
          Page(at, user, answered, minutes);
          if (answered) {
            std::snprintf(line, sizeof line, "Chatted with the sysop for %d minutes", minutes);
          } else {
            std::snprintf(line, sizeof line, "Left a comment for the sysop");
          }
          chatted = true;
          break;
        }
        default:
          std::snprintf(line, sizeof line, "Scanned for new files, %d found",
                        random.Between(0, 25));
          break;
      }
      Event(at, line);
      // The next event follows after at least a minute and at most about half the time left. With
      // 1000 seconds left the range is 60 to 500; with 100 left, half would be 50, so max lifts
      // the upper bound to 61 and keeps it above the lower one.
      at += random.Between(60, std::max(61, (end - at) / 2));
    }
    const int minutes = std::max(1, call.duration / 60);
    char last[64];
    // A local session goes to the default branch without a draw, since it has no carrier to drop.
    // For other calls, eight of the ten values end in a normal log-off.
    switch (call.kind == Kind::Local ? 0 : random.Between(0, 9)) {
      case 8:
        std::snprintf(last, sizeof last, "Dropped carrier after %d minutes", minutes);
        break;
      case 9:
        std::snprintf(last, sizeof last, "Time limit reached after %d minutes", minutes);
        break;
      default:
        std::snprintf(last, sizeof last, "Logged off normally after %d minutes", minutes);
    }
    Event(end, last);
    TakeBack(end + 5);
  }

  void RefusedCall(const Activity& call, std::string_view why) {
    HandOver(call);
    CallerHeader(call, call.user->name, call.user->address);
    Event(call.start + 30, why);
    TakeBack(call.start + call.duration + 5);
  }

  void HangUp(const Activity& call) {
    HandOver(call);
    CallerHeader(call, "Unknown caller", "");
    Event(call.start + 20, "Hung up at the log-on prompt");
    TakeBack(call.start + call.duration + 5);
  }

  // Nothing is handed to the BBS here, so the callers' log gets no entry. The last line, 26
  // seconds in, stays within the 30 seconds that PlanDay sets aside.
  void Noise(const Activity& call) {
    Status(' ', call.start, "RING");
    Status(' ', call.start + 25, random.Chance(50) ? "NO CARRIER" : "NO CONNECT");
    Status(' ', call.start + 26, "Line reset, waiting for calls");
  }

  // Writes one mail exchange that lasts the given number of seconds. Lines are placed at fractions
  // of that length to keep them in rising order: with 118 seconds, a packet is received at 39, one
  // may be sent at 78, and the session closes at 118. A file request can come up in incoming
  // sessions, a cost entry belongs to outgoing ones.
  void Session(int at, int seconds, const MailPeer& peer, bool outbound) {
    Status('+', at,
           std::string(outbound ? "Session with " : "Incoming session from ") + peer.address +
               " (" + peer.board + ")");
    Status('+', at, std::string("Sysop: ") + peer.sysop);
    char line[80];
    const int bytesIn = random.Between(1500, 60000);
    std::snprintf(line, sizeof line, "Received %08X.PKT, %s bytes, %d cps",
                  static_cast<unsigned>(random.Next() & 0xFFFFFFFF), Grouped(bytesIn).c_str(),
                  random.Between(900, 1650));
    Status('*', at + seconds / 3, line);
    if (!outbound && random.Chance(50)) {
      const std::string_view wanted = random.Pick(kFiles);
      Status('%', at + seconds / 2,
             "File request: " + std::string(wanted) + " for " + peer.address);
      std::snprintf(line, sizeof line, "Sent %.*s, %s bytes, %d cps",
                    static_cast<int>(wanted.size()), wanted.data(),
                    Grouped(random.Between(20000, 400000)).c_str(), random.Between(900, 1650));
      Status('*', at + seconds / 2 + 1, line);
    }
    if (random.Chance(70)) {
      std::snprintf(line, sizeof line, "Sent %08X.PKT, %s bytes, %d cps",
                    static_cast<unsigned>(random.Next() & 0xFFFFFFFF),
                    Grouped(random.Between(500, 20000)).c_str(), random.Between(900, 1650));
      Status('*', at + seconds * 2 / 3, line);
    }
    if (outbound) {
      // The call was ours: the mailer books what it cost.
      std::snprintf(line, sizeof line, "Cost: %d.%02d for %d minutes to %s",
                    seconds / 60 * 12 / 100, seconds / 60 * 12 % 100, seconds / 60 + 1,
                    peer.address);
      Status('$', at + seconds, line);
    }
    std::snprintf(line, sizeof line, "Session complete, %d seconds", seconds);
    Status('+', at + seconds, line);
  }

  void MailEvent(const Activity& event) {
    Status('+', event.start, "Event B (nightly mail) begins");
    const int sessions = 2;
    // Holding back 120 seconds keeps the sessions clear of the closing line: an event of 420
    // seconds gives slots of 150, and two of them, counted from second 5, end at 305.
    const int share = (event.duration - 120) / sessions;
    int at = event.start + 5;
    for (int i = 0; i < sessions; ++i) {
      // The index wraps round the table: with peer 3, the second session goes to peer 0. The two
      // sessions of a night thus have different partners.
      const MailPeer& peer = kPeers[(event.peer + static_cast<std::size_t>(i)) % kPeers.size()];
      const int slotEnd = at + share;
      Status('+', at,
             std::string("Calling ") + peer.address + " (" + peer.board + "), " + peer.phone);
      if (random.Chance(20)) {
        Status(' ', at + 18, "BUSY");
        Status(' ', at + 18, "Will try again in 40 seconds");
        // The failed attempt takes its minute out of the same slot, as slotEnd doesn't move. In a
        // slot of 150 seconds the session shrinks from 150 - 27 - 5 = 118 seconds to 58, and the
        // next slot still begins on time.
        at += 60;
        Status('+', at, std::string("Calling ") + peer.address + ", " + peer.phone);
      }
      Status(' ', at + 25, "CONNECT 14400/ARQ/V42BIS");
      Session(at + 27, slotEnd - (at + 27) - 5, peer, true);
      at = slotEnd;
    }
    Status('+', event.start + event.duration, "Event B ends, 0 mail items queued");
  }

  // The session starts 9 seconds in and lasts duration - 10, so it closes one second before the
  // planned end. PlanDay's shortest duration, 50, leaves 40 seconds for it.
  void MailIn(const Activity& call) {
    Status(' ', call.start, "RING");
    Status(' ', call.start + 7, "CONNECT 9600/ARQ");
    Session(call.start + 9, call.duration - 10, kPeers[call.peer], false);
  }

  void Write(const Activity& activity) {
    switch (activity.kind) {
      case Kind::Member:
      case Kind::NewUser:
      case Kind::Local:
        MemberCall(activity);
        break;
      case Kind::Lockout:
        RefusedCall(activity, "Password failure (3 tries), account locked out");
        break;
      case Kind::LockedOut:
        RefusedCall(activity, "Log-on refused: account is locked out");
        break;
      case Kind::HangUp:
        HangUp(activity);
        break;
      case Kind::Noise:
        Noise(activity);
        break;
      case Kind::MailEvent:
        MailEvent(activity);
        break;
      case Kind::MailIn:
        MailIn(activity);
        break;
    }
  }
};

// The day's activities with the times they would like; the line then takes
// them one after the other.
std::vector<Activity> PlanDay(int daysAgo, BoardRandom& random) {
  // Holds at most one call per user, followed by hang-ups, line noise, incoming mail and one
  // nightly mail event. The entries are not in order of time and may overlap until Schedule has
  // run.
  std::vector<Activity> plan;
  auto callTime = [&] { return random.Pick(kCallHours) * 3600 + random.Between(0, 3599); };
  for (const UserProfile& user : BoardUsers()) {
    if (daysAgo > user.firstOnDaysAgo) continue;
    // Time, length and speed are drawn before the kind is decided, so a call that is then left out
    // has used up its draws as well.
    Activity call{.start = callTime(),
                  .duration = random.Between(4, 55) * 60,
                  .user = &user,
                  .baud = random.Pick(kBauds)};
    // The order of these tests matters. Take a user with lockedOut set, firstOnDaysAgo 420 and
    // lastOnDaysAgo 19: normal calls are possible down to day 20, day 19 is the lockout, and on
    // the days after it a refused attempt turns up now and then. Without lockedOut, calls simply
    // stop once daysAgo falls below lastOnDaysAgo.
    if (daysAgo == user.firstOnDaysAgo) {
      call.kind = Kind::NewUser;
      call.duration += 600;
      plan.push_back(call);
    } else if (user.lockedOut != 0 && daysAgo == user.lastOnDaysAgo) {
      call.kind = Kind::Lockout;
      call.duration = 120;
      plan.push_back(call);
    } else if (user.lockedOut != 0 && daysAgo < user.lastOnDaysAgo) {
      call.kind = Kind::LockedOut;
      call.duration = 60;
      if (random.Chance(20)) plan.push_back(call);
    } else if (daysAgo >= user.lastOnDaysAgo && random.Between(1, 14) <= user.callsPerWeek) {
      // The test above compares callsPerWeek with a draw from 1 to 14, so 7 gives a call on about
      // half the days and 0 gives none.
      call.kind = user.security >= 255 ? Kind::Local : Kind::Member;
      plan.push_back(call);
    }
  }
  for (int i = random.Between(0, 2); i > 0; --i) {
    plan.push_back(
        {.start = callTime(), .duration = 40, .kind = Kind::HangUp, .baud = random.Pick(kBauds)});
  }
  for (int i = random.Between(0, 2); i > 0; --i) {
    plan.push_back(
        {.start = random.Between(0, kDaySeconds - 1), .duration = 30, .kind = Kind::Noise});
  }
  for (int i = random.Between(0, 2); i > 0; --i) {
    plan.push_back({.start = random.Between(0, kDaySeconds - 1),
                    .duration = random.Between(50, 160),
                    .kind = Kind::MailIn,
                    .peer = static_cast<std::size_t>(random.Between(0, 3))});
  }
  plan.push_back({.start = 2 * 3600,
                  .duration = random.Between(420, 540),
                  .kind = Kind::MailEvent,
                  .peer = static_cast<std::size_t>(random.Between(0, 3))});
  return plan;
}

// One line, one thing at a time: each activity starts when the one before
// it has ended, and what does not fit before the day's end is dropped.
void Schedule(std::vector<Activity>& plan, int dayEnd) {
  // A stable sort keeps activities with equal start times in the order in which they were planned.
  std::stable_sort(plan.begin(), plan.end(),
                   [](const Activity& a, const Activity& b) { return a.start < b.start; });
  std::vector<Activity> laid;
  // The second from which the line is free. Starting at 60 puts the first activity at 90 or later.
  // An activity that ends at 10:00:00 sets this to 10:00:10, so the next one can start at
  // 10:00:40.
  int free = 60;
  for (Activity activity : plan) {
    activity.start = std::max(activity.start, free + 30);
    // A new user's first call is kept even when it runs late: the user file
    // says it happened.
    const int end = activity.start + activity.duration + 60;
    // A dropped activity leaves free as it was, so a shorter one after it may still fit. The 60
    // seconds added to end leave room for the closing lines, which run up to five seconds past the
    // duration.
    if (end > dayEnd && (activity.kind != Kind::NewUser || end > kDaySeconds)) continue;
    free = activity.start + activity.duration + 10;
    laid.push_back(activity);
  }
  plan = std::move(laid);
}

}  // namespace

BoardLogs MakeBoardLogs(CalendarDay today) {
  BoardRandom random(BoardSeed(today.time_since_epoch().count(), kLogStream));
  BoardText callers;
  BoardText heysysop;
  BoardText frontDoor;
  for (int daysAgo = kLogDays - 1; daysAgo >= 0; --daysAgo) {
    const CalendarDay day = today - std::chrono::days{daysAgo};
    std::vector<Activity> plan = PlanDay(daysAgo, random);
    // Today's part of the logs is the morning so far: then the logs read the
    // same whatever the hour the board is made at. The new user of today
    // called this morning whatever time was drawn.
    if (daysAgo == 0) {
      std::erase_if(plan, [](const Activity& activity) {
        return activity.start >= 12 * 3600 && activity.kind != Kind::NewUser;
      });
      // This changes new users' calls only, as the others left in the plan are before noon
      // already: 73000 (20:16:40) becomes 29800 (08:16:40). It has to come before Schedule, which
      // sorts by the final times.
      for (Activity& activity : plan) activity.start %= 12 * 3600;
    }
    Schedule(plan, daysAgo == 0 ? 12 * 3600 : kDaySeconds);
    // Each day gets a new writer with its own date strings, but the writers append to the same
    // three buffers, which therefore grow in date order.
    DayWriter writer{callers, heysysop, frontDoor, random, day};
    writer.Header("new day, mailer running");
    writer.Status('+', 0, std::string("Line 1, ") + kOwnAddress + ", waiting for calls");
    for (const Activity& activity : plan) writer.Write(activity);
  }
  return {callers.Bytes(), heysysop.Bytes(), frontDoor.Bytes()};
}
