#include "show/ShowScreens.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "base/AsciiCase.h"
#include "base/WriteAll.h"
#include "console/RuntimeError.h"
#include "dos/FileErrorLine.h"
#include "glyphs/Charset.h"
#include "posix/PosixDos.h"
#include "screenfile/AnsiScreen.h"
#include "screenfile/ScreenReport.h"
#include "screenfile/ScreenWriters.h"
#include "terminal/HostConsole.h"

namespace {

constexpr std::uint8_t kPlain = 7;
constexpr std::uint8_t kPromptColour = 0x70;
constexpr int kPromptRow = ScreenModel::kRows - 1;
// Read a block at a time: large, as a read costs more than drawing 4 KiB.
constexpr std::size_t kBlockBytes = std::size_t{64} * 1024;

// A screen file open for reading, closed on every way out. An absolute host
// path that no DOS name reaches opens as that host file: the DOS layer's
// rule for every open.
class ScreenFile {
 public:
  explicit ScreenFile(Dos& dos) : dos_(dos) {}
  ~ScreenFile() {
    if (handle_ != kNoHandle) dos_.Close(handle_);
  }
  ScreenFile(const ScreenFile&) = delete;
  ScreenFile& operator=(const ScreenFile&) = delete;

  DosError Open(std::string_view name) {
    const DosResult<FileHandle> opened = dos_.OpenRead(name);
    if (opened.Ok()) handle_ = opened.Value;
    return opened.Error;
  }
  DosResult<std::uint64_t> Size() { return dos_.FileSize(handle_); }
  DosError Seek(std::uint64_t offset) { return dos_.Seek(handle_, offset); }
  DosResult<std::size_t> Read(char* buffer, std::size_t size) {
    return dos_.Read(handle_, buffer, size);
  }

  // Reads until `size` bytes or the end of the file.
  DosResult<std::size_t> ReadFully(char* buffer, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
      const DosResult<std::size_t> read = Read(buffer + got, size - got);
      if (!read.Ok()) return {got, read.Error};
      if (read.Value == 0) break;
      got += read.Value;
    }
    return {got, DosErrors::kNone};
  }

 private:
  Dos& dos_;
  FileHandle handle_ = kNoHandle;
};

// Called at each full screen (atEnd false) and at the file's end; false
// ends the whole show.
using Pause = std::function<bool(AnsiScreen& screen, bool atEnd)>;
// Called after each block drawn, so that a file that never fills a screen
// still hears the keys (on the screen; a stream reads none); false ends the
// whole show.
using Look = std::function<bool()>;

struct Drawn {
  DosError Error = DosErrors::kNone;
  bool Quit = false;
};

// How a file is drawn besides its pauses: a sink for a drawing as tall as
// it draws, notes for the report, and what the file's end held.
struct DrawSetup {
  std::optional<bool> Ice;
  RowSink* Sink = nullptr;
  ScreenNotes* Notes = nullptr;
  Look AfterBlock = Look();  // after each block; false ends it all
  ScreenFacts* Facts = nullptr;
};

