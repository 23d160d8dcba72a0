/*
 * Runs ErrorReporter on a scripted console and compares the text shown, the keys waited for, the
 * error count and the stop status. The fixture shares one source line with the reporter by
 * reference, so the text and number set last are what the next report prints. Report turns a
 * thrown stop into a value, which lets a test look at the console and the count afterwards. Tests
 * that need a particular key derive a fixture, because the keys are given when the console is
 * built.
 */
#include "assembler/errors/error_reporter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "assembler/source/source_reader.h"
#include "common/text.h"
#include "platform/test_platform.h"

namespace vasko {
namespace {

constexpr std::string_view kPrompt =
    "Hit Any key to continue (^C to Terminate) ...";

class ErrorReporterTest : public ::testing::Test {
 protected:
  // With an empty script a wait still returns, with a key other than ^C: tests that script no keys
  // count on getting -1 back.
  explicit ErrorReporterTest(std::string keys = "")
      : console_(std::move(keys)), reporter_(console_, line_) {}

  void SetLine(std::uint16_t number, std::string_view text) {
    line_.LineNumber = number;
    SetText(line_.LineBuffer, text);
    // The reporter prints exactly LineLength characters, so what a longer line left in the buffer
    // stays hidden.
    line_.LineLength = static_cast<std::uint16_t>(text.size());
  }

  // Runs one report; returns the stop status, or -1 when it returned.
  int Report(std::uint16_t column, ErrorCode code) {
    try {
      reporter_.ReportError(column, code);
    } catch (const ProgramStop& stop) {
      return stop.status;
    }
    return -1;
  }

