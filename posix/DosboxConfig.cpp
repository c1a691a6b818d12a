/*
 * Turns DOSBox configuration text into drive mounts and serial port settings, and decides which
 * configuration file applies. Both parsers walk the text line by line, tracking the current
 * section, and work on memory alone; opening files, listing directories and reading the
 * environment happen in other functions. DosboxDrivesFromEnvironment ties it together: it picks a
 * file by setting or by search, reads it whole, then gives the same text to the mount parser and
 * the serial parser. Home directories reach the mount parser through a callback, so it can run
 * without looking at the host's users.
 */
#include "posix/DosboxConfig.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "base/AsciiCase.h"
#include "base/EscapedText.h"
#include "base/UniqueFd.h"
#include "posix/HostProbe.h"
#include "posix/RegularFile.h"

namespace {

// A configuration larger than this is not one (DOSBox's own are a few KiB).
constexpr std::size_t kMaxConfigurationBytes = 1 << 20;

// The carriage return counts as blank, so a file with CRLF line ends parses like one with plain
// newlines. Text of nothing but blanks gives an empty view; past that check a last non-blank is
// sure to exist. The result points into the caller's text and lives no longer than it.
std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n\f";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool SameWord(std::string_view a, std::string_view b) {
  return EqualIgnoringCase(a, b);
}

// The words of a command line as DOSBox's shell hands them to a program: split
// at blanks, a word that starts with a quote running to the next quote, the
// quotes dropped. The line ends at a redirection or a pipe.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t') {
      ++i;
    } else if (c == '>' || c == '<' || c == '|') {
      break;
    } else if (c == '"') {
      // A quote with no partner takes the rest of the line as its word. With a partner, i moves
      // past the closing quote, so "/my games" in quotes becomes one word, and an empty pair of
      // quotes gives an empty word that still counts as a position.
      const std::size_t close = line.find('"', i + 1);
      const std::size_t end = close == std::string_view::npos ? line.size() : close;
      words.emplace_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      // A quote inside a bare word does not end it and stays part of it; only a blank or a
      // redirection sign does. For mount c /dos>nul the words are mount, c and /dos, and the next
      // turn of the loop stops at the ">".
      std::size_t end = i;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '>' &&
             line[end] != '<' && line[end] != '|') {
        ++end;
      }
      words.emplace_back(line.substr(i, end - i));
      i = end;
    }
  }
  return words;
}

// "c" or "c:" to 'C'.
std::optional<char> DriveLetter(std::string_view word) {
  // At most one letter and a colon: "c:\" has three characters and is refused. Callers index a
  // 26-slot array with the result minus 'A', so nothing outside 'A'..'Z' may leave here.
  if (word.empty() || word.size() > 2 || (word.size() == 2 && word[1] != ':')) return std::nullopt;
  const char letter = UpperCaseChar(word[0]);
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  return letter;
}

// Z:\MOUNT.COM loses "Z:", then the backslash, and matches as "MOUNT.COM"; a plain "mount" passes
// through both steps unchanged. Any other drive or a deeper path keeps its prefix and does not
// match.
bool IsMountCommand(std::string_view word) {
  // The command may be called by its place on DOSBox's own drive.
  if (word.size() >= 2 && UpperCaseChar(word[0]) == 'Z' && word[1] == ':') word.remove_prefix(2);
  if (!word.empty() && word[0] == '\\') word.remove_prefix(1);
  return SameWord(word, "mount") || SameWord(word, "mount.com");
}

// "~" and "~user" at the start, as DOSBox expands them; left as written when
// the home directory is unknown.
std::string ExpandHome(const std::string& path, const HomeDirectoryOf& homeOf) {
  if (path.empty() || path[0] != '~') return path;
  const std::size_t slash = path.find('/');
  // The user is what stands between "~" and the first slash: "~bob/dos" has its slash at 4, so
  // three characters, "bob", are looked up and "/dos" is put after the home found. A bare "~" or
  // "~/dos" looks up the empty name, which means the running user.
  const std::string_view user =
      std::string_view(path).substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
  const std::string home = homeOf(user);
  if (home.empty()) return path;
  return slash == std::string::npos ? home : home + path.substr(slash);
}

