// The object code of one pass-2 line, as code generation hands it to the
// listing and the S-record writer.
#ifndef VASKO_ASSEMBLER_CODEGEN_OBJECT_CODE_H_
#define VASKO_ASSEMBLER_CODEGEN_OBJECT_CODE_H_

#include <cstdint>

#include "common/long_hex.h"

namespace vasko {

// What the listing shows of a line before its text; only a line that shows
// its address has code.
enum class LineShows : std::uint8_t {
  kNothing,  // comments, empty lines, ORG, EVEN
  kAddress,  // the address and the code
  kValue,    // EQU: the value defined, no address
};

// The code is the Digits1 low digits of Code1, then Digits2 of Code2, then
// Digits3 of Code3, each most significant first: at most 24 digits.
struct ObjectCode {
  LineShows Shows = LineShows::kNothing;
  LongHex Code1, Code2, Code3;
  std::uint16_t Digits1 = 0, Digits2 = 0, Digits3 = 0;
  LongHex Value;  // kValue
};

}  // namespace vasko

#endif  // VASKO_ASSEMBLER_CODEGEN_OBJECT_CODE_H_
