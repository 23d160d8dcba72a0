// Code generation: pass 1 sizing and label definition, pass 2 with the
// pseudo-operations, the table-driven instruction encoder and the relative
// branches. Every line advances the location counter by the same amount in
// both passes.
#ifndef VASKO_ASSEMBLER_CODEGEN_CODE_GENERATOR_H_
#define VASKO_ASSEMBLER_CODEGEN_CODE_GENERATOR_H_

#include "assembler/codegen/object_code.h"
#include "assembler/codegen/pass_state.h"
#include "assembler/errors/error_code.h"
#include "assembler/operands/classify.h"
#include "assembler/operands/expression.h"
#include "assembler/source/source_line.h"
#include "assembler/symbols/symbol_table.h"
#include "common/long_hex.h"
#include "optable/opcode_table.h"

namespace vasko {

class CodeGenerator {
 public:
  CodeGenerator(const OpcodeTable& opcodes, SymbolTable& symbols,
                Evaluator& evaluator, OperandClassifier& classifier,
                const SourceLine& line, PassState& pass, ErrorSink& errors);

  // Defines the line's label and sets pass.Advance to the line's length.
  void PassOneLine(LongHex& locationCounter, const SourceFields& fields);
  // Fills code and sets pass.Advance; locationCounter is moved by ORG and by
  // alignment so that it is the address of the line's first byte.
  void PassTwoLine(const SourceFields& fields, LongHex& locationCounter,
                   ObjectCode& code);

 private:
  const OpcodeTable& opcodes_;
  SymbolTable& symbols_;
  Evaluator& evaluator_;
  OperandClassifier& classifier_;
  const SourceLine& line_;
  PassState& pass_;
  ErrorSink& errors_;
};

}  // namespace vasko

#endif  // VASKO_ASSEMBLER_CODEGEN_CODE_GENERATOR_H_
