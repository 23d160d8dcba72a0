#include "common/long_hex.h"

namespace vasko {

namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') ||
         (c >= 'a' && c <= 'f');
}

std::uint32_t HexValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10);
  return static_cast<std::uint32_t>(c - 'a' + 10);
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

bool HexTextToLongHex(const char* s, LongHex& n) {
  n = LongHex();
  if (s[0] != '$') return false;
  int count = 0;
  while (count < kLongHexCells && IsHexDigit(s[1 + count])) ++count;
  if (count == 0) return false;
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 4) | HexValue(s[1 + i]);
  if (HexValue(s[1]) >= 8) value = ExtendFromTop(value, 4 * count);
  n = LongHex(value);
  return true;
}

bool BinTextToLongHex(const char* s, LongHex& n) {
  if (s[0] != '%') return false;
  const bool leading_one = s[1] == '1';
  std::uint32_t value = 0;
  int digits = 0;
  for (const char* p = s + 1; *p != '\0'; ++p) {
    if (++digits > 16) return false;
    if (*p != '0' && *p != '1') return false;
    value = (value << 1) | static_cast<std::uint32_t>(*p - '0');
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
