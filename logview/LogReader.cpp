#include "logview/LogReader.h"

#include <algorithm>
#include <cstring>

#include "logview/PlainLines.h"

LogReader::LogReader(Dos& dos, FileHandle file, std::size_t blockSize, ScanFunction scan,
                     WindowSource* windows, std::size_t windowSize)
    : dos_(dos),
      file_(file),
      blockSize_(std::clamp<std::size_t>(blockSize, 1, kBlockSize)),
      scan_(scan),
      windows_(windows),
      windowSize_(windows == nullptr ? 0 : windowSize) {
  data_ = buffer_.data();
}

DosResult<LogReader::Refilled> LogReader::Refill(std::size_t keepFrom) {
  const std::size_t kept = end_ - keepFrom;
  const std::size_t newBegin = kReserve - kept;
  std::memmove(buffer_.data() + newBegin, buffer_.data() + keepFrom, kept);
  const std::ptrdiff_t shift =
      static_cast<std::ptrdiff_t>(keepFrom) - static_cast<std::ptrdiff_t>(newBegin);
  begin_ = newBegin;
  end_ = kReserve;
  origin_ += shift;
  position_ = static_cast<std::size_t>(std::max<std::ptrdiff_t>(
      static_cast<std::ptrdiff_t>(position_) - shift, static_cast<std::ptrdiff_t>(newBegin)));
  const DosResult<std::size_t> got = dos_.Read(file_, buffer_.data() + end_, blockSize_);
  if (!got.Ok()) return {{}, got.Error};
  const std::size_t bytes = std::min(got.Value, blockSize_);
  end_ += bytes;
  return {{shift, bytes}};
}

DosResult<bool> LogReader::Fill() {
  if (position_ < end_) return {true};
  const DosResult<Refilled> refilled = Refill(end_);
  if (!refilled.Ok()) return {false, refilled.Error};
  return {refilled.Value.Bytes != 0};
}

DosError LogReader::ReadLine(LogLine& line) {
  line = std::string_view();
  for (;;) {
    const DosResult<bool> filled = Fill();
    if (!filled.Ok()) return filled.Error;
    if (!filled.Value) return DosErrors::kNone;
    if (afterCarriageReturn_) {
      afterCarriageReturn_ = false;
      if (buffer_[position_] == kLineFeed) {
        ++position_;
        continue;
      }
    }
    const char* from = buffer_.data() + position_;
    std::size_t span = end_ - position_;
    const char* lineEnd = static_cast<const char*>(std::memchr(from, kCarriageReturn, span));
    if (lineEnd != nullptr) span = static_cast<std::size_t>(lineEnd - from);
    const char* fileEnd = static_cast<const char*>(std::memchr(from, kEndOfFile, span));
    if (fileEnd != nullptr) span = static_cast<std::size_t>(fileEnd - from);
    line += std::string_view(from, span);
    position_ += span;
    if (fileEnd != nullptr) return DosErrors::kNone;  // the Ctrl-Z stays: the file ends there
    if (lineEnd != nullptr) {
      ++position_;
      afterCarriageReturn_ = true;
      return DosErrors::kNone;
    }
  }
}

DosResult<bool> LogReader::AtEnd() {
  for (;;) {
    const DosResult<bool> filled = Fill();
    if (!filled.Ok()) return {false, filled.Error};
    if (!filled.Value) return {true};
    if (afterCarriageReturn_) {
      afterCarriageReturn_ = false;
      if (buffer_[position_] == kLineFeed) {
        ++position_;
        continue;
      }
    }
    return {buffer_[position_] == kEndOfFile};
  }
}

LogReader::PlainLines LogReader::PeekPlainLines(std::size_t maxLines) const {
  if (afterCarriageReturn_ || position_ >= end_ || maxLines == 0) return {};
  const char* const from = data_ + position_;
  static const PlainLinesFunction find = FastestPlainLines();
  const PlainRun run = find(from, end_ - position_, maxLines);
  return {std::string_view(from, run.Bytes), run.Lines, run.Bells};
}

