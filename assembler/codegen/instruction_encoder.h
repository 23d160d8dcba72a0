// The instruction encoder: the operation word of every instruction from its
// opcode entry's two flag words and its operands, by one ordered table of
// rules (instruction_encoder.cc), and the code parts filled to the line's
// layout.
#ifndef VASKO_ASSEMBLER_CODEGEN_INSTRUCTION_ENCODER_H_
#define VASKO_ASSEMBLER_CODEGEN_INSTRUCTION_ENCODER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "assembler/codegen/instruction_layout.h"
#include "assembler/codegen/line_state.h"
#include "assembler/codegen/object_code.h"
#include "assembler/source/source_line.h"
#include "common/error_code.h"
#include "common/long_hex.h"

namespace vasko {

class InstructionEncoder {
 public:
  InstructionEncoder(LineState& state, const SourceLine& line,
                     ErrorSink& errors);

  // Pass 2. On entry the state holds the entry's words, OpSize, what was
  // written, Src and Dst (JMP.S and JSR.S after ForceShortJump), and
  // layout is LayoutInstruction's for it; locationCounter is the address of
  // the operation word, from which the branches measure. The operand texts
  // are read for MOVEM's register list. Fills code's parts and digits (zero
  // on entry) with exactly layout.Length() bytes.
  void Encode(const InstructionLayout& layout, LongHex location_counter,
              std::string_view src_text, std::string_view dst_text,
              ObjectCode& code);

 private:
  // The rules that apply to an opcode entry (bit i: rule i) depend on the
  // entry alone: kept per entry, so that a line matches none of them.
  struct CachedRules {
    std::uint64_t key = ~std::uint64_t{0};  // no entry has this
    std::uint64_t rules = 0;
  };
  static constexpr std::size_t kRuleCacheSlots = 256;
  std::uint64_t RulesOfEntry();

  LineState& s_;
  const SourceLine& line_;
  ErrorSink& errors_;
  std::array<CachedRules, kRuleCacheSlots> rule_cache_{};
};

}  // namespace vasko

#endif  // VASKO_ASSEMBLER_CODEGEN_INSTRUCTION_ENCODER_H_
