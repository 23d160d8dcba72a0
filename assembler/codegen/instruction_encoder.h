// The instruction encoder: the operation word of every instruction from the
// places of the form its line matches (instruction_forms.h), the refusals
// that form names, and the code parts filled to the line's layout.
#ifndef VASKO_ASSEMBLER_CODEGEN_INSTRUCTION_ENCODER_H_
#define VASKO_ASSEMBLER_CODEGEN_INSTRUCTION_ENCODER_H_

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

  // Pass 2. On entry the state holds the entry's words, OpSize, whether a
  // size was written, Src and Dst (JMP.S and JSR.S after ForceShortJump),
  // and layout is LayoutInstruction's for it, with the form the line
  // matched; location_counter is the address of the operation word, from
  // which the branches measure. The operand fields are as split: an empty
  // one was not written, and they are read for MOVEM's register list.
  // Sets code's parts and digits, exactly layout.Length() bytes.
  void Encode(const InstructionLayout& layout, LongHex location_counter,
              const SourceFields& fields, ObjectCode& code);

 private:
  LineState& s_;
  const SourceLine& line_;
  ErrorSink& errors_;
};

}  // namespace vasko

#endif  // VASKO_ASSEMBLER_CODEGEN_INSTRUCTION_ENCODER_H_
