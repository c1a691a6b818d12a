#include "follow/Follow.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "base/EscapedText.h"
#include "base/WriteAll.h"
#include "bbsfiles/BoardFiles.h"
#include "bbsfiles/NodeConfig.h"
#include "bbsfiles/RecordFile.h"
#include "bbsrecords/NodeRecord.h"
#include "console/RuntimeError.h"
#include "console/ScreenModel.h"
#include "follow/FollowConsole.h"
#include "follow/FollowLines.h"
#include "follow/FollowPrinter.h"
#include "follow/FollowState.h"
#include "glyphs/Charset.h"
#include "posix/FileWatch.h"
#include "posix/HostNames.h"
#include "posix/PosixDos.h"
#include "terminal/HostConsole.h"

std::optional<FollowArguments> ParseFollowArguments(const std::vector<std::string>& arguments) {
  FollowArguments parsed;
  bool options = true;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (options && argument == "--") {
      options = false;
    } else if (options && argument.size() > 1 && argument[0] == '-') {
      std::vector<std::string>* texts = nullptr;
      if (argument == "--only") texts = &parsed.Filter.Only;
      if (argument == "--hide") texts = &parsed.Filter.Hide;
      if (argument == "--alert") texts = &parsed.Filter.Alert;
      if (texts == nullptr || i + 1 == arguments.size()) return std::nullopt;
      texts->push_back(arguments[++i]);
    } else {
      parsed.Names.push_back(argument);
    }
  }
  return parsed;
}

BoardLogs BoardLogNames(Dos& dos) {
  BoardLogs logs;
  const DosResult<FileHandle> file = dos.OpenRead(kNodeFileName);
  if (!file.Ok()) {
    logs.Problem = "SFNODE.DAT is not in the current directory: name the logs to follow";
    return logs;
  }
  char record[NodeLayout::kRecordSize];
  const DosError read = ReadRecord(dos, file.Value, record, sizeof record);
  dos.Close(file.Value);
  if (read != DosErrors::kNone) {
    logs.Problem = "SFNODE.DAT holds no whole record: name the logs to follow";
    return logs;
  }
  const NodeSettings settings = DecodeNodeRecord(record);
  // The Front Door log as Enter at the start-up prompt takes it, unless
  // ORVANTIS_FD_LOG names the board's own.
  const std::string frontDoorLog = dos.EnvironmentValue("ORVANTIS_FD_LOG");
  logs.Names.push_back(frontDoorLog.empty() ? std::string(kDefaultFrontDoorLog) : frontDoorLog);
  for (const char key : {'C', 'H'}) {
    logs.Names.emplace_back(CompletedLogName(settings.SpitfirePath, MenuFileName(key), key).View());
  }
  return logs;
}

std::size_t TailLinesEach(std::size_t files) {
  // The cursor's row, below the last line, is not among them.
  constexpr std::size_t kScreenful = ScreenModel::kRows - 1;
  return std::max<std::size_t>(1, kScreenful / std::max<std::size_t>(1, files));
}

namespace {

// A look at a file that only its own descriptor answers costs a system call;
// where the host does not say when a file changes, the names are looked at
// this often.
constexpr int kPollMs = 250;
constexpr std::size_t kReadBlock = 64 * 1024;
constexpr std::size_t kStreamFlushBytes = 64 * 1024;
std::uint64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
         static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

// A stream for a pipe: the glyphs of the stream's set, "\n" line ends, given
// out once a batch; notes on standard error, as a pipe's reader wants only
// the lines.
class StreamSink final : public FollowSink {
 public:
  // `closed`: standard output was closed at the start (it is /dev/null now),
  // so that the first write already counts as failed.
  explicit StreamSink(bool closed) : charset_(HostCharset(CharsetUse::kStream)), failed_(closed) {}
  void LineStart(const LineHead& head) override {
    charset_.AppendStream(head.Tag, out_);
    if (head.Kind == LineKind::kAlert) out_ += '!';
  }
  void Text(std::string_view text) override {
    charset_.AppendStream(text, out_);
    if (out_.size() >= kStreamFlushBytes) Flush();  // a large append: memory stays small
  }
  void EndLine() override { out_ += '\n'; }
  void Note(std::string_view line) override {
    const std::string text = "orvantis: " + EscapedText(line) + "\n";
    WriteAll(STDERR_FILENO, text);
  }
  bool NotesAmongLines() const override { return false; }
  // False once a write has failed.
  bool Flush() {
    if (!failed_ && !WriteAll(STDOUT_FILENO, out_)) failed_ = true;
    out_.clear();
    return !failed_;
  }

