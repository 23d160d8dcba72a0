// Test support: the bytes of an OPCODE.DAT holding the given rows, record by
// record in their order, as mnemotab writes them.
#ifndef VASKO_OPTABLE_OPCODE_FILE_BYTES_H_
#define VASKO_OPTABLE_OPCODE_FILE_BYTES_H_

#include <array>
#include <string>

#include "optable/opcode_record.h"
#include "optable/opcode_rows.h"

namespace vasko {

std::string OpcodeFileBytes(
    const std::array<OpcodeRecord, kOpcodeCount>& rows = OpcodeRows());

}  // namespace vasko

#endif  // VASKO_OPTABLE_OPCODE_FILE_BYTES_H_
