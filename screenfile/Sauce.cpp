/*
 * Finds the metadata record at the end of a file, given the file's size and its last bytes.
 * FindSauce cuts fixed-position fields out of the record and turns them into numbers or trimmed
 * text through the helpers. Meanwhile DataEnd starts at the file size and moves back past each
 * trailing part that is recognised, so it marks where the content stops.
 */
#include "screenfile/Sauce.h"

namespace {

std::string_view FieldBytes(std::string_view record, SauceLayout::Field field) {
  return record.substr(field.Offset, field.Size);
}

std::uint32_t Number(std::string_view record, SauceLayout::Field field) {
  std::uint32_t value = 0;
  const std::string_view bytes = FieldBytes(record, field);
  // Runs from the last byte to the first, so the bytes 34 12 (hex) give 0x1234.
  for (std::size_t i = bytes.size(); i > 0; --i) {
    value = value << 8 | static_cast<std::uint8_t>(bytes[i - 1]);  // little-endian
  }
  return value;
}

// Editors pad with blanks, some with NULs; a NUL also ends a C string early.
std::string_view Text(std::string_view bytes) {
  // Without a NUL, find gives npos and substr keeps the whole field.
  bytes = bytes.substr(0, bytes.find('\0'));
  const std::size_t end = bytes.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : bytes.substr(0, end + 1);
}

}  // namespace

SauceFound FindSauce(std::uint64_t fileSize, std::string_view tail) {
  using namespace SauceLayout;
  SauceFound found;
  found.DataEnd = fileSize;
  if (tail.size() > fileSize) return found;
  constexpr std::string_view kId = "SAUCE00";
  // The size test must come first: with a shorter tail the subtraction would wrap around.
  if (tail.size() < kRecordSize || !tail.substr(tail.size() - kRecordSize).starts_with(kId)) {
    // A record that the file ends inside of: begun in its last 127 bytes.
    const std::string_view last = tail.substr(tail.size() - std::min(tail.size(), kRecordSize - 1));
    // The last id wins, and the count runs from its first byte to the end of the file; DataEnd
    // stays at the file size.
    const std::size_t at = last.rfind(kId);
    if (at != std::string_view::npos) found.CutShortBytes = last.size() - at;
    return found;
  }
  const std::string_view record = tail.substr(tail.size() - kRecordSize);
  SauceRecord sauce;
  sauce.Version = FieldBytes(record, Version);
  sauce.Title = Text(FieldBytes(record, Title));
  sauce.Author = Text(FieldBytes(record, Author));
  sauce.Group = Text(FieldBytes(record, Group));
  sauce.Date = Text(FieldBytes(record, Date));
  sauce.FileSize = Number(record, FileSize);
  sauce.DataType = static_cast<std::uint8_t>(Number(record, DataType));
  sauce.FileType = static_cast<std::uint8_t>(Number(record, FileType));
  sauce.Info1 = static_cast<std::uint16_t>(Number(record, Info1));
  sauce.Info2 = static_cast<std::uint16_t>(Number(record, Info2));
  sauce.Info3 = static_cast<std::uint16_t>(Number(record, Info3));
  sauce.Info4 = static_cast<std::uint16_t>(Number(record, Info4));
  sauce.CommentLines = static_cast<std::uint8_t>(Number(record, Comments));
  sauce.Flags = static_cast<std::uint8_t>(Number(record, Flags));
  sauce.FontName = Text(FieldBytes(record, FontName));
  found.DataEnd = fileSize - kRecordSize;

  const std::size_t blockSize = kCommentId.size() + kCommentLine * sauce.CommentLines;
  // A tail too short for the claimed comment lines leaves Comments empty and DataEnd at the
  // record's start, so the caller has to pass enough bytes for both.
  if (sauce.CommentLines > 0 && tail.size() >= kRecordSize + blockSize) {
    const std::string_view block = tail.substr(tail.size() - kRecordSize - blockSize, blockSize);
    // Without the id the bytes count as content, though CommentLines keeps the number the record
    // claims.
    if (block.starts_with(kCommentId)) {
      for (std::size_t line = 0; line < sauce.CommentLines; ++line) {
        sauce.Comments.emplace_back(
            Text(block.substr(kCommentId.size() + line * kCommentLine, kCommentLine)));
      }
      found.DataEnd -= blockSize;
    }
  }
  found.Record = std::move(sauce);
  return found;
}
