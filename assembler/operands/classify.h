// Operand addressing-mode analysis: the textual classification of an operand
// into a mode with its fields (values evaluated in pass 2 only), the size of
// its extension words, and the cutting of size suffixes.
#ifndef VASKO_ASSEMBLER_OPERANDS_CLASSIFY_H_
#define VASKO_ASSEMBLER_OPERANDS_CLASSIFY_H_

#include <cstdint>
#include <span>
#include <string_view>

#include "assembler/location/pass_state.h"
#include "assembler/operands/expression.h"
#include "assembler/operands/operand.h"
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

  // 2 or 4, from the suffix step of the last classification.
  std::uint8_t AbsoluteSize() const { return absolute_size_; }

 private:
  Evaluator& evaluator_;
  const PassState& pass_;
  ErrorSink& errors_;
  std::uint8_t absolute_size_ = 4;
};

// Adds the operand's extension bytes to length and returns twice that count
// (its hexadecimal digits). A register list counts 2 bytes in pass 1 only.
std::uint16_t CountExtension(OperandMode mode, std::uint8_t size,
                             std::uint16_t& length, bool passTwo);

// Cuts text (zero-terminated within the span) at its first "."; size is 1
// for B or S after it, 4 for L, else 2.
void TakeSizeSuffix(std::span<char> text, std::uint8_t& size);

}  // namespace vasko

#endif  // VASKO_ASSEMBLER_OPERANDS_CLASSIFY_H_
