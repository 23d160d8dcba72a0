#include "assembler/operands/register_mask.h"

#include <cstddef>
#include <optional>

namespace vasko {
namespace {

constexpr std::size_t kMaxListRegisters = 16;
constexpr std::uint16_t kAddressRegisterBase = 8;  // A0 is register 8
constexpr std::uint16_t kTopBit = 15;

enum class RegisterKind { kNone, kData, kAddress };

constexpr bool IsRegisterDigit(char c) { return c >= '0' && c <= '7'; }

}  // namespace

bool IsRegisterListText(std::string_view text) {
  bool marked = false;
  // Each register and the one character after it; a text that ends before
  // a register's digit is none.
  for (std::size_t i = 0; i + 1 < text.size(); i += 3) {
    const char letter = text[i];
    if ((letter != 'A' && letter != 'D') || !IsRegisterDigit(text[i + 1])) {
      return false;
    }
    const char after = i + 2 < text.size() ? text[i + 2] : '\0';
    if (after == '\0') return marked;
    // Any other character after a register is passed over.
    if (after == '/' || after == '-') marked = true;
  }
  return false;
}

std::optional<std::uint16_t> RegisterMask(std::string_view text, bool reversed,
                                          std::uint16_t column,
                                          ErrorSink& errors) {
  std::size_t collected = 0;
  std::uint16_t last = 0;
  std::uint16_t bits = 0;
  RegisterKind kind = RegisterKind::kNone;
  bool range = false;
  // The last character read was a register digit. A list the classification
  // accepts has one before every separator and at its end; a text that does
  // not (A-D3, D/D1, D0/) is refused rather than given a mask.
  bool complete = false;

  // Duplicates count towards the limit; the bit is simply set again.
  auto collect = [&](std::uint16_t reg) {
    if (collected == kMaxListRegisters) return false;
    ++collected;
    last = reg;
    const std::uint16_t bit = reversed ? kTopBit - reg : reg;
    bits = static_cast<std::uint16_t>(bits | (1u << bit));
    return true;
  };
  auto fail = [&](ErrorCode code) -> std::optional<std::uint16_t> {
    errors.ReportError(column, code);
    return std::nullopt;
  };

  for (std::size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
    if (collected == kMaxListRegisters) return fail(ErrorCode::kOperandSize);
    const char c = text[i];
    if (c == 'A' || c == 'D') {
      if (kind != RegisterKind::kNone) return fail(ErrorCode::kOperandFormat);
      kind = c == 'A' ? RegisterKind::kAddress : RegisterKind::kData;
      complete = false;
    } else if (IsRegisterDigit(c)) {
      if (kind == RegisterKind::kNone) return fail(ErrorCode::kOperandFormat);
      complete = true;
      const std::uint16_t reg = static_cast<std::uint16_t>(
          (kind == RegisterKind::kAddress ? kAddressRegisterBase : 0) +
          (c - '0'));
      if (range) {
        range = false;
        // A range continues from the last register collected, whatever its
        // kind; one that does not rise collects nothing.
        for (std::uint16_t r = static_cast<std::uint16_t>(last + 1); r <= reg;
             ++r) {
          if (!collect(r)) return fail(ErrorCode::kOperandSize);
        }
      } else {
        collect(reg);  // room was checked above
      }
    } else if (c == '-' || c == '/') {
      if (range || kind == RegisterKind::kNone || i == 0 || !complete) {
        return fail(ErrorCode::kOperandFormat);
      }
      kind = RegisterKind::kNone;
      range = c == '-';
      complete = false;
    } else {
      return fail(ErrorCode::kOperandFormat);
    }
  }
  if (!complete) return fail(ErrorCode::kOperandFormat);
  return bits;
}

}  // namespace vasko
