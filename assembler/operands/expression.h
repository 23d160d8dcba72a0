// Expression evaluation: sums and differences of decimal, "$", "%" and
// character constants, "*" and symbols, strictly left to right, modulo 2^32.
// A term that cannot be resolved is reported and counts 0.
#ifndef VASKO_ASSEMBLER_OPERANDS_EXPRESSION_H_
#define VASKO_ASSEMBLER_OPERANDS_EXPRESSION_H_

#include <string_view>

#include "assembler/codegen/pass_state.h"
#include "assembler/errors/error_code.h"
#include "assembler/source/source_line.h"
#include "assembler/symbols/symbol_table.h"
#include "common/long_hex.h"

namespace vasko {

class Evaluator {
 public:
  Evaluator(SymbolTable& symbols, const PassState& pass,
            const SourceLine& line, ErrorSink& errors);

  // text: at most 20 characters. Symbol errors are reported at SrcColumn.
  void Evaluate(std::string_view text, LongHex& result);

 private:
  SymbolTable& symbols_;
  const PassState& pass_;
  const SourceLine& line_;
  ErrorSink& errors_;
};

}  // namespace vasko

#endif  // VASKO_ASSEMBLER_OPERANDS_EXPRESSION_H_
