// Child programs on the host: the environment, the program search, and the
// interpreter and programs run as child processes in the terminal as it was
// when the program started.

#include "posix/HostChildren.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/AsciiCase.h"
#include "base/UniqueFd.h"
#include "dos/DosNames.h"
#include "posix/ChildCommand.h"
#include "posix/DosPath.h"
#include "posix/HostProbe.h"

namespace {

// The interpreter when COMSPEC is not set: the host's own.
constexpr std::string_view kDefaultInterpreter = "/bin/sh";
constexpr std::size_t kPathLimit = 79;
constexpr std::size_t kTailLimit = 126;
constexpr std::size_t kValueLimit = 255;
// As the host's shells report a command they could not find or start.
constexpr std::uint16_t kNotFound = 127;
constexpr std::uint16_t kCannotRun = 126;
// The signals the keyboard sends to every process of the terminal.
constexpr std::array kKeyboardSignals = {SIGINT, SIGQUIT};

// By the interpreter's own name, or by the file its links lead to (/bin/sh
// is often a link to dash).
bool IsPosixShell(const std::string& hostPath) {
  if (IsPosixShellName(hostPath)) return true;
  char real[PATH_MAX];
  return realpath(hostPath.c_str(), real) != nullptr && IsPosixShellName(real);
}

std::uint16_t ExitCodeOf(int status) {
  if (WIFEXITED(status)) return static_cast<std::uint16_t>(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return static_cast<std::uint16_t>(128 + WTERMSIG(status));
  return 0;
}

// While it lives, the keyboard's signals pass the program by, as they pass
// any parent waiting for a child; the old dispositions come back after.
class KeyboardSignalsIgnored {
 public:
  KeyboardSignalsIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (std::size_t i = 0; i < kKeyboardSignals.size(); ++i) {
      sigaction(kKeyboardSignals[i], &ignore, &previous_[i]);
    }
  }
  ~KeyboardSignalsIgnored() {
    for (std::size_t i = 0; i < kKeyboardSignals.size(); ++i) {
      sigaction(kKeyboardSignals[i], &previous_[i], nullptr);
    }
  }
  KeyboardSignalsIgnored(const KeyboardSignalsIgnored&) = delete;
  KeyboardSignalsIgnored& operator=(const KeyboardSignalsIgnored&) = delete;

 private:
  std::array<struct sigaction, kKeyboardSignals.size()> previous_{};
};

// The pipe on which a POSIX shell tells its last working directory. Both
// ends lie above kReportFd, so that placing the write end there in the child
// is a real copy, and neither leaks into other children.
class ReportPipe {
 public:
  ReportPipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    const UniqueFd readEnd(ends[0]);
    const UniqueFd writeEnd(ends[1]);
    readEnd_.Reset(fcntl(readEnd.Get(), F_DUPFD_CLOEXEC, kReportFd + 1));
    writeEnd_.Reset(fcntl(writeEnd.Get(), F_DUPFD_CLOEXEC, kReportFd + 1));
    if (!readEnd_ || !writeEnd_) {
      readEnd_.Reset();
      writeEnd_.Reset();
    }
  }

  bool Open() const { return readEnd_.Valid(); }
  int WriteEnd() const { return writeEnd_.Get(); }
  void CloseWriteEnd() { writeEnd_.Reset(); }

  // The directory of the last report, read once the interpreter has ended:
  // what follows the last NUL, less the line end that pwd adds. A program it
  // left running in the background may hold the pipe open, so this takes
  // what is there and does not wait for the end of the pipe.
  std::string Directory() {
    if (!readEnd_) return {};
    fcntl(readEnd_.Get(), F_SETFL, fcntl(readEnd_.Get(), F_GETFL) | O_NONBLOCK);
    std::string report;
    char buffer[4096];
    for (;;) {
      const ssize_t count = read(readEnd_.Get(), buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0 || report.size() > std::size_t{64} * 1024) break;
      report.append(buffer, static_cast<std::size_t>(count));
    }
    const std::size_t mark = report.rfind('\0');
    if (mark == std::string::npos || report.back() != '\n') return {};
    return report.substr(mark + 1, report.size() - mark - 2);
  }

 private:
  UniqueFd readEnd_;
  UniqueFd writeEnd_;
};

// What posix_spawn needs to give the child default dispositions and an open
// signal mask, whatever the program has set for itself.
class SpawnAttributes {
 public:
  SpawnAttributes() {
    posix_spawnattr_init(&attributes_);
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes_, &all);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_init(&actions_);
  }
  ~SpawnAttributes() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  void Place(int fd, int childFd) { posix_spawn_file_actions_adddup2(&actions_, fd, childFd); }
  const posix_spawnattr_t* Attributes() const { return &attributes_; }
  const posix_spawn_file_actions_t* Actions() const { return &actions_; }

 private:
  posix_spawnattr_t attributes_;
  posix_spawn_file_actions_t actions_;
};

}  // namespace

