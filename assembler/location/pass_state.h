// The location counter and the pass indicator: the assembly address of the
// next byte, whether pass 2 runs, and the length of the current line.
#ifndef VASKO_ASSEMBLER_LOCATION_PASS_STATE_H_
#define VASKO_ASSEMBLER_LOCATION_PASS_STATE_H_

#include "common/long_hex.h"

namespace vasko {

struct PassState {
  LongHex LocationCounter{};
  bool PassTwo = false;
  LongHex Advance{};  // bytes of the current line
};

// Moves location_counter on by the line's length, modulo 2^32.
inline void AdvanceLocation(const PassState& state, LongHex& location_counter) {
  location_counter += state.Advance;
}

}  // namespace vasko

#endif  // VASKO_ASSEMBLER_LOCATION_PASS_STATE_H_
