#include "tests/e2e/Harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

// Rounds down to whole milliseconds and stops at 0, also once the deadline has passed. A negative
// number must not come out: poll would take it as no time limit.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Expects a valid code point and checks nothing. For example U+00E9 takes the two-byte branch:
// 0xC0 | 3 gives C3, and 0x80 | 0x29 gives A9.
void AppendUtf8(std::uint32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// What a Latin-1 terminal makes of its bytes, for libvterm in UTF-8: the
// upper half as the characters U+00A0-U+00FF, and a C1 byte as the control
// it is (ESC and the byte less 0x40), just as the terminal would act on it.
std::string Latin1ToTerminal(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 && byte < 0xA0) {
      // For example 0x9B, the one-byte CSI, becomes ESC and 0x5B, which is "[".
      out.push_back('\x1b');
      out.push_back(static_cast<char>(byte - 0x40));
    } else {
      AppendUtf8(byte, out);
    }
  }
  return out;
}

// Runs in the forked child and leaves through _exit, so the test runner's exit handlers and its
// copied, unflushed stdio buffers stay untouched. Status 126 means the directory could not be
// entered, 127 that the exec failed; the constructor uses 125 for login_tty.
[[noreturn]] void RunChild(const RunOptions& options) {
  if (!options.WorkingDirectory.empty() && chdir(options.WorkingDirectory.c_str()) != 0) _exit(126);
  if (options.Term) {
    setenv("TERM", options.Term->c_str(), 1);
  } else {
    unsetenv("TERM");
  }
  if (!options.Locale.empty()) setenv("LC_ALL", options.Locale.c_str(), 1);
  unsetenv("ORVANTIS_CHARSET");  // from the locale unless a test sets it
  // A wrapper that preloads a library (faketime) would trip the sanitizers'
  // link-order check of the test build, and one that traces (strace) stops
  // the leak check, which cannot run under ptrace.
  if (!options.Wrapper.empty()) {
    setenv("ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0", 1);
  }
  // Comes after the fixed settings, so a pair given by the test wins over TERM, LC_ALL and the
  // charset removed above.
  for (const auto& [name, value] : options.Environment) setenv(name.c_str(), value.c_str(), 1);
  // The test runner may have set these up for itself; the program starts clean.
  signal(SIGINT, SIG_DFL);
  // An ignored signal and the blocked mask both survive an exec, which is why they are reset by
  // hand.
  signal(SIGPIPE, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  std::vector<std::string> words = options.Wrapper;
  words.push_back(OrvantisBinary());
  words.insert(words.end(), options.Arguments.begin(), options.Arguments.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  // The pointers lead into the strings of words, so words must not change between here and the
  // exec.
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

// The processes `pid` started that still run.
std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  const std::string list =
      "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
  std::FILE* file = std::fopen(list.c_str(), "r");
  if (file == nullptr) return children;
  for (int child = 0; std::fscanf(file, "%d", &child) == 1;) children.push_back(child);
  std::fclose(file);
  return children;
}

// A cell's characters as UTF-8: a blank for an empty cell, nothing for the
// second half of a wide character.
void AppendCell(const VTermScreenCell& cell, std::string& text) {
  if (cell.chars[0] == 0) {
    if (cell.width != 0) text.push_back(' ');
    return;
  }
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
    AppendUtf8(cell.chars[i], text);
  }
}

}  // namespace

struct TerminalSession::Terminal {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  int master = -1;
  std::string title;
  std::vector<std::string> scrollback;

  // A row that scrolled off the top, into the terminal's history.
  static int PushLine(int columns, const VTermScreenCell* cells, void* self) {
    std::string text;
    for (int column = 0; column < columns; ++column) AppendCell(cells[column], text);
    text.erase(text.find_last_not_of(' ') + 1);
    static_cast<Terminal*>(self)->scrollback.push_back(std::move(text));
    return 1;
  }

  static int SetProperty(VTermProp property, VTermValue* value, void* self) {
    if (property == VTERM_PROP_TITLE && value->string != nullptr) {
      static_cast<Terminal*>(self)->title = value->string;
    }
    return 1;
  }

