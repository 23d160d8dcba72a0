// Expression evaluation: sums and differences of decimal, "$", "%" and
// character constants, "*" and symbols, strictly left to right, modulo 2^32.
// A term that cannot be resolved is reported and counts 0.
#ifndef VASKO_ASSEMBLER_OPERANDS_EXPRESSION_H_
#define VASKO_ASSEMBLER_OPERANDS_EXPRESSION_H_

#include <string_view>

#include "assembler/location/pass_state.h"
#include "assembler/source/source_line.h"
#include "assembler/symbols/symbol_table.h"
#include "common/error_code.h"
#include "common/long_hex.h"

namespace vasko {

class Evaluator {
 public:
  Evaluator(SymbolTable& symbols, const PassState& pass, const SourceLine& line,
            ErrorSink& errors);

  // text: at most 20 characters, ending at a zero character or the end of
  // the view; anything past the 20th is ignored. Symbol errors are reported
  // at SrcColumn. In pass 1 every symbol term re-sorts the table first.
  LongHex Evaluate(std::string_view text);
  // False when the last Evaluate met a symbol it could not find, so that
  // its result may differ once the symbol is defined.
  bool Resolved() const { return resolved_; }

 private:
  // One term: the characters between two operators, with no zero.
  LongHex EvaluateTerm(std::string_view term);
  // negative: the term's first character, its sign, is read as a "0".
  LongHex SymbolTerm(std::string_view term, bool negative);

  SymbolTable& symbols_;
  const PassState& pass_;
  const SourceLine& line_;
  ErrorSink& errors_;
  bool resolved_ = true;
};

}  // namespace vasko

#endif  // VASKO_ASSEMBLER_OPERANDS_EXPRESSION_H_
