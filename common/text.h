// Fixed-size texts as the assembler keeps them (a text shorter than its array
// ends with a zero character, one that fills it has none) and the decimal
// field of six characters used for line, page and error counts.
#ifndef VASKO_COMMON_TEXT_H_
#define VASKO_COMMON_TEXT_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vasko {

// Characters before the first zero, at most capacity.
constexpr std::size_t TextLength(const char* text, std::size_t capacity) {
  std::size_t n = 0;
  while (n < capacity && text[n] != '\0') ++n;
  return n;
}

template <std::size_t N>
constexpr std::string_view TextView(const std::array<char, N>& text) {
  return std::string_view(text.data(), TextLength(text.data(), N));
}

// Copies as much of source as fits, zero-terminated when shorter than N.
template <std::size_t N>
constexpr void SetText(std::array<char, N>& text, std::string_view source) {
  std::size_t i = 0;
  for (; i < N && i < source.size(); ++i) text[i] = source[i];
  for (; i < N; ++i) text[i] = '\0';
}

constexpr char UpperCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline constexpr std::size_t kDecimalField = 6;

// A 16-bit unsigned number right-aligned in six characters, blank-padded.
constexpr std::array<char, kDecimalField> Decimal6(std::uint16_t value) {
  std::array<char, kDecimalField> field{' ', ' ', ' ', ' ', ' ', ' '};
  std::size_t i = kDecimalField;
  do {
    field[--i] = static_cast<char>('0' + value % 10);
    value = static_cast<std::uint16_t>(value / 10);
  } while (value != 0 && i > 0);
  return field;
}

constexpr std::string_view FieldView(const std::array<char, kDecimalField>& f) {
  return std::string_view(f.data(), f.size());
}

// Eight characters at a time. Every byte of a word equal to c.
constexpr std::uint64_t EveryByte(char c) {
  return 0x0101010101010101u * static_cast<unsigned char>(c);
}

// The high bit of each zero byte of word, and perhaps of bytes after one:
// the borrow runs towards the later bytes only, so the first flag is exact.
constexpr std::uint64_t ZeroByteFlags(std::uint64_t word) {
  return (word - EveryByte(1)) & ~word & EveryByte(static_cast<char>(0x80));
}

// The position in memory of the first flagged byte, on a little-endian
// machine (where memory order is significance order); flags is not 0.
constexpr std::size_t FirstFlaggedByte(std::uint64_t flags) {
  return static_cast<std::size_t>(std::countr_zero(flags)) / 8;
}

}  // namespace vasko

#endif  // VASKO_COMMON_TEXT_H_
