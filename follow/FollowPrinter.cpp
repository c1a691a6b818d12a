/*
 * Merges the line pieces of several files into one output. Each piece is judged, tagged and handed
 * to the sink, and notes come in between. Two states run side by side: per file, whether its line
 * is still unfinished and was shown, and for the output, which file's line stands open there. A
 * line can be closed on the output while its file has yet to finish it, and its next piece then
 * starts as a continuation.
 */
#include "follow/FollowPrinter.h"

#include <algorithm>

#include "base/AsciiCase.h"

namespace {

constexpr std::size_t kTagLength = 8;

std::string BaseTag(std::string_view name) {
  const std::size_t slash = name.find_last_of("\\/:");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  const std::size_t dot = name.rfind('.');
  // A dot in first place is part of the name, not the start of an extension: ".log" gives ".LOG".
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  std::string tag(name.substr(0, kTagLength));
  for (char& c : tag) c = UpperCaseChar(c);
  return tag;
}

}  // namespace

std::vector<std::string> FollowTags(const std::vector<std::string>& names) {
  if (names.size() < 2) return std::vector<std::string>(names.size());
  std::vector<std::string> tags;
  tags.reserve(names.size());
  for (const std::string& name : names) tags.push_back(BaseTag(name));
  std::vector<std::string> numbered = tags;
  for (std::size_t i = 0; i < tags.size(); ++i) {
    // Counted in the unnumbered tags, so that numbering one does not make its twin look unique.
    // The number is the file's place in the list, not its place among the twins.
    if (std::count(tags.begin(), tags.end(), tags[i]) > 1 || tags[i].empty()) {
      // The number's room is taken from the name, so that the tag keeps its
      // width whatever the count of files.
      std::string number(1, '-');
      number += std::to_string(i + 1);
      // File 12 with the tag "FRONTDOO" gives up three characters for "-12" and becomes
      // "FRONT-12".
      std::string tag = tags[i].substr(0, kTagLength - number.size());
      tag += number;
      numbered[i] = std::move(tag);
    }
  }
  std::size_t width = 0;
  for (const std::string& tag : numbered) width = std::max(width, tag.size());
  for (std::string& tag : numbered) {
    tag += ':';
    // The colon follows the tag at once and the blanks come after it: beside "LOG-1: ", the tag
    // "FD" becomes "FD:" and four blanks.
    tag.resize(width + 2, ' ');
  }
  return numbered;
}

std::string NoteText(std::string_view name, FollowNote note, std::string_view cause) {
  std::string_view what;
  switch (note) {
    case FollowNote::kNone:
      return {};
    case FollowNote::kWaiting:
      what = "not there yet; waiting for it";
      break;
    case FollowNote::kAppeared:
      what = "there now; reading it from its start";
      break;
    case FollowNote::kCut:
      what = "cut short; reading it again from its start";
      break;
    case FollowNote::kRewritten:
      what = "rewritten; reading it again from its start";
      break;
    case FollowNote::kReplaced:
      what = "replaced; reading the new file from its start";
      break;
    case FollowNote::kGone:
      what = "renamed away or deleted; waiting for it to come back";
      break;
    case FollowNote::kNotAFile:
      what = "not a regular file; waiting for one";
      break;
    case FollowNote::kRefused:
      what = "this user may not read it; trying again as it changes";
      break;
    case FollowNote::kNoDescriptors:
      what = "too many open files; opening it again at each look";
      break;
    case FollowNote::kCannotOpen: {
      std::string text(name);
      text += ": cannot be opened (";
      text += cause;
      text += "); trying again as it changes";
      return text;
    }
    case FollowNote::kReadError:
      what = "a read failed; opening it again";
      break;
  }
  std::string text(name);
  text += ": ";
  text += what;
  return text;
}

// names_ is declared before tags_ and unended_, so it is filled before they read it; the parameter
// is already moved from by then.
FollowPrinter::FollowPrinter(FollowSink& sink, std::vector<std::string> names, LineFilter filter)
    : sink_(sink),
      names_(std::move(names)),
      tags_(FollowTags(names_)),
      filter_(std::move(filter)),
      unended_(names_.size()) {
  for (const std::string& name : names_) pageLog_.push_back(IsPageLog(name));
}

void FollowPrinter::Piece(std::size_t file, const LinePiece& piece) {
  Unended& line = unended_[file];
  const bool begins = !line.Open;
  if (begins) {
    line.Shown = filter_.Shows(piece.Text);
    line.Kind = KindOfLine(piece.Text, pageLog_[file], filter_);
  }
  // Set before the return for hidden lines. Otherwise the end of a hidden line would go unseen,
  // and the file's next line would be taken for its rest and hidden too.
  line.Open = !piece.Ended;
  if (!line.Shown) return;
  // Only the output's line is closed here. The other file's Open stays set, so its next piece
  // begins with Continues.
  if (open_ && *open_ != file) {
    sink_.EndLine();
    open_.reset();
  }
  if (!open_) sink_.LineStart({file, tags_[file], line.Kind, !begins});
  // Only the first piece calls, so a line that comes in several pieces calls once.
  if (begins && CallsTheSysop(line.Kind)) sink_.Called();
  if (!piece.Text.empty()) sink_.Text(piece.Text);
  if (piece.Ended) {
    sink_.EndLine();
    open_.reset();
  } else {
    open_ = file;
  }
}

void FollowPrinter::Note(std::size_t file, FollowNote note, std::string_view cause) {
  if (note == FollowNote::kNone) return;
  if (open_ && sink_.NotesAmongLines()) {
    sink_.EndLine();
    open_.reset();
  }
  sink_.Note(NoteText(names_[file], note, cause));
}

void FollowPrinter::Break(std::size_t file) {
  unended_[file].Open = false;
  // Another file's open line is left alone, and an empty open_ equals no file.
  if (open_ == file) {
    sink_.EndLine();
    open_.reset();
  }
}

void FollowPrinter::Finish() {
  if (!open_) return;
  sink_.EndLine();
  open_.reset();
}
