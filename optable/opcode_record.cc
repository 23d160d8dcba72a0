/*
 * Converts a record to and from its 15 bytes through fixed offsets and shifts, so neither struct
 * padding nor the byte order of the host affects the result.
 */
#include "optable/opcode_record.h"

namespace vasko {

namespace {

constexpr std::size_t kBaseWordOffset = kMnemonicSize;
constexpr std::size_t kFormatFlagsOffset = kBaseWordOffset + 2;
constexpr std::size_t kOperandFlagsOffset = kFormatFlagsOffset + 2;
// The name takes bytes 0 to 8 and the words start at 9, 11 and 13. The last must end exactly at
// 15, or PutWord would write past the array.
static_assert(kOperandFlagsOffset + 2 == kRecordBytes);

void PutWord(RecordBytes& bytes, std::size_t offset, std::uint16_t word) {
  bytes[offset] = static_cast<unsigned char>(word & 0xFF);
  bytes[offset + 1] = static_cast<unsigned char>(word >> 8);
}

std::uint16_t GetWord(const RecordBytes& bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

}  // namespace

RecordBytes EncodeRecord(const OpcodeRecord& record) {
  RecordBytes bytes{};
  // The name up to its terminator; the bytes behind it stay zero so that
  // the file never depends on what a name field held before.
  for (std::size_t i = 0; i < kMnemonicSize && record.Mnemonic[i] != '\0';
       ++i) {
    bytes[i] = static_cast<unsigned char>(record.Mnemonic[i]);
  }
  PutWord(bytes, kBaseWordOffset, record.BaseWord);
  PutWord(bytes, kFormatFlagsOffset, record.FormatFlags);
  PutWord(bytes, kOperandFlagsOffset, record.OperandFlags);
  return bytes;
}

OpcodeRecord DecodeRecord(const RecordBytes& bytes) {
  OpcodeRecord record;
  // Copies all nine bytes, including those behind a terminator, which EncodeRecord would replace
  // with zeros.
  for (std::size_t i = 0; i < kMnemonicSize; ++i) {
    record.Mnemonic[i] = static_cast<char>(bytes[i]);
  }
  record.BaseWord = GetWord(bytes, kBaseWordOffset);
  record.FormatFlags = GetWord(bytes, kFormatFlagsOffset);
  record.OperandFlags = GetWord(bytes, kOperandFlagsOffset);
  return record;
}

}  // namespace vasko