// The options of DOSBox's mount that take a value; any other word starting
// with "-" is a flag.
bool TakesValue(std::string_view option) {
  constexpr std::array<std::string_view, 6> kWithValue = {"-t",     "-size",  "-freesize",
                                                          "-label", "-usecd", "-u"};
  return std::ranges::any_of(kWithValue,
                             [option](std::string_view known) { return SameWord(option, known); });
}

// One mount command sorted into its parts. Unmount is set only by "-u" with a valid drive letter;
// Type stays empty when no "-t" was given, which the parser takes as a directory mount; Positional
// holds the drive first and the directory second.
struct MountLine {
  std::optional<char> Unmount;
  std::string Type;
  std::vector<std::string> Positional;
};

MountLine ReadMountWords(const std::vector<std::string>& words) {
  MountLine mount;
  // Starts at 1 because words[0] is the command itself.
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word.size() < 2 || word[0] != '-') {
      mount.Positional.push_back(word);
      continue;
    }
    if (!TakesValue(word)) continue;
    if (i + 1 >= words.size()) break;
    // The value is consumed together with its option, even for options that are otherwise ignored.
    // Without that, "-t cdrom c /dos" would leave "cdrom" as the first positional word and the
    // drive letter would be read from it.
    const std::string& value = words[++i];
    if (SameWord(word, "-t")) mount.Type = value;
    if (SameWord(word, "-u")) mount.Unmount = DriveLetter(value);
  }
  return mount;
}

// Returns the file's text, or an empty string with `problem` filled in. An empty file also gives
// an empty string, so callers have to test `problem` and not the text; it is left untouched on
// success and must come in empty.
std::string ReadSmallFile(const char* path, std::string& problem) {
  const RegularFile opened = OpenRegularFile(path);
  struct stat status {};
  if (opened.NotRegular) {
    problem = "not a regular file";
    return {};
  }
  if (!opened.File.Valid() || fstat(opened.File.Get(), &status) != 0) {
    problem = std::strerror(opened.File.Valid() ? errno : opened.Error);
    return {};
  }
  const UniqueFd& file = opened.File;
  if (static_cast<std::size_t>(status.st_size) > kMaxConfigurationBytes) {
    problem = "larger than a DOSBox configuration can be";
    return {};
  }
  std::string text(static_cast<std::size_t>(status.st_size), '\0');
  std::size_t have = 0;
  while (have < text.size()) {
    // A read may return fewer bytes than asked for, so each turn continues at offset `have` until
    // the size seen by fstat is reached. An interrupted read is simply repeated.
    const ssize_t got =
        pread(file.Get(), text.data() + have, text.size() - have, static_cast<off_t>(have));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      problem = std::strerror(errno);
      return {};
    }
    // The file became shorter after fstat; the resize below drops the zero bytes that were never
    // filled.
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  text.resize(have);
  return text;
}

std::string HostHomeDirectory(std::string_view user) {
  if (user.empty()) {
    const char* home = std::getenv("HOME");
    return home != nullptr ? home : "";
  }
  // getpwnam needs a terminated string, which a string_view does not promise. Its answer lies in
  // storage that a later call may overwrite, so the directory is copied into the returned string.
  const std::string name(user);
  const passwd* entry = getpwnam(name.c_str());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// The options of a [serial] line that --check reads: the modem's listen
// port, the host device of a direct serial line.
void ReadSerialOptions(DosboxSerialPort& serial) {
  using Kind = DosboxSerialPort::Kind;
  // A later line for the same port replaces an earlier one, so values left by the earlier line are
  // reset first; the caller has already cleared RealPort.
  serial.RealPortWhole = false;
  serial.ListenPort = 0;
  const auto option = [](std::string_view word, std::string_view name) {
    // The word must be longer than the option's name. A bare "listenport:" therefore leaves the
    // default port standing, and a bare "realport:" is skipped, so the device name below has at
    // least one character to look at.
    return word.size() > name.size() && SameWord(word.substr(0, name.size()), name);
  };
  constexpr std::string_view kListenPort = "listenport:";
  constexpr std::string_view kRealPort = "realport:";
  if (serial.What == Kind::kModem) {
    // DOSBox's modem listens on 23 unless told otherwise; 0 is not at all.
    constexpr int kTelnet = 23;
    serial.ListenPort = kTelnet;
    for (const std::string& word : Words(serial.Options)) {
      if (option(word, kListenPort)) {
        serial.ListenPort = std::atoi(word.c_str() + kListenPort.size());
      }
    }
  }
  if (serial.What != Kind::kDirectSerial) return;
  for (const std::string& word : Words(serial.Options)) {
    if (!option(word, kRealPort)) continue;
    // DOSBox opens a bare name under /dev.
    const std::string device = word.substr(kRealPort.size());
    // "realport:ttyS0" becomes "/dev/ttyS0", while "realport:/dev/ttyS0" is kept as written and
    // flagged as whole.
    serial.RealPortWhole = device[0] == '/';
    serial.RealPort = serial.RealPortWhole ? device : "/dev/" + device;
  }
}

}  // namespace