// A list of the host's own form: one that SearchListEntries splits at ":",
// and that holds a ":" or begins at the host's root ("\DOS" alone stays a
// DOS directory).
bool IsHostList(std::string_view list) {
  const bool hasDrive = list.size() >= 2 && list[1] == ':' && UpperCaseChar(list[0]) >= 'A' &&
                        UpperCaseChar(list[0]) <= 'Z';
  return list.find(';') == std::string_view::npos && !hasDrive &&
         (list.find(':') != std::string_view::npos || list.starts_with('/'));
}

std::string HostChildren::EnvironmentValue(std::string_view name) {
  // As DOS looks a variable up: the name upper-cased, then matched exactly,
  // so that an entry "comspec=" is no COMSPEC.
  const std::string wanted = UpperCaseText(name);
  std::string value;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (text.size() > wanted.size() && text[wanted.size()] == '=' && text.starts_with(wanted)) {
      value = text.substr(wanted.size() + 1, kValueLimit);
      break;
    }
  }
  // DOS always has an interpreter: the host's own stands in when none is set.
  if (value.empty() && wanted == "COMSPEC") value = kDefaultInterpreter;
  return value;
}

bool HostChildren::IsHostFile(std::string_view dosName) {
  const DosResult<std::string> path = names_.HostPath(dosName);
  return path.Ok() && IsHostRegularFile(path.Value);
}

std::string HostChildren::HostFileOnHost(std::string_view hostName) {
  // The host's own spelling first: a host directory's name is no DOS name to
  // be cut. Else every drive standing for the host root, each component
  // matched as a DOS name is.
  std::string exact(hostName.substr(0, hostName.find('\0')));
  for (char& c : exact) c = c == '\\' ? '/' : c;
  if (exact.starts_with('/') && IsHostRegularFile(exact)) return exact;
  char buffer[PATH_MAX];
  const char* working = getcwd(buffer, sizeof buffer);
  const DosResult<std::string> path =
      ResolveDosName(DriveMap{}, working != nullptr ? std::string_view(working) : kUnnamedDirectory,
                     'C', ParseDosName(hostName));
  return path.Ok() && IsHostRegularFile(path.Value) ? path.Value : std::string();
}

std::string HostChildren::SearchPathList(std::string_view fileName, std::string_view directories) {
  hostHit_ = {};
  if (!IsHostList(directories)) {
    return SearchDirectoryList(fileName, directories, [this](std::string_view candidate) {
      return IsHostFile(candidate);
    });
  }
  // The host's PATH names host directories, whatever the drives stand for.
  if (IsHostFile(fileName)) return std::string(fileName);
  for (const std::string_view directory : SearchListEntries(directories)) {
    std::string candidate = JoinDirectory(directory, fileName);
    std::string hostPath = HostFileOnHost(candidate);
    if (hostPath.empty()) continue;
    hostHit_ = {candidate, std::move(hostPath)};
    return candidate;
  }
  return {};
}

std::string HostChildren::FullPathName(std::string_view fileName) {
  if (!hostHit_.Name.empty() && fileName == hostHit_.Name) {
    // Found in a host directory: the DOS name of the drive that shows it, or
    // the host path itself where no drive does.
    const std::string& hostPath = hostHit_.HostPath;
    const char drive = names_.Drives().DriveOf(hostPath, names_.ChosenDrive());
    if (!RootContains(names_.Drives().Root(drive), hostPath)) return hostPath;
    return ExpandDosName(DosDirectory(names_.Drives(), drive, hostPath), files_.CurrentDirectory());
  }
  const std::string current = files_.CurrentDirectory();
  // A working directory without a name has no full name below it: a name
  // relative to it stays relative, and so still leads there.
  const DosName name = ParseDosName(fileName);
  if (current == files_.UnnamedShown() && !name.FromRoot &&
      (name.Drive == '\0' || name.Drive == current[0])) {
    return std::string(fileName);
  }
  return ExpandDosName(fileName, current);
}

DosResult<std::string> HostChildren::ProgramFile(std::string_view programPath) {
  // A host path names the host's file, whatever the drives stand for: COMSPEC
  // is a host setting, like the drive map, and a program found in a host
  // directory that no drive shows has no other name.
  if (programPath.starts_with('/')) return {std::string(programPath)};
  return names_.HostPath(programPath);
}

