#include "assembler/codegen/instruction_layout.h"

#include <array>
#include <cstddef>

#include "optable/opcode_record.h"

namespace vasko {

namespace {

using Mode = OperandMode;

constexpr std::uint16_t kWordBytes = 2;
constexpr std::uint16_t kLongBytes = 4;

constexpr std::uint16_t BytesOf(Bytes bytes, std::uint8_t size) {
  switch (bytes) {
    case Bytes::kWord: return kWordBytes;
    case Bytes::kLong: return kLongBytes;
    case Bytes::kSized: return size == kSizeLong ? kLongBytes : kWordBytes;
    // .S is the short branch, its displacement in the operation word.
    case Bytes::kBranch: return size == kSizeByte ? 0 : kWordBytes;
    default: return 0;
  }
}

// The same as a table by kind and operation size (1, 2 or 4), read with no
// jump to mispredict.
constexpr auto kBytesOf = [] {
  std::array<std::array<std::uint8_t, kSizeLong + 1>,
             static_cast<std::size_t>(Bytes::kMask) + 1>
      bytes{};
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    for (std::uint8_t size = 0; size <= kSizeLong; ++size) {
      bytes[k][size] =
          static_cast<std::uint8_t>(BytesOf(static_cast<Bytes>(k), size));
    }
  }
  return bytes;
}();

std::uint16_t BytesAt(Bytes bytes, std::uint8_t size) {
  // Sizes are 1, 2 and 4; anything else counts as a word.
  if (size > kSizeLong) size = kSizeWord;
  return kBytesOf[static_cast<std::size_t>(bytes)][size];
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
  const FormMatch match = MatchLine(state);
  InstructionLayout layout;
  layout.form = match.form;
  if (match.src == Bytes::kMask) layout.Mask = MaskFrom::kSrc;
  if (match.dst == Bytes::kMask) layout.Mask = MaskFrom::kDst;
  layout.SrcBytes = BytesAt(match.src, state.OpSize);
  layout.DstBytes = BytesAt(match.dst, state.OpSize);
  return layout;
}

}  // namespace vasko
