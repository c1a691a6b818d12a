#include "posix/DosboxConfig.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "base/AsciiCase.h"
#include "base/EscapedText.h"
#include "base/UniqueFd.h"
#include "posix/RegularFile.h"

namespace {

// A configuration larger than this is not one (DOSBox's own are a few KiB).
constexpr std::size_t kMaxConfigurationBytes = 1 << 20;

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
      const std::size_t close = line.find('"', i + 1);
      const std::size_t end = close == std::string_view::npos ? line.size() : close;
      words.emplace_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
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
  if (word.empty() || word.size() > 2 || (word.size() == 2 && word[1] != ':')) return std::nullopt;
  const char letter = UpperCaseChar(word[0]);
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  return letter;
}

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

struct MountLine {
  std::optional<char> Unmount;
  std::string Type;
  std::vector<std::string> Positional;
};

MountLine ReadMountWords(const std::vector<std::string>& words) {
  MountLine mount;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word.size() < 2 || word[0] != '-') {
      mount.Positional.push_back(word);
      continue;
    }
    if (!TakesValue(word)) continue;
    if (i + 1 >= words.size()) break;
    const std::string& value = words[++i];
    if (SameWord(word, "-t")) mount.Type = value;
    if (SameWord(word, "-u")) mount.Unmount = DriveLetter(value);
  }
  return mount;
}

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
    const ssize_t got =
        pread(file.Get(), text.data() + have, text.size() - have, static_cast<off_t>(have));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      problem = std::strerror(errno);
      return {};
    }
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
  const std::string name(user);
  const passwd* entry = getpwnam(name.c_str());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

}  // namespace

std::vector<DosboxMount> ParseDosboxMounts(std::string_view configuration,
                                           const HomeDirectoryOf& homeOf) {
  std::array<std::optional<DosboxMount>, 26> drives{};
  bool inAutoexec = false;
  std::size_t lineNumber = 0;
  while (!configuration.empty()) {
    ++lineNumber;
    const std::size_t end = configuration.find('\n');
    std::string_view line = Trimmed(configuration.substr(0, end));
    configuration.remove_prefix(end == std::string_view::npos ? configuration.size() : end + 1);

    // As DOSBox reads its configuration: blank lines and lines starting with
    // "#" or "%" are skipped in every section, [autoexec] included.
    if (line.empty() || line[0] == '#' || line[0] == '%') continue;
    if (line[0] == '[') {
      const std::size_t close = line.find(']');
      inAutoexec =
          close != std::string_view::npos && SameWord(line.substr(1, close - 1), "autoexec");
      continue;
    }
    if (!inAutoexec) continue;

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
    if (!drive) continue;
    std::optional<DosboxMount>& slot = drives[static_cast<std::size_t>(*drive - 'A')];
    // DOSBox refuses to mount a drive again while it is mounted.
    if (slot) continue;
    slot = DosboxMount{*drive, ExpandHome(mount.Positional[1], homeOf), lineNumber};
  }
  std::vector<DosboxMount> mounts;
  for (auto& slot : drives) {
    if (slot) mounts.push_back(std::move(*slot));
  }
  return mounts;
}

std::array<DosboxSerialPort, 4> ParseDosboxSerial(std::string_view configuration) {
  std::array<DosboxSerialPort, 4> ports{};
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
    if (key.size() != 7 || !SameWord(key.substr(0, 6), "serial") || key[6] < '1' || key[6] > '4') {
      continue;
    }
    const std::string_view value = Trimmed(line.substr(equals + 1));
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
    if (serial.What != Kind::kDirectSerial) continue;
    for (const std::string& word : Words(serial.Options)) {
      if (word.size() <= 9 || !SameWord(std::string_view(word).substr(0, 9), "realport:")) continue;
      // DOSBox opens a bare name under /dev.
      const std::string device = word.substr(9);
      serial.RealPort = device[0] == '/' ? device : "/dev/" + device;
    }
  }
  return ports;
}

DosboxDrives DosboxDrivesFromEnvironment() {
  DosboxDrives drives;
  const char* path = std::getenv("ORVANTIS_DOSBOX_CONF");
  if (path == nullptr || *path == '\0') return drives;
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
    drives.Problem = "the DOSBox configuration " + EscapedText(drives.Path) +
                     " mounts no directory as a drive in its [autoexec] section";
  }
  return drives;
}
