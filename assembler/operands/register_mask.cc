#include "assembler/operands/register_mask.h"

#include <cstddef>
#include <optional>

namespace vasko {
namespace {

constexpr std::size_t kMaxListRegisters = 16;
constexpr int kAddressRegisterBase = 8;  // A0 is register 8
constexpr int kTopBit = 15;

// Bits low to high, both included.
constexpr std::uint32_t RunOfBits(int low, int high) {
  return ((std::uint32_t{2} << high) - 1) & ~((std::uint32_t{1} << low) - 1);
}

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
  auto fail = [&](ErrorCode code) -> std::optional<std::uint16_t> {
    errors.ReportError(column, code);
    return std::nullopt;
  };
  // The character at i; the end of the view reads as the terminator.
  auto at = [text](std::size_t i) { return i < text.size() ? text[i] : '\0'; };

  // Read a register at a time (its letter, its digits, the separator after
  // it) rather than a character at a time through one set of states: about
  // 8 instructions a line. Duplicates count towards the limit.
  std::uint32_t bits = 0;
  std::size_t collected = 0;
  int last = 0;
  bool range = false;
  for (std::size_t i = 0;;) {
    // A letter, where a list or a separator leaves off.
    const char letter = at(i);
    if (letter != 'A' && letter != 'D') return fail(ErrorCode::kOperandFormat);
    const int base = letter == 'A' ? kAddressRegisterBase : 0;
    char c = at(++i);
    if (!IsRegisterDigit(c)) return fail(ErrorCode::kOperandFormat);
    // Each digit names a register of the letter's kind. A range continues
    // from the last register collected, whatever its kind; one that does
    // not rise collects nothing.
    do {
      const int reg = base + (c - '0');
      const int first = range ? last + 1 : reg;
      range = false;
      if (first <= reg) {
        collected += static_cast<std::size_t>(reg - first + 1);
        if (collected > kMaxListRegisters) {
          return fail(ErrorCode::kOperandSize);
        }
        bits |= reversed ? RunOfBits(kTopBit - reg, kTopBit - first)
                         : RunOfBits(first, reg);
        last = reg;
      }
      c = at(++i);
      // Nothing may follow the sixteenth register.
      if (collected == kMaxListRegisters && c != '\0') {
        return fail(ErrorCode::kOperandSize);
      }
    } while (IsRegisterDigit(c));
    if (c == '\0') return static_cast<std::uint16_t>(bits);
    if (c != '-' && c != '/') return fail(ErrorCode::kOperandFormat);
    range = c == '-';
    ++i;
  }
}

}  // namespace vasko
