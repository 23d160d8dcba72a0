#include "common/long_hex.h"

#include <array>
#include <cstddef>

namespace vasko {

namespace {

constexpr std::uint8_t kNotHexDigit = 0xFF;

// Each character's value as a hexadecimal digit, kNotHexDigit for any
// other: one load instead of three range tests (about 2 instructions a
// line).
constexpr std::array<std::uint8_t, 256> kHexDigitValues = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNotHexDigit);
  for (std::uint8_t d = 0; d < 10; ++d) values['0' + d] = d;
  for (std::uint8_t d = 0; d < 6; ++d) {
    values['A' + d] = values['a' + d] = static_cast<std::uint8_t>(10 + d);
  }
  return values;
}();

constexpr std::uint8_t HexDigitValue(char c) {
  return kHexDigitValues[static_cast<unsigned char>(c)];
}

// Sets every bit above the highest set bit: sign extension from the width
// the constant was written in.
std::uint32_t ExtendFromTop(std::uint32_t value, int width_bits) {
  if (width_bits >= 32) return value;
  return value | (~std::uint32_t{0} << width_bits);
}

}  // namespace

void AlignWord(LongHex& n) { n = LongHex((n.Value() + 1) & ~std::uint32_t{1}); }

void AlignLong(LongHex& n) { n = LongHex((n.Value() + 3) & ~std::uint32_t{3}); }

std::size_t HexTextToLongHex(std::string_view s, LongHex& n) {
  n = LongHex();
  if (s.empty() || s[0] != '$') return 0;
  std::uint32_t value = 0;
  int count = 0;
  for (std::size_t i = 1; i < s.size() && count < kLongHexCells; ++i) {
    const std::uint8_t digit = HexDigitValue(s[i]);
    if (digit == kNotHexDigit) break;
    value = (value << 4) | digit;
    ++count;
  }
  if (count == 0) return 0;
  if (HexDigitValue(s[1]) >= 8) value = ExtendFromTop(value, 4 * count);
  n = LongHex(value);
  return 1 + static_cast<std::size_t>(count);
}

bool BinTextToLongHex(std::string_view s, LongHex& n) {
  if (s.empty() || s[0] != '%') return false;
  const bool leading_one = s.size() > 1 && s[1] == '1';
  std::uint32_t value = 0;
  int digits = 0;
  for (const char c : s.substr(1)) {
    if (c == '\0') break;
    if (++digits > 16) return false;
    if (c != '0' && c != '1') return false;
    value = (value << 1) | static_cast<std::uint32_t>(c - '0');
  }
  if (leading_one) {
    // The written width is that of the highest set bit; every bit above it
    // becomes 1, cell by cell, as the digits were extended.
    int top = 31;
    while (top >= 0 && ((value >> top) & 1u) == 0) --top;
    value = ExtendFromTop(value, top + 1);
  }
  n = LongHex(value);
  return true;
}

}  // namespace vasko
