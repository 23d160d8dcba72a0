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
// The most digits of code one line has.
inline constexpr std::size_t kMaxLineDigits = 24;

class SRecordWriter {
 public:
  // source_name is the shown source file name; it ends at its first zero
  // character or after kFileNameLength characters.
  void StartSRecordFile(OutputFile& file, std::string_view source_name);
  // Lines without an address are ignored.
  void AddLineToSRecords(OutputFile& file, LongHex line_address,
                         const ObjectCode& code);
  void FinishSRecordFile(OutputFile& file);
  // The record of the block that an earlier line filled, if one did, and
  // the digits past it moved down: a line after the block filled, not at
  // once, so that its loads of the digits do not wait for their stores
  // (about 1.3% of a run's time). The next code line and the end call it;
  // so does a stop, which leaves a device every full record.
  void WriteFullBlock(OutputFile& file);

 private:
  // Writes the first count bytes of the pending record (count > 0).
  void WriteDataRecord(OutputFile& file, std::uint32_t count);

  // The pending record: the bytes from record_address_ up to next_address_,
  // which reach or cross a 16-byte boundary between lines only when the
  // last code line filled the block (see WriteFullBlock).
  LongHex record_address_;
  LongHex next_address_;
  // The digits of the pending record's 16-byte block, a byte's two at twice
  // its offset in the block; a line's digits past the block's end wait in
  // the second half.
  std::array<char, 2 * 2 * kMaxRecordBytes> block_digits_{};
};

}  // namespace vasko

#endif  // VASKO_ASSEMBLER_SRECORD_SRECORD_WRITER_H_
