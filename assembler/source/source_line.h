// The current source line and the columns where its fields began, and the
// fields as split, with what the split saw of them; owned by the source
// reader, read by error reporting, operands, code generation and the
// listing.
#ifndef VASKO_ASSEMBLER_SOURCE_SOURCE_LINE_H_
#define VASKO_ASSEMBLER_SOURCE_SOURCE_LINE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "optable/opcode_table.h"

namespace vasko {

inline constexpr std::size_t kLineBufferSize = 256;
inline constexpr std::size_t kMaxLineLength = 80;
inline constexpr std::size_t kIdentifierLength = 8;  // label, opcode
inline constexpr std::size_t kOperandLength = 20;

using LabelText = std::array<char, kIdentifierLength + 1>;
using OperandText = std::array<char, kOperandLength + 1>;

// What the split saw of an operand field, so that no later step measures it
// again: its length, where a size suffix cuts it (the first "." outside
// parentheses, counted up to there whether quoted or not; the length when
// there is none) and the first "(" before that cut (the cut when none).
struct FieldShape {
  std::uint8_t length = 0;
  std::uint8_t cut = 0;
  std::uint8_t paren = 0;
};

// Follows the marks of an operand's characters, in order, for its
// FieldShape; the split notes them as it stores them.
class ShapeTracker {
 public:
  void Note(char c, std::size_t at) {
    if (c == '(') {
      Open(at);
    } else if (c == ')') {
      Close();
    } else if (c == '.') {
      Dot(at);
    }
  }
  // The same for a mark the caller has told apart already, so that each
  // mark is compared once (about 1% of a run's instructions).
  void Open(std::size_t at) {
    if (cut_ != kNone) return;
    ++depth_;
    if (paren_ == kNone) paren_ = static_cast<std::uint8_t>(at);
  }
  void Close() {
    if (cut_ == kNone) --depth_;
  }
  void Dot(std::size_t at) {
    if (cut_ == kNone && depth_ == 0) cut_ = static_cast<std::uint8_t>(at);
  }
  FieldShape Shape(std::size_t length) const {
    FieldShape shape;
    shape.length = static_cast<std::uint8_t>(length);
    shape.cut = cut_ == kNone ? shape.length : cut_;
    shape.paren = paren_ == kNone ? shape.cut : paren_;
    return shape;
  }

 private:
  static constexpr std::uint8_t kNone = 0xFF;
  static_assert(kOperandLength < kNone);
  std::uint8_t cut_ = kNone;
  std::uint8_t paren_ = kNone;
  int depth_ = 0;
};

// The shape of a text that was not split (up to its first zero, at most
// kOperandLength characters).
inline FieldShape MeasureShape(std::string_view text) {
  ShapeTracker tracker;
  std::size_t i = 0;
  for (; i < text.size() && i < kOperandLength && text[i] != '\0'; ++i) {
    tracker.Note(text[i], i);
  }
  return tracker.Shape(i);
}

// The four fields of one line, each zero-terminated (zeros to the end of
// its array), and what the split saw of them.
struct SourceFields {
  LabelText Label{};
  LabelText Opcode{};
  OperandText SrcOperand{};
  OperandText DstOperand{};
  // The opcode's characters before its first "." (all of them without one),
  // packed as the opcode table's lookup takes them.
  PackedMnemonic OpcodeKey;
  std::uint8_t OpcodeLength = 0;
  // Where the first "." is, OpcodeLength when there is none.
  std::uint8_t OpcodeCut = 0;
  FieldShape Src;
  FieldShape Dst;
};

// An opcode field that is exactly END: the three letters and the
// terminator, compared as one four-byte block.
inline bool IsEndOpcode(const LabelText& opcode) {
  static_assert(sizeof "END" <= sizeof(LabelText));
  return std::memcmp(opcode.data(), "END", sizeof "END") == 0;
}

struct SourceLine {
  std::array<char, kLineBufferSize> LineBuffer{};  // zero-terminated
  // The characters before LineBuffer's zero, measured once as it is read.
  std::uint16_t LineLength = 0;
  std::uint16_t LineNumber = 0;
  // Kept from earlier lines until a line sets them again.
  std::uint16_t OpcodeColumn = 0;
  std::uint16_t SrcColumn = 0;
  std::uint16_t DstColumn = 0;
};

}  // namespace vasko

#endif  // VASKO_ASSEMBLER_SOURCE_SOURCE_LINE_H_
