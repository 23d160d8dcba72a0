// The instruction encoder: the table-driven operation word of every
// instruction from its opcode entry's two flag words and its operands, the
// relative branches, and the pass-1 byte count that both must match.
#ifndef VASKO_ASSEMBLER_CODEGEN_INSTRUCTION_ENCODER_H_
#define VASKO_ASSEMBLER_CODEGEN_INSTRUCTION_ENCODER_H_

#include <cstdint>
#include <string_view>

#include "assembler/codegen/line_state.h"
#include "assembler/codegen/object_code.h"
#include "assembler/location/pass_state.h"
#include "assembler/source/source_line.h"
#include "common/error_code.h"
#include "common/long_hex.h"

namespace vasko {

// Sets of operand kinds an effective-address field refuses (bit n = kind n).
inline constexpr std::uint16_t kForbidNone = 0x0000;
inline constexpr std::uint16_t kForbidDataSource = 0x0002;
inline constexpr std::uint16_t kForbidDataDest = 0x0802;
inline constexpr std::uint16_t kForbidAlterable = 0x0E00;
inline constexpr std::uint16_t kForbidDataAlterable = 0x0E02;
inline constexpr std::uint16_t kForbidMemoryAlterable = 0x0E03;
inline constexpr std::uint16_t kForbidControl = 0x081B;
inline constexpr std::uint16_t kForbidMovemToMemory = 0x0E0B;
inline constexpr std::uint16_t kForbidMovemToRegisters = 0x0813;
inline constexpr std::uint16_t kForbidMoveSource = 0xE000;

// Pass 1: InstrLength := the byte count of the instruction line in state,
// from the operand kinds alone (JMP.S and JSR.S turn an AbsLong source into
// AbsShort first, as pass 2 does).
void SizeInstruction(LineState& state);

// JMP.S and JSR.S force a short absolute address.
void ForceShortJump(LineState& state);

// Whether the opcode field names a size (has a "." suffix at all).
bool HasSizeSuffix(std::string_view opcode);

class InstructionEncoder {
 public:
  InstructionEncoder(LineState& state, PassState& pass, const SourceLine& line,
                     ErrorSink& errors);

  // For every instruction that is neither FmtBranch nor FmtDbcc. On entry
  // the state holds the entry's words, OpSize, Src and Dst, and InstrLength
  // is 0; the operand texts are read for MOVEM's register list. Fills the
  // code parts and digits (zero on entry) and sets pass.Advance.
  void EncodeInstruction(std::string_view srcText, std::string_view dstText,
                         ObjectCode& code);

  // FmtBranch: the target is Src's value; locationCounter is the address of
  // the operation word.
  void EncodeBranch(LongHex locationCounter, ObjectCode& code);
  // FmtDbcc: the counter is Src, the target Dst's value.
  void EncodeDbcc(LongHex locationCounter, ObjectCode& code);

 private:
  // "Operand Size error." at the opcode when the line names a size the
  // instruction does not have.
  void CheckSize();
  void EncodeFormat();
  void EncodeOperandRules(std::string_view srcText, std::string_view dstText,
                          std::uint16_t& maskWord, bool& hasMask,
                          int& maskList);
  void EncodeGeneralMove();
  void EncodeImmediateToStatus();
  void EncodeEA(OperandInfo& op, std::uint16_t forbidden);
  void CheckExtension(OperandInfo& op);
  // An immediate of the given operation size: signed, as CheckExtension.
  void CheckImmediate(const OperandInfo& op, std::uint8_t size);
  // The immediate data of ADDI, ANDI, CMPI, EORI, ORI, SUBI and the bit
  // number of the bit operations, which are not effective addresses.
  void CheckImmediateData();
  // An operand the rule needs is absent: one report at the opcode per line,
  // as an absent field has no column of its own.
  void Missing(const OperandInfo& op);
  void MissingEither();
  // An operand of the wrong kind, or absent.
  void Refuse(const OperandInfo& op, ErrorCode code);
  // An operand the instruction does not take.
  void Unused(const OperandInfo& op);
  // Count 1..8 of the quick and shift forms into bits 11-9.
  void EncodeQuickCount();
  void SizeBits(std::uint16_t byteBits, std::uint16_t wordBits,
                std::uint16_t longBits);
  void ByteSizeError(std::uint16_t column);
  // Distance from base to target checked against limit (grown by one
  // backwards); returns the displacement.
  LongHex RelativeDisplacement(LongHex target, LongHex base,
                               std::uint16_t limit, std::uint16_t column,
                               bool shortForm);
  void Report(std::uint16_t column, ErrorCode code) {
    errors_.ReportError(column, code);
  }

  LineState& s_;
  PassState& pass_;
  const SourceLine& line_;
  ErrorSink& errors_;
  bool missingReported_ = false;
};

}  // namespace vasko

#endif  // VASKO_ASSEMBLER_CODEGEN_INSTRUCTION_ENCODER_H_