 private:
  Charset charset_;
  std::string out_;
  bool failed_;
};

struct Followed {
  std::string Name;
  std::string HostPath;  // as last resolved: the file, or as far as it goes
  FollowState State;
  LineAssembler Lines;
  UniqueFd File;
  // With no descriptor to spare, the file is opened at each look and let go
  // after it; Kept says which file it was, to know it again.
  bool Borrowed = false;
  FileIdentity Kept;
};

// The note and the system's words for an open that failed with `error`.
struct OpenFailure {
  FollowNote Note = FollowNote::kNone;
  std::string Cause;
};
OpenFailure FailedOpen(EntryKind what, int error) {
  switch (error) {
    case 0:
      return {UnfollowableNote(what), {}};
    case ENOENT:
      return {FollowNote::kGone, {}};
    case EACCES:
    case EPERM:
      return {FollowNote::kRefused, {}};
    case EMFILE:
    case ENFILE:
      return {FollowNote::kNoDescriptors, {}};
    default:
      return {FollowNote::kCannotOpen, std::strerror(error)};
  }
}

// True when nothing reads what is written to `fd` any more (a pipe's reader
// went); never waits.
bool ReaderGone(int fd) {
  pollfd output{fd, 0, 0};
  return poll(&output, 1, 0) == 1 && (output.revents & (POLLERR | POLLHUP)) != 0;
}

ReadAt ReaderOf(int fd) {
  return [fd](std::uint64_t at, char* buffer, std::size_t size) {
    const long got = ReadFollowedFile(fd, at, buffer, size);
    return got < 0 ? std::size_t{0} : static_cast<std::size_t>(got);
  };
}

class Follower {
 public:
  Follower(HostConsole& console, FollowSink& sink, const std::vector<std::string>& names,
           bool notified, const LineFilter& filter, FollowConsole* screen = nullptr)
      : console_(console), screen_(screen), printer_(sink, names, filter), notified_(notified) {
    for (const std::string& name : names) files_.push_back({name, {}, {}, {}, {}, false, {}});
    tailLines_ = screen_ != nullptr ? screen_->OpeningLines() : TailLinesEach(names.size());
    TakeSpare();
  }

  // Brings the console up to date; how long the wait may last: until the
  // next poll, a quiet line's time or the status line's turn (-1: no limit).
  int DrawAndTimeout(bool polling) {
    int timeoutMs = polling ? kPollMs : -1;
    const auto sooner = [&timeoutMs](int due) {
      if (due >= 0) timeoutMs = timeoutMs < 0 ? due : std::min(timeoutMs, due);
    };
    const std::uint64_t now = NowMs();
    if (screen_ != nullptr) {
      screen_->Update(now);
      sooner(screen_->TimeoutMs(now));
    }
    for (const Followed& file : files_) {
      if (const auto deadline = file.Lines.DeadlineMs()) {
        sooner(static_cast<int>(*deadline > now ? *deadline - now : 0));
      }
    }
    return timeoutMs;
  }

