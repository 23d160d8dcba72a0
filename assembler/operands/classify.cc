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
constexpr std::uint8_t kWordSize = 2;
constexpr std::uint8_t kLongSize = 4;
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

// One pass over an operand: its length (to the first zero, at most
// kOperandLength), where the absolute-size suffix cuts it (the first "." at
// parenthesis depth 0; the length when there is none) and the first "("
// before that cut (the cut when there is none).
struct OperandShape {
  std::size_t length = 0;
  std::size_t cut = 0;
  std::size_t paren = 0;
};

// The characters that MeasureOperand looks at; any other is passed over.
constexpr std::array<bool, 256> kShapeMarks = [] {
  std::array<bool, 256> marks{};
  for (const char c : {'\0', '(', ')', '.'}) {
    marks[static_cast<unsigned char>(c)] = true;
  }
  return marks;
}();

OperandShape MeasureOperand(std::string_view text) {
  constexpr std::size_t kNone = kOperandLength + 1;
  OperandShape shape{0, kNone, kNone};
  const std::size_t limit = std::min(text.size(), kOperandLength);
  int depth = 0;
  std::size_t i = 0;
  // Up to the suffix's ".": parentheses counted, the first "(" noted.
  for (; i < limit; ++i) {
    const char c = text[i];
    if (!kShapeMarks[static_cast<unsigned char>(c)]) continue;
    if (c == '\0') break;
    if (c == '(') {
      ++depth;
      if (shape.paren == kNone) shape.paren = i;
    } else if (c == ')') {
      --depth;
    } else if (depth == 0) {
      shape.cut = i;
      break;
    }
  }
  // After it, only the end counts.
  if (shape.cut != kNone) {
    while (i < limit && text[i] != '\0') ++i;
  }
  shape.length = i;
  if (shape.cut == kNone) shape.cut = shape.length;
  if (shape.paren == kNone) shape.paren = shape.cut;
  return shape;
}

// W or S after the suffix's "." make the absolute size a word.
std::uint8_t AbsoluteSizeAt(std::string_view text, const OperandShape& shape) {
  if (shape.cut == shape.length) return kLongSize;
  const char after = shape.cut + 1 < shape.length ? text[shape.cut + 1] : '\0';
  return (after == 'W' || after == 'S') ? kWordSize : kLongSize;
}

// The character at i, or the terminator for any position past the end.
constexpr char CharAt(std::string_view text, std::size_t i) {
  return i < text.size() ? text[i] : '\0';
}

}  // namespace

OperandClassifier::OperandClassifier(Evaluator& evaluator,
                                     const PassState& pass, ErrorSink& errors)
    : evaluator_(evaluator), pass_(pass), errors_(errors) {}

