#include "assembler/operands/expression.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace vasko {
namespace {

constexpr std::uint32_t kMaxDecimal = 65535;

// What each character is to the split of an expression into its terms: a
// plain one, the most common, is one load and one compare instead of four
// tests, about 1% of a run's instructions.
enum class Mark : std::uint8_t { kPlain, kQuote, kPlus, kMinus, kEnd };

constexpr std::array<Mark, 256> kMarks = [] {
  std::array<Mark, 256> marks{};
  marks['\''] = Mark::kQuote;
  marks['+'] = Mark::kPlus;
  marks['-'] = Mark::kMinus;
  marks['\0'] = Mark::kEnd;
  return marks;
}();

// Every character is a decimal digit and the number read so far never
// passes 65535; no characters at all, a lone sign's "0", are 0.
bool DecimalDigits(std::string_view digits, std::uint32_t& value) {
  std::uint32_t number = 0;
  for (const char c : digits) {
    const auto digit = static_cast<std::uint32_t>(c - '0');
    if (digit > 9) return false;
    number = number * 10 + digit;
    if (number > kMaxDecimal) return false;
  }
  value = number;
  return true;
}

}  // namespace

Evaluator::Evaluator(SymbolTable& symbols, const PassState& pass,
                     const SourceLine& line, ErrorSink& errors)
    : symbols_(symbols), pass_(pass), line_(line), errors_(errors) {}

LongHex Evaluator::Evaluate(std::string_view text) {
  const std::size_t limit = std::min(text.size(), kOperandLength);
  LongHex sum;
  resolved_ = true;
  bool subtract = false;
  bool in_quote = false;
  std::size_t start = 0;
  for (;;) {
    // A "$" constant's digits are read before its term's end is looked
    // for, and the look starts after them: they are plain characters, which
    // it would only pass over (about 4 instructions a line). What follows
    // them in the term is not part of the constant.
    LongHex hex;
    const std::size_t hex_read =
        start < limit && text[start] == '$'
            ? HexTextToLongHex(text.substr(start, limit - start), hex)
            : 0;
    // The term runs to the next "+", or "-" but one opening the expression
    // (the first term's sign), outside quotes; a zero ends the text.
    std::size_t end = start + hex_read;
    Mark stop = Mark::kEnd;
    for (; end < limit; ++end) {
      const Mark mark = kMarks[static_cast<unsigned char>(text[end])];
      if (mark == Mark::kPlain) continue;
      if (mark == Mark::kQuote) {
        in_quote = !in_quote;
      } else if (mark == Mark::kEnd) {
        break;
      } else if (!in_quote && (mark == Mark::kPlus || end != 0)) {
        stop = mark;
        break;
      }
    }
    const LongHex value =
        hex_read != 0
            ? hex
            : EvaluateTerm(std::string_view(text.data() + start, end - start));
    sum = subtract ? sum - value : sum + value;
    if (stop == Mark::kEnd) break;
    subtract = stop == Mark::kMinus;
    start = end + 1;
  }
  return sum;
}

LongHex Evaluator::EvaluateTerm(std::string_view term) {
  // A sign makes the term's first character a "0": -5 is 0 - 05, and -X
  // looks up the symbol 0X.
  const char first = term.empty() ? '\0' : term[0];
  const bool negative = first == '-';
  std::uint32_t decimal = 0;
  LongHex value;
  switch (negative ? '0' : first) {
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
      if (DecimalDigits(negative ? term.substr(1) : term, decimal)) {
        return negative ? LongHex() - LongHex(decimal) : LongHex(decimal);
      }
      break;
    case '$':
      // Read before the term's end was looked for (see Evaluate): a "$"
      // here has no digit.
      break;
    case '%':
      if (BinTextToLongHex(term, value)) return value;
      break;
    case '\'':
      if (term.size() >= 3 && term[2] == '\'') {
        return LongHex(static_cast<unsigned char>(term[1]));
      }
      break;
    case '*':
      if (term.size() == 1) return pass_.LocationCounter;
      break;
    default: break;
  }
  return SymbolTerm(term, negative);
}

LongHex Evaluator::SymbolTerm(std::string_view term, bool negative) {
  // The name looked up is the term itself, or for a sign the term with a
  // "0" in its place.
  std::array<char, kOperandLength> signed_name;
  if (negative) {
    std::copy(term.begin(), term.end(), signed_name.begin());
    signed_name[0] = '0';
    term = std::string_view(signed_name.data(), term.size());
  }
  // Pass 1 sorts before every lookup, so labels defined so far are found.
  if (!pass_.PassTwo) symbols_.SortSymbols();
  const std::optional<SymbolValue> symbol = symbols_.LookupSymbol(term);
  if (!symbol) {
    errors_.ReportError(line_.SrcColumn, ErrorCode::kUndefinedSymbol);
    resolved_ = false;
    return LongHex();
  }
  if (symbol->duplicate) {
    errors_.ReportError(line_.SrcColumn, ErrorCode::kDuplicateSymbol);
  }
  return symbol->value;
}

}  // namespace vasko
