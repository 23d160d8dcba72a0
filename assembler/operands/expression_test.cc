/*
 * Evaluates operand texts and checks both the 32-bit result and the errors that reach a recording
 * sink. The evaluator refers to the fixture's symbol table, pass state, source line and sink, so a
 * test steers it by changing those objects between calls. A pass 2 test that expects to find a
 * symbol has to sort the table after defining it, because only pass 1 sorts on lookup. Reports
 * pile up in the sink until a test clears them.
 */
#include "assembler/operands/expression.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "common/recording_errors.h"

namespace vasko {
namespace {

constexpr std::uint16_t kSrcColumn = 30;
constexpr std::uint32_t kLocation = 0x1000;

// The name starts as all zeros and its last element is never written, so a text too long for it is
// cut and still ends in a zero.
SymbolName Name(std::string_view text) {
  SymbolName name{};
  for (std::size_t i = 0; i < text.size() && i + 1 < name.size(); ++i) {
    name[i] = text[i];
  }
  return name;
}

class EvaluateTest : public ::testing::Test {
 protected:
  EvaluateTest() {
    line_.SrcColumn = kSrcColumn;
    // Differs from SrcColumn, so a report made at the wrong one of the two would not match the
    // expected column.
    line_.DstColumn = kSrcColumn + 7;
    pass_.LocationCounter = LongHex(kLocation);
  }

  void Define(std::string_view name, std::uint32_t value) {
    // A failed assertion leaves only Define, not the test that called it. A repeated name has to
    // be accepted here, since the duplicate is expected to show at lookup.
    ASSERT_TRUE(symbols_.DefineSymbol(Name(name), LongHex(value)));
  }
  void Sort() { symbols_.SortSymbols(); }
  std::uint32_t Value(std::string_view text) {
    return evaluator_.Evaluate(text).Value();
  }
  std::vector<ReportedError> Undefined(int count) const {
    return std::vector<ReportedError>(
        static_cast<std::size_t>(count),
        ReportedError{kSrcColumn, ErrorCode::kUndefinedSymbol});
  }

