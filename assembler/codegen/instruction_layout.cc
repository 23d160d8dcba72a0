#include "assembler/codegen/instruction_layout.h"

#include "assembler/operands/classify.h"
#include "optable/opcode_record.h"

namespace vasko {

namespace {

using Mode = OperandMode;

constexpr std::uint16_t kMaskWordBytes = 2;
constexpr std::uint16_t kDisplacementBytes = 2;

constexpr bool Has(std::uint16_t flags, std::uint16_t bit) {
  return (flags & bit) != 0;
}

constexpr bool IsJump(std::uint16_t op_word) {
  return op_word == kWordJmp || op_word == kWordJsr;
}

// ADDQ, SUBQ, the shifts, TRAP and MOVEQ carry their immediate in the
// operation word.
constexpr bool ImmediateInOpWord(const LineState& s) {
  return s.Src.mode == Mode::kImmediate &&
         Has(s.FormatFlags, kFmtQuick | kFmtShift | kFmtTrap | kFmtMoveq);
}

}  // namespace

void ForceShortJump(LineState& state) {
  if (IsJump(state.OpWord) && state.OpSize == kSizeByte &&
      state.Src.mode == Mode::kAbsLong) {
    state.Src.mode = Mode::kAbsShort;
  }
}

std::uint8_t SourceSize(const LineState& state) {
  return Has(state.OperandFlags, kOpBitNumber) &&
                 state.Src.mode == Mode::kImmediate
             ? kSizeWord
             : state.OpSize;
}

InstructionLayout LayoutInstruction(const LineState& state) {
  InstructionLayout layout;
  if (Has(state.FormatFlags, kFmtBranch)) {
    // .S is the short form, its displacement in the operation word.
    if (state.OpSize != kSizeByte) layout.SrcBytes = kDisplacementBytes;
    return layout;
  }
  if (Has(state.FormatFlags, kFmtDbcc)) {
    layout.SrcBytes = kDisplacementBytes;
    return layout;
  }
  if (Has(state.OperandFlags, kOpMovem)) {
    if (state.Src.mode == Mode::kRegisterList) {
      layout.Mask = MaskFrom::kSrc;
    } else if (state.Dst.mode == Mode::kRegisterList) {
      layout.Mask = MaskFrom::kDst;
    }
    if (layout.Mask != MaskFrom::kNone) layout.MaskBytes = kMaskWordBytes;
  }
  if (layout.Mask != MaskFrom::kSrc && !ImmediateInOpWord(state)) {
    layout.SrcBytes = ExtensionBytes(state.Src.mode, SourceSize(state));
  }
  if (layout.Mask != MaskFrom::kDst) {
    layout.DstBytes = ExtensionBytes(state.Dst.mode, state.OpSize);
  }
  return layout;
}

}  // namespace vasko
