// Any bytes, drawn in any pieces with the screen seen at any moment: the
// interpreter never crashes, the cursor stays on the screen, no cell outside
// the model is written (the target is built with checked arrays), and once
// the screen is seen whole the drawing always goes on. Drawn whole into an
// HTML page, nothing of the file is markup: every "<" and quote is one of
// our tags', every "&" one of our references; its SAUCE report holds no
// control byte. As text, the colours passed by change no glyph.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "screenfile/AnsiScreen.h"
#include "screenfile/ScreenReport.h"
#include "screenfile/ScreenWriters.h"

namespace {

bool OurTag(std::string_view tag) {
  if (tag == "</span>") return true;
  if (!tag.starts_with("<span class=\"f")) return false;
  return std::ranges::all_of(tag, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '=' || c == '"' ||
           c == ':' || c == '<' || c == '>';
  });
}

// Every '<' opens a tag of ours; '>' and '"' stand only inside them; every
// '&' starts a reference we write.
void CheckPage(std::string_view page) {
  std::size_t at = 0;
  while (at < page.size()) {
    const char c = page[at];
    if (c == '<') {
      const std::size_t end = page.find('>', at);
      if (end == std::string_view::npos || !OurTag(page.substr(at, end - at + 1))) std::abort();
      at = end + 1;
      continue;
    }
    if (c == '>' || c == '"') std::abort();
    if (c == '&') {
      const std::string_view rest = page.substr(at);
      if (!rest.starts_with("&amp;") && !rest.starts_with("&lt;") && !rest.starts_with("&gt;") &&
          !rest.starts_with("&quot;") && !rest.starts_with("&#39;")) {
        std::abort();
      }
    }
    if (static_cast<unsigned char>(c) < 0x20 && c != '\n') std::abort();
    ++at;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte paces the drawing: the piece size, and whether a full
  // screen is seen whole or with its bottom row hidden by a prompt.
  const std::size_t piece = 1 + data[0] % 64;
  const int seenRows = (data[0] & 0x80) != 0 ? ScreenModel::kRows : ScreenModel::kRows - 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  ScreenModel model;
  AnsiScreen screen(model);
  std::size_t at = 0;
  int stalls = 0;  // full screens in a row with no byte taken
  while (at < bytes.size() && !screen.Ended()) {
    const std::string_view part = bytes.substr(at, piece);
    const std::size_t taken = screen.Draw(part);
    if (taken > part.size()) std::abort();
    at += taken;
    if (model.CursorRow() < 0 || model.CursorRow() >= ScreenModel::kRows ||
        model.CursorColumn() < 0 || model.CursorColumn() >= ScreenModel::kColumns) {
      std::abort();
    }
    stalls = taken == 0 ? stalls + 1 : 0;
    if (screen.Full()) {
      // A scroll after a prompt hid the bottom row may meet a clear that
      // waits too; after that, seen whole, the next byte must go.
      if (stalls > 2) std::abort();
      screen.Seen(screen.Clearing() ? ScreenModel::kRows : seenRows);
    } else if (taken < part.size() && !screen.Ended()) {
      std::abort();  // stopped short for no reason
    }
  }
  screen.EndOfFile();
  screen.FreeBottomRow();
  if (screen.Draw("x") != 0) std::abort();  // nothing after the end

  // The whole drawing as page rows, bit 7 either way.
  for (const bool bright : {false, true}) {
    ScreenModel canvas;
    canvas.SetBrightBackgrounds(bright);
    std::string page;
    ScreenWriter writer(ScreenFormat::Html, Charset::Utf8(), page);
    AnsiScreen whole(canvas, &writer);
    if (whole.Draw(bytes) != bytes.size() && !whole.Ended()) std::abort();
    whole.EndOfFile();
    writer.Finish(canvas);
    CheckPage(page);
  }

  // As text the colours are passed by unread; the text is the same as with
  // every colour kept, drawn whole and in the pieces above.
  struct ColouredText : ScreenWriter {
    using ScreenWriter::ScreenWriter;
    bool ShowsColours() const override { return true; }
  };
  for (const std::size_t size : {bytes.size(), piece}) {
    std::string passed;
    std::string kept;
    ScreenModel passedModel;
    ScreenModel keptModel;
    ScreenWriter passedWriter(ScreenFormat::Text, Charset::Utf8(), passed);
    ColouredText keptWriter(ScreenFormat::Text, Charset::Utf8(), kept);
    AnsiScreen passedScreen(passedModel, &passedWriter);
    AnsiScreen keptScreen(keptModel, &keptWriter);
    for (std::size_t from = 0; from < bytes.size(); from += size) {
      const std::string_view part = bytes.substr(from, size);
      if (passedScreen.Draw(part) != keptScreen.Draw(part)) std::abort();
    }
    passedScreen.EndOfFile();
    keptScreen.EndOfFile();
    passedWriter.Finish(passedModel);
    keptWriter.Finish(keptModel);
    if (passed != kept) std::abort();
  }

  // The file's end read as a SAUCE record and reported: no byte of it is a
  // control on the way out.
  ScreenFacts facts;
  facts.Sauce =
      FindSauce(bytes.size(), bytes.substr(bytes.size() - std::min(bytes.size(), kSauceTailBytes)));
  ScreenNotes notes{};
  std::string report;
  AppendScreenReport("fuzz.ans", facts, notes, Charset::Utf8(), report);
  for (const char c : report) {
    if (static_cast<unsigned char>(c) < 0x20 && c != '\n') std::abort();
  }

  if (FindSauce(bytes.size(), bytes.substr(bytes.size() - std::min(bytes.size(), kSauceTailBytes)))
          .DataEnd > bytes.size()) {
    std::abort();
  }
  return 0;
}
