// LongHex: the assembler's 32-bit quantity, seen as eight hexadecimal digit
// cells (cell 1 least significant), with arithmetic modulo 2^32, unsigned
// comparison, alignment, "$" and "%" constant conversion and digit output.
#ifndef VASKO_COMMON_LONG_HEX_H_
#define VASKO_COMMON_LONG_HEX_H_

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace vasko {

inline constexpr int kLongHexCells = 8;

class LongHex {
 public:
  constexpr LongHex() = default;
  constexpr explicit LongHex(std::uint32_t value) : value_(value) {}

  constexpr std::uint32_t Value() const { return value_; }
  // Cell k, 1 to 8: one hexadecimal digit.
  constexpr std::uint16_t Cell(int k) const {
    return static_cast<std::uint16_t>((value_ >> (4 * (k - 1))) & 0xF);
  }
  constexpr void SetCell(int k, std::uint16_t digit) {
    const int shift = 4 * (k - 1);
    value_ = (value_ & ~(0xFu << shift)) | ((digit & 0xFu) << shift);
  }
  constexpr std::uint16_t Low16() const {
    return static_cast<std::uint16_t>(value_ & 0xFFFF);
  }

  // Arithmetic modulo 2^32; comparison unsigned.
  friend constexpr LongHex operator+(LongHex a, LongHex b) {
    return LongHex(a.value_ + b.value_);
  }
  friend constexpr LongHex operator-(LongHex a, LongHex b) {
    return LongHex(a.value_ - b.value_);
  }
  constexpr LongHex& operator+=(LongHex b) { return *this = *this + b; }
  constexpr LongHex& operator-=(LongHex b) { return *this = *this - b; }
  friend constexpr auto operator<=>(LongHex, LongHex) = default;
  friend constexpr bool operator==(LongHex, LongHex) = default;

 private:
  std::uint32_t value_ = 0;
};

// n read as signed, when it lies in -32768..32767.
constexpr std::optional<std::int16_t> LongHexToInt(LongHex n) {
  const auto v = static_cast<std::int32_t>(n.Value());
  if (v < -32768 || v > 32767) return std::nullopt;
  return static_cast<std::int16_t>(v);
}
void AlignWord(LongHex& n);
void AlignLong(LongHex& n);
// A "$" constant, its text ending at a zero or the end of the view: the
// characters read, the "$" and at most eight digits (what follows them is
// not looked at), or 0 when no digit follows the "$", with n 0.
std::size_t HexTextToLongHex(std::string_view s, LongHex& n);
// A "%" constant, its text ending likewise; n is unchanged on failure.
bool BinTextToLongHex(std::string_view s, LongHex& n);

inline constexpr std::string_view kHexDigitChars = "0123456789ABCDEF";

// Every byte value as its two digits, high digit first: formatting takes a
// pair at a time without a branch per digit, about 3% of a run's
// instructions fewer than a digit at a time.
inline constexpr std::array<char, 2 * 256> kHexPairs = [] {
  std::array<char, 2 * 256> pairs{};
  for (std::size_t b = 0; b < 256; ++b) {
    pairs[2 * b] = kHexDigitChars[b >> 4];
    pairs[2 * b + 1] = kHexDigitChars[b & 0xF];
  }
  return pairs;
}();

// Stores the two digits of byte at out.
inline void PutHexPair(char* out, std::uint8_t byte) {
  std::memcpy(out, &kHexPairs[2 * std::size_t{byte}], 2);
}

// Writes the count lowest digits of value at out, most significant first,
// and returns how many that is (count clamped to 8). Always stores eight
// characters, so out must have room for eight; those past the count are
// scratch for the caller to overwrite.
inline std::size_t PutHexDigits(char* out, LongHex value, std::uint16_t count) {
  const std::size_t n = count < kLongHexCells ? count : kLongHexCells;
  // The wanted digits moved to the top; the shift by 32 of count 0 is done
  // in 64 bits.
  const auto top = static_cast<std::uint32_t>(std::uint64_t{value.Value()}
                                              << (4 * (kLongHexCells - n)));
  PutHexPair(out, static_cast<std::uint8_t>(top >> 24));
  PutHexPair(out + 2, static_cast<std::uint8_t>(top >> 16));
  PutHexPair(out + 4, static_cast<std::uint8_t>(top >> 8));
  PutHexPair(out + 6, static_cast<std::uint8_t>(top));
  return n;
}

}  // namespace vasko

#endif  // VASKO_COMMON_LONG_HEX_H_
