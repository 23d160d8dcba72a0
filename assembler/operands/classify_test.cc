/*
 * Runs operand texts through the classifier and compares the mode, register, index fields, value
 * and error reports with expected ones, then checks the helpers for extension bytes and size
 * suffixes. One case table serves both passes: pass 2 expects values and undefined-symbol reports,
 * while pass 1 expects the same modes and refusals with the value untouched. The fixture owns the
 * pass state and the error sink, and the classifier refers to both, so a test sets the pass before
 * it classifies and clears the sink between cases. Records are filled with marker values before a
 * call, which makes unwanted writes visible.
 */
#include "assembler/operands/classify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/recording_errors.h"

namespace vasko {
namespace {

// The two columns differ so that a report shows its source: the classifier reports at the
// operand's own column, and undefined symbols are expected at the source line's column.
constexpr std::uint16_t kOperandColumn = 23;
constexpr std::uint16_t kSrcColumn = 30;

// What a field holds before the call, so that "left as it was" shows.
constexpr std::uint16_t kKeptReg = 0x55;
// The markers lie outside what classification stores, since registers run from 0 to 7 and index
// sizes are 1, 2 or 4. A field that still holds its marker was therefore not written.
constexpr std::uint16_t kKeptIndexReg = 0x66;
constexpr std::uint8_t kKeptIndexSize = 0x77;
// No case in the table evaluates to this number, so finding it after a call means that nothing was
// evaluated into the record.
constexpr std::uint32_t kKeptValue = 0xDEADBEEF;

using M = OperandMode;
using E = ErrorCode;

// Marks a case that expects no refusal. The table tests add no expected report for it, so a case
// cannot use it to ask for a report with this code.
constexpr ErrorCode kNone = ErrorCode::kUnspecified;

// The defaults describe a field that classification leaves alone, so a case names just the fields
// that its text causes to be written. A refused operand may still list some of them, because they
// are stored before the refusal is found.
struct ClassifyCase {
  std::string_view text;
  OperandMode mode;
  std::uint16_t reg = kKeptReg;
  // Defaults to kIndexNone and not to a marker, because each call resets the index kind first. In
  // "8(A9,D1)" it is kIndexData despite the refusal, as the index register is read before the base
  // register is checked.
  std::uint8_t index_kind = kIndexNone;
  std::uint16_t index_reg = kKeptIndexReg;
  // The size is stored before the suffix is judged, so "8(A0,D1.B)" is refused and still leaves 1
  // here. "8(A0,D1" keeps the marker, because the missing ")" ends the work earlier.
  std::uint8_t index_size = kKeptIndexSize;
  // An undefined name is expected to give 0, which differs from the marker, so a failed evaluation
  // can be told from one that never ran.
  std::uint32_t value = kKeptValue;  // in pass 2
  ErrorCode error = kNone;           // at the operand's column
  // A count, since one operand can hold several unknown names: "X+(A0)" is taken as an address
  // expression and expects two reports.
  int undefined = 0;                 // "Undefined Symbol" reports in pass 2
};

// Every case as classified in pass 2 (LocationCounter 1000, no symbols).
// clang-format off
const ClassifyCase kCases[] = {
    // Registers; the length as received decides.
    {.text = "D3", .mode = M::kDataReg, .reg = 3},
    {.text = "D0", .mode = M::kDataReg, .reg = 0},
    {.text = "A7", .mode = M::kAddrReg, .reg = 7},
    {.text = "SP", .mode = M::kAddrReg, .reg = 7},
    {.text = "A0", .mode = M::kAddrReg, .reg = 0},
    {.text = "D8", .mode = M::kAbsLong, .value = 0, .undefined = 1},
    {.text = "A9", .mode = M::kAbsLong, .value = 0, .undefined = 1},
    {.text = "D0.W", .mode = M::kAbsShort, .value = 0, .undefined = 1},
    {.text = "SR", .mode = M::kStatusReg},
    {.text = "CCR", .mode = M::kCondCodeReg},
    {.text = "USP", .mode = M::kUserStackPtr},
    {.text = "", .mode = M::kNoOperand},
    // Register indirect forms.
    {.text = "(A0)", .mode = M::kAddrIndirect, .reg = 0},
    {.text = "(SP)", .mode = M::kAddrIndirect, .reg = 7},
    {.text = "(A8)", .mode = M::kNoOperand, .error = E::kOperandSize},
    {.text = "(D0)", .mode = M::kNoOperand, .error = E::kAddressMode},
    {.text = "(PC)", .mode = M::kNoOperand, .error = E::kAddressMode},
    {.text = "(A3)+", .mode = M::kPostIncrement, .reg = 3},
    {.text = "(SP)+", .mode = M::kPostIncrement, .reg = 7},
    {.text = "(A9)+", .mode = M::kNoOperand, .error = E::kOperandSize},
    {.text = "(D1)+", .mode = M::kNoOperand, .error = E::kAddressMode},
    {.text = "-(A6)", .mode = M::kPreDecrement, .reg = 6},
    {.text = "-(SP)", .mode = M::kPreDecrement, .reg = 7},
    {.text = "-(AX)", .mode = M::kNoOperand, .error = E::kOperandSize},
    {.text = "-(PC)", .mode = M::kNoOperand, .error = E::kAddressMode},
    // Displacements; the value is evaluated before the register is checked.
    {.text = "4(A0)", .mode = M::kDisplacement, .reg = 0, .value = 4},
    {.text = "4(A0", .mode = M::kDisplacement, .reg = 0, .value = 4},
    {.text = "-2(SP)", .mode = M::kDisplacement, .reg = 7,
     .value = 0xFFFFFFFE},
    {.text = "4(A0).W", .mode = M::kDisplacement, .reg = 0, .value = 4},
    {.text = "0(PC)", .mode = M::kPcDisplacement, .value = 0},
    {.text = "*(PC)", .mode = M::kPcDisplacement, .value = 0x1000},
    {.text = "$10(A8)", .mode = M::kNoOperand, .value = 0x10,
     .error = E::kOperandSize},
    {.text = "4(X1)", .mode = M::kNoOperand, .value = 4,
     .error = E::kAddressMode},
    {.text = "4(", .mode = M::kNoOperand, .value = 4,
     .error = E::kAddressMode},
    {.text = "4(A", .mode = M::kNoOperand, .value = 4,
     .error = E::kOperandSize},
    // Index forms.
    {.text = "$20(PC,D0)", .mode = M::kPcIndexed, .index_kind = kIndexData,
     .index_reg = 0, .index_size = 2, .value = 0x20},
    {.text = "8(A0,A1.L)", .mode = M::kIndexed, .reg = 0,
     .index_kind = kIndexAddress, .index_reg = 1, .index_size = 4, .value = 8},
    {.text = "4(A0,D1.W)", .mode = M::kIndexed, .reg = 0,
     .index_kind = kIndexData, .index_reg = 1, .index_size = 2, .value = 4},
    {.text = "8(SP,SP)", .mode = M::kIndexed, .reg = 7,
     .index_kind = kIndexAddress, .index_reg = 7, .index_size = 2, .value = 8},
    {.text = "8(A0;D7)", .mode = M::kIndexed, .reg = 0,
     .index_kind = kIndexData, .index_reg = 7, .index_size = 2, .value = 8},
    {.text = "4(A0,D1.Q)", .mode = M::kNoOperand, .index_size = 2,
     .value = 4, .error = E::kOperandSize},
    {.text = "4(A0,D1.)", .mode = M::kNoOperand, .index_size = 2, .value = 4,
     .error = E::kOperandSize},
    {.text = "4(A0,D1.WL)", .mode = M::kNoOperand, .index_size = 2,
     .value = 4, .error = E::kOperandSize},
    {.text = "8(A0,D1.B)", .mode = M::kNoOperand, .index_size = 1, .value = 8,
     .error = E::kOperandSize},
    {.text = "8(A0,D1.S)", .mode = M::kNoOperand, .index_size = 1, .value = 8,
     .error = E::kOperandSize},
    {.text = "8(A0,D9)", .mode = M::kNoOperand, .index_size = 2, .value = 8,
     .error = E::kOperandSize},
    {.text = "8(A0,A8)", .mode = M::kNoOperand, .index_size = 2, .value = 8,
     .error = E::kOperandSize},
    {.text = "8(A0,D)", .mode = M::kNoOperand, .index_size = 2, .value = 8,
     .error = E::kOperandSize},
    {.text = "8(A0,X1)", .mode = M::kNoOperand, .index_size = 2, .value = 8,
     .error = E::kAddressMode},
    {.text = "8(A0,D1", .mode = M::kNoOperand, .value = 8,
     .error = E::kAddressMode},
    {.text = "8(A9,D1)", .mode = M::kNoOperand, .index_kind = kIndexData,
     .index_reg = 1, .index_size = 2, .value = 8, .error = E::kOperandSize},
    {.text = "8(D0,D1)", .mode = M::kNoOperand, .index_kind = kIndexData,
     .index_reg = 1, .index_size = 2, .value = 8, .error = E::kAddressMode},
    // Not base-register forms: no displacement, or one ending in "+".
    {.text = "(A0,D1)", .mode = M::kAbsLong, .value = 0, .undefined = 1},
    {.text = "X+(A0)", .mode = M::kAbsLong, .value = 0, .undefined = 2},
    // Absolute; short only by suffix.
    {.text = "$1234", .mode = M::kAbsLong, .value = 0x1234},
    {.text = "$1234.W", .mode = M::kAbsShort, .value = 0x1234},
    {.text = "$1234.S", .mode = M::kAbsShort, .value = 0x1234},
    {.text = "$1234.L", .mode = M::kAbsLong, .value = 0x1234},
    // A suffix that names no size.
    {.text = "$1234.X", .mode = M::kNoOperand, .value = 0x1234,
     .error = E::kOperandSize},
    {.text = "$12.", .mode = M::kNoOperand, .value = 0x12,
     .error = E::kOperandSize},
    {.text = "$12.LL", .mode = M::kNoOperand, .value = 0x12,
     .error = E::kOperandSize},
    {.text = "$12.B", .mode = M::kNoOperand, .value = 0x12,
     .error = E::kOperandSize},
    // The same where an A or a D starts the field, and with no name at all.
    {.text = "DATA.X", .mode = M::kNoOperand, .value = 0,
     .error = E::kOperandSize, .undefined = 1},
    {.text = "ADDR.S", .mode = M::kAbsShort, .value = 0, .undefined = 1},
    {.text = ".W", .mode = M::kAbsShort, .value = 0, .undefined = 1},
    {.text = "*", .mode = M::kAbsLong, .value = 0x1000},
    // Immediate: no suffix, which is cut even inside a character constant,
    // where it is no suffix.
    {.text = "#5", .mode = M::kImmediate, .value = 5},
    {.text = "#-1", .mode = M::kImmediate, .value = 0xFFFFFFFF},
    {.text = "#$12.L", .mode = M::kNoOperand, .value = 0x12,
     .error = E::kOperandSize},
    {.text = "#5.W", .mode = M::kNoOperand, .value = 5,
     .error = E::kOperandSize},
    {.text = "#5.X", .mode = M::kNoOperand, .value = 5,
     .error = E::kOperandSize},
    {.text = "#5.", .mode = M::kNoOperand, .value = 5,
     .error = E::kOperandSize},
    {.text = "#'A'.B", .mode = M::kNoOperand, .value = 0x41,
     .error = E::kOperandSize},
    {.text = "#'.'", .mode = M::kImmediate, .value = 0, .undefined = 1},
    {.text = "#'.'.W", .mode = M::kImmediate, .value = 0, .undefined = 1},
    {.text = "#", .mode = M::kImmediate, .value = 0, .undefined = 1},
    // Register lists: never evaluated.
    {.text = "D0/D1", .mode = M::kRegisterList},
    {.text = "D0-D7/A0-A6", .mode = M::kRegisterList},
    {.text = "D0-D7.L", .mode = M::kRegisterList},
    {.text = "D0XD1/D2", .mode = M::kRegisterList},
    {.text = "D0/", .mode = M::kAbsLong, .value = 0, .undefined = 1},
    {.text = "D0/X", .mode = M::kAbsLong, .value = 0, .undefined = 1},
    // A "(" where a list passes over a separator starts a base register.
    {.text = "D0/D1(A2)", .mode = M::kDisplacement, .reg = 2, .value = 0,
     .undefined = 1},
};
// clang-format on

class ClassifyTest : public ::testing::Test {
 protected:
  // The location is the value that "*" is expected to give in pass 2. PassTwo keeps its default of
  // false, so a test that needs values must set it before classifying.
  ClassifyTest() {
    line_.SrcColumn = kSrcColumn;
    pass_.LocationCounter = LongHex(0x1000);
  }