  SymbolTable symbols_;
  PassState pass_;
  SourceLine line_;
  RecordingErrors sink_;
  // Declared after the four objects it refers to, so they are constructed before it and destroyed
  // after it.
  Evaluator evaluator_{symbols_, pass_, line_, sink_};
};

struct ValueCase {
  std::string_view text;
  std::uint32_t value;
  int undefined = 0;  // "Undefined Symbol" reports
};

// The first case is 10 + 16 - 3 = 0x17. In 5+-3 the "-" ends an empty term, which is looked up as
// a symbol, reported and counted as 0, giving 5 + 0 - 3 = 2.
TEST_F(EvaluateTest, ConstantsAndOperatorsLeftToRight) {
  // clang-format off
  const ValueCase cases[] = {
      {"10+$10-%011", 0x17},
      {"10+$10-%11", 0x1B},  // %11 is -1
      {"-1", 0xFFFFFFFF},
      {"5-7", 0xFFFFFFFE},
      {"-", 0},
      {"-0", 0},
      {"-65535", 0xFFFF0001},
      {"'+'", 0x2B},
      {"'-'-1", 0x2C},
      {"1+'+'+1", 0x2D},
      {"'A'+1", 0x42},
      {"'a'", 0x61},
      {"'''", 0x27},
      {"'A'XYZ", 0x41},  // after the closing quote nothing counts
      {"'\xE9'", 0xE9},
      {"*", kLocation},
      {"*+4", kLocation + 4},
      {"4+*", kLocation + 4},
      {"*-*", 0},
      {"2*3", 0, 1},
      {"**", 0, 1},
      {"65535", 0xFFFF},
      {"00065535", 0xFFFF},
      {"65536", 0, 1},
      {"99999999", 0, 1},
      {"$FFFF", 0xFFFFFFFF},
      {"$0FFFF", 0x0000FFFF},
      {"$12G", 0x12},
      {"$12G+1", 0x13},
      {"$12'+3", 0x12},  // the quote opened after the digits takes the rest
      {"$123456789+1", 0x12345679},  // the ninth digit is no part of it
      {"$", 0, 1},
      {"$G", 0, 1},
      {"%", 0},
      {"%1111111111111111", 0xFFFFFFFF},
      {"%11111111111111111", 0, 1},
      {"%102", 0, 1},
      {"$FFFFFFFF+2", 1},
      {"$80000000+$80000000", 0},
      {"0-1", 0xFFFFFFFF},
      {"5+-3", 2, 1},
      {"1++1", 2, 1},
      {"1-", 1, 1},
      {"+1", 1, 1},
      {"", 0, 1},
      {"-$10", 0, 1},   // the sign makes it 0$10, a symbol
      {"-*", 0, 1},
      {"'A", 0, 1},     // a quote left open takes the rest with it
      {"'A+1", 0, 1},
      {"'", 0, 1},
      {"''", 0, 1},
      {"'AB'", 0, 1},
      {"1+1+1+1+1+1+1+1+1+1+1", 10, 1},  // the 21st character is not read
  };
  // clang-format on
  pass_.PassTwo = true;
  // No symbol is defined, so each term that is not a valid constant or a lone "*" adds one
  // undefined report.
  for (const ValueCase& c : cases) {
    sink_.reports.clear();
    EXPECT_EQ(Value(c.text), c.value) << c.text;
    EXPECT_EQ(sink_.reports, Undefined(c.undefined)) << c.text;
  }
}

TEST_F(EvaluateTest, StopsAtZeroOrTheEndOfTheView) {
  pass_.PassTwo = true;
  // The explicit length keeps the zero and the "+5" inside the view, so 8 shows that the zero
  // itself ends the text.
  EXPECT_EQ(Value(std::string_view("7+1\0+5", 6)), 8u);
  const char unterminated[] = {'$', '1', '0'};
  EXPECT_EQ(Value(std::string_view(unterminated, 3)), 0x10u);
  EXPECT_TRUE(sink_.reports.empty());
}

TEST_F(EvaluateTest, SymbolsFoundDuplicatedAndMissing) {
  Define("LABEL", 0x2000);
  Define("DUP", 0x10);
  Define("DUP", 0x20);
  Define("LONGNAME", 0x30);
  Define("0SIGNED", 0x40);
  Sort();
  pass_.PassTwo = true;
  // Set after the evaluator was built; it reads the column through its reference, so reports carry
  // 12.
  line_.SrcColumn = 12;

  EXPECT_EQ(Value("LABEL+2"), 0x2002u);
  EXPECT_EQ(Value("-SIGNED+1"), 0x41u);  // the sign reads as a "0"
  // 0x30 - 0x2000 is -0x1FD0, which wraps to 0xFFFFE030.
  EXPECT_EQ(Value("LONGNAME-LABEL"), 0xFFFFE030u);
  EXPECT_EQ(Value("*-LABEL"), kLocation - 0x2000);
  EXPECT_TRUE(sink_.reports.empty());

  const std::uint32_t dup = Value("DUP+2");
  // Either definition may be the one found: 0x10 + 2 or 0x20 + 2.
  EXPECT_TRUE(dup == 0x12 || dup == 0x22) << dup;
  EXPECT_EQ(sink_.reports,
            (std::vector<ReportedError>{{12, ErrorCode::kDuplicateSymbol}}));

  sink_.reports.clear();
  EXPECT_EQ(Value("LABEL+NOWHERE"), 0x2000u);
  EXPECT_EQ(Value("LONGNAMES"), 0u);  // nine characters are never a name
  // LABELS is missing and counts 0, so the result is 0 - 0x2000.
  EXPECT_EQ(Value("LABELS-LABEL"), 0xFFFFE000u);
  EXPECT_EQ(sink_.reports,
            std::vector<ReportedError>(
                3, ReportedError{12, ErrorCode::kUndefinedSymbol}));
}

TEST_F(EvaluateTest, SymbolErrorsCarryTheirMessages) {
  Define("TWICE", 1);
  Define("TWICE", 2);
  Sort();
  pass_.PassTwo = true;
  Value("TWICE+MISSING");
  ASSERT_EQ(sink_.reports.size(), 2u);
  EXPECT_EQ(ErrorMessage(sink_.reports[0].code), "Duplicate Symbol");
  EXPECT_EQ(ErrorMessage(sink_.reports[1].code), "Undefined Symbol");
}

TEST_F(EvaluateTest, PassOneSortsBeforeEveryLookup) {
  pass_.PassTwo = false;
  Define("FIRST", 1);
  EXPECT_EQ(Value("FIRST"), 1u);
  Define("AFTER", 2);  // defined after the last sort
  EXPECT_EQ(Value("AFTER+FIRST"), 3u);
  EXPECT_EQ(Value("LATER"), 0u);  // a forward reference
  // The sink was not cleared, so this also shows that the earlier lookups reported nothing.
  EXPECT_EQ(sink_.reports, Undefined(1));
}

TEST_F(EvaluateTest, PassTwoOnlySearchesTheSortedTable) {
  Define("SORTED", 5);
  Sort();
  pass_.PassTwo = true;
  // Added after the sort and not sorted in by pass 2, so the lookup misses it and the sum stays 5
  // + 0.
  Define("UNSORTED", 6);
  EXPECT_EQ(Value("SORTED+UNSORTED"), 5u);
  EXPECT_EQ(sink_.reports, Undefined(1));
}

}  // namespace
}  // namespace vasko