  // What the emulated terminal answers (to a status query, say) goes back to
  // the program, as a real terminal's would.
  static void Answer(const char* bytes, std::size_t length, void* self) {
    // Reached from inside vterm_input_write, thus in the middle of a Pump.
    const int fd = static_cast<Terminal*>(self)->master;
    while (length > 0) {
      const ssize_t written = write(fd, bytes, length);
      if (written <= 0) return;
      bytes += written;
      length -= static_cast<std::size_t>(written);
    }
  }
};

TerminalSession::TerminalSession(const RunOptions& options) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.Rows);
  size.ws_col = static_cast<unsigned short>(options.Columns);
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  }
  tcgetattr(slave, &initialModes_);

  terminal_ = new Terminal;
  terminal_->master = master_;
  terminal_->vt = vterm_new(options.Rows, options.Columns);
  // A Latin-1 terminal is emulated in front of libvterm, whose own 8-bit
  // mode has no Latin-1.
  vterm_set_utf8(terminal_->vt, 1);
  latin1_ = !options.Utf8Terminal;
  vterm_output_set_callback(terminal_->vt, &Terminal::Answer, terminal_);
  terminal_->screen = vterm_obtain_screen(terminal_->vt);
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks only{};
    only.settermprop = &Terminal::SetProperty;
    only.sb_pushline = &Terminal::PushLine;
    return only;
  }();
  vterm_screen_set_callbacks(terminal_->screen, &callbacks, terminal_);
  vterm_screen_reset(terminal_->screen, 1);

  wrapped_ = !options.Wrapper.empty();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid_ == 0) {
    close(master_);
    if (login_tty(slave) != 0) _exit(125);
    RunChild(options);
  }
  close(slave);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
}

