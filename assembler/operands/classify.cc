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

// One classification: the operand as the steps read it (the text as
// received, its shape, the text with the absolute-size suffix cut off) and
// the record they fill. The steps run in the order of Classify; each returns
// whether it settled the operand.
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
        cut_(text.substr(0, measured.cut)),
        op_(op) {}

  void Classify() {
    if (Immediate() || Register() || Indirect() || BaseRegister() ||
        RegisterList()) {
      return;
    }
    Absolute();
  }

 private:
  // The fixed positions of the register tests: the characters as received,
  // only the "." of a suffix read as the terminator.
  char At(std::size_t i) const {
    return i < measured_.length && i != cut_.size() ? text_[i] : '\0';
  }
  // The length as received: a suffix cut does not shorten it, so D0.W is no
  // register.
  std::size_t Length() const { return measured_.length; }
  LongHex Evaluate(std::string_view text) {
    return pass_two_ ? evaluator_.Evaluate(text) : op_.value;
  }
  // op becomes kNoOperand, with the error reported at its column.
  void Fail(ErrorCode code) {
    op_.mode = OperandMode::kNoOperand;
    errors_.ReportError(op_.column, code);
  }

  bool Immediate();
  bool Register();
  bool Indirect();
  bool BaseRegister();
  bool RegisterList();
  void Absolute();

  Evaluator& evaluator_;
  const bool pass_two_;
  ErrorSink& errors_;
  const std::string_view text_;
  const FieldShape measured_;
  const std::string_view cut_;
  OperandInfo& op_;
};

// #expr: everything after the "#" up to the suffix. The data has the
// instruction's size, so a suffix is an error; a "." inside a character
// constant still cuts the text, as in '.', but is no suffix.
bool Classification::Immediate() {
  if (At(0) != '#') return false;
  op_.value = Evaluate(cut_.substr(1));
  op_.mode = OperandMode::kImmediate;
  const bool suffixed = measured_.cut < measured_.length;
  const auto quotes = std::count(cut_.begin(), cut_.end(), '\'');
  if (suffixed && quotes % 2 == 0) Fail(ErrorCode::kOperandSize);
  return true;
}

// Dn, An, SP, SR, CCR, USP: the whole operand as received.
bool Classification::Register() {
  const char c0 = At(0);
  const char c1 = At(1);
  if (Length() == 2) {
    if (c0 == 'S' && c1 == 'R') {
      op_.mode = OperandMode::kStatusReg;
      return true;
    }
    if (c0 == 'S' && c1 == 'P') {
      op_.mode = OperandMode::kAddrReg;
      op_.reg = kStackPointer;
      return true;
    }
    if ((c0 == 'A' || c0 == 'D') && IsRegisterDigit(c1)) {
      op_.mode = c0 == 'A' ? OperandMode::kAddrReg : OperandMode::kDataReg;
      op_.reg = static_cast<std::uint16_t>(c1 - '0');
      return true;
    }
  }
  if (Length() == 3) {
    if (cut_ == "CCR") {
      op_.mode = OperandMode::kCondCodeReg;
      return true;
    }
    if (cut_ == "USP") {
      op_.mode = OperandMode::kUserStackPtr;
      return true;
    }
  }
  return false;
}

// (An), (An)+ and -(An), by their length and the places of their marks.
bool Classification::Indirect() {
  const std::size_t len = Length();
  char first = '\0';
  char second = '\0';
  if (len == 4 && At(0) == '(' && At(3) == ')') {
    op_.mode = OperandMode::kAddrIndirect;
    first = At(1);
    second = At(2);
  } else if (len == 5 && At(0) == '(' && At(3) == ')' && At(4) == '+') {
    op_.mode = OperandMode::kPostIncrement;
    first = At(1);
    second = At(2);
  } else if (len == 5 && At(0) == '-' && At(1) == '(' && At(4) == ')') {
    op_.mode = OperandMode::kPreDecrement;
    first = At(2);
    second = At(3);
  } else {
    return false;
  }
  const ErrorCode error = IndirectRegister(first, second, op_.reg);
  if (error != ErrorCode::kUnspecified) Fail(error);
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

// MOVEM's registers joined by "/" and "-"; never evaluated.
bool Classification::RegisterList() {
  if (!IsRegisterListText(cut_)) return false;
  op_.mode = OperandMode::kRegisterList;
  return true;
}

// Whatever is left is an address: short only by a ".W" or ".S" suffix.
void Classification::Absolute() {
  op_.value = Evaluate(cut_);
  op_.mode = SuffixMakesShort(text_, measured_) ? OperandMode::kAbsShort
                                                : OperandMode::kAbsLong;
  // A suffix that names no size is no address size.
  if (!SuffixIsOneOf(text_, measured_.cut, measured_.length, "WSL")) {
    Fail(ErrorCode::kOperandSize);
  }
}

}  // namespace

OperandClassifier::OperandClassifier(Evaluator& evaluator,
                                     const PassState& pass, ErrorSink& errors)
    : evaluator_(evaluator), pass_(pass), errors_(errors) {}

void OperandClassifier::ClassifyOperand(std::string_view text,
                                        OperandInfo& op) {
  ClassifyOperand(text, MeasureShape(text), op);
}

void OperandClassifier::ClassifyOperand(std::string_view text,
                                        const FieldShape& measured,
                                        OperandInfo& op) {
  op.mode = OperandMode::kNoOperand;
  op.index_kind = kIndexNone;
  if (measured.length == 0) return;
  Classification(evaluator_, pass_.PassTwo, errors_, text, measured, op)
      .Classify();
}

}  // namespace vasko
