// The current source line and the columns where its fields began; owned by
// the source reader, read by error reporting, operands, code generation and
// the listing.
#ifndef VASKO_ASSEMBLER_SOURCE_SOURCE_LINE_H_
#define VASKO_ASSEMBLER_SOURCE_SOURCE_LINE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vasko {

inline constexpr std::size_t kLineBufferSize = 256;
inline constexpr std::size_t kMaxLineLength = 80;
inline constexpr std::size_t kIdentifierLength = 8;  // label, opcode
inline constexpr std::size_t kOperandLength = 20;

using LabelText = std::array<char, kIdentifierLength + 1>;
using OperandText = std::array<char, kOperandLength + 1>;

// The four fields of one line, each zero-terminated.
struct SourceFields {
  LabelText Label{};
  LabelText Opcode{};
  OperandText SrcOperand{};
  OperandText DstOperand{};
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