std::vector<DosboxMount> ParseDosboxMounts(std::string_view configuration,
                                           const HomeDirectoryOf& homeOf) {
  // One slot per letter, 'A' at index 0. An empty slot means the drive is not mounted at this
  // point of the script, so the lines have to be applied in file order.
  std::array<std::optional<DosboxMount>, 26> drives{};
  bool inAutoexec = false;
  std::size_t lineNumber = 0;
  while (!configuration.empty()) {
    // Counted before any line is skipped, so blank lines and comments are included and the number
    // matches what an editor shows.
    ++lineNumber;
    const std::size_t end = configuration.find('\n');
    std::string_view line = Trimmed(configuration.substr(0, end));
    // Only the view moves forward; `line` still points into the caller's text. A last line without
    // a newline empties the view, which ends the loop.
    configuration.remove_prefix(end == std::string_view::npos ? configuration.size() : end + 1);

    // As DOSBox reads its configuration: blank lines and lines starting with
    // "#" or "%" are skipped in every section, [autoexec] included.
    if (line.empty() || line[0] == '#' || line[0] == '%') continue;
    if (line[0] == '[') {
      const std::size_t close = line.find(']');
      // Any section header switches the state, so another section's header ends [autoexec]. A
      // header with no closing bracket counts as some other section.
      inAutoexec =
          close != std::string_view::npos && SameWord(line.substr(1, close - 1), "autoexec");
      continue;
    }
    if (!inAutoexec) continue;

    // A leading "@" only keeps a batch line from being echoed, so "@mount c /dos" is still a
    // mount.
    if (line[0] == '@') line.remove_prefix(1);
    const std::vector<std::string> words = Words(line);
    if (words.empty() || !IsMountCommand(words[0])) continue;
    const MountLine mount = ReadMountWords(words);
    if (mount.Unmount) {
      drives[static_cast<std::size_t>(*mount.Unmount - 'A')].reset();
      continue;
    }
    if (!mount.Type.empty() && !SameWord(mount.Type, "dir")) continue;
    if (mount.Positional.size() < 2) continue;
    const std::optional<char> drive = DriveLetter(mount.Positional[0]);
    // Z: is DOSBox's own drive, mounted before any line runs.
    if (!drive || *drive == 'Z') continue;
    std::optional<DosboxMount>& slot = drives[static_cast<std::size_t>(*drive - 'A')];
    // DOSBox refuses to mount a drive again while it is mounted.
    if (slot) continue;
    slot = DosboxMount{*drive, ExpandHome(mount.Positional[1], homeOf), lineNumber};
  }
  std::vector<DosboxMount> mounts;
  // Walking the slots by index gives drive order, whatever order the mount lines had.
  for (auto& slot : drives) {
    if (slot) mounts.push_back(std::move(*slot));
  }
  return mounts;
}