Drawn DrawFile(Dos& dos, std::string_view name, ScreenModel& model, const Pause& pause,
               const DrawSetup& setup = DrawSetup()) {
  ScreenFile file(dos);
  if (const DosError error = file.Open(name)) return {error};
  const DosResult<std::uint64_t> size = file.Size();
  if (!size.Ok()) return {size.Error};

  // A SAUCE record at the end describes the file; it is not drawn.
  std::string tail(static_cast<std::size_t>(std::min<std::uint64_t>(size.Value, kSauceTailBytes)),
                   '\0');
  if (const DosError error = file.Seek(size.Value - tail.size())) return {error};
  const DosResult<std::size_t> tailRead = file.ReadFully(tail.data(), tail.size());
  if (!tailRead.Ok()) return {tailRead.Error};
  tail.resize(tailRead.Value);
  SauceFound sauce = FindSauce(size.Value, tail);
  std::uint64_t left = sauce.DataEnd;
  if (const DosError error = file.Seek(0)) return {error};

  model.SetWindow(1, 1, ScreenModel::kColumns, ScreenModel::kRows);
  model.ClearWindow(kPlain);
  const bool ice = setup.Ice.value_or(sauce.Record && sauce.Record->IceColours());
  model.SetBrightBackgrounds(ice);
  AnsiScreen screen(model, setup.Sink, setup.Notes);
  std::vector<char> block(kBlockBytes);
  while (left > 0 && !screen.Ended()) {
    const DosResult<std::size_t> read = file.Read(
        block.data(), static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), left)));
    if (!read.Ok()) return {read.Error};
    if (read.Value == 0) break;  // shorter than it was: the end is here
    left -= read.Value;
    std::string_view rest(block.data(), read.Value);
    while (!rest.empty() && !screen.Ended()) {
      rest.remove_prefix(screen.Draw(rest));
      if (screen.Full() && !pause(screen, false)) return {DosErrors::kNone, true};
    }
    if (setup.AfterBlock && !setup.AfterBlock()) return {DosErrors::kNone, true};
  }
  screen.EndOfFile();
  if (setup.Facts != nullptr) {
    setup.Facts->Sauce = std::move(sauce);
    setup.Facts->Ice = ice;
    setup.Facts->Rows = screen.RowsOut() + static_cast<std::uint64_t>(LastShownRow(model) + 1);
  }
  return {DosErrors::kNone, !pause(screen, true)};
}

template <class Draw>
ShowErrors ShowEach(const ShowRequest& request, Draw draw) {
  ShowErrors errors;
  for (std::size_t i = 0; i < request.Files.size(); ++i) {
    const Drawn drawn = draw(request.Files[i], i + 1 == request.Files.size());
    if (drawn.Error != DosErrors::kNone) {
      errors.push_back(FileErrorLine(request.Files[i], drawn.Error));
    }
    if (drawn.Quit) break;
  }
  return errors;
}

// --- on the screen ------------------------------------------------------------

std::string PromptText(std::string_view name, bool atEnd, bool lastFile) {
  const std::string_view head = atEnd ? " -- End --" : " -- More --";
  std::string_view keys;
  if (!atEnd) {
    keys = "  Enter or Space: next screen   Q or Esc: end";
  } else if (!lastFile) {
    keys = "  Enter or Space: next file   Q or Esc: end";
  } else {
    keys = "  Enter, Space, Q or Esc: end";
  }
  constexpr std::string_view kGap = "   ";
  // The cursor waits after the text, so its last column stays free.
  constexpr std::size_t kRoom = ScreenModel::kColumns - 1;
  std::string text(head);
  // The keys give way to the file's name, which is cut only where it alone
  // is too long for the row: its end, the file's own name, is kept.
  if (head.size() + keys.size() + kGap.size() + name.size() <= kRoom) text += keys;
  text += kGap;
  constexpr std::string_view kCut = "...";
  if (text.size() + name.size() > kRoom) {
    name = name.substr(name.size() - (kRoom - text.size() - kCut.size()));
    text += kCut;
  }
  text += name;
  return text;
}

enum class Answer { kNone, kOn, kEnd };

// One key read: Enter or Space go on, Q or Escape end it all, others count
// for nothing.
Answer ReadAnswer(ScreenConsole& console) {
  const char key = console.GetKey();
  if (key == kExtendedKey) {
    console.GetKey();  // a key without a character: its scan code goes too
    return Answer::kNone;
  }
  if (key == '\r' || key == ' ') return Answer::kOn;
  if (UpperCaseChar(key) == 'Q' || key == '\x1b') return Answer::kEnd;
  return Answer::kNone;
}

