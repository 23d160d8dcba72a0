// The line state that code generation keeps across both passes: the opcode
// entry of the last instruction line, its operands, the operation size and
// whether the line wrote a size.
#ifndef VASKO_ASSEMBLER_CODEGEN_LINE_STATE_H_
#define VASKO_ASSEMBLER_CODEGEN_LINE_STATE_H_

#include <cstdint>

#include "assembler/operands/operand.h"

namespace vasko {

// Operation sizes, as a size suffix gives them.
inline constexpr std::uint8_t kSizeByte = 1;
inline constexpr std::uint8_t kSizeWord = 2;
inline constexpr std::uint8_t kSizeLong = 4;

// What the opcode entry's flags say an instruction is; the instruction
// forms hold its rows together.
enum class Family : std::uint8_t {
  kNoOperand,  // RTE RTR RTS TRAPV NOP RESET ILLEGAL
  kStop,
  kLink,
  kSwap,
  kUnlk,
  kBcd,       // ABCD SBCD
  kExtended,  // ADDX SUBX
  kCmpm,
  kQuick,  // ADDQ SUBQ
  kShift,  // ASL ASR LSL LSR ROL ROR ROXL ROXR
  kTrap,
  kMoveq,
  kAddSub,        // ADD SUB
  kAndOr,         // AND OR
  kAddressArith,  // ADDA SUBA CMPA
  kCmp,
  kEor,
  kExt,
  kMovep,
  kExg,
  kBitChange,           // BCHG BCLR BSET
  kBitTest,             // BTST
  kImmediateArith,      // ADDI SUBI CMPI
  kImmediateLogic,      // ANDI ORI EORI, which have status forms
  kSizedDataAlterable,  // CLR NEG NEGX NOT TST
  kByteDataAlterable,   // NBCD TAS Scc
  kMovem,
  kMove,
  kMovea,
  kDataToDn,  // CHK DIVS DIVU MULS MULU
  kJump,      // JMP JSR
  kPea,
  kLea,
  kBranch,  // Bcc BRA BSR
  kDbcc,
  kCount,
};

struct LineState {
  std::uint8_t OpSize = kSizeWord;
  // The opcode was written with a suffix: an instruction that has one size
  // only, or none, refuses any other.
  bool SizeWritten = false;
  // The entry's base word, kept from the last instruction line until the
  // next one overwrites it.
  std::uint16_t OpWord = 0;
  // What the entry's words say the instruction is: whose forms it matches.
  Family FormFamily = Family::kNoOperand;
  OperandInfo Src, Dst;
};

}  // namespace vasko

#endif  // VASKO_ASSEMBLER_CODEGEN_LINE_STATE_H_
