#include "assembler/operands/classify.h"

#include <algorithm>
#include <cstddef>

#include "assembler/source/source_line.h"
#include "common/text.h"

namespace vasko {
namespace {

using register_names::kStackPointer;

constexpr std::uint8_t kByteSize = 1;
// A register part such as "(A0)" is at most this long; a longer one holds an
// index register from its fifth character on.
constexpr std::size_t kPlainRegisterPart = 4;

constexpr bool IsRegisterDigit(char c) { return c >= '0' && c <= '7'; }

enum class RegisterName {
  kNumbered,
  kStack,
  kProgramCounter,
  kBadNumber,
  kOther
};

// The register named by two characters: An, SP, PC, "A" with another
// character, or anything else.
RegisterName NameRegister(char first, char second, std::uint16_t& reg) {
  if (first == 'S' && second == 'P') {
    reg = kStackPointer;
    return RegisterName::kStack;
  }
  if (first == 'P' && second == 'C') return RegisterName::kProgramCounter;
  if (first == 'A') {
    if (!IsRegisterDigit(second)) return RegisterName::kBadNumber;
    reg = static_cast<std::uint16_t>(second - '0');
    return RegisterName::kNumbered;
  }
  return RegisterName::kOther;
}

// W or S after the suffix's "." make an absolute address a word.
bool SuffixMakesShort(std::string_view text, const FieldShape& shape) {
  if (shape.cut == shape.length) return false;
  const char after = shape.cut + 1 < shape.length ? text[shape.cut + 1] : '\0';
  return after == 'W' || after == 'S';
}

// An absolute address's mode by the suffix its shape found: short only by a
// ".W" or ".S", kNoOperand for one that names no size.
OperandMode AbsoluteMode(std::string_view text, const FieldShape& shape) {
  // A suffix that names no size is no address size.
  if (!SuffixIsOneOf(text, shape.cut, shape.length, "WSL")) {
    return OperandMode::kNoOperand;
  }
  return SuffixMakesShort(text, shape) ? OperandMode::kAbsShort
                                       : OperandMode::kAbsLong;
}

// The character at i, or the terminator for any position past the end.
constexpr char CharAt(std::string_view text, std::size_t i) {
  return i < text.size() ? text[i] : '\0';
}

// One classification of an operand with a "(" before its cut that is no
// name of the register table and no immediate (see ClassifyOperand): the
// operand as the steps read it (the text as received, its shape, the text
// with the absolute-size suffix cut off) and the record they fill. The steps
// run in the order of Classify; each returns whether it settled the operand.
// No register list gets here: a "(" in one follows a register's digit, so
// BaseRegister takes it.
//
// The fixed positions the steps test are read as received, a suffix's "."
// included: a "." is none of the marks looked for, and names no register
// just as the end does not.
class Classification {
 public:
  Classification(Evaluator& evaluator, bool pass_two, ErrorSink& errors,
                 std::string_view text, const FieldShape& measured,
                 OperandInfo& op)
      : evaluator_(evaluator),
        pass_two_(pass_two),
        errors_(errors),
        text_(text),
        measured_(measured),
        cut_(text.data(), measured.cut),
        op_(op) {}

  void Classify() {
    if (Indirect() || BaseRegister()) return;
    Absolute();
  }

 private:
  LongHex Evaluate(std::string_view text) {
    return pass_two_ ? evaluator_.Evaluate(text) : op_.value;
  }
  // op becomes kNoOperand, with the error reported at its column.
  void Fail(ErrorCode code) {
    op_.mode = OperandMode::kNoOperand;
    errors_.ReportError(op_.column, code);
  }

  bool Indirect();
  bool BaseRegister();
  void Absolute();

