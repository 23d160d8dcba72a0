// Test support: a line's object code written as its parts, for the tests of
// the listing and the S-record writer.
#ifndef VASKO_ASSEMBLER_CODEGEN_OBJECT_CODE_BUILDER_H_
#define VASKO_ASSEMBLER_CODEGEN_OBJECT_CODE_BUILDER_H_

#include <cstdint>

#include "assembler/codegen/object_code.h"
#include "common/long_hex.h"

namespace vasko {

// A line with its address shown; each part is a value and the number of its
// low digits that count.
inline ObjectCode ObjectCodeOf(std::uint32_t c1, std::uint16_t d1,
                               std::uint32_t c2 = 0, std::uint16_t d2 = 0,
                               std::uint32_t c3 = 0, std::uint16_t d3 = 0) {
  ObjectCode code;
  code.Shows = LineShows::kAddress;
  code.Code1 = LongHex(c1);
  code.Digits1 = d1;
  code.Code2 = LongHex(c2);
  code.Digits2 = d2;
  code.Code3 = LongHex(c3);
  code.Digits3 = d3;
  return code;
}

// The same code on a line that shows no address (a comment or ORG).
inline ObjectCode WithoutAddress(ObjectCode code) {
  code.Shows = LineShows::kNothing;
  return code;
}

// An EQU line: its value, no address.
inline ObjectCode ValueOf(std::uint32_t value) {
  ObjectCode code;
  code.Shows = LineShows::kValue;
  code.Value = LongHex(value);
  return code;
}

}  // namespace vasko

#endif  // VASKO_ASSEMBLER_CODEGEN_OBJECT_CODE_BUILDER_H_
