// Operand addressing-mode analysis: the textual classification of an operand
// into a mode with its fields (values evaluated in pass 2 only), the size of
// its extension words, and the cutting of size suffixes.
#ifndef VASKO_ASSEMBLER_OPERANDS_CLASSIFY_H_
#define VASKO_ASSEMBLER_OPERANDS_CLASSIFY_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "assembler/location/pass_state.h"
#include "assembler/operands/expression.h"
#include "assembler/operands/operand.h"
#include "assembler/source/source_line.h"
#include "common/error_code.h"

namespace vasko {

class OperandClassifier {
 public:
  OperandClassifier(Evaluator& evaluator, const PassState& pass,
                    ErrorSink& errors);

  // op.column must be set by the caller; errors are reported there and
  // leave op.mode kNoOperand. mode and indexKind are reset on entry, then
  // only the fields of the mode found are set (value in pass 2 only); the
  // rest keep what they held. The text ends at a zero character or the end
  // of the view, at most 20 characters are read, and it is not changed.
  void ClassifyOperand(std::string_view text, OperandInfo& op);
  // An operand field as split: an absent operand is settled here, without
  // a look at the rest of the field.
  void ClassifyOperand(const OperandText& text, OperandInfo& op) {
    if (text[0] == '\0') {
      op.mode = OperandMode::kNoOperand;
      op.indexKind = kIndexNone;
      return;
    }
    ClassifyOperand(std::string_view(text.data(), text.size()), op);
  }

  // 2 or 4, from the suffix step of the last classification.
  std::uint8_t AbsoluteSize() const { return absolute_size_; }

 private:
  Evaluator& evaluator_;
  const PassState& pass_;
  ErrorSink& errors_;
  std::uint8_t absolute_size_ = 4;
};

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

// The size that the character after a suffix's "." gives.
constexpr std::uint8_t SuffixSize(char letter) {
  constexpr std::uint8_t kByte = 1, kWord = 2, kLong = 4;
  return (letter == 'B' || letter == 'S') ? kByte
         : letter == 'L'                  ? kLong
                                          : kWord;
}

// The text after a "." at cut (up to the end at length) is one of the
// letters of sizes, alone, or there is no ".": a suffix such as ".Q" or
// ".LL" names no size.
constexpr bool SuffixIsOneOf(std::string_view text, std::size_t cut,
                             std::size_t length, std::string_view sizes) {
  if (cut >= length) return true;
  return length - cut == 2 &&
         sizes.find(text[cut + 1]) != std::string_view::npos;
}

// Cuts text (zero-terminated within the span) at its first "."; size is 1
// for B or S after it, 4 for L, else 2.
void TakeSizeSuffix(std::span<char> text, std::uint8_t& size);
// The same on a text that stays as it is (ending at a zero or after
// capacity characters): returns where the cut falls, the text's length when
// there is no ".".
inline std::size_t FindSizeSuffix(const char* text, std::size_t capacity,
                                  std::uint8_t& size) {
  std::size_t i = 0;
  for (; i < capacity && text[i] != '\0'; ++i) {
    if (text[i] != '.') continue;
    size = SuffixSize(i + 1 < capacity ? text[i + 1] : '\0');
    return i;
  }
  size = SuffixSize('\0');
  return i;
}

}  // namespace vasko

#endif  // VASKO_ASSEMBLER_OPERANDS_CLASSIFY_H_