// The keys typed while a screen is drawn: Q or Escape end the show at once;
// Enter and Space are kept, in `goOn`, for the prompts that come next, as if
// they still waited. False for the end.
bool LookAtKeys(ScreenConsole& console, int& goOn) {
  while (console.KeyWaiting()) {
    const Answer answer = ReadAnswer(console);
    if (answer == Answer::kEnd) return false;
    if (answer == Answer::kOn) ++goOn;
  }
  return true;
}

// True for on, false for the end.
bool WaitForKey(ScreenConsole& console, int& goOn) {
  if (goOn > 0) {
    --goOn;
    return true;
  }
  for (;;) {
    const Answer answer = ReadAnswer(console);
    if (answer != Answer::kNone) return answer == Answer::kOn;
  }
}

bool PromptOnScreen(ScreenConsole& console, std::string_view name, bool atEnd, bool lastFile,
                    int& goOn) {
  ScreenModel& model = console.Canvas();
  Cell under[ScreenModel::kColumns];
  for (int column = 0; column < ScreenModel::kColumns; ++column) {
    under[column] = model.At(kPromptRow, column);
  }
  const int row = model.CursorRow();
  const int column = model.CursorColumn();

  const std::string text = PromptText(name, atEnd, lastFile);
  for (int c = 0; c < ScreenModel::kColumns; ++c) {
    const auto glyph = static_cast<std::uint8_t>(
        static_cast<std::size_t>(c) < text.size() ? text[static_cast<std::size_t>(c)] : ' ');
    model.SetCell(kPromptRow, c, Cell{glyph, kPromptColour});
  }
  model.SetCursor(kPromptRow, static_cast<int>(text.size()));
  const bool on = WaitForKey(console, goOn);

  for (int c = 0; c < ScreenModel::kColumns; ++c) model.SetCell(kPromptRow, c, under[c]);
  model.SetCursor(row, column);
  return on;
}

}  // namespace

std::optional<ShowRequest> ParseShowArguments(const std::vector<std::string>& arguments) {
  ShowRequest request;
  bool options = true;
  bool formNamed = false;
  for (const std::string& argument : arguments) {
    std::optional<ShowForm> form;
    std::optional<bool> ice;
    if (options && argument == "--") {
      options = false;
      continue;
    }
    if (options && argument == "--ansi") form = ShowForm::Ansi;
    if (options && argument == "--html") form = ShowForm::Html;
    if (options && argument == "--info") form = ShowForm::Info;
    if (options && argument == "--ice") ice = true;
    if (options && argument == "--blink") ice = false;
    if (form) {
      if (formNamed && request.Form != *form) return std::nullopt;
      request.Form = *form;
      formNamed = true;
    } else if (ice) {
      if (request.Ice && request.Ice != ice) return std::nullopt;
      request.Ice = ice;
    } else {
      request.Files.push_back(argument);
    }
  }
  if (request.Files.empty()) return std::nullopt;
  return request;
}

ShowErrors ShowOnScreen(ScreenConsole& console, Dos& dos, const ShowRequest& request) {
  int goOn = 0;
  const Look look = [&] { return LookAtKeys(console, goOn); };
  return ShowEach(request, [&](std::string_view name, bool lastFile) {
    return DrawFile(
        dos, name, console.Canvas(),
        [&](AnsiScreen& screen, bool atEnd) {
          if (atEnd) screen.FreeBottomRow();
          const bool on = PromptOnScreen(console, name, atEnd, lastFile, goOn);
          // The prompt hid the bottom row; a clear takes it all the same.
          if (!atEnd) screen.Seen(screen.Clearing() ? ScreenModel::kRows : ScreenModel::kRows - 1);
          return on;
        },
        DrawSetup{request.Ice, nullptr, nullptr, look});
  });
}

