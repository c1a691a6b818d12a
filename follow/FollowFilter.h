#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What the sysop asked --follow to show of the lines and what should call
// him, judged line by line without regard to the case of ASCII letters.

// Texts given with --only, --hide and --alert. A line shows when it holds
// one of the Only texts (or none is given) and none of the Hide texts; it is
// an alert when it holds one of the Alert texts. An empty text is in every
// line.
struct LineFilter {
  std::vector<std::string> Only;
  std::vector<std::string> Hide;
  std::vector<std::string> Alert;

  bool Shows(std::string_view line) const;
  bool Alerts(std::string_view line) const;
  bool Any() const { return !Only.empty() || !Hide.empty() || !Alert.empty(); }
};

// Whether `line` holds `text`, letters of either case alike.
bool HoldsIgnoringCase(std::string_view line, std::string_view text);

// What a line is, for the eye: the kinds of the Front Door log by the type
// character its first column holds, a page (a Heysysop.Log line), an alert.
enum class LineKind : std::uint8_t {
  kPlain,
  kFilesSent,    // '*': a file sent or received
  kAccount,      // '$': an account entry
  kBrief,        // '+': a brief message
  kFileRequest,  // '%': a file request
  kPage,         // a line of Heysysop.Log: a caller paged the sysop
  kAlert,        // a line that holds an --alert text
};

// Pages and alerts call the sysop.
constexpr bool CallsTheSysop(LineKind kind) {
  return kind == LineKind::kPage || kind == LineKind::kAlert;
}

// The Front Door kind of a line laid out as the mailer writes it: the type
// character, a blank, the hour in two columns and ':' ("* 12:03:44  Sent").
// kPlain for any other line, a session header too.
LineKind FrontDoorKind(std::string_view line);

// A file's lines are pages when its name's last part is Heysysop.Log.
bool IsPageLog(std::string_view name);

// The kind a line shows as: an alert first, then a page, then the mailer's.
LineKind KindOfLine(std::string_view line, bool pageLog, const LineFilter& filter);

// The bell for pages and alerts: at most one ring in kSpacingMs, so that a
// burst of lines calls once. Time is passed in as a number.
class BellGate {
 public:
  static constexpr std::uint64_t kSpacingMs = 1000;
  // A call at `nowMs`: true when it may ring now.
  bool Ring(std::uint64_t nowMs);

 private:
  bool rung_ = false;
  std::uint64_t lastMs_ = 0;
};