std::size_t HostChildren::LeadingProgramFile(std::string_view line, std::string& hostPath) {
  // The shortest start that is a file: DOS drops a name's blanks, so a
  // longer start ("GO.BAT a") can name the same file with an argument
  // swallowed; a host name holding blanks is still reached whole.
  if (!StartsWithFullDosName(line)) return 0;
  const std::size_t limit = std::min(line.size(), kPathLimit);
  for (std::size_t end = 3; end <= limit; ++end) {
    if (end < line.size() && line[end] != ' ' && line[end] != '/') continue;
    const DosResult<std::string> path = names_.HostPath(line.substr(0, end));
    if (path.Ok() && IsHostRegularFile(path.Value)) {
      hostPath = path.Value;
      return end;
    }
  }
  return 0;
}

void HostChildren::RunProgram(std::string_view programPath, std::string_view commandTail) {
  programPath = programPath.substr(0, kPathLimit);
  ChildRun run;
  run.Tail = commandTail.substr(0, kTailLimit);
  run.Interpreter =
      programPath == std::string_view(EnvironmentValue("COMSPEC")).substr(0, kPathLimit);
  const std::optional<std::string_view> line =
      run.Interpreter ? InterpreterLine(run.Tail) : std::nullopt;

  const DosResult<std::string> file = ProgramFile(programPath);
  if (!file.Ok() || !IsHostRegularFile(file.Value)) {
    lastExitCode_ = kNotFound;
    return;
  }
  run.ProgramFile = file.Value;

  SpawnAttributes spawn;
  ReportPipe report;
  // Only a POSIX shell is asked for its last directory: any other
  // interpreter gets the line as typed.
  run.PosixShell = line.has_value() && IsPosixShell(file.Value);
  run.Reports = run.PosixShell && report.Open();
  if (run.Reports) spawn.Place(report.WriteEnd(), kReportFd);
  if (line) run.LeadingLength = LeadingProgramFile(*line, run.LeadingHostPath);
  std::vector<std::string> arguments = ChildArguments(run);
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  {
    const KeyboardSignalsIgnored ignored;
    if (childTerminal_ != nullptr) childTerminal_->BeforeChild();
    pid_t child = -1;
    const int error = posix_spawn(&child, file.Value.c_str(), spawn.Actions(), spawn.Attributes(),
                                  argv.data(), environ);
    report.CloseWriteEnd();
    if (error != 0) {
      lastExitCode_ = error == ENOENT ? kNotFound : kCannotRun;
    } else {
      int status = 0;
      pid_t waited;
      do {
        waited = waitpid(child, &status, 0);
      } while (waited < 0 && errno == EINTR);
      lastExitCode_ = waited == child ? ExitCodeOf(status) : kCannotRun;
    }
    if (childTerminal_ != nullptr) childTerminal_->AfterChild();
  }

  if (run.Reports) {
    // The interpreter ends in a directory of its own; DOS has one for the
    // whole machine, so the program takes it over.
    const std::string directory = report.Directory();
    if (directory.starts_with('/') && IsHostDirectory(directory)) {
      [[maybe_unused]] const int changed = chdir(directory.c_str());
    }
  }
}

std::uint64_t HostChildren::LargestFreeBlock() {
  // What the host could give a child now: MemAvailable, in kilobytes.
  const UniqueFd file(open("/proc/meminfo", O_RDONLY | O_CLOEXEC));
  if (file) {
    char text[8192];
    std::size_t length = 0;
    ssize_t count;
    while (length < sizeof text - 1 &&
           ((count = read(file.Get(), text + length, sizeof text - 1 - length)) > 0 ||
            (count < 0 && errno == EINTR))) {
      if (count > 0) length += static_cast<std::size_t>(count);
    }
    text[length] = '\0';
    if (const char* field = std::strstr(text, "MemAvailable:")) {
      const unsigned long long kilobytes = std::strtoull(field + 13, nullptr, 10);
      return kilobytes * 64;
    }
  }
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 16;
}

void HostChildren::ExchangeInterruptVectors() {
  // The program's own handlers make Ctrl-C a Ctrl-Break that ends it. While
  // the shell runs, the keyboard's signals are for the children: the program
  // lets them pass (it would die of the host's default at its own prompt,
  // the terminal still in its keyboard modes), and every child starts with
  // the host's defaults.
  if (!vectorsExchanged_) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (std::size_t i = 0; i < kKeyboardSignals.size(); ++i) {
      sigaction(kKeyboardSignals[i], &ignore, &programSignals_[i]);
    }
  } else {
    for (std::size_t i = 0; i < kKeyboardSignals.size(); ++i) {
      sigaction(kKeyboardSignals[i], &programSignals_[i], nullptr);
    }
  }
  vectorsExchanged_ = !vectorsExchanged_;
}
