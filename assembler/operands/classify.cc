#include "assembler/operands/classify.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "assembler/operands/register_mask.h"
#include "assembler/source/source_line.h"
#include "common/text.h"

namespace vasko {
namespace {

constexpr std::uint16_t kStackPointer = 7;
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

// The character at i, or the terminator for any position past the end.
constexpr char CharAt(std::string_view text, std::size_t i) {
  return i < text.size() ? text[i] : '\0';
}

// The register inside (..), (..)+ and -(..); PC is not allowed there.
ErrorCode IndirectRegister(char first, char second, std::uint16_t& reg) {
  switch (NameRegister(first, second, reg)) {
    case RegisterName::kNumbered:
    case RegisterName::kStack: return ErrorCode::kUnspecified;
    case RegisterName::kBadNumber: return ErrorCode::kOperandSize;
    case RegisterName::kProgramCounter:
    case RegisterName::kOther: return ErrorCode::kAddressMode;
  }
  return ErrorCode::kAddressMode;
}

}  // namespace

// The operand as the steps read it: the text as received, its shape, and
// the text with the absolute-size suffix cut off.
struct OperandClassifier::Shape {
  std::string_view text;
  FieldShape measured;
  std::string_view cut;

  // The length as received: a suffix cut does not shorten it, so D0.W is no
  // register.
  std::size_t Length() const { return measured.length; }
  // The fixed positions of the register tests: the characters as received,
  // only the "." of a suffix read as the terminator.
  char At(std::size_t i) const {
    return i < measured.length && i != cut.size() ? text[i] : '\0';
  }
};

OperandClassifier::OperandClassifier(Evaluator& evaluator,
                                     const PassState& pass, ErrorSink& errors)
    : evaluator_(evaluator), pass_(pass), errors_(errors) {}

OperandInfo OperandClassifier::ClassifyOperand(std::string_view text,
                                               OperandInfo op) {
  return ClassifyOperand(text, MeasureShape(text), op);
}

OperandInfo OperandClassifier::ClassifyOperand(std::string_view text,
                                               const FieldShape& measured,
                                               OperandInfo op) {
  op.mode = OperandMode::kNoOperand;
  op.indexKind = kIndexNone;
  if (measured.length == 0) return op;
  const Shape shape{text, measured, text.substr(0, measured.cut)};
  if (Immediate(shape, op) || Register(shape, op) || Indirect(shape, op) ||
      BaseRegister(shape, op) || RegisterList(shape, op)) {
    return op;
  }
  Absolute(shape, op);
  return op;
}

void OperandClassifier::Fail(OperandInfo& op, ErrorCode code) {
  op.mode = OperandMode::kNoOperand;
  errors_.ReportError(op.column, code);
}

// #expr: everything after the "#" up to the suffix. The data has the
// instruction's size, so a suffix is an error; a "." inside a character
// constant still cuts the text, as in '.', but is no suffix.
bool OperandClassifier::Immediate(const Shape& shape, OperandInfo& op) {
  if (shape.At(0) != '#') return false;
  if (pass_.PassTwo) op.value = evaluator_.Evaluate(shape.cut.substr(1));
  op.mode = OperandMode::kImmediate;
  const bool suffixed = shape.measured.cut < shape.measured.length;
  const auto quotes = std::count(shape.cut.begin(), shape.cut.end(), '\'');
  if (suffixed && quotes % 2 == 0) Fail(op, ErrorCode::kOperandSize);
  return true;
}

// Dn, An, SP, SR, CCR, USP: the whole operand as received.
bool OperandClassifier::Register(const Shape& shape, OperandInfo& op) {
  const char c0 = shape.At(0);
  const char c1 = shape.At(1);
  if (shape.Length() == 2) {
    if (c0 == 'S' && c1 == 'R') {
      op.mode = OperandMode::kStatusReg;
      return true;
    }
    if (c0 == 'S' && c1 == 'P') {
      op.mode = OperandMode::kAddrReg;
      op.reg = kStackPointer;
      return true;
    }
    if ((c0 == 'A' || c0 == 'D') && IsRegisterDigit(c1)) {
      op.mode = c0 == 'A' ? OperandMode::kAddrReg : OperandMode::kDataReg;
      op.reg = static_cast<std::uint16_t>(c1 - '0');
      return true;
    }
  }
  if (shape.Length() == 3) {
    if (shape.cut == "CCR") {
      op.mode = OperandMode::kCondCodeReg;
      return true;
    }
    if (shape.cut == "USP") {
      op.mode = OperandMode::kUserStackPtr;
      return true;
    }
  }
  return false;
}

// (An), (An)+ and -(An), by their length and the places of their marks.
bool OperandClassifier::Indirect(const Shape& shape, OperandInfo& op) {
  const std::size_t len = shape.Length();
  const char c0 = shape.At(0);
  const char c1 = shape.At(1);
  const char c2 = shape.At(2);
  const char c3 = shape.At(3);
  const char c4 = shape.At(4);
  char first = '\0';
  char second = '\0';
  if (len == 4 && c0 == '(' && c3 == ')') {
    op.mode = OperandMode::kAddrIndirect;
    first = c1;
    second = c2;
  } else if (len == 5 && c0 == '(' && c3 == ')' && c4 == '+') {
    op.mode = OperandMode::kPostIncrement;
    first = c1;
    second = c2;
  } else if (len == 5 && c0 == '-' && c1 == '(' && c4 == ')') {
    op.mode = OperandMode::kPreDecrement;
    first = c2;
    second = c3;
  } else {
    return false;
  }
  const ErrorCode error = IndirectRegister(first, second, op.reg);
  if (error != ErrorCode::kUnspecified) Fail(op, error);
  return true;
}

// d(An), d(PC), d(An,Xn) and d(PC,Xn): a displacement before the first "("
// that does not end in "+", then the base register and any index register.
bool OperandClassifier::BaseRegister(const Shape& shape, OperandInfo& op) {
  const std::string_view cut = shape.cut;
  const std::size_t paren = shape.measured.paren;
  if (paren >= cut.size() || paren == 0 || cut[paren - 1] == '+') return false;
  if (pass_.PassTwo) op.value = evaluator_.Evaluate(cut.substr(0, paren));
  const std::string_view part = cut.substr(paren);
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
      Fail(op, ErrorCode::kAddressMode);
      return true;
    }
    index.remove_suffix(1);
    const SizeSuffix suffix = FindSizeSuffix(index.data(), index.size());
    op.indexSize = suffix.size;
    if (op.indexSize == kByteSize ||
        !SuffixIsOneOf(index, suffix.cut, index.size(), "WL")) {
      Fail(op, ErrorCode::kOperandSize);
      return true;
    }
    index = index.substr(0, suffix.cut);
    const char x0 = CharAt(index, 0);
    const char x1 = CharAt(index, 1);
    if (x0 == 'S' && x1 == 'P') {
      op.indexKind = kIndexAddress;
      op.indexReg = kStackPointer;
    } else if (x0 == 'A' || x0 == 'D') {
      if (!IsRegisterDigit(x1)) {
        Fail(op, ErrorCode::kOperandSize);
        return true;
      }
      op.indexKind = x0 == 'A' ? kIndexAddress : kIndexData;
      op.indexReg = static_cast<std::uint16_t>(x1 - '0');
    } else {
      Fail(op, ErrorCode::kAddressMode);
      return true;
    }
    with_pc = OperandMode::kPcIndexed;
    with_an = OperandMode::kIndexed;
  }

  std::uint16_t reg = 0;
  switch (NameRegister(first, second, reg)) {
    case RegisterName::kProgramCounter: op.mode = with_pc; break;
    case RegisterName::kNumbered:
    case RegisterName::kStack:
      op.mode = with_an;
      op.reg = reg;
      break;
    case RegisterName::kBadNumber: Fail(op, ErrorCode::kOperandSize); break;
    case RegisterName::kOther: Fail(op, ErrorCode::kAddressMode); break;
  }
  return true;
}

// MOVEM's registers joined by "/" and "-"; never evaluated.
bool OperandClassifier::RegisterList(const Shape& shape, OperandInfo& op) {
  if (!IsRegisterListText(shape.cut)) return false;
  op.mode = OperandMode::kRegisterList;
  return true;
}

// Whatever is left is an address: short only by a ".W" or ".S" suffix.
void OperandClassifier::Absolute(const Shape& shape, OperandInfo& op) {
  if (pass_.PassTwo) op.value = evaluator_.Evaluate(shape.cut);
  op.mode = SuffixMakesShort(shape.text, shape.measured)
                ? OperandMode::kAbsShort
                : OperandMode::kAbsLong;
  // A suffix that names no size is no address size.
  if (!SuffixIsOneOf(shape.text, shape.measured.cut, shape.measured.length,
                     "WSL")) {
    Fail(op, ErrorCode::kOperandSize);
  }
}

}  // namespace vasko
