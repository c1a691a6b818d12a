/*
 * Judges single log lines for the follower: whether a line shows, what kind it is, and whether a
 * call may ring the bell. The text tests all come down to one search that ignores the case of
 * letters. KindOfLine puts the alert texts first, then the page log, then the Front Door layout.
 * Only BellGate keeps state from call to call.
 */
#include "follow/FollowFilter.h"

#include <algorithm>

#include "base/AsciiCase.h"

bool HoldsIgnoringCase(std::string_view line, std::string_view text) {
  if (text.size() > line.size()) return false;
  // An empty text matches at 0, even in an empty line.
  for (std::size_t at = 0; at + text.size() <= line.size(); ++at) {
    if (EqualIgnoringCase(line.substr(at, text.size()), text)) return true;
  }
  return false;
}

namespace {

bool HoldsAny(std::string_view line, const std::vector<std::string>& texts) {
  return std::ranges::any_of(
      texts, [line](const std::string& text) { return HoldsIgnoringCase(line, text); });
}

bool Digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

bool LineFilter::Shows(std::string_view line) const {
  return (Only.empty() || HoldsAny(line, Only)) && !HoldsAny(line, Hide);
}

bool LineFilter::Alerts(std::string_view line) const {
  return HoldsAny(line, Alert);
}

LineKind FrontDoorKind(std::string_view line) {
  // "* 12:03:44" and "*  9:03:44": the hour right-aligned in two columns.
  if (line.size() < 10 || line[1] != ' ' || !(line[2] == ' ' || Digit(line[2])) ||
      !Digit(line[3]) || line[4] != ':' || !Digit(line[5]) || !Digit(line[6]) || line[7] != ':' ||
      !Digit(line[8]) || !Digit(line[9])) {
    return LineKind::kPlain;
  }
  switch (line[0]) {
    case '*':
      return LineKind::kFilesSent;
    case '$':
      return LineKind::kAccount;
    case '+':
      return LineKind::kBrief;
    case '%':
      return LineKind::kFileRequest;
    default:
      return LineKind::kPlain;
  }
}

bool IsPageLog(std::string_view name) {
  const std::size_t slash = name.find_last_of("\\/:");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  return EqualIgnoringCase(name, "Heysysop.Log");
}

LineKind KindOfLine(std::string_view line, bool pageLog, const LineFilter& filter) {
  if (filter.Alerts(line)) return LineKind::kAlert;
  // A blank line between pages calls no one.
  if (pageLog) return line.empty() ? LineKind::kPlain : LineKind::kPage;
  return FrontDoorKind(line);
}

bool BellGate::Ring(std::uint64_t nowMs) {
  // The first call rings whatever the clock says. A refused call leaves lastMs_ alone, so a steady
  // stream still rings: calls at 0, 600 and 1200 ring at 0 and 1200.
  if (rung_ && nowMs - lastMs_ < kSpacingMs) return false;
  rung_ = true;
  lastMs_ = nowMs;
  return true;
}