  // Runs until Q or Escape (true) or a failed output (false).
  bool Run(StreamSink* stream) {
    for (std::size_t i = 0; i < files_.size() && !quit_; ++i) Look(i, true, true);
    if (screen_ != nullptr) screen_->Opened();
    FileWatch::Watched watched;
    while (!quit_) {
      // Only a look at the names can lead to other directories: a line
      // appended costs no walk up the paths.
      if (namesLooked_) {
        namesLooked_ = false;
        watched = Rewatch();
      }
      if (watched.Added) {
        watched.Added = false;
        // What changed between the last look and the new watch is seen by
        // no notification: one more look at everything (which may lead to
        // yet other directories).
        for (std::size_t i = 0; i < files_.size() && !quit_; ++i) Look(i, true, false);
        continue;
      }
      const bool polling = !watched.All || starved_;
      if (stream != nullptr && !stream->Flush()) return false;
      const int timeoutMs = DrawAndTimeout(polling);
      // A pipe's reader that goes is seen at once, not at the next line
      // written, which on a quiet board may be hours away.
      const int output = stream != nullptr ? STDOUT_FILENO : -1;
      const bool changed = console_.WaitForKeyOr(watch_.Fd(), timeoutMs, output);
      TakeKeys();
      if (quit_) break;
      if (output >= 0 && ReaderGone(output)) {
        // As a write to it would end: by SIGPIPE, or where that is ignored,
        // as a failed write.
        std::raise(SIGPIPE);
        return false;
      }
      const FileWatch::Changes changes = changed ? watch_.Take() : FileWatch::Changes{};
      const bool pollDue = polling && NowMs() - lastPollMs_ >= static_cast<std::uint64_t>(kPollMs);
      if (pollDue) lastPollMs_ = NowMs();
      if (changes.Any || pollDue) {
        starved_ = false;
        for (std::size_t i = 0; i < files_.size() && !quit_; ++i) {
          Look(i, changes.Names || pollDue || !files_[i].File, false);
        }
      }
      const std::uint64_t later = NowMs();
      for (std::size_t i = 0; i < files_.size(); ++i) {
        std::vector<LinePiece> pieces;
        files_[i].Lines.Timeout(later, pieces);
        Print(i, pieces);
      }
    }
    if (stream == nullptr) printer_.Finish();
    if (screen_ != nullptr) screen_->Finish();
    return stream == nullptr || stream->Flush();
  }

 private:
  void Print(std::size_t file, const std::vector<LinePiece>& pieces) {
    for (const LinePiece& piece : pieces) printer_.Piece(file, piece);
  }

  // Keys end it: Q and Escape; on a terminal the console takes the rest.
  // Ctrl-C, and byte 3 off a terminal, never come here: the console takes
  // them as Ctrl-Break at the look.
  void TakeKeys() {
    while (!quit_ && console_.KeyWaiting()) {
      const char key = console_.GetKey();
      if (skipScanCode_) {
        // Its scan code may equal a letter: PgDn is Q.
        skipScanCode_ = false;
        if (screen_ != nullptr) quit_ = screen_->Key(true, static_cast<std::uint8_t>(key));
      } else if (key == kExtendedKey) {
        skipScanCode_ = true;
      } else if (screen_ != nullptr) {
        quit_ = screen_->Key(false, static_cast<std::uint8_t>(key));
      } else if (key == 'q' || key == 'Q' || key == '\x1b') {
        quit_ = true;
      }
    }
  }

  NamedEntry Resolve(Followed& file) {
    const NameTrace trace = names_.ExplainName(file.Name);
    file.HostPath = trace.HostPath;
    switch (trace.Problem) {
      case NameProblem::kNone:
        return LookAtHostPath(trace.HostPath);
      case NameProblem::kNotAFile:
        return {trace.Kind, {}};
      case NameProblem::kNoPermission:
        return {EntryKind::kNoPermission, {}};
      default:
        return {EntryKind::kMissing, {}};
    }
  }

  // The half line held for a file is shown as it stands, and its rest, if
  // it ever comes, does not continue it.
  void EndHeldLine(std::size_t index) {
    std::vector<LinePiece> pieces;
    files_[index].Lines.Flush(pieces);
    Print(index, pieces);
    printer_.Break(index);
    files_[index].Lines.Reset();
  }

  // One look at a file: what it holds beyond what was read, and, with
  // `names`, whether its name still leads to it.
  void Look(std::size_t index, bool names, bool start) {
    Followed& file = files_[index];
    namesLooked_ = namesLooked_ || names;
    // Resolving a name and opening a file want descriptors: the spare ones
    // are given up for them, so that running out of descriptors never makes
    // a log look gone or refused. A name alone needs them only once they
    // have run short: until then the free ones beside the spares serve.
    const bool release = !file.File.Valid() || file.Borrowed || (names && scarce_);
    if (release) {
      for (UniqueFd& spare : spares_) spare.Reset();
    }
    if (!file.Borrowed || TakeBack(file)) LookRounds(index, names, start);
    // Only a look that gave them up can have taken a descriptor for good.
    const bool spared = !release || TakeSpare();
    scarce_ = scarce_ || !spared;
    if (!spared && file.File.Valid()) {
      // Held, it would leave none for the others: it is opened at each look.
      const bool already = file.Borrowed;
      file.Borrowed = true;
      IdentityOf(file.File.Get(), file.Kept);
      file.File.Reset();
      TakeSpare();
      if (!already) printer_.Note(index, FollowNote::kNoDescriptors);
    } else if (file.File.Valid()) {
      file.Borrowed = false;
    }
  }

