// The SAUCE record at a screen file's end: its fields, its comment block,
// and records that are cut short or damaged.
#include "screenfile/Sauce.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Overwrites bytes in place with a run of the same length, so the record keeps its size and later
// offsets stay valid. A value shorter than its field leaves the old padding behind it; nothing
// here checks that the value fits the field.
void Put(std::string& record, SauceLayout::Field field, std::string_view bytes) {
  record.replace(field.Offset, bytes.size(), bytes);
}
void PutNumber(std::string& record, SauceLayout::Field field, std::uint32_t value) {
  for (std::size_t i = 0; i < field.Size; ++i) {
    // Low byte first: 80 in a two-byte field becomes 0x50, 0x00. Fields may be at most four bytes
    // wide, since shifting a 32-bit value by 32 or more is undefined.
    record[field.Offset + i] = static_cast<char>(value >> (8 * i));
  }
}

// A complete record without comments; the tests alter copies of it. Starting from blanks gives the
// short text fields their padding.
std::string Record() {
  std::string record(SauceLayout::kRecordSize, ' ');
  Put(record, SauceLayout::Id, "SAUCE");
  Put(record, SauceLayout::Version, "00");
  Put(record, SauceLayout::Title, "Main \x8enu");  // code page 437 text
  Put(record, SauceLayout::Author, "Sysop");
  Put(record, SauceLayout::Group, "Brindlewick");
  Put(record, SauceLayout::Date, "19940612");
  PutNumber(record, SauceLayout::FileSize, 10);
  PutNumber(record, SauceLayout::DataType, 1);
  PutNumber(record, SauceLayout::FileType, 1);
  PutNumber(record, SauceLayout::Info1, 80);
  PutNumber(record, SauceLayout::Info2, 25);
  PutNumber(record, SauceLayout::Info3, 0);
  PutNumber(record, SauceLayout::Info4, 0);
  PutNumber(record, SauceLayout::Comments, 0);
  // Shifts bind tighter than the ors, so this is 1 + 4 + 16 = 0x15: iCE colours on, letter spacing
  // 2 and aspect 2.
  PutNumber(record, SauceLayout::Flags, 0x01 | 2 << 1 | 2 << 3);
  // Filled to the whole field size so that NULs, not the record's blanks, follow the name.
  std::string font(SauceLayout::FontName.Size, '\0');
  font.replace(0, 7, "IBM VGA");
  Put(record, SauceLayout::FontName, font);
  return record;
}

// Hands over the full file size but only the tail bytes, so DataEnd can count from the start of
// the file. The min keeps the subtraction from wrapping when the file is shorter than the tail.
SauceFound Find(const std::string& file) {
  return FindSauce(file.size(), std::string_view(file).substr(
                                    file.size() - std::min(file.size(), kSauceTailBytes)));
}

TEST(Sauce, TheFieldsOfARecord) {
  const std::string art = "0123456789\x1a";
  const SauceFound found = Find(art + Record());
  ASSERT_TRUE(found.Record);
  const SauceRecord& sauce = *found.Record;
  EXPECT_EQ(sauce.Version, "00");
  EXPECT_EQ(sauce.Title, "Main \x8enu");
  EXPECT_EQ(sauce.Author, "Sysop") << "the padding is dropped";
  EXPECT_EQ(sauce.Group, "Brindlewick");
  EXPECT_EQ(sauce.Date, "19940612");
  EXPECT_EQ(sauce.FileSize, 10u);
  EXPECT_EQ(sauce.DataType, 1);
  EXPECT_EQ(sauce.FileType, 1);
  EXPECT_EQ(sauce.Info1, 80);
  EXPECT_EQ(sauce.Info2, 25);
  EXPECT_TRUE(sauce.IceColours());
  EXPECT_EQ((sauce.Flags >> SauceLayout::kLetterSpacingShift) & 3, 2);
  EXPECT_EQ((sauce.Flags >> SauceLayout::kAspectShift) & 3, 2);
  EXPECT_EQ(sauce.FontName, "IBM VGA") << "NUL padding too";
  EXPECT_TRUE(sauce.Comments.empty());
  EXPECT_EQ(found.DataEnd, art.size());
}

TEST(Sauce, CommentsShortAndDamagedRecords) {
  std::string twoLines = Record();
  PutNumber(twoLines, SauceLayout::Comments, 2);
  // Five bytes of marker and two 64-byte lines, one padded with blanks (10 + 54) and one with NULs
  // (6 + 58).
  const std::string block = "COMNT" + std::string("first line") + std::string(54, ' ') +
                            std::string("second") + std::string(58, '\0');
  std::string notIce = Record();
  PutNumber(notIce, SauceLayout::DataType, 2);  // a bitmap: the flags mean nothing
  // Comments and Ice are compared only when a record is found. DataEnd stops before the comment
  // block if there is one; a cut-short record still counts as data, so 4 + 100 gives 104.
  struct {
    const char* What;
    std::string File;
    bool Record;
    std::size_t Comments;
    std::size_t CutShort;
    std::uint64_t DataEnd;
    bool Ice;
  } const cases[] = {
      {"no record", "art", false, 0, 0, 3, false},
      {"a comment block", "art\x1a" + block + twoLines, true, 2, 0, 4, true},
      {"comments announced without their block", "art\x1a" + twoLines, true, 0, 0, 4, true},
      {"a record cut short", "art\x1a" + Record().substr(0, 100), false, 0, 100, 104, false},
      {"a file shorter than a record", "SAUCE00 short", false, 0, 13, 13, false},
      {"SAUCE00 too far from the end", "SAUCE00" + std::string(200, ' '), false, 0, 0, 207, false},
      {"the flags of a bitmap are not iCE", "art" + notIce, true, 0, 0, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const SauceFound found = Find(c.File);
    EXPECT_EQ(found.Record.has_value(), c.Record);
    EXPECT_EQ(found.CutShortBytes, c.CutShort);
    EXPECT_EQ(found.DataEnd, c.DataEnd);
    if (found.Record) {
      EXPECT_EQ(found.Record->Comments.size(), c.Comments);
      EXPECT_EQ(found.Record->IceColours(), c.Ice);
    }
  }
  // The table checks only how many comment lines there are; this checks their text without
  // padding.
  const SauceFound found = Find("art\x1a" + block + twoLines);
  ASSERT_TRUE(found.Record);
  EXPECT_EQ(found.Record->Comments[0], "first line");
  EXPECT_EQ(found.Record->Comments[1], "second");
}

}  // namespace
