// Writes a large board log for the search benchmark: CR LF lines of 20 to 79
// characters, as a callers log or a mailer log has them, of which only the
// last holds the two needles: one of rare letters and one of common ones.
//
//   logview_bench_logs callers|mailer MEGABYTES PATH
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/logview/BenchNeedles.h"

namespace {

const char* const kFirstNames[] = {"Ada", "Bo",  "Cy",  "Dee", "Ed",  "Flo", "Gus",  "Hal",
                                   "Ida", "Jo",  "Kit", "Lou", "Mo",  "Ned", "Olly", "Pam",
                                   "Ray", "Sue", "Tam", "Ula", "Vic", "Wes", "Zoe",  "Bea"};
const char* const kLastNames[] = {"Quillby", "Marsh", "Node",   "Brackett",  "Fenwick", "Hollis",
                                  "Tanner",  "Oddie", "Pryce",  "Lindqvist", "Ames",    "Carrow",
                                  "Dunmore", "Wynn",  "Sallow", "Trent",     "Kemp",    "Rook"};
const char* const kCallerEvents[] = {
    "logged on at 2400 baud",    "logged off normally",     "downloaded GAMES12.ZIP",
    "uploaded NODELIST.A23",     "paged the sysop",         "posted a message in Conf 3",
    "read 14 new messages",      "hung up without logoff",  "was given 60 minutes",
    "New user from Brackenford", "failed password attempt", "joined conference 2",
    "time limit exceeded",       "chatted with the sysop",  "checked new files since 01-01",
};
// Each entry ends in "Node " because MailerLine puts a digit straight after it.
const char* const kMailerEvents[] = {
    "Connect 2400 on Node ",   "Calling 2:250/102, Node ", "Session with 1:135/20 Node ",
    "Sent 00FA0012.PKT Node ", "Got ARCmail 41 KB, Node ", "Busy, retry later Node ",
    "No carrier, Node ",       "Mail for 2:250/8 Node ",   "Polling hub on Node ",
};
const char* const kFiller[] = {"ok",   "retry 2", "at 9600",  "(local)", "ZMODEM", "cps",
                               "MNP5", "v.42bis", "1:135/20", "ARQ",     "cost 0", "2:250/102"};
const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

class LineMaker {
 public:
  explicit LineMaker(bool mailer) : mailer_(mailer) {}

  // Builds a line of the chosen kind, pads it with filler words until it is long enough, then cuts
  // it to the drawn length, so it may end in the middle of a word. A line holding a needle is
  // thrown away and another is drawn.
  std::string Next() {
    for (;;) {
      std::string line = mailer_ ? MailerLine() : CallerLine();
      // Every length from 20 to 79, whatever the event.
      const std::size_t length = 20 + static_cast<std::size_t>(Number(60));
      // After this loop the line is at least the wanted length, so resize only ever cuts and never
      // adds zero bytes.
      while (line.size() < length) {
        line += ' ';
        line += Pick(kFiller);
      }
      line.resize(length);
      // The needles must be found on the last line only.
      if (line.find(kRareNeedle) == std::string::npos &&
          line.find(kCommonNeedle) == std::string::npos) {
        return line;
      }
    }
  }

 private:
  template <class T, std::size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[random_() % N];
  }
  int Number(int below) { return static_cast<int>(random_() % below); }
  // Holds for 0 to 99 only: 7 gives "07".
  static std::string Two(int n) {
    const char digits[] = {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
    return std::string(digits, 2);
  }

  std::string CallerLine() {
    // Days stop at 28, so that each one exists in every month.
    std::string line = Two(1 + Number(12)) + "-" + Two(1 + Number(28)) + "-92 " + Two(Number(24)) +
                       ":" + Two(Number(60)) + " ";
    line += Pick(kFirstNames);
    line += ' ';
    line += Pick(kLastNames);
    line += ' ';
    line += Pick(kCallerEvents);
    // About one line in four names a node. The number runs from 1 to 8, never 9, which keeps the
    // common needle out while its letters stay frequent.
    if (Number(4) == 0) line += ", Node " + std::to_string(1 + Number(8));
    return line;
  }

  std::string MailerLine() {
    // About one line in forty is a start banner with a date instead of an event.
    if (Number(40) == 0) {
      return std::string("  ") + Pick(kDays) + " " + Two(1 + Number(28)) + " " + Pick(kMonths) +
             " 92, FD 2.02 start";
    }
    // Indexes the literal to pick one of its five characters, the blank included, as the line's
    // first.
    std::string line = std::string(1, "+:#- "[Number(5)]) + " " + Two(Number(24)) + ":" +
                       Two(Number(60)) + ":" + Two(Number(60)) + " ";
    line += Pick(kMailerEvents);
    line += std::to_string(1 + Number(8));
    if (Number(2) == 0) line += ", " + std::to_string(Number(30000)) + " cps 9600";
    return line;
  }

  bool mailer_;
  // The fixed seed makes runs of one build with the same arguments draw the same lines.
  std::mt19937_64 random_{1992};
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[1], "callers") != 0 && std::strcmp(argv[1], "mailer") != 0)) {
    std::fprintf(stderr, "usage: %s callers|mailer MEGABYTES PATH\n", argv[0]);
    return 2;
  }
  const bool mailer = std::strcmp(argv[1], "mailer") == 0;
  // The shift turns megabytes into bytes: 10 becomes 10485760. An argument that is not a number
  // gives 0, and then only the last line is written.
  const unsigned long long size = std::strtoull(argv[2], nullptr, 10) << 20;
  std::FILE* out = std::fopen(argv[3], "wb");
  if (out == nullptr) {
    std::perror(argv[3]);
    return 1;
  }
  const std::string last(mailer ? kMailerLastLine : kCallersLastLine);
  LineMaker maker(mailer);
  std::string chunk;
  unsigned long long written = 0;
  while (written + last.size() + 2 < size) {
    std::string line = maker.Next();
    // Stops before a line that would leave no room for the last one and its CR LF. The longest
    // line takes 81 bytes, so a file of 1 MB or more ends at most 80 bytes short of the asked
    // size.
    if (written + line.size() + 2 + last.size() + 2 > size) break;
    chunk += line;
    chunk += "\r\n";
    // Counts the bytes added to the chunk, whether or not they have gone to the file yet.
    written += line.size() + 2;
    if (chunk.size() >= (1u << 20)) {
      std::fwrite(chunk.data(), 1, chunk.size(), out);
      chunk.clear();
    }
  }
  // Added outside Next, whose check would reject it, and written together with whatever is left in
  // the chunk.
  chunk += last + "\r\n";
  std::fwrite(chunk.data(), 1, chunk.size(), out);
  // Closing flushes the stream's buffer, so an error that shows only then still gives a failing
  // status.
  return std::fclose(out) == 0 ? 0 : 1;
}