  Evaluator& evaluator_;
  const bool pass_two_;
  ErrorSink& errors_;
  const std::string_view text_;
  const FieldShape measured_;
  const std::string_view cut_;
  OperandInfo& op_;
};

// (An), (An)+ and -(An), by their length and the places of their marks,
// with a register inside that the register table does not hold (see
// ClassifyOperand): refused, an A with no register digit after it as a
// size, anything else (PC too) as a mode.
bool Classification::Indirect() {
  const std::string_view t = text_;
  char first = '\0';
  if (t.size() == 4 && t[0] == '(' && t[3] == ')') {
    first = t[1];
  } else if (t.size() == 5 && t[0] == '(' && t[3] == ')' && t[4] == '+') {
    first = t[1];
  } else if (t.size() == 5 && t[0] == '-' && t[1] == '(' && t[4] == ')') {
    first = t[2];
  } else {
    return false;
  }
  Fail(first == 'A' ? ErrorCode::kOperandSize : ErrorCode::kAddressMode);
  return true;
}

// d(An), d(PC), d(An,Xn) and d(PC,Xn): a displacement before the first "("
// that does not end in "+", then the base register and any index register.
bool Classification::BaseRegister() {
  const std::size_t paren = measured_.paren;
  if (paren >= cut_.size() || paren == 0 || cut_[paren - 1] == '+') {
    return false;
  }
  op_.value = Evaluate(cut_.substr(0, paren));
  const std::string_view part = cut_.substr(paren);
  // The base register: the second and third characters of the part.
  const char first = CharAt(part, 1);
  const char second = CharAt(part, 2);
  OperandMode with_pc = OperandMode::kPcDisplacement;
  OperandMode with_an = OperandMode::kDisplacement;

  if (part.size() > kPlainRegisterPart) {
    // The index text starts at the fifth character; the fourth (normally
    // the comma) is not looked at. It must end with ")".
    std::string_view index = part.substr(kPlainRegisterPart);
    if (index.back() != ')') {
      Fail(ErrorCode::kAddressMode);
      return true;
    }
    index.remove_suffix(1);
    const SizeSuffix suffix = FindSizeSuffix(index.data(), index.size());
    op_.index_size = suffix.size;
    if (op_.index_size == kByteSize ||
        !SuffixIsOneOf(index, suffix.cut, index.size(), "WL")) {
      Fail(ErrorCode::kOperandSize);
      return true;
    }
    index = index.substr(0, suffix.cut);
    const char x0 = CharAt(index, 0);
    const char x1 = CharAt(index, 1);
    if (x0 == 'S' && x1 == 'P') {
      op_.index_kind = kIndexAddress;
      op_.index_reg = kStackPointer;
    } else if (x0 == 'A' || x0 == 'D') {
      if (!IsRegisterDigit(x1)) {
        Fail(ErrorCode::kOperandSize);
        return true;
      }
      op_.index_kind = x0 == 'A' ? kIndexAddress : kIndexData;
      op_.index_reg = static_cast<std::uint16_t>(x1 - '0');
    } else {
      Fail(ErrorCode::kAddressMode);
      return true;
    }
    with_pc = OperandMode::kPcIndexed;
    with_an = OperandMode::kIndexed;
  }

  std::uint16_t reg = 0;
  switch (NameRegister(first, second, reg)) {
    case RegisterName::kProgramCounter: op_.mode = with_pc; break;
    case RegisterName::kNumbered:
    case RegisterName::kStack:
      op_.mode = with_an;
      op_.reg = reg;
      break;
    case RegisterName::kBadNumber: Fail(ErrorCode::kOperandSize); break;
    case RegisterName::kOther: Fail(ErrorCode::kAddressMode); break;
  }
  return true;
}

// Whatever is left is an address.
void Classification::Absolute() {
  op_.value = Evaluate(cut_);
  op_.mode = AbsoluteMode(text_, measured_);
  if (op_.mode == OperandMode::kNoOperand) Fail(ErrorCode::kOperandSize);
}

}  // namespace

OperandClassifier::OperandClassifier(Evaluator& evaluator,
                                     const PassState& pass, ErrorSink& errors)
    : evaluator_(evaluator), pass_(pass), errors_(errors) {}

void OperandClassifier::ClassifyOperand(std::string_view text,
                                        OperandInfo& op) {
  OperandText field{};
  const std::size_t length =
      TextLength(text.data(), std::min(text.size(), kOperandLength));
  std::copy_n(text.begin(), length, field.begin());
  ClassifyOperand(field, MeasureShape(std::string_view(field.data(), length)),
                  op);
}

[[gnu::noinline]] void OperandClassifier::RefuseAbsoluteSuffix(
    std::string_view text, const FieldShape& shape, OperandInfo& op) {
  op.mode = AbsoluteMode(text, shape);
  if (op.mode == OperandMode::kNoOperand) {
    errors_.ReportError(op.column, ErrorCode::kOperandSize);
  }
}

// The data has the instruction's size, so a suffix is an error; a "." inside
// a character constant still cuts the text, as in '.', but is no suffix.
[[gnu::noinline]] void OperandClassifier::RefuseSuffixedImmediate(
    const OperandText& text, const FieldShape& shape, OperandInfo& op) {
  if (std::count(text.begin(), text.begin() + shape.cut, '\'') % 2 != 0) {
    return;
  }
  op.mode = OperandMode::kNoOperand;
  errors_.ReportError(op.column, ErrorCode::kOperandSize);
}

// Kept out of line, so that a register name or an empty field is settled
// without saving the registers the steps use, where the fields are
// classified: about 2% of a run's instructions. Every step sets op's mode.
[[gnu::noinline]] void OperandClassifier::ClassifyOther(std::string_view text,
                                                        const FieldShape& shape,
                                                        OperandInfo& op) {
  Classification(evaluator_, pass_.PassTwo, errors_, text, shape, op)
      .Classify();
}

}  // namespace vasko
