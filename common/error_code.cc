#include "common/error_code.h"

#include <array>
#include <cstddef>

namespace vasko {

namespace {

// Indexed by the code's value.
constexpr std::array<std::string_view, 14> kMessages = {
    "Unknown Error.",
    "Identifier too long -- Truncated!",
    "No such op-code",
    "Duplicate Symbol",
    "Undefined Symbol",
    "Symbol Table Full -- Maximum = 500!",
    "Pass 1/Pass 2 Address Count Mis-Match.",
    "This addressing mode is not allowed here.",
    "Error in operand format.",
    "Error in relative branch.",
    "Address mode error.",
    "Operand Size error.",
    "Missing END Pseudo-Op.",
    // An ORG, EQU or DS operand with a forward reference: pass 1 laid the
    // program out, and defined the label, with another value.
    "Pass 1/Pass 2 Value Mis-Match -- Forward Reference.",
};

}  // namespace

std::string_view ErrorMessage(ErrorCode code) {
  const auto index = static_cast<std::size_t>(code);
  return index < kMessages.size() ? kMessages[index] : kMessages[0];
}

}  // namespace vasko
