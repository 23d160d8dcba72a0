// Random texts of up to 20 characters, any bytes, through every operation of
// the operand module. Each text sits in a buffer of exactly its length with
// no terminator, so the sanitizer build catches any read past it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string_view>

#include "assembler/operands/classify.h"
#include "assembler/operands/expression.h"
#include "assembler/operands/register_mask.h"
#include "common/recording_errors.h"

namespace vasko {
namespace {

constexpr int kTexts = 20000;
constexpr std::size_t kMaxText = 20;
// The two columns differ so that a report shows whether it concerns the operand or a symbol in its
// expression.
constexpr std::uint16_t kOperandColumn = 23;
constexpr std::uint16_t kSrcColumn = 30;
// Characters that reach the deeper paths more often than random bytes do.
constexpr std::string_view kOperandAlphabet = "AD07SPC()+-/.,#'$%*WLBX19";

bool IsOperandError(ErrorCode code) {
  return code == ErrorCode::kOperandSize || code == ErrorCode::kAddressMode;
}

TEST(OperandsRobustnessTest, AnyTextStaysInBoundsAndEndsConsistently) {
  // A fixed seed, with raw generator output reduced by "%", gives the same texts on every run, so
  // a failing text number can be reproduced.
  std::mt19937 random(20261222);
  SymbolTable symbols;
  // Both names are spelled with characters of the alphabet, so random terms can also hit a defined
  // symbol.
  ASSERT_TRUE(symbols.DefineSymbol(SymbolName{'D', '0', 'X'}, LongHex(3)));
  ASSERT_TRUE(symbols.DefineSymbol(SymbolName{'X'}, LongHex(4)));
  PassState pass;
  SourceLine line;
  line.SrcColumn = kSrcColumn;
  RecordingErrors sink;
  Evaluator evaluator(symbols, pass, line, sink);
  OperandClassifier classifier(evaluator, pass, sink);

  for (int n = 0; n < kTexts; ++n) {
    // Lengths run from 0 to 20, so the empty text is covered too.
    const std::size_t length = random() % (kMaxText + 1);
    const bool from_alphabet = n % 2 == 0;
    auto buffer = std::make_unique<char[]>(length);
    for (std::size_t i = 0; i < length; ++i) {
      buffer[i] = from_alphabet
                      ? kOperandAlphabet[random() % kOperandAlphabet.size()]
                      : static_cast<char>(random() % 256);
    }
    const std::string_view text(buffer.get(), length);
    // Steps at half the rate of from_alphabet, so both kinds of text meet both passes: n = 0 and 1
    // run in pass 2, n = 2 and 3 in pass 1.
    pass.PassTwo = n % 4 < 2;
    SCOPED_TRACE(::testing::Message()
                 << "text #" << n << " pass two " << pass.PassTwo);

    sink.reports.clear();
    evaluator.Evaluate(text);
    for (const ReportedError& e : sink.reports) {
      EXPECT_EQ(e.column, kSrcColumn);
      EXPECT_TRUE(e.code == ErrorCode::kUndefinedSymbol ||
                  e.code == ErrorCode::kDuplicateSymbol);
    }

    sink.reports.clear();
    OperandInfo op;
    op.column = kOperandColumn;
    classifier.ClassifyOperand(text, op);
    EXPECT_LE(ModeNumber(op.mode), ModeNumber(OperandMode::kNoOperand));
    int operand_errors = 0;
    for (const ReportedError& e : sink.reports) {
      if (IsOperandError(e.code)) {
        ++operand_errors;
        EXPECT_EQ(e.column, kOperandColumn);
      } else {
        EXPECT_EQ(e.column, kSrcColumn);
      }
    }
    // An operand gets at most one error of its own, and then its mode has to be kNoOperand. Symbol
    // errors are counted apart and do not force that mode.
    EXPECT_LE(operand_errors, 1);
    if (operand_errors == 1) {
      EXPECT_EQ(op.mode, OperandMode::kNoOperand);
    }
    // In pass 1 classifying may report operand errors only, so a symbol error here fails the test.
    if (!pass.PassTwo) {
      EXPECT_EQ(operand_errors, static_cast<int>(sink.reports.size()));
    }
    // Relies on the enum's order: modes 0 to 4 are the plain register and indirect ones.
    if (op.mode <= OperandMode::kPreDecrement) {
      EXPECT_LE(op.reg, 7);
    }
    if (op.mode == OperandMode::kIndexed ||
        op.mode == OperandMode::kPcIndexed) {
      EXPECT_LE(op.index_reg, 7);
      EXPECT_TRUE(op.index_size == 2 || op.index_size == 4);
      EXPECT_NE(op.index_kind, kIndexNone);
    }

    for (bool reversed : {false, true}) {
      sink.reports.clear();
      const std::optional<std::uint16_t> mask =
          RegisterMask(text, reversed, kOperandColumn, sink);
      // A mask comes back exactly when nothing was reported, in either bit order.
      ASSERT_LE(sink.reports.size(), 1u);
      EXPECT_EQ(mask.has_value(), sink.reports.empty());
      if (!sink.reports.empty()) {
        EXPECT_EQ(sink.reports[0].column, kOperandColumn);
      }
    }
    // The answer is not checked; the call is made only for its reads of the unterminated buffer.
    IsRegisterListText(text);

    const SizeSuffix suffix = FindSizeSuffix(text.data(), length);
    // The cut may equal the length but not pass it, so it can be used to shorten the text.
    EXPECT_LE(suffix.cut, length);
    EXPECT_TRUE(suffix.size == 1 || suffix.size == 2 || suffix.size == 4);
  }
}

}  // namespace
}  // namespace vasko
