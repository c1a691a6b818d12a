#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "follow/FollowFilter.h"
#include "follow/FollowLines.h"
#include "follow/FollowState.h"

// A line begins on the output: its file, the file's tag, what kind of line
// it is, and whether it continues a line given out unended before (another
// file's line came between).
struct LineHead {
  std::size_t File = 0;
  std::string_view Tag;
  LineKind Kind = LineKind::kPlain;
  bool Continues = false;
};

// Where --follow's lines go: the console on a terminal, or a stream for a pipe.
class FollowSink {
 public:
  virtual void LineStart(const LineHead& head) = 0;
  // A shown line that calls the sysop (a page, an alert) begins.
  virtual void Called() {}
  virtual void Text(std::string_view text) = 0;
  virtual void EndLine() = 0;
  // A note, a whole line of its own.
  virtual void Note(std::string_view line) = 0;
  // The notes go where the lines go (the screen), not elsewhere (standard
  // error beside a stream): an unended line is then ended before a note.
  virtual bool NotesAmongLines() const = 0;

 protected:
  ~FollowSink() = default;
};

// The tag of each followed file, when several are: its name's last part
// without the extension, upper case, cut to 8 characters, numbered where two
// would be the same; padded to one width and followed by ": ". One file:
// no tag at all.
std::vector<std::string> FollowTags(const std::vector<std::string>& names);

// The note's line: "NAME: cut short; reading it again from its start";
// `cause` is the system's words for a failed open (kCannotOpen).
std::string NoteText(std::string_view name, FollowNote note, std::string_view cause = {});

// Puts the pieces of several files on one output in the order they are
// seen: each line after its file's tag; a line given out unended is
// continued by its file's next piece, and ended first when another file's
// line or a note comes between. The filter judges a line by its first
// piece, and its later pieces go with it.
class FollowPrinter {
 public:
  FollowPrinter(FollowSink& sink, std::vector<std::string> names, LineFilter filter = {});

  void Piece(std::size_t file, const LinePiece& piece);
  void Note(std::size_t file, FollowNote note, std::string_view cause = {});
  // The file's unended line is over as it stands: its next piece begins a
  // line (the half line held was given out as the file was left).
  void Break(std::size_t file);
  // Ends a line left open, before the end of it all.
  void Finish();

 private:
  FollowSink& sink_;
  std::vector<std::string> names_;
  std::vector<std::string> tags_;
  LineFilter filter_;
  std::vector<bool> pageLog_;
  // Per file, for the line that its last piece left unended: whether it
  // shows, and its kind.
  struct Unended {
    bool Open = false;
    bool Shown = true;
    LineKind Kind = LineKind::kPlain;
  };
  std::vector<Unended> unended_;
  std::optional<std::size_t> open_;  // the file whose line is unended on the output
};
