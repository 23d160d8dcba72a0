// The assembler's instruction set: the 118 rows of OPCODE.DAT in ascending
// mnemonic order, as the builder writes them.
#ifndef VASKO_OPTABLE_OPCODE_ROWS_H_
#define VASKO_OPTABLE_OPCODE_ROWS_H_

#include <array>

#include "optable/opcode_record.h"

namespace vasko {

const std::array<OpcodeRecord, kOpcodeCount>& OpcodeRows();

}  // namespace vasko

#endif  // VASKO_OPTABLE_OPCODE_ROWS_H_