TerminalSession::~TerminalSession() {
  if (!exited_ && pid_ > 0) {
    // A wrapper cleans up only when its program ends (faketime unlinks its
    // semaphores and shared memory then; killed itself, it leaves them in
    // /dev/shm for a later faketime of the same pid to trip on): the
    // program is ended first, and the wrapper given time to follow.
    const std::vector<pid_t> children = wrapped_ ? ChildrenOf(pid_) : std::vector<pid_t>{};
    for (const pid_t child : children) kill(child, SIGKILL);
    if (!children.empty()) WaitForExit(10000);
    if (!exited_) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  if (master_ >= 0) close(master_);
  if (terminal_ != nullptr) {
    vterm_free(terminal_->vt);
    delete terminal_;
  }
}

void TerminalSession::Type(std::string_view bytes) {
  // A program that stops reading must not hang the test: give up after 5 s.
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (!bytes.empty() && MillisecondsLeft(deadline) > 0) {
    const ssize_t written = write(master_, bytes.data(), bytes.size());
    if (written < 0 && (errno == EINTR || errno == EAGAIN)) {
      Pump(10);  // let the program read, so that the pty has room
      continue;
    }
    if (written <= 0) return;
    // The pty may take only part of the bytes; the rest goes out on the next turn.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Waits up to timeoutMs for the first bytes only, then takes all that is there without waiting
// again. A timeout of 0 just collects what has already come.
void TerminalSession::Pump(int timeoutMs) {
  pollfd ready{master_, POLLIN, 0};
  if (poll(&ready, 1, timeoutMs) <= 0) return;
  char bytes[16384];
  for (;;) {
    const ssize_t count = read(master_, bytes, sizeof bytes);
    if (count <= 0) return;  // drained for now, or the program is gone (EIO)
    // Kept before any conversion, so RawOutput holds the program's own bytes on a Latin-1 terminal
    // too.
    raw_.append(bytes, static_cast<std::size_t>(count));
    if (latin1_) {
      const std::string converted =
          Latin1ToTerminal(std::string_view(bytes, static_cast<std::size_t>(count)));
      vterm_input_write(terminal_->vt, converted.data(), converted.size());
    } else {
      vterm_input_write(terminal_->vt, bytes, static_cast<std::size_t>(count));
    }
  }
}

bool TerminalSession::WaitForText(std::string_view text, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Looked for before the clock is checked, so a text already on screen is found even with a
    // timeout of 0, and output from the last Pump still counts. Rows are joined by line ends, so a
    // text may span them.
    if (ScreenText().find(text) != std::string::npos) return true;
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return false;
    Pump(std::min(left, 50));
  }
}

// Quiet is measured by bytes received, so a redraw that changes nothing visible also restarts the
// wait. With quietMs 200, output at 150 ms moves the earliest return to 350 ms. Running into
// timeoutMs returns the same way, without a sign to the caller.
void TerminalSession::Settle(int quietMs, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  auto quietSince = Clock::now();
  std::size_t seen = raw_.size();
  while (MillisecondsLeft(deadline) > 0) {
    Pump(std::min(quietMs, MillisecondsLeft(deadline)));
    if (raw_.size() != seen) {
      seen = raw_.size();
      quietSince = Clock::now();
    } else if (Clock::now() - quietSince >= std::chrono::milliseconds(quietMs)) {
      return;
    }
  }
}

std::string TerminalSession::Row(int row) {
  int rows = 0;
  int columns = 0;
  vterm_get_size(terminal_->vt, &rows, &columns);
  std::string text;
  for (int column = 0; column < columns; ++column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(terminal_->screen, VTermPos{row, column}, &cell);
    AppendCell(cell, text);
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

const std::vector<std::string>& TerminalSession::Scrollback() const {
  return terminal_->scrollback;
}

std::string TerminalSession::ScreenText() {
  int rows = 0;
  int columns = 0;
  vterm_get_size(terminal_->vt, &rows, &columns);
  std::string text;
  for (int row = 0; row < rows; ++row) {
    text += Row(row);
    text += '\n';
  }
  // Two line ends in a row mean that the last row is empty: "a\n\n\n" shrinks to "a\n". A blank
  // screen ends as a single "\n", which the next step clears.
  while (text.size() >= 2 && text[text.size() - 1] == '\n' && text[text.size() - 2] == '\n') {
    text.pop_back();
  }
  if (text == "\n") text.clear();
  return text;
}

CellColours TerminalSession::ColoursAt(int row, int column) {
  VTermScreenCell cell{};
  vterm_screen_get_cell(terminal_->screen, VTermPos{row, column}, &cell);
  const auto index = [](const VTermColor& colour, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
      return -1;
    }
    return VTERM_COLOR_IS_INDEXED(&colour) ? static_cast<int>(colour.indexed.idx) : -2;
  };
  return CellColours{index(cell.fg, true), index(cell.bg, false), cell.attrs.reverse != 0};
}

const std::string& TerminalSession::Title() const {
  return terminal_->title;
}

std::pair<int, int> TerminalSession::Cursor() {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(terminal_->vt), &pos);
  return {pos.row, pos.col};
}

// The child can be reaped only once, so its result is stored and later calls return it at once.
// Pumping while waiting matters: a program blocked on a full pty could not reach its end.
int TerminalSession::WaitForExit(int timeoutMs) {
  if (exited_) return exitCode_;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    Pump(0);
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      exited_ = true;
      // A program killed by SIGKILL, signal 9, gives 137.
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      Pump(0);  // what it wrote last
      return exitCode_;
    }
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return -1;
    Pump(std::min(left, 20));
  }
}

termios TerminalSession::Modes() const {
  termios modes{};
  // On Linux the master end reports the slave's modes, so this works after the program has ended.
  tcgetattr(master_, &modes);
  return modes;
}

void TerminalSession::Resize(int rows, int columns) {
  // The order matters: output drawn for the old size is taken in first, then the emulator changes,
  // and only then does the program hear of it, so its redraw meets a screen of the new size.
  Pump(0);
  vterm_set_size(terminal_->vt, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);  // the program gets SIGWINCH
}

std::string OrvantisBinary() {
  // RunChild calls this after setting the test's environment, so a pair given there counts as
  // well.
  if (const char* path = std::getenv("ORVANTIS_BINARY")) return path;
  return ORVANTIS_BINARY_PATH;
}
