// orvantis --users --csv of a large user file into a pipe, beside
// `iconv -f CP437 -t UTF-8` of the same file into the same kind of pipe:
// the median wall time of each over a number of runs, and the most private
// memory (Private_Clean + Private_Dirty of /proc/PID/smaps_rollup, looked at
// every millisecond while the pipe is drained) and the peak resident size.
// The list is run over a tenth of the file too: flat memory is the same
// figure for both sizes.
//
//   users_export_bench ORVANTIS [records] [runs]     (default 1000000, 5)
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bbsrecords/UserRecord.h"
#include "bench/PipedChild.h"

namespace {

// Figures of one run as Once fills them in. In what Runs returns, the two memory figures may come
// from other runs than the time.
struct Measured {
  double Ms = 0;
  long PrivateKiB = 0;
  long PeakRssKiB = 0;
};

// Adds up both private fields of the child's memory map. A file that can't be opened or read gives
// 0, which the caller's std::max ignores, so a look at a child that is just ending can't lower the
// figure.
long PrivateKiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  long total = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Private_Clean:", 0) == 0 || line.rfind("Private_Dirty:", 0) == 0) {
      // atol skips the padding after the colon and stops at the unit: "Private_Dirty:     120 kB"
      // adds 120.
      total += std::atol(line.c_str() + line.find(':') + 1);
    }
  }
  return total;
}

// The command comes by value because argv points into its words, which have to be writable and
// stay alive until the child is started.
Measured Once(std::vector<std::string> command) {
  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const PipedChild child = StartPiped(argv.data());
  Measured measured;
  static std::array<char, 1 << 16> buffer;
  pollfd fd{child.Out, POLLIN, 0};
  auto looked = start;
  for (;;) {
    // The timeout of 1 ms lets the loop go on to the memory look while the child computes without
    // writing. A closed pipe also wakes poll, and the read of 0 bytes then ends the loop.
    if (poll(&fd, 1, 1) > 0) {
      const ssize_t got = read(child.Out, buffer.data(), buffer.size());
      if (got <= 0) break;
    }
    const auto now = std::chrono::steady_clock::now();
    // A look delays the draining and counts in the measured time, so looks are at least a
    // millisecond apart. A child that finishes sooner may never be looked at and keeps PrivateKiB
    // at 0.
    if (now - looked >= std::chrono::milliseconds(1)) {
      measured.PrivateKiB = std::max(measured.PrivateKiB, PrivateKiB(child.Pid));
      looked = now;
    }
  }
  close(child.Out);
  int status = 0;
  rusage usage{};
  // wait4 gives the usage of this one child; RUSAGE_CHILDREN would give the largest peak of all
  // children waited for so far. The clock is read after it, so the time includes the child's exit.
  wait4(child.Pid, &status, 0, &usage);
  measured.Ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  measured.PeakRssKiB = usage.ru_maxrss;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "users_export_bench: %s failed\n", command[0].c_str());
    std::exit(1);
  }
  return measured;
}

// The median time; the most memory of any run.
Measured Runs(const std::vector<std::string>& command, int runs) {
  std::vector<Measured> all;
  all.reserve(static_cast<std::size_t>(runs));
  for (int run = 0; run < runs; ++run) all.push_back(Once(command));
  std::sort(all.begin(), all.end(),
            [](const Measured& a, const Measured& b) { return a.Ms < b.Ms; });
  // Needs at least one run. Of 5 sorted runs this takes index 2, the middle; of 4 it also takes
  // index 2, the slower of the middle two.
  Measured result = all[all.size() / 2];
  for (const Measured& m : all) {
    result.PrivateKiB = std::max(result.PrivateKiB, m.PrivateKiB);
    result.PeakRssKiB = std::max(result.PeakRssKiB, m.PeakRssKiB);
  }
  return result;
}