void OperandClassifier::ClassifyOperand(std::string_view text,
                                        OperandInfo& op) {
  op.mode = OperandMode::kNoOperand;
  op.indexKind = kIndexNone;

  const OperandShape shape = MeasureOperand(text);
  // The length as received: a suffix cut below does not shorten it, so D0.W
  // is no register.
  const std::size_t len = shape.length;
  if (len == 0) return;

  // Everything below reads the text with its suffix cut off.
  absolute_size_ = AbsoluteSizeAt(text, shape);
  const std::string_view cut = text.substr(0, shape.cut);
  auto fail = [&](ErrorCode code) {
    op.mode = OperandMode::kNoOperand;
    errors_.ReportError(op.column, code);
  };
  // The register inside (..), (..)+ and -(..); PC is not allowed there.
  auto indirect = [&](char first, char second, OperandMode mode) {
    std::uint16_t reg = 0;
    switch (NameRegister(first, second, reg)) {
      case RegisterName::kNumbered:
      case RegisterName::kStack:
        op.mode = mode;
        op.reg = reg;
        return;
      case RegisterName::kBadNumber: return fail(ErrorCode::kOperandSize);
      case RegisterName::kProgramCounter:
      case RegisterName::kOther: return fail(ErrorCode::kAddressMode);
    }
  };
  // The fixed positions of the register tests: the characters as received,
  // only the "." of a suffix read as the terminator.
  auto at = [&](std::size_t i) {
    return i < len && i != cut.size() ? text[i] : '\0';
  };
  const char c0 = at(0);
  const char c1 = at(1);

  if (c0 == '#') {
    if (pass_.PassTwo) evaluator_.Evaluate(cut.substr(1), op.value);
    op.mode = OperandMode::kImmediate;
    return;
  }
  if (len == 2) {
    if (c0 == 'S' && c1 == 'R') {
      op.mode = OperandMode::kStatusReg;
      return;
    }
    if (c0 == 'S' && c1 == 'P') {
      op.mode = OperandMode::kAddrReg;
      op.reg = kStackPointer;
      return;
    }
    if ((c0 == 'A' || c0 == 'D') && IsRegisterDigit(c1)) {
      op.mode = c0 == 'A' ? OperandMode::kAddrReg : OperandMode::kDataReg;
      op.reg = static_cast<std::uint16_t>(c1 - '0');
      return;
    }
  }
  if (len == 3) {
    if (cut == "CCR") {
      op.mode = OperandMode::kCondCodeReg;
      return;
    }
    if (cut == "USP") {
      op.mode = OperandMode::kUserStackPtr;
      return;
    }
  }
  if (len == 4 || len == 5) {
    const char c2 = at(2);
    const char c3 = at(3);
    const char c4 = at(4);
    if (len == 4 && c0 == '(' && c3 == ')') {
      return indirect(c1, c2, OperandMode::kAddrIndirect);
    }
    if (len == 5 && c0 == '(' && c3 == ')' && c4 == '+') {
      return indirect(c1, c2, OperandMode::kPostIncrement);
    }
    if (len == 5 && c0 == '-' && c1 == '(' && c4 == ')') {
      return indirect(c2, c3, OperandMode::kPreDecrement);
    }
  }

  const std::size_t paren = shape.paren;
  if (paren < cut.size() && paren > 0 && cut[paren - 1] != '+') {
    if (pass_.PassTwo) evaluator_.Evaluate(cut.substr(0, paren), op.value);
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
      if (index.back() != ')') return fail(ErrorCode::kAddressMode);
      index.remove_suffix(1);
      const std::size_t dot =
          FindSizeSuffix(index.data(), index.size(), op.indexSize);
      if (op.indexSize == kByteSize ||
          !SuffixIsOneOf(index, dot, index.size(), "WL")) {
        return fail(ErrorCode::kOperandSize);
      }
      index = index.substr(0, dot);
      const char x0 = CharAt(index, 0);
      const char x1 = CharAt(index, 1);
      if (x0 == 'S' && x1 == 'P') {
        op.indexKind = kIndexAddress;
        op.indexReg = kStackPointer;
      } else if (x0 == 'A' || x0 == 'D') {
        if (!IsRegisterDigit(x1)) return fail(ErrorCode::kOperandSize);
        op.indexKind = x0 == 'A' ? kIndexAddress : kIndexData;
        op.indexReg = static_cast<std::uint16_t>(x1 - '0');
      } else {
        return fail(ErrorCode::kAddressMode);
      }
      with_pc = OperandMode::kPcIndexed;
      with_an = OperandMode::kIndexed;
    }

    std::uint16_t reg = 0;
    switch (NameRegister(first, second, reg)) {
      case RegisterName::kProgramCounter: op.mode = with_pc; return;
      case RegisterName::kNumbered:
      case RegisterName::kStack:
        op.mode = with_an;
        op.reg = reg;
        return;
      case RegisterName::kBadNumber: return fail(ErrorCode::kOperandSize);
      case RegisterName::kOther: return fail(ErrorCode::kAddressMode);
    }
    return;
  }

  if (IsRegisterListText(cut)) {
    op.mode = OperandMode::kRegisterList;
    return;
  }

  if (pass_.PassTwo) evaluator_.Evaluate(cut, op.value);
  op.mode = absolute_size_ == kWordSize ? OperandMode::kAbsShort
                                        : OperandMode::kAbsLong;
  // A suffix that names no size is no address size.
  if (!SuffixIsOneOf(text, shape.cut, shape.length, "WSL")) {
    fail(ErrorCode::kOperandSize);
  }
}

void TakeSizeSuffix(std::span<char> text, std::uint8_t& size) {
  const std::size_t cut = FindSizeSuffix(text.data(), text.size(), size);
  if (cut < text.size()) text[cut] = '\0';
}

}  // namespace vasko
