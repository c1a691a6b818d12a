#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// End-to-end harness: runs the real orvantis binary in a pseudo-terminal and
// reads the screen through libvterm, as a terminal would show it.
struct RunOptions {
  std::vector<std::string> Arguments;  // after the program name
  std::vector<std::pair<std::string, std::string>>
      Environment;                   // added to or replacing the parent's
  std::string WorkingDirectory;      // empty: the test's own
  std::vector<std::string> Wrapper;  // e.g. {"faketime", "2026-03-01 00:07:00"}; empty: none
  int Rows = 25;
  int Columns = 80;
  std::optional<std::string> Term = "xterm-256color";  // nullopt: TERM unset
  std::string Locale = "C.UTF-8";                      // LC_ALL; empty: as inherited
  bool Utf8Terminal = true;  // false: the terminal takes bytes as ISO-8859-1, C1 as controls
};

struct CellColours {
  int Foreground;  // 0..15 as the terminal's palette index, -1 default
  int Background;
  bool Reverse = false;  // drawn in reverse video
};

class TerminalSession {
 public:
  explicit TerminalSession(const RunOptions& options);
  ~TerminalSession();  // kills the program if it still runs (a wrapper's first)
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  void Type(std::string_view bytes);
  // Pumps output until `text` shows on screen; false after the timeout.
  bool WaitForText(std::string_view text, int timeoutMs = 5000);
  // Pumps output until the screen has stayed unchanged for `quietMs`.
  void Settle(int quietMs = 200, int timeoutMs = 5000);
  // The screen as shown: rows with trailing blanks dropped, each ended by
  // '\n', trailing empty rows dropped (as ScreenModel::Text()).
  std::string ScreenText();
  std::string Row(int row);  // 0-based
  // The rows that scrolled off the top into the terminal's history, oldest
  // first, as Row gives them.
  const std::vector<std::string>& Scrollback() const;
  CellColours ColoursAt(int row, int column);
  std::pair<int, int> Cursor();  // row, column, 0-based
  // Waits for the program to end; its exit code, 128 + signal, or -1 on timeout.
  int WaitForExit(int timeoutMs = 10000);
  // The window title as the program's output set it ("" if never set).
  const std::string& Title() const;
  // Every byte the program wrote to the terminal so far.
  const std::string& RawOutput() const { return raw_; }
  // The terminal modes of the pty now (as the program left or set them).
  termios Modes() const;
  // The modes the pty had before the program started.
  const termios& InitialModes() const { return initialModes_; }
  int Pid() const { return pid_; }
  int MasterFd() const { return master_; }
  void Resize(int rows, int columns);

 private:
  void Pump(int timeoutMs);
  struct Terminal;
  Terminal* terminal_ = nullptr;
  bool latin1_ = false;
  bool wrapped_ = false;  // pid_ is a wrapper's (faketime), the program its child
  int master_ = -1;
  int pid_ = -1;
  int exitCode_ = -1;
  bool exited_ = false;
  std::string raw_;
  termios initialModes_{};
};

// The path of the built orvantis binary ($ORVANTIS_BINARY overrides it).
std::string OrvantisBinary();
