// The Motorola S-record file: the S0 header with the source name, S2 data
// records of at most 16 bytes that never cross a 16-byte boundary, and the
// S8 end record.
#ifndef VASKO_ASSEMBLER_SRECORD_SRECORD_WRITER_H_
#define VASKO_ASSEMBLER_SRECORD_SRECORD_WRITER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "assembler/codegen/object_code.h"
#include "common/long_hex.h"
#include "platform/platform.h"

namespace vasko {

inline constexpr std::uint16_t kMaxRecordBytes = 16;

// "S2", the count, three address bytes, 16 data bytes, the checksum and the
// line end.
inline constexpr std::size_t kDataRecordDigitsStart = 2 + 2 * (1 + 3);
inline constexpr std::size_t kMaxRecordText =
    kDataRecordDigitsStart + 2 * (kMaxRecordBytes + 1) + 2;

class SRecordWriter {
 public:
  // source_name is the shown source file name; it ends at its first zero
  // character or after kFileNameLength characters.
  void StartSRecordFile(OutputFile& file, std::string_view source_name);
  // Lines without an address are ignored.
  void AddLineToSRecords(OutputFile& file, LongHex line_address,
                         const ObjectCode& code);
  void FinishSRecordFile(OutputFile& file);

 private:
  // Appends the digits low digits of value: as many bytes as the pending
  // record takes before its 16-byte boundary, the rest carried. A record
  // left full or at a boundary is written at the end of its line.
  void AppendDigits(LongHex value, std::uint16_t digits);
  void AppendByte(std::uint8_t byte);
  void WriteDataRecord(OutputFile& file);
  void TakeCarryOver();

  // The pending record: record_byte_count_ bytes from record_address_.
  LongHex record_address_;
  LongHex next_address_;
  std::uint8_t record_checksum_ = 0;  // sum of the data bytes, modulo 256
  std::uint16_t record_byte_count_ = 0;
  // The pending data record's text; its data digits are written as the
  // bytes arrive, the rest when it is written out.
  std::array<char, kMaxRecordText> record_text_{};
  // The tail of the last line that did not fit into its record.
  std::array<std::uint8_t, kMaxRecordBytes> carry_bytes_{};
  std::uint16_t carry_count_ = 0;
  bool at_boundary_ = false;
};

}  // namespace vasko

#endif  // VASKO_ASSEMBLER_SRECORD_SRECORD_WRITER_H_
