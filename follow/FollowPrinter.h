#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "follow/FollowLines.h"
#include "follow/FollowState.h"

// Where --follow's lines go: the console's screen, or a stream for a pipe.
class FollowSink {
 public:
  virtual void Tag(std::string_view tag) = 0;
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
// line or a note comes between.
class FollowPrinter {
 public:
  FollowPrinter(FollowSink& sink, std::vector<std::string> names);

  void Piece(std::size_t file, const LinePiece& piece);
  void Note(std::size_t file, FollowNote note, std::string_view cause = {});
  // Ends a line left open, before the end of it all.
  void Finish();

 private:
  FollowSink& sink_;
  std::vector<std::string> names_;
  std::vector<std::string> tags_;
  std::optional<std::size_t> open_;  // the file whose line is unended
};
