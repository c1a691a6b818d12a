#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/FixedString.h"

// The SAUCE record that art editors append to a screen file: 128 bytes at
// its very end, after a Ctrl-Z, and before it an optional comment block
// ("COMNT" and 64 bytes a line). Every offset is named once, here.
namespace SauceLayout {
struct Field {
  std::size_t Offset;
  std::size_t Size;
};
inline constexpr std::size_t kRecordSize = 128;
inline constexpr Field Id{0, 5};  // "SAUCE"
inline constexpr Field Version{5, 2};
inline constexpr Field Title{7, 35};
inline constexpr Field Author{42, 20};
inline constexpr Field Group{62, 20};
inline constexpr Field Date{82, 8};  // CCYYMMDD
inline constexpr Field FileSize{90, 4};
inline constexpr Field DataType{94, 1};
inline constexpr Field FileType{95, 1};
inline constexpr Field Info1{96, 2};  // a character file's width
inline constexpr Field Info2{98, 2};  // its lines
inline constexpr Field Info3{100, 2};
inline constexpr Field Info4{102, 2};
inline constexpr Field Comments{104, 1};
inline constexpr Field Flags{105, 1};
inline constexpr Field FontName{106, 22};
static_assert(FontName.Offset + FontName.Size == kRecordSize);

inline constexpr std::string_view kCommentId = "COMNT";
inline constexpr std::size_t kCommentLine = 64;
inline constexpr std::size_t kMostComments = 255;
// The file's last bytes that hold a record and its largest comment block.
inline constexpr std::size_t kTailBytes =
    kRecordSize + kCommentId.size() + kCommentLine * kMostComments;

// Flags of character and binary-text files.
inline constexpr std::uint8_t kIceColours = 0x01;  // bit 7 of an attribute: a bright background
inline constexpr int kLetterSpacingShift = 1;      // 2 bits: legacy, 8, 9 pixels, invalid
inline constexpr int kAspectShift = 3;             // 2 bits: legacy, stretch, square, invalid

inline constexpr std::uint8_t kCharacterData = 1;
inline constexpr std::uint8_t kBinaryTextData = 5;
}  // namespace SauceLayout

// The record's fields as the file holds them: texts in code page 437 with
// their padding (blanks, or NULs) dropped.
struct SauceRecord {
  FixedString<2> Version;
  FixedString<35> Title;
  FixedString<20> Author;
  FixedString<20> Group;
  FixedString<8> Date;
  std::uint32_t FileSize = 0;
  std::uint8_t DataType = 0;
  std::uint8_t FileType = 0;
  std::uint16_t Info1 = 0;
  std::uint16_t Info2 = 0;
  std::uint16_t Info3 = 0;
  std::uint16_t Info4 = 0;
  std::uint8_t CommentLines = 0;  // as the record announces them
  std::uint8_t Flags = 0;
  FixedString<22> FontName;
  std::vector<FixedString<64>> Comments;  // empty when the block is not there

  // The flags mean something only for character and binary-text files.
  bool HasTextFlags() const {
    return DataType == SauceLayout::kCharacterData || DataType == SauceLayout::kBinaryTextData;
  }
  bool IceColours() const { return HasTextFlags() && (Flags & SauceLayout::kIceColours) != 0; }
};

// What the end of a file holds. `tail` is the file's last bytes
// (SauceLayout::kTailBytes of them, or the whole file if shorter).
struct SauceFound {
  std::optional<SauceRecord> Record;
  // A record begun ("SAUCE" in the last 128 bytes) that the file cuts short:
  // the bytes it has; 0 when there is none.
  std::size_t CutShortBytes = 0;
  // Where the drawing ends: before the record and its comment block.
  std::uint64_t DataEnd = 0;
};
SauceFound FindSauce(std::uint64_t fileSize, std::string_view tail);

inline constexpr std::size_t kSauceRecordBytes = SauceLayout::kRecordSize;
inline constexpr std::size_t kSauceTailBytes = SauceLayout::kTailBytes;
