// The layout of an instruction line: how many bytes follow the operation
// word and in which code part, from the places of the form the line matches
// (the entry's flags, the operation size and the operand kinds). Pass 1
// advances by it; pass 2's encoder fills exactly these bytes.
#ifndef VASKO_ASSEMBLER_CODEGEN_INSTRUCTION_LAYOUT_H_
#define VASKO_ASSEMBLER_CODEGEN_INSTRUCTION_LAYOUT_H_

#include <cstdint>

#include "assembler/codegen/instruction_forms.h"
#include "assembler/codegen/line_state.h"
#include "assembler/source/source_line.h"

namespace vasko {

struct InstructionLayout {
  // The form the line matched, whose places the encoder fills.
  const Form* form = nullptr;
  // MOVEM's mask word, right after the operation word; the list it comes
  // from then has no bytes of its own.
  MaskFrom Mask = MaskFrom::kNone;
  // The extension words of each operand (a register list that is not the
  // mask keeps its place as a zero word). A branch's displacement counts as
  // the source's, where the listing shows it.
  std::uint16_t SrcBytes = 0;
  std::uint16_t DstBytes = 0;
  // The operation word's, the mask word's and the operands' together.
  std::uint16_t LineBytes = kOperationWordBytes;
  // What each operand puts in the operation word.
  WordBits SrcBits = 0;
  WordBits DstBits = 0;

  constexpr std::uint16_t MaskBytes() const {
    return Mask == MaskFrom::kNone ? 0 : kMaskWordBytes;
  }
  constexpr std::uint16_t Length() const { return LineBytes; }
};

// The layout of the instruction line in state, in either pass. JMP.S and
// JSR.S must have had ForceShortJump.
InstructionLayout LayoutInstruction(const LineState& state);

// JMP.S and JSR.S make an absolute address short, unless it was written
// with a suffix of its own (src is what the split saw of the source): an
// address written .L then contradicts the .S.
void ForceShortJump(LineState& state, const FieldShape& src);

}  // namespace vasko

#endif  // VASKO_ASSEMBLER_CODEGEN_INSTRUCTION_LAYOUT_H_
