// MOVEM register lists: the 16-bit mask of a list such as D0-D3/A0/A6, in the
// normal order (D0 is bit 0) or reversed for the pre-decrement mode.
#ifndef VASKO_ASSEMBLER_OPERANDS_REGISTER_MASK_H_
#define VASKO_ASSEMBLER_OPERANDS_REGISTER_MASK_H_

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/error_code.h"

namespace vasko {

// None after a reported error. A text with no register digit before a
// separator or at its end (empty, A-D3, D/D1, D0/) is a format error.
std::optional<std::uint16_t> RegisterMask(std::string_view text, bool reversed,
                                          std::uint16_t column,
                                          ErrorSink& errors);

// The classification's register-list scan: a chain of An/Dn registers, each
// followed by one character, with at least one "/" or "-" among them and the
// text ending right after a register. The text ends at a zero character or
// at the end of the view.
bool IsRegisterListText(std::string_view text);

}  // namespace vasko

#endif  // VASKO_ASSEMBLER_OPERANDS_REGISTER_MASK_H_
