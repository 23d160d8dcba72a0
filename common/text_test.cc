/*
 * Checks the fixed-size text helpers at their limits: arrays with and without a terminator,
 * sources too long or holding a zero, and the smallest and largest decimal values.
 */
#include "common/text.h"

#include <array>
#include <string>

#include "gtest/gtest.h"

namespace vasko {
namespace {

TEST(TextHelpers, LengthStopsAtTheZeroOrTheArrayEnd) {
  const char filled[4] = {'A', 'B', 'C', 'D'};
  EXPECT_EQ(TextLength(filled, 4), 4u);
  EXPECT_EQ(TextLength("AB\0CD", 5), 2u);
  EXPECT_EQ(TextLength("", 8), 0u);
  EXPECT_EQ(TextLength(filled, 0), 0u);
}

TEST(TextHelpers, SetTextTruncatesOrTerminatesAndViewReadsItBack) {
  std::array<char, 8> label{};
  // Filled with x so that any place SetText fails to clear shows up.
  label.fill('x');
  SetText(label, "LOOP");
  EXPECT_EQ(TextView(label), "LOOP");
  for (std::size_t i = 4; i < label.size(); ++i) EXPECT_EQ(label[i], '\0');

  // Filling the array leaves no terminator; the view stops at the end.
  SetText(label, "ABCDEFGHIJ");
  EXPECT_EQ(TextView(label), "ABCDEFGH");

  SetText(label, "");
  EXPECT_EQ(TextView(label), "");
  EXPECT_EQ(label[0], '\0');

  std::array<char, 9> key{};
  // The explicit length carries the zero and the Z into key; the view still ends at the zero.
  SetText(key, std::string_view("AB\0Z", 4));
  EXPECT_EQ(TextView(key), "AB");
}

// The characters next to the letter ranges, such as @, [, ` and {, catch a range test that is off
// by one.
TEST(TextHelpers, UpperCaseChangesOnlyLetters) {
  const std::string in = "azAZ09 ;$%'`{@[\x80\xff";
  const std::string out = "AZAZ09 ;$%'`{@[\x80\xff";
  for (std::size_t i = 0; i < in.size(); ++i) {
    EXPECT_EQ(UpperCase(in[i]), out[i]) << i;
  }
}

// The largest value has five digits, so the first column stays blank.
TEST(TextHelpers, Decimal6RightAlignsInSixCharacters) {
  struct Case {
    std::uint16_t value;
    const char* text;
  };
  // clang-format off
  const Case cases[] = {
      {0, "     0"},     {7, "     7"},     {10, "    10"},
      {500, "   500"},   {12345, " 12345"}, {65535, " 65535"},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(FieldView(Decimal6(c.value)), c.text) << c.value;
  }
  static_assert(Decimal6(42)[5] == '2');
}

}  // namespace
}  // namespace vasko
