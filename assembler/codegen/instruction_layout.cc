/*
 * Copies the form match of a line into its layout, after ForceShortJump has had the chance to
 * change the source mode in the line state that the match reads.
 */
#include "assembler/codegen/instruction_layout.h"

#include "optable/opcode_record.h"

namespace vasko {

namespace {

using Mode = OperandMode;

}  // namespace

void ForceShortJump(LineState& state, const FieldShape& src) {
  // A cut below the length marks a suffix written on the operand itself, which keeps its mode as
  // classified.
  const bool suffixed = src.cut < src.length;
  // The size first, which most lines fail: about 3 instructions a line.
  if (state.OpSize == kSizeByte &&
      (state.OpWord == kWordJmp || state.OpWord == kWordJsr) &&
      state.Src.mode == Mode::kAbsLong && !suffixed) {
    state.Src.mode = Mode::kAbsShort;
  }
}

InstructionLayout LayoutInstruction(const LineState& state) {
  const FormMatch match = MatchLine(state);
  InstructionLayout layout;
  layout.form = match.form;
  layout.Mask = match.mask;
  layout.SrcBytes = match.srcBytes;
  layout.DstBytes = match.dstBytes;
  // Taken from the match, not summed from the counts above, so the two must agree there.
  layout.LineBytes = match.length;
  layout.SrcBits = match.srcBits;
  layout.DstBits = match.dstBits;
  return layout;
}

}  // namespace vasko