  SourceLine line_;
  ScriptedConsole console_;
  ErrorReporter reporter_;
};

// Codes 1 to 13 have their own text; 0 and the tested values from 14 up share the fallback, so a
// new code 14 needs its row changed here.
TEST(ErrorMessageTest, EveryCodeHasItsFixedMessage) {
  struct Case {
    std::uint16_t value;
    std::string_view message;
  };
  // clang-format off
  const Case cases[] = {
      {0, "Unknown Error."},
      {1, "Identifier too long -- Truncated!"},
      {2, "No such op-code"},
      {3, "Duplicate Symbol"},
      {4, "Undefined Symbol"},
      {5, "Symbol Table Full -- Maximum = 500!"},
      {6, "Pass 1/Pass 2 Address Count Mis-Match."},
      {7, "This addressing mode is not allowed here."},
      {8, "Error in operand format."},
      {9, "Error in relative branch."},
      {10, "Address mode error."},
      {11, "Operand Size error."},
      {12, "Missing END Pseudo-Op."},
      {13, "Pass 1/Pass 2 Value Mis-Match -- Forward Reference."},
      {14, "Unknown Error."},
      {200, "Unknown Error."},
      {65535, "Unknown Error."},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorMessage(static_cast<ErrorCode>(c.value)), c.message)
        << "code " << c.value;
  }
}

TEST_F(ErrorReporterTest, CaretStandsUnderTheColumn) {
  SetLine(12, "    MOVE D0");
  EXPECT_EQ(Report(4, ErrorCode::kNoSuchOpcode), -1);
  // Nine cells of number and gap plus column 4 make 13 blanks, which puts the caret under the M.
  EXPECT_EQ(console_.Output(),
            "\n"
            "    12       MOVE D0\n"
            "             ^\n"
            "No such op-code\n" +
                std::string(kPrompt) + "\n");
  EXPECT_EQ(reporter_.ErrorCount(), 1);
}

// Columns count from 0, so 1 marks the B; 0 cannot mark the first character because it means no
// caret.
TEST_F(ErrorReporterTest, ColumnOneIsUnderTheSecondCharacter) {
  SetLine(1, "AB");
  Report(1, ErrorCode::kOperandSize);
  EXPECT_EQ(console_.Output(),
            "\n     1   AB\n"
            "          ^\n"
            "Operand Size error.\n" +
                std::string(kPrompt) + "\n");
}

// Without a caret the indent's line is not ended, so the message follows it directly.
TEST_F(ErrorReporterTest, ColumnZeroPutsTheMessageAfterNineBlanks) {
  SetLine(65535, "");
  Report(0, ErrorCode::kMissingEnd);
  EXPECT_EQ(console_.Output(),
            "\n"
            " 65535   \n"
            "         Missing END Pseudo-Op.\n" +
                std::string(kPrompt) + "\n");
}

TEST_F(ErrorReporterTest, OnlyTheFirstErrorPromptsButEveryErrorWaits) {
  SetLine(3, "X");
  Report(0, ErrorCode::kUndefinedSymbol);
  console_.ClearOutput();
  Report(0, ErrorCode::kDuplicateSymbol);
  // A later wait writes nothing, not even a line end, so the output stops after the message.
  EXPECT_EQ(console_.Output(),
            "\n"
            "     3   X\n"
            "         Duplicate Symbol\n");
  EXPECT_EQ(console_.KeysWaited(), 2);
  EXPECT_EQ(reporter_.ErrorCount(), 2);
}

TEST_F(ErrorReporterTest, TwoErrorsOnOneLineShowTheLineTwice) {
  SetLine(7, "L MOVE.Q D0,(A9)");
  Report(2, ErrorCode::kOperandSize);
  Report(11, ErrorCode::kAddressMode);
  // Column 2 gives 11 blanks and column 11 gives 20. The empty line between the reports is the
  // second report's own leading line end, after the one that closed the prompt.
  EXPECT_EQ(console_.Output(),
            "\n"
            "     7   L MOVE.Q D0,(A9)\n"
            "           ^\n"
            "Operand Size error.\n" +
                std::string(kPrompt) +
                "\n"
                "\n"
                "     7   L MOVE.Q D0,(A9)\n"
                "                    ^\n"
                "Address mode error.\n");
}

// The prompt depends on a flag of its own, not on the count, so resetting the count between passes
// does not bring it back.
TEST_F(ErrorReporterTest, ThePromptIsNotShownAgainAfterTheCountIsReset) {
  SetLine(1, "X");
  Report(0, ErrorCode::kOperandFormat);
  reporter_.SetErrorCount(0);
  console_.ClearOutput();
  Report(0, ErrorCode::kOperandFormat);
  EXPECT_EQ(console_.Output().find(kPrompt), std::string::npos);
  EXPECT_EQ(reporter_.ErrorCount(), 1);
}

TEST_F(ErrorReporterTest, SymbolTableFullStopsWithoutWaitingOrCounting) {
  SetLine(501, "L501 NOP");
  EXPECT_EQ(Report(0, ErrorCode::kSymbolTableFull), kStopStatus);
  EXPECT_EQ(console_.Output(),
            "\n"
            "   501   L501 NOP\n"
            "         Symbol Table Full -- Maximum = 500!\n"
            "Assembly Terminated.\n");
  // The stop is thrown before the wait and the increment, hence 0 for both.
  EXPECT_EQ(console_.KeysWaited(), 0);
  EXPECT_EQ(reporter_.ErrorCount(), 0);
}

class ControlCTest : public ErrorReporterTest {
 protected:
  ControlCTest() : ErrorReporterTest(std::string(" ") + kControlC) {}
};

TEST_F(ControlCTest, ControlCAtALaterWaitStops) {
  SetLine(2, "X");
  // The first key, a blank, answers the prompt of a first error.
  Report(0, ErrorCode::kOperandFormat);
  console_.ClearOutput();
  EXPECT_EQ(Report(0, ErrorCode::kOperandFormat), kStopStatus);
  EXPECT_EQ(console_.Output(),
            "\n"
            "     2   X\n"
            "         Error in operand format.\n"
            "Assembly Terminated by Operator.\n");
  EXPECT_EQ(reporter_.ErrorCount(), 1);
}

class ControlCFirstTest : public ErrorReporterTest {
 protected:
  ControlCFirstTest() : ErrorReporterTest(std::string(1, kControlC)) {}
};

TEST_F(ControlCFirstTest, ControlCAnswersTheFirstPrompt) {
  SetLine(2, "X");
  // Column 5 lies past the one-character line; the caret is not held to the text and stands after
  // 9 + 5 = 14 blanks.
  EXPECT_EQ(Report(5, ErrorCode::kRelativeBranch), kStopStatus);
  EXPECT_EQ(console_.Output(),
            "\n"
            "     2   X\n"
            "              ^\n"
            "Error in relative branch.\n" +
                std::string(kPrompt) +
                "\n"
                "Assembly Terminated by Operator.\n");
  EXPECT_EQ(reporter_.ErrorCount(), 0);
}

TEST_F(ErrorReporterTest, ErrorFiveHundredGoesOnAndFiveHundredOneStops) {
  SetLine(9, "X");
  for (int i = 0; i < kMaxErrors; ++i) {
    ASSERT_EQ(Report(0, ErrorCode::kOperandFormat), -1) << "error " << i + 1;
  }
  EXPECT_EQ(reporter_.ErrorCount(), 500);
  console_.ClearOutput();
  EXPECT_EQ(Report(0, ErrorCode::kOperandFormat), kStopStatus);
  EXPECT_EQ(console_.Output(),
            "\n"
            "     9   X\n"
            "         Error in operand format.\n"
            "Too many errors!\n"
            "Assembly Terminated.\n");
  // The limit is tested after the wait, so error 501 still takes a key before the stop.
  EXPECT_EQ(console_.KeysWaited(), 501);
}

TEST_F(ErrorReporterTest, TheLimitIsPerPass) {
  SetLine(9, "X");
  for (int i = 0; i < kMaxErrors; ++i) Report(0, ErrorCode::kOperandFormat);
  // Without this reset the next report would be number 501 and stop.
  reporter_.SetErrorCount(0);
  for (int i = 0; i < kMaxErrors; ++i) {
    ASSERT_EQ(Report(0, ErrorCode::kOperandFormat), -1);
  }
}

TEST_F(ErrorReporterTest, SummaryWithoutErrors) {
  // Leaves the cursor in mid-line: the summary's first line end closes this line, the second makes
  // the empty one.
  console_.Write("last echo");
  reporter_.ErrorSummary();
  EXPECT_EQ(console_.Output(),
            "last echo\n\n"
            "--->  END OF ASSEMBLY\n"
            "--->       0 ASSEMBLY ERROR(S).\n");
}

TEST_F(ErrorReporterTest, SummaryCountsTheErrorsOfTheLastPass) {
  SetLine(1, "X");
  for (int i = 0; i < 3; ++i) Report(0, ErrorCode::kOperandFormat);
  reporter_.SetErrorCount(0);  // pass 2 begins
  for (int i = 0; i < 17; ++i) Report(0, ErrorCode::kOperandFormat);
  console_.ClearOutput();
  reporter_.ErrorSummary();
  EXPECT_EQ(console_.Output(),
            "\n\n"
            "--->  END OF ASSEMBLY\n"
            "--->      17 ASSEMBLY ERROR(S).\n");
}

// The reader echoes each line before the reporter shows its errors.
TEST(SourceReaderEchoTest, EveryLineIsEchoedBeforeItsErrors) {
  ScriptedConsole console;
  SourceReader reader(console);
  // The reporter keeps a reference to the reader's line, so the reader has to be built first and
  // outlive it.
  ErrorReporter errors(console, reader.Line());
  MemoryInputFile file("* c\n\nABCDEFGHIJ NOP\n");
  bool end = false;
  SourceFields fields;
  for (int i = 0; i < 4; ++i) end = reader.GetLine(file, errors, fields);
  EXPECT_TRUE(end);
  // The long name's caret stands after 9 + 8 = 17 blanks, under I, the ninth character.
  EXPECT_EQ(console.Output(),
            "* c\n"
            "\n"
            "ABCDEFGHIJ NOP\n"
            "\n"
            "     3   ABCDEFGHIJ NOP\n"
            "                 ^\n"
            "Identifier too long -- Truncated!\n"
            "Hit Any key to continue (^C to Terminate) ...\n"
            "\n"
            "\n"
            "     4   \n"
            "         Missing END Pseudo-Op.\n");
}

}  // namespace
}  // namespace vasko
