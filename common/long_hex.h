// LongHex: the assembler's 32-bit quantity, seen as eight hexadecimal digit
// cells (cell 1 least significant), with arithmetic modulo 2^32, unsigned
// comparison, alignment, "$" and "%" constant conversion and digit output.
#ifndef VASKO_COMMON_LONG_HEX_H_
#define VASKO_COMMON_LONG_HEX_H_

#include <cstdint>
#include <span>

namespace vasko {

class Console;
class OutputFile;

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

  friend constexpr bool operator==(LongHex, LongHex) = default;

 private:
  std::uint32_t value_ = 0;
};

void ZeroLongHex(LongHex& n);
void CardToLongHex(std::uint16_t w, LongHex& n);
void AddLongHex(LongHex a, LongHex b, LongHex& r);
void SubLongHex(LongHex a, LongHex b, LongHex& r);
void AddCard(LongHex& n, std::uint16_t w);
void SubCard(LongHex& n, std::uint16_t w);
// Unsigned: -1, 0 or +1.
int CompareLongHex(LongHex a, LongHex b);
// True, and i set, when n read as signed lies in -32768..32767.
bool LongHexToInt(LongHex n, std::int16_t& i);
// w := low 16 bits always; true when the upper 16 bits are zero.
bool LongHexToCard(LongHex n, std::uint16_t& w);
void AlignWord(LongHex& n);
void AlignLong(LongHex& n);
// A "$" constant; n is 0 on failure.
bool HexTextToLongHex(const char* s, LongHex& n);
// A "%" constant; n is unchanged on failure.
bool BinTextToLongHex(const char* s, LongHex& n);

// The count lowest digits, most significant first; count is clamped to the
// digits there are. A cell above 15 is written as '*'.
void WriteLongHex(OutputFile& f, LongHex d, std::uint16_t count);
void WriteDigitArray(OutputFile& f, std::span<const std::uint16_t> digits,
                     std::uint16_t count);
void ShowLongHex(Console& console, LongHex d, std::uint16_t count);

// The character of one digit cell: "0" to "9", "A" to "F", '*' above 15.
constexpr char HexDigitChar(std::uint16_t digit) {
  return digit < 10 ? static_cast<char>('0' + digit)
         : digit < 16 ? static_cast<char>('A' + digit - 10)
                      : '*';
}

}  // namespace vasko

#endif  // VASKO_COMMON_LONG_HEX_H_
