// Operand addressing-mode analysis: the textual classification of an operand
// into a mode with its fields (values evaluated in pass 2 only), the size of
// its extension words, and where size suffixes cut a text.
#ifndef VASKO_ASSEMBLER_OPERANDS_CLASSIFY_H_
#define VASKO_ASSEMBLER_OPERANDS_CLASSIFY_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "assembler/location/pass_state.h"
#include "assembler/operands/expression.h"
#include "assembler/operands/operand.h"
#include "assembler/operands/register_mask.h"
#include "assembler/operands/register_names.h"
#include "assembler/source/source_line.h"
#include "common/error_code.h"

namespace vasko {

class OperandClassifier {
 public:
  OperandClassifier(Evaluator& evaluator, const PassState& pass,
                    ErrorSink& errors);

  // Updates op, the record of the operand's place, with its column set:
  // mode and index_kind are reset, then the mode found and the fields it uses
  // are set (value in pass 2 only); the fields the mode does not use keep
  // what they held, as the encoder of a refused line may still read them.
  // An update in place, not a returned record: returning it costs about 5%
  // of a run's instructions. Errors are reported at op.column and give
  // kNoOperand. The text ends at a zero character or the end of the view,
  // at most 20 characters are read, and it is not changed.
  void ClassifyOperand(std::string_view text, OperandInfo& op);
  // An operand field as split, with what the split saw of it (its length at
  // most kOperandLength): the text is not measured again, and is zero from
  // its end to the end of the array, as the split leaves it.
  // In line where the fields are classified, whose registers are saved
  // already for the calls it makes.
  [[gnu::always_inline]] void ClassifyOperand(const OperandText& text,
                                              const FieldShape& shape,
                                              OperandInfo& op);

 private:
  // An operand with a "(" before its cut that is no name of the register
  // table and no immediate; text is shape.length characters long. Sets op's
  // mode.
  void ClassifyOther(std::string_view text, const FieldShape& shape,
                     OperandInfo& op);
  // An absolute address with a "." in its field: its size, or an error.
  void RefuseAbsoluteSuffix(std::string_view text, const FieldShape& shape,
                            OperandInfo& op);
  // An immediate operand with a "." in its field.
  void RefuseSuffixedImmediate(const OperandText& text, const FieldShape& shape,
                               OperandInfo& op);
  Evaluator& evaluator_;
  const PassState& pass_;
  ErrorSink& errors_;
};

inline void OperandClassifier::ClassifyOperand(const OperandText& text,
                                               const FieldShape& shape,
                                               OperandInfo& op) {
  op.index_kind = kIndexNone;
  const register_names::RegisterSlot& slot = RegisterSlotOf(text.data());
  if (slot.name == register_names::PackName(text.data())) {
    op.mode = slot.mode;
    if (slot.numbered) op.reg = slot.reg;
    return;
  }
  // #expr: everything after the "#" up to the suffix. Here, where the
  // registers are saved already for the evaluation, not in ClassifyOther:
  // about 9 instructions a line.
  if (text[0] == '#') {
    if (pass_.PassTwo) {
      op.value = evaluator_.Evaluate(
          std::string_view(text.data() + 1, shape.cut - std::size_t{1}));
    }
    op.mode = OperandMode::kImmediate;
    if (shape.cut < shape.length) RefuseSuffixedImmediate(text, shape, op);
    return;
  }
  // With no "(" before the cut, an operand is a register list, which starts
  // with an A or a D, or an address. Here for the address's evaluation, as
  // the immediate, about 12 instructions a line; the list here too, about
  // 3.
  if (shape.paren == shape.cut) {
    if ((text[0] == 'A' || text[0] == 'D') &&
        IsRegisterListText(std::string_view(text.data(), shape.cut))) {
      op.mode = OperandMode::kRegisterList;
      return;
    }
    if (pass_.PassTwo) {
      op.value = evaluator_.Evaluate(std::string_view(text.data(), shape.cut));
    }
    op.mode = OperandMode::kAbsLong;
    if (shape.cut < shape.length) {
      RefuseAbsoluteSuffix(std::string_view(text.data(), shape.length), shape,
                           op);
    }
    return;
  }
  ClassifyOther(std::string_view(text.data(), shape.length), shape, op);
}

// The bytes of the operand's extension words. A register list has one word:
// MOVEM's mask, or a zero word where no instruction takes it.
constexpr std::uint16_t ExtensionBytes(OperandMode mode, std::uint8_t size) {
  constexpr std::uint8_t kLong = 4;
  switch (mode) {
    case OperandMode::kDisplacement:
    case OperandMode::kIndexed:
    case OperandMode::kAbsShort:
    case OperandMode::kPcDisplacement:
    case OperandMode::kPcIndexed:
    case OperandMode::kRegisterList: return 2;
    case OperandMode::kAbsLong: return 4;
    case OperandMode::kImmediate:
      // A byte immediate still takes a whole word.
      return size == kLong ? 4 : 2;
    default: return 0;
  }
}

// The size that each character after a suffix's "." gives: one load
// instead of a chain of tests, about 8 instructions a line.
inline constexpr std::array<std::uint8_t, 256> kSuffixSizes = [] {
  constexpr std::uint8_t kByte = 1, kWord = 2, kLong = 4;
  std::array<std::uint8_t, 256> sizes{};
  sizes.fill(kWord);
  sizes['B'] = sizes['S'] = kByte;
  sizes['L'] = kLong;
  return sizes;
}();

constexpr std::uint8_t SuffixSize(char letter) {
  return kSuffixSizes[static_cast<unsigned char>(letter)];
}

// The text after a "." at cut (up to the end at length) is one of the
// letters of sizes, alone, or there is no ".": a suffix such as ".Q" or
// ".LL" names no size.
constexpr bool SuffixIsOneOf(std::string_view text, std::size_t cut,
                             std::size_t length, std::string_view sizes) {
  if (cut >= length || length - cut != 2) return cut >= length;
  // A loop the compiler unrolls over the few letters, not a library search.
  for (const char letter : sizes) {
    if (letter == text[cut + 1]) return true;
  }
  return false;
}

// Where a text (ending at a zero or after capacity characters) is cut by a
// size suffix, its first ".", and the size the suffix gives: 1 for B or S
// after it, 4 for L, else 2. Without a "." the cut is the text's length.
struct SizeSuffix {
  std::size_t cut = 0;
  std::uint8_t size = 2;
};
inline SizeSuffix FindSizeSuffix(const char* text, std::size_t capacity) {
  std::size_t i = 0;
  for (; i < capacity && text[i] != '\0'; ++i) {
    if (text[i] != '.') continue;
    return {i, SuffixSize(i + 1 < capacity ? text[i + 1] : '\0')};
  }
  return {i, SuffixSize('\0')};
}

}  // namespace vasko

#endif  // VASKO_ASSEMBLER_OPERANDS_CLASSIFY_H_
