#include "assembler/codegen/instruction_layout.h"

#include "assembler/operands/classify.h"
#include "optable/opcode_record.h"

namespace vasko {

namespace {

using Mode = OperandMode;

constexpr std::uint16_t kMaskWordBytes = 2;
constexpr std::uint16_t kDisplacementBytes = 2;

// The bytes an operand adds in the place its slot gives it: a place inside
// the operation word adds none, the others the operand's extension words.
std::uint16_t BytesIn(Place place, const OperandInfo& op, std::uint8_t size) {
  switch (place) {
    case Place::kMask:
    case Place::kQuickCount:
    case Place::kQuickByte:
    case Place::kVector:
    case Place::kDropped:
    case Place::kCounterTarget: return 0;
    // The bit number is one word whatever the suffix, which sizes the
    // destination.
    case Place::kBitNumber: return ExtensionBytes(op.mode, kSizeWord);
    // .S is the short form, its displacement in the operation word.
    case Place::kBranchTarget:
      return size == kSizeByte ? 0 : kDisplacementBytes;
    case Place::kCounter: return kDisplacementBytes;
    default: return ExtensionBytes(op.mode, size);
  }
}

// The place the slot gives the operand: its own where it accepts it (or
// places it always), none where it refuses it.
Place PlaceOf(const Slot& slot, const OperandInfo& op) {
  return slot.always || Contains(slot.accepts, op.mode) ? slot.place
                                                        : Place::kNone;
}

}  // namespace

void ForceShortJump(LineState& state, const FieldShape& src) {
  const bool suffixed = src.cut < src.length;
  if ((state.OpWord == kWordJmp || state.OpWord == kWordJsr) &&
      state.OpSize == kSizeByte && state.Src.mode == Mode::kAbsLong &&
      !suffixed) {
    state.Src.mode = Mode::kAbsShort;
  }
}

InstructionLayout LayoutInstruction(const LineState& state) {
  InstructionLayout layout;
  const Form& form = MatchForm(state);
  layout.form = &form;
  const Place src = PlaceOf(form.src, state.Src);
  const Place dst = PlaceOf(form.dst, state.Dst);
  if (src == Place::kMask) layout.Mask = MaskFrom::kSrc;
  if (dst == Place::kMask) layout.Mask = MaskFrom::kDst;
  if (layout.Mask != MaskFrom::kNone) layout.MaskBytes = kMaskWordBytes;
  layout.SrcBytes = BytesIn(src, state.Src, state.OpSize);
  layout.DstBytes = BytesIn(dst, state.Dst, state.OpSize);
  return layout;
}

}  // namespace vasko
