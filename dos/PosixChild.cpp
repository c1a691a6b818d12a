// Child programs on the host: the environment, the program search, and the
// interpreter and programs run as child processes in the terminal as it was
// when the program started.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dos/DosNames.h"
#include "dos/PosixDos.h"

extern char** environ;

namespace {

// The interpreter when COMSPEC is not set: the host's own.
constexpr std::string_view kDefaultInterpreter = "/bin/sh";
constexpr std::size_t kPathLimit = 79;
constexpr std::size_t kTailLimit = 126;
constexpr std::size_t kValueLimit = 255;
// As the host's shells report a command they could not find or start.
constexpr std::uint16_t kNotFound = 127;
constexpr std::uint16_t kCannotRun = 126;
// The interpreter's descriptor for telling its last working directory: one
// that commands hardly ever use, and that the host's shells can still name.
constexpr int kReportFd = 9;
// The signals the keyboard sends to every process of the terminal.
constexpr std::array kKeyboardSignals = {SIGINT, SIGQUIT};

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Variable names as DOS compares them: letter case aside.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

bool IsRegularFile(const std::string& hostPath) {
  struct stat status;
  return stat(hostPath.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool IsDirectory(const std::string& hostPath) {
  struct stat status;
  return stat(hostPath.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The line of a tail "/C line" (or a bare "/C"), as DOS's interpreters take it.
bool InterpreterLine(std::string_view tail, std::string_view& line) {
  if (tail.size() < 2 || tail[0] != '/' || Upper(tail[1]) != 'C') return false;
  if (tail.size() > 2 && tail[2] != ' ') return false;
  line = tail.substr(std::min<std::size_t>(3, tail.size()));
  return true;
}

std::vector<std::string> SplitAtBlanks(std::string_view tail) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < tail.size()) {
    if (tail[start] == ' ' || tail[start] == '\t') {
      ++start;
      continue;
    }
    std::size_t end = start;
    while (end < tail.size() && tail[end] != ' ' && tail[end] != '\t') ++end;
    words.emplace_back(tail.substr(start, end - start));
    start = end;
  }
  return words;
}

std::string ShellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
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

// The pipe on which the interpreter tells its last working directory. Both
// ends lie above kReportFd, so that placing the write end there in the child
// is a real copy, and neither leaks into other children.
class ReportPipe {
 public:
  ReportPipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    readEnd_ = fcntl(ends[0], F_DUPFD_CLOEXEC, kReportFd + 1);
    writeEnd_ = fcntl(ends[1], F_DUPFD_CLOEXEC, kReportFd + 1);
    close(ends[0]);
    close(ends[1]);
    if (readEnd_ < 0 || writeEnd_ < 0) Close();
  }
  ~ReportPipe() { Close(); }
  ReportPipe(const ReportPipe&) = delete;
  ReportPipe& operator=(const ReportPipe&) = delete;

  bool Open() const { return readEnd_ >= 0; }
  int WriteEnd() const { return writeEnd_; }
  void CloseWriteEnd() {
    if (writeEnd_ >= 0) close(writeEnd_);
    writeEnd_ = -1;
  }

  // The last line reported, read once the interpreter has ended. A program
  // it left running in the background may hold the pipe open, so this takes
  // what is there and does not wait for the end of the pipe.
  std::string LastLine() {
    if (readEnd_ < 0) return {};
    fcntl(readEnd_, F_SETFL, fcntl(readEnd_, F_GETFL) | O_NONBLOCK);
    std::string report;
    char buffer[4096];
    for (;;) {
      const ssize_t count = read(readEnd_, buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0 || report.size() > 64 * 1024) break;
      report.append(buffer, static_cast<std::size_t>(count));
    }
    if (report.empty() || report.back() != '\n') return {};
    report.pop_back();
    const std::size_t previous = report.rfind('\n');
    return previous == std::string::npos ? report : report.substr(previous + 1);
  }

 private:
  void Close() {
    if (readEnd_ >= 0) close(readEnd_);
    CloseWriteEnd();
    readEnd_ = -1;
  }
  int readEnd_ = -1;
  int writeEnd_ = -1;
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

std::string PosixDos::EnvironmentValue(std::string_view name) {
  std::string value;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (text.size() > name.size() && text[name.size()] == '=' &&
        SameName(text.substr(0, name.size()), name)) {
      value = text.substr(name.size() + 1, kValueLimit);
      break;
    }
  }
  // DOS always has an interpreter: the host's own stands in when none is set.
  if (value.empty() && SameName(name, "COMSPEC")) value = kDefaultInterpreter;
  return value;
}

bool PosixDos::IsHostFile(std::string_view dosName) {
  const DosResult<std::string> path = HostPath(dosName);
  return path.Ok() && IsRegularFile(path.Value);
}

std::string PosixDos::SearchPathList(std::string_view fileName, std::string_view directories) {
  return SearchDirectoryList(fileName, directories,
                             [this](std::string_view candidate) { return IsHostFile(candidate); });
}

std::string PosixDos::FullPathName(std::string_view fileName) {
  return ExpandDosName(fileName, CurrentDirectory());
}

DosResult<std::string> PosixDos::ProgramFile(std::string_view programPath, bool interpreter) {
  // COMSPEC is a host setting, like the drive map: a host path there names
  // the host's file, whatever the drives stand for.
  if (interpreter && !programPath.empty() && programPath[0] == '/') {
    return {std::string(programPath)};
  }
  return HostPath(programPath);
}

std::string PosixDos::HostCommandLine(std::string_view line) {
  // A full DOS name at the start (the shell's own batch run) means nothing to
  // the host's interpreters: it becomes the host file it stands for.
  if (line.size() < 3 || line[1] != ':' || line[2] != '\\') return std::string(line);
  const std::size_t end = std::min(line.find(' '), line.find('/'));
  const std::string_view name = line.substr(0, end);
  const DosResult<std::string> path = HostPath(name);
  if (!path.Ok() || !IsRegularFile(path.Value)) return std::string(line);
  std::string hostLine = ShellQuoted(path.Value);
  if (end != std::string_view::npos) {
    if (line[end] == '/') hostLine += ' ';
    hostLine += line.substr(end);
  }
  return hostLine;
}

void PosixDos::RunProgram(std::string_view programPath, std::string_view commandTail) {
  programPath = programPath.substr(0, kPathLimit);
  commandTail = commandTail.substr(0, kTailLimit);
  const bool interpreter =
      programPath == std::string_view(EnvironmentValue("COMSPEC")).substr(0, kPathLimit);
  std::string_view line;
  const bool runsLine = interpreter && InterpreterLine(commandTail, line);

  const DosResult<std::string> file = ProgramFile(programPath, interpreter);
  if (!file.Ok() || !IsRegularFile(file.Value)) {
    lastExitCode_ = kNotFound;
    return;
  }

  SpawnAttributes spawn;
  ReportPipe report;
  std::vector<std::string> arguments{file.Value};
  if (runsLine) {
    // The interpreter ends in a directory of its own; DOS has one for the
    // whole machine, so the program takes it over.
    std::string script;
    if (report.Open()) {
      spawn.Place(report.WriteEnd(), kReportFd);
      script = "trap 'pwd -P >&9 2>/dev/null' EXIT; ";
    }
    script += HostCommandLine(line);
    arguments.insert(arguments.end(), {"-c", script});
  } else {
    for (std::string& word : SplitAtBlanks(commandTail)) arguments.push_back(std::move(word));
  }
  std::vector<char*> argv;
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

  if (runsLine) {
    const std::string directory = report.LastLine();
    if (!directory.empty() && directory[0] == '/' && IsDirectory(directory)) {
      [[maybe_unused]] const int changed = chdir(directory.c_str());
    }
  }
}

std::uint16_t PosixDos::LastExitCode() {
  return lastExitCode_;
}

std::uint64_t PosixDos::LargestFreeBlock() {
  // What the host could give a child now: MemAvailable, in kilobytes.
  const int file = open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
  if (file >= 0) {
    char text[8192];
    std::size_t length = 0;
    ssize_t count;
    while (length < sizeof text - 1 &&
           ((count = read(file, text + length, sizeof text - 1 - length)) > 0 ||
            (count < 0 && errno == EINTR))) {
      if (count > 0) length += static_cast<std::size_t>(count);
    }
    close(file);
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

void PosixDos::ExchangeInterruptVectors() {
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
