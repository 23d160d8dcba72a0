// The classification of one operand: its addressing mode (0 to 11 are the
// 68000 effective-address encodings) and the fields that mode carries.
#ifndef VASKO_ASSEMBLER_OPERANDS_OPERAND_H_
#define VASKO_ASSEMBLER_OPERANDS_OPERAND_H_

#include <cstdint>

#include "common/long_hex.h"

namespace vasko {

enum class OperandMode : std::uint8_t {
  kDataReg = 0,
  kAddrReg = 1,
  kAddrIndirect = 2,
  kPostIncrement = 3,
  kPreDecrement = 4,
  kDisplacement = 5,
  kIndexed = 6,
  kAbsShort = 7,
  kAbsLong = 8,
  kPcDisplacement = 9,
  kPcIndexed = 10,
  kImmediate = 11,
  kRegisterList = 12,
  kStatusReg = 13,
  kCondCodeReg = 14,
  kUserStackPtr = 15,
  kNoOperand = 16,
};

constexpr std::uint8_t ModeNumber(OperandMode mode) {
  return static_cast<std::uint8_t>(mode);
}

inline constexpr std::uint8_t kIndexNone = 0;
inline constexpr std::uint8_t kIndexData = 1;
inline constexpr std::uint8_t kIndexAddress = 2;

struct OperandInfo {
  OperandMode mode = OperandMode::kNoOperand;
  LongHex value;                // displacement, address or immediate; pass 2
  std::uint16_t column = 0;     // set by the caller; for error reports
  std::uint16_t reg = 0;        // modes 0 to 6
  std::uint16_t index_reg = 0;  // modes 6 and 10
  std::uint8_t index_size = 0;  // 2 or 4
  std::uint8_t index_kind = kIndexNone;
};

}  // namespace vasko

#endif  // VASKO_ASSEMBLER_OPERANDS_OPERAND_H_
