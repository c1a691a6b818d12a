// Any bytes as a followed log, handed over in pieces of any size: the lines
// hold every byte but the line ends and Ctrl-Z, in order, none longer than
// the longest piece; and the last lines found from the end are the lines
// the assembler cuts from there.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "follow/FollowLines.h"

namespace {
void Require(bool holds) {
  if (!holds) std::abort();
}

struct Cut {
  std::string Text;
  std::size_t Ended = 0;
  bool Open = false;  // a last piece without its end
};

Cut Assemble(std::string_view bytes, std::size_t step) {
  LineAssembler lines;
  std::vector<LinePiece> pieces;
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    lines.Add(bytes.substr(at, step), at, pieces);
  }
  lines.Flush(pieces);
  Cut cut;
  for (const LinePiece& piece : pieces) {
    Require(piece.Text.size() <= LineAssembler::kLongestPiece);
    Require(piece.Text.find_first_of(std::string_view("\r\n\x1a", 3)) == std::string::npos);
    cut.Text += piece.Text;
    cut.Ended += piece.Ended ? 1 : 0;
  }
  cut.Open = !pieces.empty() && !pieces.back().Ended;
  return cut;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t step = 1 + data[0] % 16;
  const std::size_t wanted = data[1] % 8;
  const std::string_view file(reinterpret_cast<const char*>(data) + 2, size - 2);

  std::string kept;
  for (const char c : file) {
    if (c != '\r' && c != '\n' && c != '\x1a') kept += c;
  }
  const Cut whole = Assemble(file, step);
  Require(whole.Text == kept);
  Require(Assemble(file, file.size() + 1).Ended == whole.Ended);

  const auto readAt = [&](std::uint64_t at, char* buffer, std::size_t length) {
    const std::string_view part = file.substr(static_cast<std::size_t>(at), length);
    part.copy(buffer, part.size());
    return part.size();
  };
  const std::uint64_t start = TailStart(file.size(), wanted, readAt);
  Require(start <= file.size());
  const Cut tail = Assemble(file.substr(static_cast<std::size_t>(start)), step);
  const std::size_t shown = tail.Ended + (tail.Open ? 1 : 0);
  if (wanted == 0) {
    Require(start == file.size());
  } else if (start > 0) {
    Require(shown == wanted);  // exactly the lines asked for
  } else {
    Require(shown == whole.Ended + (whole.Open ? 1 : 0) && shown <= wanted);  // all there are
  }
  return 0;
}