std::array<DosboxSerialPort, 4> ParseDosboxSerial(std::string_view configuration) {
  std::array<DosboxSerialPort, 4> ports{};
  // Every port gets its default before the text is read, so a port without a line of its own keeps
  // it, with Line still 0.
  for (int port = 1; port <= 4; ++port) {
    DosboxSerialPort& serial = ports[static_cast<std::size_t>(port - 1)];
    serial.Port = port;
    const bool dummy = port <= 2;
    serial.What = dummy ? DosboxSerialPort::Kind::kDummy : DosboxSerialPort::Kind::kDisabled;
    serial.Type = dummy ? "dummy" : "disabled";
  }
  bool inSerial = false;
  std::size_t lineNumber = 0;
  while (!configuration.empty()) {
    ++lineNumber;
    const std::size_t end = configuration.find('\n');
    const std::string_view line = Trimmed(configuration.substr(0, end));
    configuration.remove_prefix(end == std::string_view::npos ? configuration.size() : end + 1);
    if (line.empty() || line[0] == '#' || line[0] == '%') continue;
    if (line[0] == '[') {
      const std::size_t close = line.find(']');
      inSerial = close != std::string_view::npos && SameWord(line.substr(1, close - 1), "serial");
      continue;
    }
    const std::size_t equals = line.find('=');
    if (!inSerial || equals == std::string_view::npos) continue;
    const std::string_view key = Trimmed(line.substr(0, equals));
    // Exactly "serial" and one digit from 1 to 4. The length test comes first, so key[6] exists
    // when it is read, and the digit can index the four ports directly.
    if (key.size() != 7 || !SameWord(key.substr(0, 6), "serial") || key[6] < '1' || key[6] > '4') {
      continue;
    }
    const std::string_view value = Trimmed(line.substr(equals + 1));
    // For "serial1=modem listenport:5000" the type is "modem" and the options are
    // "listenport:5000". With no blank in the value, the whole of it is the type and the options
    // are empty.
    const std::size_t blank = value.find_first_of(" \t");
    std::string type(value.substr(0, blank));
    for (char& c : type) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    DosboxSerialPort& serial = ports[static_cast<std::size_t>(key[6] - '1')];
    serial.Type = type;
    serial.Options =
        blank == std::string_view::npos ? "" : std::string(Trimmed(value.substr(blank)));
    serial.RealPort.clear();
    serial.Line = lineNumber;
    using Kind = DosboxSerialPort::Kind;
    if (type == "dummy") {
      serial.What = Kind::kDummy;
    } else if (type == "disabled") {
      serial.What = Kind::kDisabled;
    } else if (type == "modem") {
      serial.What = Kind::kModem;
    } else if (type == "nullmodem") {
      serial.What = Kind::kNullModem;
    } else if (type == "directserial" || type == "direct") {
      serial.What = Kind::kDirectSerial;
    } else if (type == "mouse" || type == "serialmouse") {
      serial.What = Kind::kMouse;
    } else {
      serial.What = Kind::kOther;
    }
    // Has to follow the assignments of What and Options, since it chooses by the one and splits
    // the other.
    ReadSerialOptions(serial);
  }
  return ports;
}

std::vector<std::string> DosboxDefaultConfigurations(std::string_view home,
                                                     std::string_view xdgConfigHome) {
  struct Place {
    std::string Directory;
    std::string_view Prefix;
  };
  std::vector<Place> places;
  if (!home.empty()) places.push_back({std::string(home) + "/.dosbox", "dosbox-"});
  if (!xdgConfigHome.empty()) places.push_back({std::string(xdgConfigHome) + "/dosbox", ""});
  if (!home.empty()) places.push_back({std::string(home) + "/.config/dosbox", ""});
  std::vector<std::string> found;
  std::vector<std::string> real;  // each file once, however it is reached
  for (const Place& place : places) {
    std::vector<std::string> names;
    if (DIR* directory = opendir(place.Directory.c_str())) {
      while (const dirent* entry = readdir(directory)) {
        const std::string_view name = entry->d_name;
        // The length test leaves out a file named just ".conf", which would pass the other two
        // tests when the prefix is empty.
        if (name.starts_with(place.Prefix) && name.size() > 5 && name.ends_with(".conf")) {
          names.emplace_back(name);
        }
      }
      closedir(directory);
    }
    // readdir promises no order; sorting makes the result the same on each run.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const std::string path = place.Directory + "/" + name;
      if (!IsHostRegularFile(path)) continue;
      // When XDG_CONFIG_HOME is ~/.config, the second and third places are the same directory.
      // Comparing resolved paths keeps its files from being listed twice, which would make a
      // single configuration look like several. The path returned is the first spelling found.
      const std::string same = HostRealPath(path);
      if (std::find(real.begin(), real.end(), same) != real.end()) continue;
      real.push_back(same);
      found.push_back(path);
    }
  }
  return found;
}