ShowErrors ShowAsStream(Dos& dos, const ShowRequest& request, const Charset& charset,
                        const std::function<bool(std::string_view)>& write, bool& writeFailed) {
  writeFailed = false;
  ScreenModel model;
  std::string out;
  std::uint64_t drains = 0;
  // Hands on what is written; false once a write failed.
  const auto drain = [&] {
    if (!writeFailed && !out.empty()) {
      ++drains;
      if (!write(out)) writeFailed = true;
    }
    out.clear();
    return !writeFailed;
  };
  if (request.Form == ShowForm::Info) {
    return ShowEach(request, [&](std::string_view name, bool) {
      RowSink nowhere;
      ScreenNotes notes{};
      ScreenFacts facts;
      DrawSetup setup{request.Ice, &nowhere, &notes};
      setup.Facts = &facts;
      const Drawn drawn = DrawFile(
          dos, name, model, [](AnsiScreen&, bool) { return true; }, setup);
      if (drawn.Error == DosErrors::kNone) AppendScreenReport(name, facts, notes, charset, out);
      return Drawn{drawn.Error, !drain()};
    });
  }
  const ScreenFormat format = request.Form == ShowForm::Html   ? ScreenFormat::Html
                              : request.Form == ShowForm::Ansi ? ScreenFormat::Ansi
                                                               : ScreenFormat::Text;
  ScreenWriter writer(format, charset, out);
  const bool html = format == ScreenFormat::Html;
  if (html) {
    std::string title;
    for (const std::string& file : request.Files) title += (title.empty() ? "" : ", ") + file;
    AppendHtmlHead(title, out);
  }
  ShowErrors errors = ShowEach(request, [&](std::string_view name, bool) {
    const std::size_t screenStart = out.size();
    const std::uint64_t drainsBefore = drains;
    if (html) AppendHtmlScreenStart(name, out);
    DrawSetup setup{request.Ice, &writer};
    setup.AfterBlock = drain;
    const Drawn drawn = DrawFile(
        dos, name, model,
        [&](AnsiScreen&, bool atEnd) {
          if (atEnd) writer.Finish(model);
          if (atEnd && html) AppendHtmlScreenEnd(name, out);
          return drain();
        },
        setup);
    // A file that could not be opened leaves no screen on the page; one that
    // failed part of the way keeps what was drawn.
    if (drawn.Error != DosErrors::kNone && drains == drainsBefore) {
      out.resize(screenStart);
    } else if (drawn.Error != DosErrors::kNone && html) {
      AppendHtmlScreenEnd(name, out);
    }
    return drawn;
  });
  if (html) AppendHtmlEnd(out);
  drain();
  return errors;
}

int ShowScreensOnHost(const std::vector<std::string>& arguments, std::string_view usage,
                      bool outputClosed) {
  std::optional<ShowRequest> request = ParseShowArguments(arguments);
  if (!request) {
    std::fwrite(usage.data(), 1, usage.size(), stderr);
    return 2;
  }
  PosixDos dos;
  ShowErrors errors;
  bool onScreen = false;
  if (request->Form == ShowForm::Screen && isatty(STDOUT_FILENO) == 1) {
    // Left before the error lines are written, so that they follow the screen.
    const std::unique_ptr<HostConsole> console = OpenHostConsole();
    if (console->ShowsScreen()) {
      console->TellInputEndBelowScreen();
      errors = ShowOnScreen(*console, dos, *request);
      onScreen = true;
    }
  }
  if (!onScreen) {
    bool failed = false;
    // The stream already hands its text on in blocks: written as it comes.
    errors = ShowAsStream(
        dos, *request,
        HostCharset(isatty(STDOUT_FILENO) == 1 ? CharsetUse::kTerminal : CharsetUse::kStream),
        [outputClosed](std::string_view text) {
          return !outputClosed && WriteAll(STDOUT_FILENO, text);
        },
        failed);
    // A closed output took nothing, whether or not anything was to be written.
    if (failed || outputClosed) return StreamOutputFailed();
  }
  for (const std::string& line : errors) std::fprintf(stderr, "orvantis: %s\n", line.c_str());
  return errors.empty() ? 0 : 1;
}