  // A borrowed file opened again by the name it was last found under; false
  // when no descriptor could be had (the clock brings the next try). Another
  // file under the name: the borrowed one is let go, and what was written to
  // it after the last look is out of reach.
  bool TakeBack(Followed& file) {
    EntryKind what = EntryKind::kRegularFile;
    int error = 0;
    file.File = OpenFollowedFile(file.HostPath, what, error);
    FileIdentity now;
    if (file.File.Valid() && IdentityOf(file.File.Get(), now) && now.SameFile(file.Kept)) {
      return true;
    }
    if (error == EMFILE || error == ENFILE) {
      starved_ = scarce_ = true;
      return false;
    }
    file.File.Reset();
    file.State.Dropped();
    file.Borrowed = false;
    return true;
  }

  void LookRounds(std::size_t index, bool names, bool start) {
    Followed& file = files_[index];
    // A replaced file is read from its start at once: a few rounds at most.
    for (int round = 0; round < 4 && !quit_; ++round) {
      FileIdentity held;
      const bool holding = file.File.Valid() && IdentityOf(file.File.Get(), held);
      NamedEntry named;
      if (names) named = Resolve(file);
      const FollowPlan plan = file.State.Plan(holding ? &held : nullptr, names ? &named : nullptr,
                                              holding ? ReaderOf(file.File.Get()) : ReadAt{});
      if (plan.Note != FollowNote::kNone) {
        EndHeldLine(index);
        printer_.Note(index, plan.Note);
      }
      if (plan.ReadTo > plan.ReadFrom && !ReadHeld(index, plan.ReadFrom, plan.ReadTo)) return;
      if (plan.Drop) {
        EndHeldLine(index);
        file.File.Reset();
        file.State.Dropped();
      }
      printer_.Note(index, plan.LeftNote);
      if (!plan.Open) return;
      EntryKind what = EntryKind::kRegularFile;
      int error = 0;
      file.File = OpenFollowedFile(file.HostPath, what, error);
      if (!file.File.Valid()) {
        const OpenFailure failure = FailedOpen(what, error);
        // No event may come to try again: the next looks come by the clock.
        if (failure.Note == FollowNote::kNoDescriptors) starved_ = scarce_ = true;
        printer_.Note(index, file.State.OpenFailed(failure.Note), failure.Cause);
        return;
      }
      std::uint64_t startAt = 0;
      FileIdentity opened;
      const ReadAt readOpened = ReaderOf(file.File.Get());
      if (start && IdentityOf(file.File.Get(), opened)) {
        startAt = TailStart(opened.Size, tailLines_, readOpened);
      }
      file.Lines.Reset();
      printer_.Note(index, file.State.Opened(startAt, readOpened));
      names = false;  // the name was just followed to this file
    }
  }