// Users as a board has them: names and places of different lengths, some
// with code page 437 letters, the dates as the board writes them.
void WriteUsers(const std::string& path, std::uint64_t records) {
  // A hex escape takes in every hex digit that follows, so a letter from a to f right after one of
  // these codes would need the literal split.
  static const char* const first[] = {"Hollis", "Wren", "Tobias", "Marisol", "Ren\x82",
                                      "Agatha", "Otis", "Priya",  "J\x94rg", "Celeste"};
  static const char* const last[] = {"Brandtmeier", "Castellane", "Quarrington", "Fenwick",
                                     "Ravensworth", "Maddock",    "M\x81ller",   "Varnum"};
  std::ofstream out(path, std::ios::binary);
  std::array<char, UserLayout::kRecordSize> bytes{};
  for (std::uint64_t i = 0; i < records; ++i) {
    UserRecord record;
    // The name pairs repeat after 80 records; the number at the end keeps each name unique. Record
    // 25 becomes "Agatha Quarrington 25".
    record.UserName =
        std::string(first[i % 10]) + " " + last[(i / 10) % 8] + " " + std::to_string(i);
    record.Address = std::to_string(i % 997) + " High Street, Ely";
    record.Password = "secret" + std::to_string(i);
    record.Phone = "555-" + std::to_string(1000 + i % 9000);
    record.Birthdate = "03/14/61";
    record.Security = static_cast<std::int16_t>(i % 256);
    // The remainder is taken in 64 bits before the cast, so the value fits the field however many
    // records are asked for: record 1000 gets 7000 % 5000 = 2000.
    record.Uploads = static_cast<std::int32_t>(i * 7 % 5000);
    record.Downloads = static_cast<std::int32_t>(i * 13 % 90000);
    record.TimesOn = static_cast<std::int16_t>(i % 3000);
    record.TimeLeft = 60;
    record.FirstLoggedOn = "Tue 07-13-21 at 14:38";
    record.ScrollBack = true;
    record.LockedOut = i % 50 == 0;
    record.NewFileCheck = "01-02-27";
    record.OrigSecurity = record.Security;
    EncodeUserRecord(record, bytes);
    out.write(bytes.data(), bytes.size());
  }
}

// The column widths match those of the heading line in main.
void Row(const char* name, const Measured& m) {
  std::printf("%-52s %10.1f %12ld %12ld\n", name, m.Ms, m.PrivateKiB, m.PeakRssKiB);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: users_export_bench ORVANTIS [records] [runs]\n", stderr);
    return 2;
  }
  const std::string orvantis = argv[1];
  const std::uint64_t records = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1000000;
  // Text that isn't a number reads as 0 and is raised to 1, since Runs picks its median from a
  // list that mustn't be empty.
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array, copied only
  // after the call.
  char pattern[] = "/tmp/orvantis-users-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string directory = pattern;
  const std::string big = directory + "/SFUSERS.DAT";
  const std::string tenth = directory + "/TENTH.DAT";
  WriteUsers(big, records);
  WriteUsers(tenth, records / 10);

  std::printf("%llu user records (%llu MB): median of %d runs into a pipe\n",
              static_cast<unsigned long long>(records),
              static_cast<unsigned long long>(records * UserLayout::kRecordSize / 1000000), runs);
  std::printf("%-52s %10s %12s %12s\n", "", "ms", "private KiB", "peak RSS KiB");
  const Measured iconv = Runs({"iconv", "-f", "CP437", "-t", "UTF-8", big}, runs);
  const Measured csv = Runs({orvantis, "--users", "--csv", big}, runs);
  const Measured csvTenth = Runs({orvantis, "--users", "--csv", tenth}, runs);
  const Measured json = Runs({orvantis, "--users", "--json", big}, runs);
  const Measured top =
      Runs({orvantis, "--users", "--ansi", "--sort", "Uploads", "--limit", "10", big}, runs);
  Row("iconv -f CP437 -t UTF-8", iconv);
  Row("orvantis --users --csv", csv);
  Row("orvantis --users --csv, a tenth of the file", csvTenth);
  Row("orvantis --users --json", json);
  Row("orvantis --users --ansi --sort Uploads --limit 10", top);
  // A memory ratio near 1.00 means that memory doesn't grow with the file. The floor of 1 keeps
  // the division valid when no look caught the smaller run.
  std::printf(
      "--csv / iconv: %.2f (the goal: 1.5 at most); private memory, whole / tenth: %.2f\n",
      csv.Ms / iconv.Ms,
      static_cast<double>(csv.PrivateKiB) / static_cast<double>(std::max(1L, csvTenth.PrivateKiB)));
  std::filesystem::remove_all(directory);
  return 0;
}
