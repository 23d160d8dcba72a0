/*
 * Pins the 15-byte layout by comparing encoded records with hexadecimal text. Decoding is then
 * checked by a round trip over the whole instruction table and by one hand-written record with
 * bytes behind its terminator.
 */
#include "optable/opcode_record.h"

#include <string>

#include "gtest/gtest.h"
#include "optable/opcode_rows.h"

namespace vasko {
namespace {

// Splits each byte into two digits: 0xC1 gives 12 and 1, printed as C1.
std::string Hex(const RecordBytes& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const unsigned char b : bytes) {
    if (!text.empty()) text.push_back(' ');
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 15]);
  }
  return text;
}

OpcodeRecord Record(std::string_view name, std::uint16_t base,
                    std::uint16_t format, std::uint16_t operand) {
  OpcodeRecord record;
  record.Mnemonic.fill('?');
  // ABCD gets its zero at index 4 and keeps the filler at 5 to 8. A name of nine characters leaves
  // no index for a zero.
  for (std::size_t i = 0; i < kMnemonicSize; ++i) {
    if (i < name.size()) {
      record.Mnemonic[i] = name[i];
    } else if (i == name.size()) {
      record.Mnemonic[i] = '\0';
    }
  }
  record.BaseWord = base;
  record.FormatFlags = format;
  record.OperandFlags = operand;
  return record;
}

TEST(OpcodeRecordBytes, NameThenThreeWordsLowByteFirst) {
  struct Case {
    OpcodeRecord record;
    const char* bytes;
  };
  // Name bytes behind the terminator hold '?' here: they are written as 0.
  // clang-format off
  const Case cases[] = {
      {Record("ABCD", 0xC100, 0x0007, 0x0000),
       "41 42 43 44 00 00 00 00 00 00 C1 07 00 00 00"},
      {Record("MOVE", 0x0000, 0x0000, 0x8008),
       "4D 4F 56 45 00 00 00 00 00 00 00 00 00 08 80"},
      {Record("ILLEGAL", 0x4AFC, 0x0000, 0x0000),
       "49 4C 4C 45 47 41 4C 00 00 FC 4A 00 00 00 00"},
      {Record("OR", 0x8000, 0x0200, 0x1000),
       "4F 52 00 00 00 00 00 00 00 00 80 00 02 00 10"},
      {Record("UNLK", 0x4E58, 0x0002, 0x0000),
       "55 4E 4C 4B 00 00 00 00 00 58 4E 02 00 00 00"},
      {Record("EXG", 0xC100, 0x8000, 0x0000),
       "45 58 47 00 00 00 00 00 00 00 C1 00 80 00 00"},
      {Record("", 0xFFFF, 0x1234, 0xABCD),
       "00 00 00 00 00 00 00 00 00 FF FF 34 12 CD AB"},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(EncodeRecord(c.record)), c.bytes);
  }
}

TEST(OpcodeRecordBytes, NineLetterNameFillsTheFieldWithoutTerminator) {
  // The copy in EncodeRecord ends at the field size here, not at a zero, and the first word must
  // still start at byte 9.
  const RecordBytes bytes = EncodeRecord(Record("ABCDEFGHI", 1, 2, 3));
  EXPECT_EQ(Hex(bytes), "41 42 43 44 45 46 47 48 49 01 00 02 00 03 00");
}

TEST(OpcodeRecordBytes, DecodeReadsBackEveryRow) {
  for (const OpcodeRecord& row : OpcodeRows()) {
    const OpcodeRecord back = DecodeRecord(EncodeRecord(row));
    // Compares all nine name bytes, so it holds only because the rows have zeros behind their
    // names.
    EXPECT_EQ(back.Mnemonic, row.Mnemonic);
    EXPECT_EQ(back.BaseWord, row.BaseWord);
    EXPECT_EQ(back.FormatFlags, row.FormatFlags);
    EXPECT_EQ(back.OperandFlags, row.OperandFlags);
  }
}

TEST(OpcodeRecordBytes, DecodeKeepsTheNameFieldAsStored) {
  // The words have bytes of 0x80 and above in either half, which would expose a sign extension:
  // 0x01, 0x80 must give 0x8001.
  RecordBytes bytes = {'N',  'O',  'P',  0,    'x',  'y',  'z', 0x80,
                       0xFF, 0x71, 0x4E, 0x01, 0x80, 0xFE, 0x7F};
  const OpcodeRecord record = DecodeRecord(bytes);
  EXPECT_EQ(record.Mnemonic,
            (MnemonicKey{'N', 'O', 'P', 0, 'x', 'y', 'z', '\x80', '\xff'}));
  EXPECT_EQ(record.BaseWord, 0x4E71);
  EXPECT_EQ(record.FormatFlags, 0x8001);
  EXPECT_EQ(record.OperandFlags, 0x7FFE);
}

}  // namespace
}  // namespace vasko
