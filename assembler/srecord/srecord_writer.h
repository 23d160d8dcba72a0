// The Motorola S-record file: the S0 header with the source name, S2 data
// records of at most 16 bytes that never cross a 16-byte boundary, and the
// S8 end record.
#ifndef VASKO_ASSEMBLER_SRECORD_SRECORD_WRITER_H_
#define VASKO_ASSEMBLER_SRECORD_SRECORD_WRITER_H_

#include <string_view>

#include "assembler/codegen/object_code.h"
#include "common/long_hex.h"
#include "platform/platform.h"

namespace vasko {

class SRecordWriter {
 public:
  void StartSRecordFile(OutputFile& file, std::string_view sourceName);
  void AddLineToSRecords(OutputFile& file, LongHex lineAddress,
                         ObjectCode code);
  void FinishSRecordFile(OutputFile& file);

 private:
  // The writer's pending record and carried digits; see srecord_writer.cc.
};

}  // namespace vasko

#endif  // VASKO_ASSEMBLER_SRECORD_SRECORD_WRITER_H_