LogReader::SearchResult LogReader::EndOfSearch(std::size_t at, std::ptrdiff_t floor,
                                               std::uint64_t lineEnds) {
  // Whether a last line without a line end follows the last carriage return:
  // it is read as a line of its own.
  bool lastLineOpen = true;
  afterCarriageReturn_ = false;
  const auto signedAt = static_cast<std::ptrdiff_t>(at);
  const std::ptrdiff_t low = std::max({signedAt - static_cast<std::ptrdiff_t>(kLookBehind), floor,
                                       static_cast<std::ptrdiff_t>(begin_)});
  if (const void* lineEnd = memrchr(buffer_.data() + low, kCarriageReturn,
                                    static_cast<std::size_t>(signedAt - low))) {
    std::size_t start =
        static_cast<std::size_t>(static_cast<const char*>(lineEnd) - buffer_.data()) + 1;
    afterCarriageReturn_ = start == at;
    if (start < at && buffer_[start] == kLineFeed) ++start;
    lastLineOpen = start < at;
  }
  position_ = at;
  // Even an empty file gives one line: the empty read at its end.
  return {false, std::max<std::uint64_t>(lineEnds + (lastLineOpen ? 1 : 0), 1)};
}

DosResult<LogReader::SearchResult> LogReader::ReadUntilNotEmpty(LogLine& line, Progress& progress) {
  for (std::uint64_t lines = 1;; ++lines) {
    if (const DosError error = ReadLine(line); error != DosErrors::kNone) return {{}, error};
    if (!line.Empty()) return {{true, lines}};
    const DosResult<bool> atEnd = AtEnd();
    if (!atEnd.Ok()) return {{}, atEnd.Error};
    if (atEnd.Value) return {{false, lines}};
    if (lines % 4096 == 0) progress.LinesRead(lines);
  }
}