// `working` has to be absolute and free of links, as getcwd gives it, because each mount's
// directory is resolved before the two are compared as text.
bool MountsHold(const std::vector<DosboxMount>& mounts, const std::string& working) {
  for (const DosboxMount& mount : mounts) {
    std::string directory = mount.Directory;
    // An empty name, as from a pair of quotes with nothing between them, would otherwise be taken
    // as relative, turn into `working` itself and match.
    if (directory.empty()) continue;
    if (directory[0] != '/') directory.insert(0, working + '/');
    directory = HostRealPath(directory);
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    // The character after the prefix must be a slash: "/home/dos" holds "/home/dos/bbs" but not
    // "/home/dosbox". The root is tested on its own because it already ends in the slash that the
    // prefix test looks for.
    if (directory == "/" || working == directory ||
        (working.starts_with(directory) && working[directory.size()] == '/')) {
      return true;
    }
  }
  return false;
}

const char* DriveSetting(char drive) {
  char variable[] = "ORVANTIS_DRIVE_?";
  // sizeof counts the terminating zero, so size minus 2 is the place of the "?": 'C' gives
  // ORVANTIS_DRIVE_C. Variable names are case-sensitive, so the letter must come in upper case.
  // The pointer returned belongs to the environment and is not to be freed.
  variable[sizeof variable - 2] = drive;
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

DosboxDrives DosboxDrivesFromEnvironment() {
  DosboxDrives drives;
  const char* path = std::getenv("ORVANTIS_DOSBOX_CONF");
  if (path == nullptr) {
    // Not set: DOSBox's own configuration, where exactly one of them mounts
    // the folder the program is started in. One that cannot be read, or
    // mounts elsewhere, is some other set-up's and no problem here.
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr) return drives;
    const std::string working = buffer;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::vector<std::string> holding;
    DosboxDrives taken;
    for (const std::string& candidate :
         DosboxDefaultConfigurations(HostHomeDirectory({}), xdg != nullptr ? xdg : "")) {
      std::string problem;
      const std::string text = ReadSmallFile(candidate.c_str(), problem);
      if (!problem.empty()) continue;
      std::vector<DosboxMount> mounts = ParseDosboxMounts(text, HostHomeDirectory);
      if (!MountsHold(mounts, working)) continue;
      holding.push_back(candidate);
      // Each match overwrites the one before. That does no harm, as `taken` is returned only when
      // exactly one configuration matched.
      taken.Path = candidate;
      taken.Found = true;
      taken.Mounts = std::move(mounts);
      taken.Serial = ParseDosboxSerial(text);
    }
    if (holding.size() == 1) return taken;
    // Empty when nothing matched, two or more paths otherwise; either way no mounts are passed on
    // and the serial ports stay at their defaults.
    drives.Several = std::move(holding);
    return drives;
  }
  // Set but empty turns the search off as well, unlike a variable that is not set at all.
  if (*path == '\0') return drives;
  drives.Path = path;
  std::string problem;
  const std::string text = ReadSmallFile(path, problem);
  if (!problem.empty()) {
    drives.Problem =
        "cannot read the DOSBox configuration " + EscapedText(drives.Path) + ": " + problem;
    return drives;
  }
  drives.Mounts = ParseDosboxMounts(text, HostHomeDirectory);
  drives.Serial = ParseDosboxSerial(text);
  if (drives.Mounts.empty()) {
    std::string sentence = "the DOSBox configuration " + EscapedText(drives.Path) +
                           " mounts no directory as a drive in its [autoexec] section";
    // Drives set by hand cover the board; the [serial] section is still read.
    bool set = false;
    for (char drive = 'A'; drive <= 'Z' && !set; ++drive) set = DriveSetting(drive) != nullptr;
    (set ? drives.Note : drives.Problem) = std::move(sentence);
  }
  return drives;
}
