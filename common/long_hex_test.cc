/*
 * Checks LongHex, its alignment, its constant conversions and its digit output against tables of
 * literal expected values. The tests share no state and can run in any order. Several conversion
 * tests first load n with 0xAAAAAAAA, so that a cleared, a converted and an untouched result can
 * be told apart: a failed "$" conversion must leave 0, a failed "%" conversion must leave the
 * pattern.
 */
#include "common/long_hex.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gtest/gtest.h"

namespace vasko {
namespace {

// The LongHex constructor is explicit, so the plain numbers in the tables need this wrapping
// before they can be compared.
constexpr LongHex L(std::uint32_t v) { return LongHex(v); }

TEST(LongHexCells, CellOneIsTheLowestDigitAndSetCellKeepsTheOthers) {
  LongHex n(0x1234ABCD);
  const std::array<std::uint16_t, 8> cells = {0xD, 0xC, 0xB, 0xA,
                                              0x4, 0x3, 0x2, 0x1};
  // Cells count from 1 and the array from 0, hence k - 1.
  for (int k = 1; k <= kLongHexCells; ++k) EXPECT_EQ(n.Cell(k), cells[k - 1]);
  n.SetCell(8, 0xF);
  n.SetCell(1, 0x0);
  EXPECT_EQ(n.Value(), 0xF234ABC0u);
  // Only the digit's four bits are stored.
  n.SetCell(4, 0x13);
  // 0x13 is cut to 3, which replaces the A in cell 4. Without the mask the extra 1 would reach
  // cell 5 and turn its 4 into 5.
  EXPECT_EQ(n.Value(), 0xF2343BC0u);
  EXPECT_EQ(n.Low16(), 0x3BC0);
}

// The rows cover a carry into the next cell (0xF + 1), a carry through seven cells (0x0FFFFFFF +
// 1), a borrow from nothing (0 - 1) and a sum of exactly 2^32, which gives 0.
TEST(LongHexArithmetic, AddAndSubtractWrapModulo2To32) {
  struct Case {
    std::uint32_t a, b, sum, difference;
  };
  // clang-format off
  const Case cases[] = {
      {0x00000000, 0x00000001, 0x00000001, 0xFFFFFFFF},
      {0xFFFFFFFF, 0x00000001, 0x00000000, 0xFFFFFFFE},
      {0x0000000F, 0x00000001, 0x00000010, 0x0000000E},
      {0x0FFFFFFF, 0x00000001, 0x10000000, 0x0FFFFFFE},
      {0x80000000, 0x80000000, 0x00000000, 0x00000000},
      {0x00001000, 0x00002000, 0x00003000, 0xFFFFF000},
      {0x12345678, 0x9ABCDEF0, 0xACF13568, 0x77777788},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(L(c.a) + L(c.b), L(c.sum)) << std::hex << c.a << " + " << c.b;
    EXPECT_EQ(L(c.a) - L(c.b), L(c.difference))
        << std::hex << c.a << " - " << c.b;
    LongHex r(c.a);
    r += L(c.b);
    EXPECT_EQ(r, L(c.sum));
    // r holds the sum by now, so it is reloaded before the subtraction.
    r = L(c.a);
    r -= L(c.b);
    EXPECT_EQ(r, L(c.difference));
  }
}

// Rows with the top bit set on one side decide the matter: read as signed, 0x80000000 would be
// below 0x7FFFFFFF. Only the sign of result counts.
TEST(LongHexCompare, IsUnsigned) {
  struct Case {
    std::uint32_t a, b;
    int result;
  };
  // clang-format off
  const Case cases[] = {
      {0xFFFFFFFF, 0x00000001, +1}, {0x00000001, 0xFFFFFFFF, -1},
      {0x12345678, 0x12345678, 0},  {0x00000000, 0x00000000, 0},
      {0x10000000, 0x0FFFFFFF, +1}, {0x00000010, 0x00000011, -1},
      {0x80000000, 0x7FFFFFFF, +1},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(L(c.a) == L(c.b), c.result == 0) << std::hex << c.a;
    EXPECT_EQ(L(c.a) < L(c.b), c.result < 0) << std::hex << c.a;
    EXPECT_EQ(L(c.a) > L(c.b), c.result > 0) << std::hex << c.a;
  }
}

// The edges are 0xFFFF8000 (-32768, accepted) against 0xFFFF7FFF (-32769, refused), and 0x7FFF
// against 0x8000. 0x0F00FFFF is refused although its low 16 bits alone would read as -1. In
// refused rows result is a filler that is not compared.
TEST(LongHexConversion, ToIntAcceptsExactlyTheSixteenBitSignedRange) {
  struct Case {
    std::uint32_t value;
    bool ok;
    std::int16_t result;
  };
  // clang-format off
  const Case cases[] = {
      {0x00000000, true, 0},       {0x00007FFF, true, 32767},
      {0xFFFF8000, true, -32768},  {0xFFFFFFFF, true, -1},
      {0x00000005, true, 5},       {0x00008000, false, 0},
      {0xFFFF7FFF, false, 0},      {0x00010000, false, 0},
      {0x0F00FFFF, false, 0},      {0xF0000000, false, 0},
      {0x7FFFFFFF, false, 0},      {0x80000000, false, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::optional<std::int16_t> i = LongHexToInt(L(c.value));
    EXPECT_EQ(i.has_value(), c.ok) << std::hex << c.value;
    if (i) {
      EXPECT_EQ(*i, c.result) << std::hex << c.value;
    }
  }
}

// Alignment adds 1 or 3 and then clears the low bits. 0x100D + 3 is 0x1010, already a multiple of
// 4, while 0x100C + 3 is 0x100F and falls back to 0x100C. 0xFFFFFFFD + 3 wraps to 0.
TEST(LongHexAlign, RaisesToTheNextBoundaryWithWrapAround) {
  struct Case {
    std::uint32_t value, word, longword;
  };
  // clang-format off
  const Case cases[] = {
      {0x00001001, 0x00001002, 0x00001004},
      {0x00001002, 0x00001002, 0x00001004},
      {0x00001003, 0x00001004, 0x00001004},
      {0x0000100C, 0x0000100C, 0x0000100C},
      {0x0000100D, 0x0000100E, 0x00001010},
      {0x0000FFFF, 0x00010000, 0x00010000},
      {0xFFFFFFFF, 0x00000000, 0x00000000},
      {0xFFFFFFFD, 0xFFFFFFFE, 0x00000000},
      {0x00000000, 0x00000000, 0x00000000},
  };
  // clang-format on
  for (const Case& c : cases) {
    LongHex n(c.value);
    AlignWord(n);
    EXPECT_EQ(n, L(c.word)) << std::hex << c.value;
    // Reloaded so that AlignLong is tested on the original value, not on the word-aligned one.
    n = L(c.value);
    AlignLong(n);
    EXPECT_EQ(n, L(c.longword)) << std::hex << c.value;
  }
}

struct ConstantCase {
  const char* text;
  bool ok;
  std::uint32_t value;
};

// The written width is four bits a digit, and a first digit of 8 or more fills the bits above it
// with ones. "$8FFFFFF" has 28 bits, so only the top cell becomes F; "$08000" starts with 0 and
// stays positive. A ninth digit is not read.
TEST(LongHexConstants, DollarConstantsSignExtendFromTheirWrittenWidth) {
  // clang-format off
  const ConstantCase cases[] = {
      {"$1F", true, 0x0000001F},
      {"$7FFF", true, 0x00007FFF},
      {"$FFFF", true, 0xFFFFFFFF},
      {"$FF", true, 0xFFFFFFFF},
      {"$F0", true, 0xFFFFFFF0},
      {"$8000", true, 0xFFFF8000},
      {"$0FF", true, 0x000000FF},
      {"$08000", true, 0x00008000},
      {"$8", true, 0xFFFFFFF8},
      {"$7", true, 0x00000007},
      {"$0", true, 0x00000000},
      {"$80000000", true, 0x80000000},
      {"$FFFFFFF", true, 0xFFFFFFFF},
      {"$8FFFFFF", true, 0xF8FFFFFF},
      {"$123456789", true, 0x12345678},
      {"$fedcba98", true, 0xFEDCBA98},
      {"$aB", true, 0xFFFFFFAB},
      {"$12G", true, 0x00000012},
      {"$12+3", true, 0x00000012},
      {"$", false, 0},
      {"$G", false, 0},
      {"$ 1", false, 0},
      {"1F", false, 0},
      {"", false, 0},
      {"%1", false, 0},
  };
  // clang-format on
  for (const ConstantCase& c : cases) {
    LongHex n(0xAAAAAAAA);
    EXPECT_EQ(HexTextToLongHex(c.text, n) != 0, c.ok) << c.text;
    // Cleared on failure as on success.
    EXPECT_EQ(n, L(c.value)) << c.text;
  }
}

// The count includes the "$", so it is also the index of the first character not read: "$12+3"
// gives 3, the place of the "+". Nine characters is the most it can be.
TEST(LongHexConstants, DollarConstantTellsTheCharactersItRead) {
  const struct {
    std::string_view text;
    std::size_t read;
  } cases[] = {
      {"$1F", 3}, {"$12G", 3}, {"$12+3", 3}, {"$123456789", 9},
      {"$a", 2},  {"$", 0},    {"$G", 0},    {"$+1", 0},
  };
  for (const auto& c : cases) {
    LongHex n;
    EXPECT_EQ(HexTextToLongHex(c.text, n), c.read) << c.text;
  }
}

// The width runs from the highest one bit: "%1000" and "%11000" both give 0xFFFFFFF8. A leading 0
// prevents the extension, so "%01" is 1. A lone "%" succeeds with 0, unlike a lone "$".
TEST(LongHexConstants, PercentConstantsSignExtendFromTheirLeadingOne) {
  // clang-format off
  const ConstantCase cases[] = {
      {"%1", true, 0xFFFFFFFF},
      {"%10", true, 0xFFFFFFFE},
      {"%101", true, 0xFFFFFFFD},
      {"%10000000", true, 0xFFFFFF80},
      {"%1000000000000000", true, 0xFFFF8000},
      {"%1111111111111111", true, 0xFFFFFFFF},
      {"%100", true, 0xFFFFFFFC},
      {"%1000", true, 0xFFFFFFF8},
      {"%11000", true, 0xFFFFFFF8},
      {"%100000", true, 0xFFFFFFE0},
      {"%01", true, 0x00000001},
      {"%0101", true, 0x00000005},
      {"%0111111111111111", true, 0x00007FFF},
      {"%0000000000000000", true, 0x00000000},
      {"%0", true, 0x00000000},
      {"%", true, 0x00000000},
  };
  // clang-format on
  for (const ConstantCase& c : cases) {
    LongHex n(0xAAAAAAAA);
    EXPECT_TRUE(BinTextToLongHex(c.text, n)) << c.text;
    EXPECT_EQ(n, L(c.value)) << c.text;
  }
}

// Seventeen zeros fail too, since the limit is on digits and not on the value. "%102" fails after
// two good digits, which shows that n is stored only once the whole text has passed.
TEST(LongHexConstants, FailedPercentConstantLeavesTheValueUnchanged) {
  // clang-format off
  const char* const failures[] = {
      "%11111111111111111",  // seventeenth digit
      "%00000000000000000",
      "%102",
      "%1 ",
      "%2",
      "1010",
      "$1",
      "",
  };
  // clang-format on
  for (const char* text : failures) {
    LongHex n(0xAAAAAAAA);
    EXPECT_FALSE(BinTextToLongHex(text, n)) << text;
    EXPECT_EQ(n, L(0xAAAAAAAA)) << text;
  }
}

TEST(LongHexConstants, AConstantEndsAtTheEndOfItsView) {
  // The characters after the view (here the rest of the literal) are not
  // part of the constant.
  const struct {
    std::string_view text;
    std::size_t length;
    bool ok;
    std::uint32_t value;
  } cases[] = {
      {"$123", 3, true, 0x12},
      {"$8F", 2, true, 0xFFFFFFF8},
      {"$1", 1, false, 0},
      {"%102", 3, true, 0xFFFFFFFE},
      {"%1", 1, true, 0},
      {"%0\0"
       "1",
       3, true, 0},
  };
  for (const auto& c : cases) {
    // Cutting "%102" to three characters leaves "%10", which is -2; the 2 would have made the
    // conversion fail.
    const std::string_view view = c.text.substr(0, c.length);
    LongHex n(0xAAAAAAAA);
    // The first character picks the converter. Each length is at least 1, so view[0] exists.
    const bool ok = view[0] == '$' ? HexTextToLongHex(view, n) != 0
                                   : BinTextToLongHex(view, n);
    EXPECT_EQ(ok, c.ok) << c.text << " " << c.length;
    EXPECT_EQ(n, L(c.value)) << c.text << " " << c.length;
  }
}

// Counts above 8 are clamped, so 12 and 0xFFFF both give eight digits. For count 1 the value is
// shifted left by 28 bits, which brings the last digit, 8, to the front.
TEST(LongHexOutput, WritesTheCountLowestDigitsMostSignificantFirst) {
  struct Case {
    std::uint32_t value;
    std::uint16_t count;
    const char* text;
  };
  // clang-format off
  const Case cases[] = {
      {0x0001234A, 6, "01234A"}, {0x0001234A, 0, ""},
      {0x0001234A, 12, "0001234A"}, {0xFEDCBA98, 8, "FEDCBA98"},
      {0xFEDCBA98, 1, "8"},      {0x0000ABCD, 4, "ABCD"},
      {0x12345678, 0xFFFF, "12345678"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Eight characters are always stored; those past the count are
    // scratch.
    std::array<char, kLongHexCells> out{};
    const std::size_t n = PutHexDigits(out.data(), L(c.value), c.count);
    EXPECT_EQ(std::string(out.data(), n), c.text)
        << std::hex << c.value << " " << c.count;
  }
}

}  // namespace
}  // namespace vasko
