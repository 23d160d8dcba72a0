#include "assembler/operands/expression.h"

#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/text.h"

namespace vasko {
namespace {

constexpr std::uint32_t kMaxDecimal = 65535;

constexpr bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// The whole term is decimal digits worth at most 65535.
bool DecimalTerm(const char* term, std::uint16_t& value) {
  if (term[0] == '\0') return false;
  std::uint32_t number = 0;
  for (const char* p = term; *p != '\0'; ++p) {
    if (!IsDecimalDigit(*p)) return false;
    number = number * 10 + static_cast<std::uint32_t>(*p - '0');
    if (number > kMaxDecimal) return false;
  }
  value = static_cast<std::uint16_t>(number);
  return true;
}

}  // namespace

Evaluator::Evaluator(SymbolTable& symbols, const PassState& pass,
                     const SourceLine& line, ErrorSink& errors)
    : symbols_(symbols), pass_(pass), line_(line), errors_(errors) {}

LongHex Evaluator::Evaluate(std::string_view text) {
  const std::size_t length = TextLength(
      text.data(), text.size() < kOperandLength ? text.size() : kOperandLength);
  LongHex sum;
  resolved_ = true;
  char pending = '+';
  bool in_quote = false;
  std::size_t position = 0;
  for (;;) {
    TermText term{};
    std::size_t n = 0;
    char stop = '\0';
    while (position < length) {
      const char c = text[position];
      if (c == '\'') in_quote = !in_quote;
      // A "-" opening the expression is the first term's sign.
      if (!in_quote && (c == '+' || (c == '-' && position != 0))) {
        stop = c;
        ++position;
        break;
      }
      term[n++] = c;
      ++position;
    }
    LongHex value;
    EvaluateTerm(term, value);
    if (pending == '-') {
      sum -= value;
    } else {
      sum += value;
    }
    if (stop == '\0') break;
    pending = stop;
  }
  return sum;
}

void Evaluator::EvaluateTerm(TermText& term, LongHex& value) {
  const bool negative = term[0] == '-';
  if (negative) term[0] = '0';

  std::uint16_t decimal = 0;
  if (DecimalTerm(term.data(), decimal)) {
    value = LongHex(decimal);
    if (negative) value = LongHex() - value;
    return;
  }
  if (HexTextToLongHex(term.data(), value)) return;
  if (BinTextToLongHex(term.data(), value)) return;
  const std::size_t length = TextLength(term.data(), term.size());
  if (length >= 3 && term[0] == '\'' && term[2] == '\'') {
    value = LongHex(static_cast<unsigned char>(term[1]));
    return;
  }
  if (length == 1 && term[0] == '*') {
    value = pass_.LocationCounter;
    return;
  }
  // Pass 1 sorts before every lookup, so labels defined so far are found.
  if (!pass_.PassTwo) symbols_.SortSymbols();
  const std::optional<SymbolValue> symbol = symbols_.LookupSymbol(term.data());
  if (!symbol) {
    errors_.ReportError(line_.SrcColumn, ErrorCode::kUndefinedSymbol);
    value = LongHex();
    resolved_ = false;
    return;
  }
  value = symbol->value;
  if (symbol->duplicate) {
    errors_.ReportError(line_.SrcColumn, ErrorCode::kDuplicateSymbol);
  }
}

}  // namespace vasko