  // Goes through the overload that takes a view, which copies the text into a zero-filled field,
  // measures it and hands it to the overload for split fields. Both are thus exercised by one
  // call. The column has to be set beforehand, because errors are reported at op.column.
  OperandInfo Classify(std::string_view text) {
    OperandInfo op;
    op.column = kOperandColumn;
    op.value = LongHex(kKeptValue);
    op.reg = kKeptReg;
    op.index_reg = kKeptIndexReg;
    op.index_size = kKeptIndexSize;
    op.index_kind = kIndexAddress;  // cleared on entry
    classifier_.ClassifyOperand(text, op);
    return op;
  }

  // The order of these members matters: members are built in the order they are declared, and the
  // evaluator and the classifier are constructed from the ones above them.
  SymbolTable symbols_;
  PassState pass_;
  SourceLine line_;
  RecordingErrors sink_;
  Evaluator evaluator_{symbols_, pass_, line_, sink_};
  // Keeps references and not copies, so a change to pass_.PassTwo takes effect at the next
  // ClassifyOperand without building a new classifier.
  OperandClassifier classifier_{evaluator_, pass_, sink_};
};

// The value is a separate parameter because the passes disagree on it: pass 2 passes the case's
// value, pass 1 the marker. The checks do not stop at the first mismatch, so one run shows every
// wrong field of a case.
void ExpectFields(const ClassifyCase& c, const OperandInfo& op,
                  std::uint32_t value) {
  EXPECT_EQ(ModeNumber(op.mode), ModeNumber(c.mode)) << c.text;
  EXPECT_EQ(op.reg, c.reg) << c.text;
  EXPECT_EQ(op.index_kind, c.index_kind) << c.text;
  EXPECT_EQ(op.index_reg, c.index_reg) << c.text;
  EXPECT_EQ(op.index_size, c.index_size) << c.text;
  EXPECT_EQ(op.value.Value(), value) << c.text;
  // The column is input to the classifier and has to come back unchanged.
  EXPECT_EQ(op.column, kOperandColumn) << c.text;
}

// Compares the complete list of reports, so an extra, missing or reordered one fails the case.
TEST_F(ClassifyTest, PassTwoGivesModesFieldsValuesAndErrors) {
  pass_.PassTwo = true;
  for (const ClassifyCase& c : kCases) {
    // The sink gathers reports across calls; without clearing it, those of earlier cases would be
    // compared with this one's.
    sink_.reports.clear();
    const OperandInfo op = Classify(c.text);
    ExpectFields(c, op, c.value);
    // Builds as many equal reports as the case has undefined names, and an empty list for 0.
    std::vector<ReportedError> expected(
        static_cast<std::size_t>(c.undefined),
        ReportedError{kSrcColumn, E::kUndefinedSymbol});
    // The refusal comes last because the expression is evaluated before the register or suffix is
    // judged. "DATA.X" first reports the unknown name at column 30, then the size error at column
    // 23.
    if (c.error != kNone) expected.push_back({kOperandColumn, c.error});
    EXPECT_EQ(sink_.reports, expected) << c.text;
  }
}

// Pass 1 must settle on the same mode as pass 2, and ExtensionBytes depends on the mode. "$10(A8)"
// is refused with the same error in both passes, but its value becomes 0x10 in pass 2 only.
TEST_F(ClassifyTest, PassOneGivesTheSameModesWithoutEvaluating) {
  pass_.PassTwo = false;
  for (const ClassifyCase& c : kCases) {
    sink_.reports.clear();
    const OperandInfo op = Classify(c.text);
    // The marker replaces c.value here, even for plain numbers such as "$1234", which pass 1 does
    // not evaluate either.
    ExpectFields(c, op, kKeptValue);
    std::vector<ReportedError> expected;
    if (c.error != kNone) expected.push_back({kOperandColumn, c.error});
    EXPECT_EQ(sink_.reports, expected) << c.text;
  }
}

// In "-(A.)" the dot stands where the register digit belongs. The indirect forms are matched on
// the text as received, not on the part before the dot, so all five characters are seen and the
// result is a size error.
TEST_F(ClassifyTest, ErrorsCarryTheirMessagesAtTheOperandColumn) {
  const struct {
    std::string_view text;
    std::string_view message;
  } cases[] = {
      {"(A8)", "Operand Size error."},
      {"-(A.)", "Operand Size error."},
      {"4(AZ)", "Operand Size error."},
      {"4(A0,A9)", "Operand Size error."},
      {"4(A0,D1.B)", "Operand Size error."},
      {"4(A0,DX)", "Operand Size error."},
      {"(D0)+", "Address mode error."},
      {"4(X1)", "Address mode error."},
      {"4(A0,D1", "Address mode error."},
      {"4(A0,X1)", "Address mode error."},
  };
  // The displacements are plain numbers, so pass 2 adds no undefined-symbol report and each text
  // gives exactly one report in either pass.
  for (bool pass_two : {false, true}) {
    pass_.PassTwo = pass_two;
    for (const auto& c : cases) {
      sink_.reports.clear();
      EXPECT_EQ(Classify(c.text).mode, M::kNoOperand) << c.text;
      // Asserted, not just expected, because the lines after it read the first element, which an
      // empty list does not have.
      ASSERT_EQ(sink_.reports.size(), 1u) << c.text;
      EXPECT_EQ(sink_.reports[0].column, kOperandColumn) << c.text;
      EXPECT_EQ(ErrorMessage(sink_.reports[0].code), c.message) << c.text;
    }
  }
}

TEST_F(ClassifyTest, EvaluatesSymbolsInPassTwo) {
  ASSERT_TRUE(symbols_.DefineSymbol(SymbolName{'L', 'A', 'B', 'E', 'L'},
                                    LongHex(0x2000)));
  symbols_.SortSymbols();
  pass_.PassTwo = true;
  // The part from the "(" on is "(PC,D0)", seven characters and so longer than the four of a plain
  // register. The index text starts at its fifth character: "D0)" loses the ")" and leaves data
  // register 0, with size 2 for want of a suffix.
  const OperandInfo op = Classify("LABEL(PC,D0)");
  EXPECT_EQ(op.mode, M::kPcIndexed);
  EXPECT_EQ(op.index_kind, kIndexData);
  EXPECT_EQ(op.index_reg, 0);
  EXPECT_EQ(op.index_size, 2);
  EXPECT_EQ(op.value, LongHex(0x2000));
  // The "#" is dropped before evaluation, so "LABEL+2" gives 0x2000 + 2 = 0x2002.
  EXPECT_EQ(Classify("#LABEL+2").value, LongHex(0x2002));
  EXPECT_EQ(Classify("LABEL.W").mode, M::kAbsShort);
  // The sink was not cleared in between, so this covers all three calls. For "LABEL.W" it also
  // shows that the suffix is cut off before the name is looked up.
  EXPECT_TRUE(sink_.reports.empty());
}

// An empty field is settled by the register table, whose entry for it has no register number, so
// reg is left alone. The mode and index kind start with stale values to show that both are
// overwritten.
TEST_F(ClassifyTest, AnEmptyFieldIsNoOperandAndKeepsTheRest) {
  OperandInfo op;
  op.column = kOperandColumn;
  op.mode = M::kIndexed;
  op.index_kind = kIndexData;
  op.reg = kKeptReg;
  classifier_.ClassifyOperand(OperandText{}, FieldShape{}, op);
  EXPECT_EQ(op.mode, M::kNoOperand);
  EXPECT_EQ(op.index_kind, kIndexNone);
  EXPECT_EQ(op.reg, kKeptReg);
  EXPECT_EQ(op.column, kOperandColumn);
  EXPECT_TRUE(sink_.reports.empty());
}

// Every register-indirect form of every pair of a few characters: A0-A7 and
// SP are taken with their register, an A with no register digit is refused
// as a size, anything else (PC, a data register) as a mode.
TEST_F(ClassifyTest, IndirectFormsOfEveryRegisterPair) {
  // The letters combine into An, Dn, SP and PC as well as meaningless pairs. 0 and 7 are the ends
  // of the register range and 8 is the first digit past it.
  const std::string_view chars = "ADSPC078";
  for (const char first : chars) {
    for (const char second : chars) {
      const bool address = first == 'A' && second >= '0' && second <= '7';
      const bool stack = first == 'S' && second == 'P';
      // Meaningful only for a pair that names an address register or SP. For others, such as "AD",
      // it holds a number that is not compared.
      const std::uint16_t reg =
          stack ? 7 : static_cast<std::uint16_t>(second - '0');
      // The first character alone decides the refusal: "AP" is a size error like "A8", while "PC"
      // and "D0" are mode errors.
      const ErrorCode refusal =
          first == 'A' ? E::kOperandSize : E::kAddressMode;
      // Braces make a string of these two characters; parentheses would select the constructor
      // that takes a count and a character.
      const std::string name{first, second};
      const struct {
        std::string text;
        OperandMode mode;
      } forms[] = {{"(" + name + ")", M::kAddrIndirect},
                   {"(" + name + ")+", M::kPostIncrement},
                   {"-(" + name + ")", M::kPreDecrement}};
      for (const auto& form : forms) {
        sink_.reports.clear();
        const OperandInfo op = Classify(form.text);
        if (address || stack) {
          EXPECT_EQ(op.mode, form.mode) << form.text;
          EXPECT_EQ(op.reg, reg) << form.text;
          EXPECT_TRUE(sink_.reports.empty()) << form.text;
        } else {
          EXPECT_EQ(op.mode, M::kNoOperand) << form.text;
          // A refusal must leave the register as it was, not just clear the mode.
          EXPECT_EQ(op.reg, kKeptReg) << form.text;
          EXPECT_EQ(sink_.reports,
                    (std::vector<ReportedError>{{kOperandColumn, refusal}}))
              << form.text;
        }
      }
    }
  }
}

// The same pairs alone (pass 1, nothing evaluated): D0-D7, A0-A7 and SP
// name their register, anything else is an address.
TEST_F(ClassifyTest, EveryRegisterPairAloneNamesItsRegisterOrIsAnAddress) {
  // "PC" alone is no register name here and counts as an address, unlike "SP", which gives
  // register 7.
  const std::string_view chars = "ADSPC078";
  for (const char first : chars) {
    for (const char second : chars) {
      const bool numbered = second >= '0' && second <= '7';
      const bool data = first == 'D' && numbered;
      const bool address =
          (first == 'A' && numbered) || (first == 'S' && second == 'P');
      const std::string name{first, second};
      const OperandInfo op = Classify(name);
      const OperandMode mode = data      ? M::kDataReg
                               : address ? M::kAddrReg
                                         : M::kAbsLong;
      // Among the pairs that reach the second test, a first letter S can only be "SP", so the
      // remaining ones have a digit to convert.
      const std::uint16_t reg = !(data || address) ? kKeptReg
                                : first == 'S'
                                    ? 7
                                    : static_cast<std::uint16_t>(second - '0');
      EXPECT_EQ(op.mode, mode) << name;
      EXPECT_EQ(op.reg, reg) << name;
    }
  }
  // Unknown names such as "D8" stay silent because pass 1 does not evaluate them; the case table
  // expects one report for the same text in pass 2.
  EXPECT_TRUE(sink_.reports.empty());
}

TEST_F(ClassifyTest, ARegisterNameIsTheWholeSplitFieldOrNone) {
  // Fields as the split leaves them, zero from their end: a field that
  // begins or ends like a name, or is one character off, is none.
  const struct {
    std::string_view field;
    OperandMode mode;
    std::uint16_t reg;
  } cases[] = {
      {"D3", M::kDataReg, 3},
      {"SP", M::kAddrReg, 7},
      {"CCR", M::kCondCodeReg, kKeptReg},
      {"USP", M::kUserStackPtr, kKeptReg},
      {"", M::kNoOperand, kKeptReg},
      {"D3X", M::kAbsLong, kKeptReg},
      {"CC", M::kAbsLong, kKeptReg},
      {"CCRX", M::kAbsLong, kKeptReg},
      {"USPX", M::kAbsLong, kKeptReg},
      {"D", M::kAbsLong, kKeptReg},
      {"SR.W", M::kAbsShort, kKeptReg},
      {"(A2)", M::kAddrIndirect, 2},
  };
  for (const auto& c : cases) {
    // The zero fill is part of the contract: the register match gets a pointer without a length,
    // so leftover characters behind "CC" could change what it matches.
    OperandText field{};
    std::copy(c.field.begin(), c.field.end(), field.begin());
    OperandInfo op;
    op.column = kOperandColumn;
    op.reg = kKeptReg;
    // Calls the split-field overload directly, with the shape measured from the same text that was
    // copied, since the classifier does not measure it again.
    classifier_.ClassifyOperand(field, MeasureShape(c.field), op);
    EXPECT_EQ(op.mode, c.mode) << c.field;
    EXPECT_EQ(op.reg, c.reg) << c.field;
  }
}

TEST_F(ClassifyTest, ReadsOnlyUpToTheZeroOrTheEndOfTheView) {
  pass_.PassTwo = true;
  // The explicit length keeps the zero and "XYZ" inside the view; a view made from the bare
  // literal would end at the zero by itself and test nothing.
  EXPECT_EQ(Classify(std::string_view("D1\0XYZ", 6)).mode, M::kDataReg);
  const char unterminated[] = {'(', 'A', '2', ')'};
  const OperandInfo op = Classify(std::string_view(unterminated, 4));
  EXPECT_EQ(op.mode, M::kAddrIndirect);
  EXPECT_EQ(op.reg, 2);
  // In pass 2, text read beyond the end would likely turn the operand into an address with an
  // unknown name and leave a report here.
  EXPECT_TRUE(sink_.reports.empty());
}

struct ExtensionCase {
  OperandMode mode;
  std::uint8_t size;
  std::uint16_t bytes;
};

// Sizes are varied on purpose where they must not matter: kAbsLong takes 4 bytes even at size 1,
// and kAbsShort 2 even at size 4. Only for an immediate does the size count, with 2 bytes at sizes
// 1 and 2, and 4 at size 4.
TEST(ExtensionBytesTest, GivesTheExtensionWordsOfEachKind) {
  // clang-format off
  const ExtensionCase cases[] = {
      {M::kDataReg, 4, 0},        {M::kAddrReg, 2, 0},
      {M::kAddrIndirect, 2, 0},   {M::kPostIncrement, 1, 0},
      {M::kPreDecrement, 4, 0},   {M::kDisplacement, 1, 2},
      {M::kIndexed, 4, 2},        {M::kAbsShort, 4, 2},
      {M::kAbsLong, 1, 4},        {M::kAbsLong, 2, 4},
      {M::kPcDisplacement, 2, 2}, {M::kPcIndexed, 2, 2},
      {M::kImmediate, 1, 2},      {M::kImmediate, 2, 2},
      {M::kImmediate, 4, 4},      {M::kRegisterList, 2, 2},
      {M::kRegisterList, 4, 2},   {M::kStatusReg, 2, 0},
      {M::kCondCodeReg, 1, 0},    {M::kUserStackPtr, 4, 0},
      {M::kNoOperand, 4, 0},
  };
  // clang-format on
  for (const ExtensionCase& c : cases) {
    // The conversion to int makes the message show numbers, as a stream prints an 8-bit integer as
    // a character.
    EXPECT_EQ(ExtensionBytes(c.mode, c.size), c.bytes)
        << int{ModeNumber(c.mode)} << " size " << int{c.size};
  }
}

// Only the character right after the first dot counts: "A.B.L" is cut at 1 and takes its size from
// the B. An unknown letter as in "MOVE.Q" yields 2 and no error, because rejecting it is left to
// SuffixIsOneOf.
TEST(FindSizeSuffixTest, CutsAtTheFirstDotAndGivesTheSize) {
  const struct {
    std::string_view text;
    std::size_t cut;
    std::uint8_t size;
  } cases[] = {
      {"MOVE.L", 4, 4}, {"BRA.S", 3, 1},  {"MOVE", 4, 2},   {"MOVE.Q", 4, 2},
      {"ADD.B", 3, 1},  {"MOVE.W", 4, 2}, {"X.", 1, 2},     {"A.B.L", 1, 1},
      {".L", 0, 4},     {"", 0, 2},       {"(A0.L)", 3, 4},
  };
  for (const auto& c : cases) {
    // Longer than the longest case and zero-filled, so each text here ends at a zero before the
    // capacity is reached.
    std::array<char, 9> text{};
    std::copy(c.text.begin(), c.text.end(), text.begin());
    const SizeSuffix suffix = FindSizeSuffix(text.data(), text.size());
    EXPECT_EQ(suffix.cut, c.cut) << c.text;
    EXPECT_EQ(suffix.size, c.size) << c.text;
  }
}

// These arrays have no terminating zero, so the capacity is the only thing that stops the search.
TEST(FindSizeSuffixTest, StaysWithinATextThatFillsItsArray) {
  const std::array<char, 5> full{'B', 'R', 'A', '.', 'S'};
  EXPECT_EQ(FindSizeSuffix(full.data(), full.size()).cut, 3u);
  EXPECT_EQ(FindSizeSuffix(full.data(), full.size()).size, 1);
  const std::array<char, 4> dot_last{'B', 'R', 'A', '.'};
  // The dot is at index 3 and the next index, 4, equals the capacity. The character after it
  // counts as a zero without being read, which gives the default size 2.
  EXPECT_EQ(FindSizeSuffix(dot_last.data(), dot_last.size()).size, 2);
  const std::array<char, 4> none{'M', 'O', 'V', 'E'};
  EXPECT_EQ(FindSizeSuffix(none.data(), none.size()).cut, 4u);
  EXPECT_EQ(FindSizeSuffix(none.data(), none.size()).size, 2);
}

}  // namespace
}  // namespace vasko