DosResult<LogReader::SearchResult> LogReader::ReadUntil(std::string_view needle, LogLine& line,
                                                        Progress& progress) {
  if (needle.empty()) return ReadUntilNotEmpty(line, progress);
  // Lines hold no carriage return and no Ctrl-Z, and keep at most 80
  // characters: a needle beyond that is looked for in vain, to the end.
  const bool findable =
      needle.size() <= kKeptCharacters &&
      needle.find_first_of(std::string_view("\r\x1a", 2)) == std::string_view::npos;
  const DosResult<bool> filled = Fill();
  if (!filled.Ok()) return {{}, filled.Error};
  // The line feed of a carriage return already taken belongs to it.
  if (afterCarriageReturn_ && filled.Value) {
    afterCarriageReturn_ = false;
    if (buffer_[position_] == kLineFeed) ++position_;
  }
  // The start of the file tells which of the needle's bytes are rare in it;
  // a few pages say as much as a block and take a tenth of the time.
  constexpr std::size_t kSampleBytes = 16 * 1024;
  Sought sought;
  sought.Needle = needle;
  sought.Filter =
      findable ? ChoosePrefilter(needle, std::string_view(buffer_.data() + position_,
                                                          std::min(end_ - position_, kSampleBytes)))
               : EndOnlyPrefilter();
  // A candidate's first byte of the pair at q needs this many bytes after q
  // for the rest of the needle.
  sought.BytesAfter = findable ? needle.size() - 1 - sought.Filter.FirstOffset : 0;
  sought.FirstOffset = static_cast<std::ptrdiff_t>(sought.Filter.FirstOffset);
  sought.Scan = scan_;

  // The search's first line begins at Floor, which moves out in front of
  // the buffer as blocks go by.
  Scanned scanned{static_cast<std::ptrdiff_t>(position_), position_, 0};
  bool mapTried = windowSize_ == 0;
  for (;;) {
    // Candidates are looked at only where the whole needle is in the buffer.
    const std::size_t limit =
        std::max(scanned.From, end_ >= sought.BytesAfter ? end_ - sought.BytesAfter : 0);
    const ScanStop stop = ScanLinesTo({data_, begin_}, scanned, sought, limit);
    if (stop.Kind == StopKind::Match) {
      position_ = stop.At;
      afterCarriageReturn_ = false;
      if (const DosError error = ReadLine(line); error != DosErrors::kNone) return {{}, error};
      return {{true, scanned.LineEnds + 1}};
    }
    if (stop.Kind == StopKind::EndOfFile) {
      line = std::string_view();
      return {EndOfSearch(stop.At, scanned.Floor, scanned.LineEnds)};
    }
    progress.LinesRead(scanned.LineEnds);

    // Once the bytes to keep in front of the scan lie in the file, a large
    // file is searched on over mapped windows.
    if (!mapTried && origin_ + static_cast<std::int64_t>(scanned.From) >=
                         static_cast<std::int64_t>(kKeepBehind)) {
      mapTried = true;
      WindowedSearch windowed(dos_, *windows_, file_, windowSize_);
      const DosResult<std::uint64_t> size = dos_.FileSize(file_);
      const auto read = static_cast<std::uint64_t>(origin_ + static_cast<std::int64_t>(end_));
      if (size.Ok() && windowed.Worth(size.Value, read)) {
        const WindowedSearch::Place reached =
            windowed.Run({origin_ + static_cast<std::int64_t>(scanned.From),
                          origin_ + scanned.Floor, scanned.LineEnds},
                         sought, progress, windows_->ReadAsOneStream(file_, read));
        if (const DosError error = ResumeReading(scanned, reached); error != DosErrors::kNone) {
          return {{}, error};
        }
        continue;
      }
    }

    const std::size_t keepFrom = std::max(limit > kKeepBehind ? limit - kKeepBehind : 0, begin_);
    const DosResult<Refilled> refilled = Refill(keepFrom);
    if (!refilled.Ok()) return {{}, refilled.Error};
    scanned.Floor -= refilled.Value.Shift;
    scanned.From =
        static_cast<std::size_t>(static_cast<std::ptrdiff_t>(scanned.From) - refilled.Value.Shift);
    if (refilled.Value.Bytes == 0) {
      // The end: the last few bytes, too few for the needle, still count.
      const std::size_t at = scan_(data_, scanned.From, end_, EndOnlyPrefilter(), scanned.LineEnds);
      line = std::string_view();
      return {EndOfSearch(at, scanned.Floor, scanned.LineEnds)};
    }
  }
}

DosError LogReader::ResumeReading(Scanned& scanned, const WindowedSearch::Place& place) {
  std::int64_t scanAt = place.ScanAt;
  std::int64_t floorAt = place.FloorAt;
  // A file cut short before the position reached (the pages past its new
  // end may have shown zeros first) goes on from its new end.
  if (const DosResult<std::uint64_t> size = dos_.FileSize(file_); size.Ok()) {
    scanAt = std::min(scanAt, static_cast<std::int64_t>(size.Value));
  }
  floorAt = std::min(floorAt, scanAt);
  const std::int64_t from =
      std::max<std::int64_t>(scanAt - static_cast<std::int64_t>(kKeepBehind), 0);
  data_ = buffer_.data();
  origin_ = from - static_cast<std::int64_t>(kReserve);
  begin_ = end_ = position_ = kReserve;
  if (const DosError error = dos_.Seek(file_, static_cast<std::uint64_t>(from));
      error != DosErrors::kNone) {
    return error;
  }
  // At least up to the scan's position, unless the file now ends before it:
  // the search then goes on from its new end.
  const auto scanIndex = static_cast<std::size_t>(scanAt - origin_);
  do {
    const std::size_t room = std::min(blockSize_, buffer_.size() - end_);
    const DosResult<std::size_t> got = dos_.Read(file_, buffer_.data() + end_, room);
    if (!got.Ok()) return got.Error;
    if (got.Value == 0) break;
    end_ += std::min(got.Value, room);
  } while (end_ < scanIndex);
  scanned = {floorAt - origin_, std::min(scanIndex, end_), place.LineEnds};
  return DosErrors::kNone;
}
