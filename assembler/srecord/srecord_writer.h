// The Motorola S-record file: the S0 header with the source name, S2 data
// records of at most 16 bytes that never cross a 16-byte boundary, and the
// S8 end record.
#ifndef VASKO_ASSEMBLER_SRECORD_SRECORD_WRITER_H_
#define VASKO_ASSEMBLER_SRECORD_SRECORD_WRITER_H_

#include <array>
#include <cstdint>
#include <string_view>

#include "assembler/codegen/object_code.h"
#include "common/long_hex.h"
#include "platform/platform.h"

namespace vasko {

inline constexpr std::uint16_t kMaxRecordBytes = 16;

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
  // Writes the first count bytes of the pending record (count > 0).
  void WriteDataRecord(OutputFile& file, std::uint32_t count);

  // The pending record: the bytes from record_address_ up to next_address_,
  // which never cross a 16-byte boundary between lines.
  LongHex record_address_;
  LongHex next_address_;
  // The bytes of the pending record's 16-byte block, at their offset in the
  // block; a line's bytes past the block's end wait in the second half.
  std::array<std::uint8_t, 2 * kMaxRecordBytes> block_bytes_{};
};

}  // namespace vasko

#endif  // VASKO_ASSEMBLER_SRECORD_SRECORD_WRITER_H_
