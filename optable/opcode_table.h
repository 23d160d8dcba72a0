// The assembler's loaded opcode table and the mnemonic lookup over it.
#ifndef VASKO_OPTABLE_OPCODE_TABLE_H_
#define VASKO_OPTABLE_OPCODE_TABLE_H_

#include <array>
#include <cstdint>

#include "common/error_code.h"
#include "optable/opcode_record.h"
#include "platform/platform.h"

namespace vasko {

class OpcodeTable {
 public:
  // Tries "OPCODE.DAT", "A:OPCODE.DAT", "B:OPCODE.DAT" in this order. With
  // none found shows "Can't Find 'OPCODE.DAT'"; a file that cannot be read
  // whole is refused with a message naming it. Both stop the program.
  void LoadOpcodeTable(FileSystem& files, Console& console);

  // Binary search for a 9-character key; on a miss reports kNoSuchOpcode at
  // column, leaves the outputs untouched and returns false.
  bool LookupOpcode(const MnemonicKey& mnemonic, std::uint16_t column,
                    std::uint16_t& baseWord, std::uint16_t& formatFlags,
                    std::uint16_t& operandFlags, ErrorSink& errors) const;

 private:
  std::array<OpcodeRecord, kOpcodeCount> entries_{};
};

}  // namespace vasko

#endif  // VASKO_OPTABLE_OPCODE_TABLE_H_
