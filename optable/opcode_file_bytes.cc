/*
 * Encodes the rows in order, with no header or separator, so 118 rows of 15 bytes give 1770.
 */
#include "optable/opcode_file_bytes.h"

namespace vasko {

std::string OpcodeFileBytes(
    const std::array<OpcodeRecord, kOpcodeCount>& rows) {
  std::string bytes;
  bytes.reserve(kOpcodeFileBytes);
  for (const OpcodeRecord& row : rows) {
    const RecordBytes record = EncodeRecord(row);
    bytes.append(record.begin(), record.end());
  }
  return bytes;
}

}  // namespace vasko