  // Reads the held file from `from` to `to` (or to where a read gives
  // nothing) into lines; false when a read failed and the file was dropped.
  bool ReadHeld(std::size_t index, std::uint64_t from, std::uint64_t to) {
    Followed& file = files_[index];
    char block[kReadBlock];
    while (from < to && !quit_) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(kReadBlock, to - from));
      const long got = ReadFollowedFile(file.File.Get(), from, block, want);
      if (got < 0) {
        EndHeldLine(index);
        file.File.Reset();
        printer_.Note(index, file.State.ReadFailed());
        return false;
      }
      if (got == 0) break;  // cut short meanwhile: the next look says so
      const std::string_view bytes(block, static_cast<std::size_t>(got));
      std::vector<LinePiece> pieces;
      file.Lines.Add(bytes, NowMs(), pieces);
      Print(index, pieces);
      from += static_cast<std::uint64_t>(got);
      file.State.Read(from, bytes);
      TakeKeys();  // a large append still stops at a key
    }
    return true;
  }

  // Descriptors kept for the looks (copies of standard input's), and as
  // many more seen to be free; false when they cannot all be had.
  bool TakeSpare() {
    bool all = true;
    for (UniqueFd& spare : spares_) {
      if (!spare.Valid()) spare = UniqueFd(fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0));
      all = all && spare.Valid();
    }
    for (std::size_t i = kKeptSpares; i < spares_.size(); ++i) spares_[i].Reset();
    return all;
  }

  // Watches the directories that decide each name; All is false when the
  // host will not say of every change (the names are then looked at every
  // kPollMs).
  FileWatch::Watched Rewatch() {
    std::vector<std::string> directories;
    // Told not to trust the notifications: none are asked for, as on a
    // network file system that never sends them.
    if (!notified_) {
      watch_.WatchDirectories(directories);
      return {};
    }
    bool notified = watch_.Fd() >= 0;
    for (const Followed& file : files_) {
      if (file.HostPath.empty()) {
        notified = false;
        continue;
      }
      for (const std::string& directory : WatchedDirectoriesOf(file.HostPath)) {
        if (std::find(directories.begin(), directories.end(), directory) != directories.end()) {
          continue;
        }
        directories.push_back(directory);
        notified = notified && ChangesNotifiedHere(directory);
      }
    }
    FileWatch::Watched watched = watch_.WatchDirectories(directories);
    watched.All = watched.All && notified;
    return watched;
  }

  HostConsole& console_;
  FollowConsole* screen_;
  FollowPrinter printer_;
  // Each name as the program's open would take it: the names alone, no DOS
  // services. The same names are looked at again and again, mostly in
  // directories that have not changed.
  HostNames names_{HostNames::Listings::kWhileUnchanged};
  FileWatch watch_;
  std::vector<Followed> files_;
  std::size_t tailLines_ = 1;
  std::uint64_t lastPollMs_ = 0;
  // An open looks at the entry through one descriptor and opens it through
  // another: two kept. A library's own pipe at any moment (a sanitizer
  // looking at memory) wants two more left free.
  static constexpr std::size_t kKeptSpares = 2;
  std::array<UniqueFd, kKeptSpares * 2> spares_;
  bool notified_;         // false: the host's notifications are not trusted
  bool starved_ = false;  // a log waits for a descriptor
  bool scarce_ = false;   // the spares could not all be had once
  bool skipScanCode_ = false;
  bool namesLooked_ = true;  // since the directories were last watched
  bool quit_ = false;
};

}  // namespace

std::optional<bool> ParsePollSetting(const char* value) {
  if (value == nullptr || std::string_view(value).empty() || std::string_view(value) == "0") {
    return false;
  }
  if (std::string_view(value) == "1") return true;
  return std::nullopt;
}

int FollowOnHost(const std::vector<std::string>& arguments, std::string_view usage,
                 bool outputClosed) {
  std::optional<FollowArguments> parsed = ParseFollowArguments(arguments);
  if (!parsed) {
    std::fwrite(usage.data(), 1, usage.size(), stderr);
    return 2;
  }
  const char* pollSetting = std::getenv("ORVANTIS_FOLLOW_POLL");
  const std::optional<bool> poll = ParsePollSetting(pollSetting);
  if (!poll) {
    std::fprintf(stderr, "orvantis: ORVANTIS_FOLLOW_POLL: \"%s\" is neither 1 nor 0\n",
                 EscapedText(pollSetting).c_str());
    return 2;
  }
  std::vector<std::string>& names = parsed->Names;
  if (names.empty()) {
    PosixDos dos;
    BoardLogs logs = BoardLogNames(dos);
    if (!logs.Problem.empty()) {
      std::fprintf(stderr, "orvantis: --follow: %s\n", logs.Problem.c_str());
      return 1;
    }
    names = std::move(logs.Names);
  }
  const std::unique_ptr<HostConsole> console = OpenHostConsole(outputClosed);
  if (console->ShowsScreen()) {
    FollowConsole screen(*console, names, parsed->Filter);
    // The alerts are the printer's to judge; the view filters what it keeps.
    const LineFilter alerts{{}, {}, parsed->Filter.Alert};
    Follower follower(*console, screen, names, !*poll, alerts, &screen);
    follower.Run(nullptr);
    return 0;
  }
  StreamSink stream(outputClosed);
  Follower follower(*console, stream, names, !*poll, parsed->Filter);
  return follower.Run(&stream) ? 0 : StreamOutputFailed();
}
