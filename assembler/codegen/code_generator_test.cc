#include "assembler/codegen/code_generator.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/codegen/codegen_test_support.h"
#include "common/text.h"
#include "optable/opcode_rows.h"

namespace vasko {
namespace {

using codegen_test::Assemble;
using codegen_test::Expected;
using codegen_test::Field;
using codegen_test::LineResult;
using codegen_test::TestOpcodeTable;
using E = ErrorCode;

TEST(CodegenAdvanceLocation, WrapsModulo32Bits) {
  PassState pass;
  pass.Advance = LongHex(4);
  LongHex counter(0xFFFFFFFE);
  AdvanceLocation(pass, counter);
  EXPECT_EQ(counter.Value(), 2u);
  pass.Advance = LongHex();
  AdvanceLocation(pass, counter);
  EXPECT_EQ(counter.Value(), 2u);
}

TEST(CodegenPassOne, WorkedLengths) {
  struct Length {
    std::string_view line;
    std::uint32_t bytes;
  };
  // clang-format off
  static constexpr Length kCases[] = {
      {"MOVE.L #1,D0", 6},
      {"MOVE.W #1,D0", 4},
      {"MOVEQ #1,D0", 2},
      {"ADDQ.W #1,4(A0)", 4},
      {"LSL.W #2,D1", 2},
      {"BRA.S X", 2},
      {"BNE X", 4},
      {"BRA.L X", 4},
      {"DBRA D0,X", 4},
      {"JMP X", 6},
      {"JMP.S X", 4},
      {"JSR.S X", 4},
      {"MOVEM.L D0-D3/A6,-(SP)", 4},
      {"MOVE.W 4(A0),$1234.W", 6},
      {"LEA 8(PC),A0", 4},
      {"NOP", 2},
      {"TRAP #1", 2},
      {"MOVE.B #1,D0", 4},
  };
  // clang-format on
  for (const Length& c : kCases) {
    SCOPED_TRACE(std::string(c.line));
    const auto r = Assemble({" " + std::string(c.line)});
    EXPECT_EQ(r[0].pass1Advance, c.bytes);
  }
}

TEST(CodegenPassOne, LabelAloneDefinesNothing) {
  const auto r = Assemble({"X", " DC.W X"});
  EXPECT_EQ(r[0].pass1Advance, 0u);
  EXPECT_EQ(r[1].errors, (std::vector<ReportedError>{
                             {r[1].columns.SrcColumn, E::kUndefinedSymbol}}));
}

// An operation written in column 1 with nothing after it would be a label
// that defines nothing: "No such op-code", in both passes, without a caret
// (the field starts the line). The line stays empty and defines nothing.
TEST(CodegenPassOne, OperationNameAloneInColumnOneIsRefused) {
  for (const char* alone : {"RTS", "NOP", "RTE", "MOVE.L", "RTS.W", "BRA.S",
                            "END", "EQU", "DC.B", "EVEN", "ORG", "DS"}) {
    SCOPED_TRACE(alone);
    const auto r = Assemble({" DC.B 1", alone, " DC.W 2"});
    const std::vector<ReportedError> refused = {{0, E::kNoSuchOpcode}};
    EXPECT_EQ(r[1].pass1Errors, refused);
    EXPECT_EQ(r[1].errors, refused);
    EXPECT_EQ(r[1].pass1Advance, 0u);
    EXPECT_EQ(r[1].pass2Advance, 0u);
    EXPECT_EQ(r[1].code.Shows, LineShows::kNothing);
    // Nothing moved: the next line aligns from the odd address.
    EXPECT_EQ(r[2].address, 2u);
    EXPECT_TRUE(r[2].errors.empty());
  }
  // Not defined: a use of the name finds no label.
  const auto used = Assemble({"RTS", " DC.W RTS"});
  EXPECT_EQ(used[1].errors,
            (std::vector<ReportedError>{
                {used[1].columns.SrcColumn, E::kUndefinedSymbol}}));
}

TEST(CodegenPassOne, OtherNamesAloneStayLabelsThatDefineNothing) {
  for (const char* alone :
       {"LOOP", "RTSX", "NOPE", "RTS:", "MOVEQ1", "ENDE", "X.L", "D0"}) {
    SCOPED_TRACE(alone);
    const auto r = Assemble({alone, " NOP"});
    EXPECT_TRUE(r[0].pass1Errors.empty());
    EXPECT_TRUE(r[0].errors.empty());
    EXPECT_EQ(r[0].pass1Advance, 0u);
  }
}

// The label takes the odd address; the instruction starts at the next even
// one, and pass 2 finds the label where pass 1 put it.
TEST(CodegenPassOne, LabelBeforeInstructionAlignment) {
  const auto r = Assemble({" DC.B 1", "X NOP", " DC.W X"});
  EXPECT_EQ(r[1].address, 2u);
  EXPECT_TRUE(r[1].errors.empty());
  EXPECT_EQ(r[2].Text(), "0001");
}

TEST(CodegenPassOne, OrgAlignsToWord) {
  const auto r = Assemble({" ORG $101", " NOP"});
  EXPECT_EQ(r[1].address, 0x102u);
  EXPECT_EQ(r[0].code.Shows, LineShows::kNothing);
}

TEST(CodegenPassOne, DcAlignsBySize) {
  const auto r = Assemble(
      {" DC.B 1", "L DC.L 5", " DC.W L", " DC.W 1", " DC.B 1", " DC.W 'AB'"});
  EXPECT_EQ(r[1].address, 4u);
  EXPECT_EQ(r[1].Text(), "00000005");
  EXPECT_EQ(r[2].Text(), "0004");
  // A word aligns to 2 only.
  EXPECT_EQ(r[5].address, 0xEu);
  EXPECT_EQ(r[5].pass1Advance, 2u);
  EXPECT_EQ(r[5].Text(), "4142");
}

TEST(CodegenPassOne, DcLengths) {
  struct Length {
    std::string_view line;
    std::uint32_t bytes;
  };
  // clang-format off
  static constexpr Length kCases[] = {
      {"DC.B 'HELLO'", 5}, {"DC.B ''", 0}, {"DC.B '", 0},
      {"DC.W 1,2", 2},     {"DC.L 1", 4},  {"DC.B 300", 1},
  };
  // clang-format on
  for (const Length& c : kCases) {
    SCOPED_TRACE(std::string(c.line));
    const auto r = Assemble({" " + std::string(c.line)});
    EXPECT_EQ(r[0].pass1Advance, c.bytes);
    EXPECT_EQ(r[0].pass2Advance, c.bytes);
    EXPECT_EQ(r[0].EmittedBytes(), c.bytes);
  }
}

TEST(CodegenPassOne, DsNeitherScalesNorAligns) {
  for (std::string_view ds : {" DS.W 10", " DS.L 10", " DS 10"}) {
    SCOPED_TRACE(std::string(ds));
    const auto r = Assemble({" DC.B 1", std::string(ds), " NOP"});
    EXPECT_EQ(r[1].address, 1u);
    EXPECT_EQ(r[1].pass1Advance, 10u);
    EXPECT_EQ(r[2].address, 12u);
  }
}

TEST(CodegenPassOne, EquAndEndLabels) {
  const auto r = Assemble(
      {"FIVE EQU 5", " EQU 7", " DC.W FIVE", " DC.W E", " NOP", "E END"});
  EXPECT_EQ(r[2].Text(), "0005");
  EXPECT_EQ(r[3].Text(), "0006");
  EXPECT_EQ(r[1].pass1Advance, 0u);
  EXPECT_TRUE(r[5].errors.empty());
}

// An unknown mnemonic occupies nothing in either pass, whatever the last
// instruction line left in the state; its label is still defined.
TEST(CodegenPassOne, UnknownMnemonic) {
  const auto r = Assemble(
      {" MOVE.L #1,D0", " DC.B 1", "L MOVX #1,D0", " DC.B 2", " DC.W L"});
  const ReportedError no_such{r[2].columns.OpcodeColumn, E::kNoSuchOpcode};
  EXPECT_EQ(r[2].pass1Errors, std::vector<ReportedError>{no_such});
  EXPECT_EQ(r[2].errors, std::vector<ReportedError>{no_such});
  EXPECT_EQ(r[2].pass1Advance, 0u);
  EXPECT_EQ(r[2].pass2Advance, 0u);
  EXPECT_EQ(r[2].code.Shows, LineShows::kAddress);
  EXPECT_EQ(r[2].Text(), "");
  EXPECT_EQ(r[2].address, 8u);
  EXPECT_EQ(r[3].address, 8u);
  EXPECT_EQ(r[4].Text(), "0007");
}

// A table entry named like a pseudo-operation never makes its lines
// instructions: the pseudo-operation wins, on every line, and the entries
// around it stay instructions.
TEST(CodegenPassOne, PseudoOperationNameInTheTableStaysThePseudoOperation) {
  std::array<OpcodeRecord, kOpcodeCount> entries{};
  for (std::size_t i = 0; i < kOpcodeCount; ++i) {
    entries[i] = TestOpcodeTable().Entry(i);
  }
  // DIVS stands where DC sorts: the search still finds every name.
  const std::size_t divs = TestOpcodeTable().FindOpcode(PackMnemonic("DIVS"));
  ASSERT_NE(divs, OpcodeTable::kNotFound);
  entries[divs].Mnemonic = {'D', 'C'};
  OpcodeTable table;
  table.InstallTable(entries);
  ASSERT_NE(table.FindOpcode(PackMnemonic("DC")), OpcodeTable::kNotFound);
  const auto r =
      Assemble({" DC.W 5", " DIVU D1,D2", " DC.B 7", " DC.W 9"}, table);
  for (const std::size_t i : {0, 2, 3}) {
    EXPECT_TRUE(r[i].errors.empty()) << i;
    EXPECT_EQ(r[i].pass1Advance, i == 2 ? 1u : 2u) << i;
  }
  EXPECT_EQ(r[0].Text(), "0005");
  EXPECT_EQ(r[1].Text(), "84C1");
  EXPECT_EQ(r[2].Text(), "07");
  EXPECT_EQ(r[3].Text(), "0009");
}

TEST(CodegenPassTwo, EquListsValueWithoutAddress) {
  const auto r = Assemble({" NOP", "X EQU 5"});
  EXPECT_EQ(r[1].code.Shows, LineShows::kValue);
  EXPECT_EQ(r[1].Text(), "00000005");
  EXPECT_EQ(r[1].pass2Advance, 0u);
  // An EQU label is never compared with the location counter.
  EXPECT_TRUE(r[1].errors.empty());
}

TEST(CodegenPassTwo, OrgAndEvenListNothing) {
  const auto r = Assemble({" ORG $2000", " NOP", " ORG $2001", " DC.B 1",
                           " EVEN", " NOP", " ORG *+4", " NOP"});
  EXPECT_EQ(r[0].code.Shows, LineShows::kNothing);
  EXPECT_EQ(r[0].Text(), "");
  EXPECT_EQ(r[1].address, 0x2000u);
  EXPECT_EQ(r[3].address, 0x2002u);
  EXPECT_EQ(r[4].code.Shows, LineShows::kNothing);
  EXPECT_EQ(r[5].address, 0x2004u);
  // "*" is the address before the ORG.
  EXPECT_EQ(r[7].address, 0x200Au);
}

TEST(CodegenPassTwo, DcStrings) {
  struct Str {
    std::string_view line;
    std::string_view code;
  };
  // clang-format off
  static constexpr Str kCases[] = {
      {"DC.B 'AB'", "4142"},
      {"DC.B 'HELLO'", "48 454C4C4F"},
      {"DC.B 'ABCDEFGH'", "41424344 45464748"},
      {"DC.B 'ABCDEFGHIJ'", "4142 43444546 4748494A"},
      {"DC.B 'a b'", "612062"},
      {"DC.B ''", ""},
  };
  // clang-format on
  for (const Str& c : kCases) {
    SCOPED_TRACE(std::string(c.line));
    const auto r = Assemble({" " + std::string(c.line)});
    EXPECT_EQ(r[0].Text(), c.code);
    EXPECT_EQ(r[0].code.Shows, LineShows::kAddress);
    EXPECT_TRUE(r[0].errors.empty());
    EXPECT_EQ(r[0].EmittedBytes(), r[0].pass1Advance);
  }
}

TEST(CodegenPassTwo, DcStringWithoutClosingQuote) {
  const auto r = Assemble({" DC.B 'AB", " DC.B '"});
  EXPECT_EQ(r[0].Text(), "41");
  EXPECT_EQ(r[0].errors, r[0].Resolve({{Field::kSrc, E::kOperandFormat, 2}}));
  EXPECT_EQ(r[1].Text(), "");
  EXPECT_EQ(r[1].errors, r[1].Resolve({{Field::kSrc, E::kOperandFormat, 1}}));
}

// Eleven characters fill the line splitter's copy, closing quote included,
// and it reports the length; all 22 digits follow, Code1 the six highest.
TEST(CodegenPassTwo, DcStringOfElevenCharacters) {
  const auto r = Assemble({" DC.B 'ABCDEFGHIJK'"});
  EXPECT_EQ(r[0].Text(), "414243 44454647 48494A4B");
  EXPECT_EQ(r[0].code.Shows, LineShows::kAddress);
  EXPECT_EQ(r[0].errors,
            r[0].Resolve({{Field::kSrc, E::kIdentifierTooLong, 13}}));
  EXPECT_EQ(r[0].EmittedBytes(), r[0].pass1Advance);
}

// Twelve characters lose the closing quote in the line splitter: eleven are
// emitted, as pass 1 counted, and the twelfth stands where the quote should.
TEST(CodegenPassTwo, DcStringCutByTheSplitter) {
  const auto r = Assemble({" DC.B 'ABCDEFGHIJKL'"});
  EXPECT_EQ(r[0].Text(), "414243 44454647 48494A4B");
  EXPECT_EQ(r[0].pass1Advance, 11u);
  EXPECT_EQ(r[0].pass2Advance, 11u);
  // The splitter reports the cut, the generator the missing quote.
  EXPECT_EQ(r[0].errors, r[0].Resolve({{Field::kSrc, E::kIdentifierTooLong, 13},
                                       {Field::kSrc, E::kOperandFormat, 12}}));
}

TEST(CodegenPassTwo, DcExpressions) {
  struct Dc {
    std::string_view line;
    std::string_view code;
    std::uint32_t address;
  };
  // clang-format off
  static constexpr Dc kCases[] = {
      {"DC.W 1", "0001", 2},      {"DC.L 1", "00000001", 4},
      {"DC.W -1", "FFFF", 2},     {"DC 'A'", "41", 2},
      {"DC.B 255", "FF", 1},      {"DC.B -128", "80", 1},
      {"DC.B $FF", "FF", 1},      {"DC.W 65535", "FFFF", 2},
      {"DC.W $8000", "8000", 2},  {"DC.L $7FFFFFFF", "7FFFFFFF", 4},
  };
  // clang-format on
  for (const Dc& c : kCases) {
    SCOPED_TRACE(std::string(c.line));
    const auto r = Assemble({" DC.B 0", " " + std::string(c.line)});
    EXPECT_EQ(r[1].Text(), c.code);
    EXPECT_EQ(r[1].address, c.address);
    EXPECT_TRUE(r[1].errors.empty());
  }
}

// Faults of pseudo-operation lines: a value too large for its DC (signed or
// unsigned), an operand the pseudo-operation does not take, a suffix that
// names no size. Each keeps its length and lists what it did.
TEST(CodegenPassTwo, PseudoOperationFaults) {
  struct Case {
    std::string_view line;
    std::vector<Expected> errors;
    std::string_view code;
    std::uint32_t length;
  };
  // clang-format off
  const Case cases[] = {
      {"DC.B 300", {{Field::kSrc, E::kOperandSize}}, "2C", 1},
      {"DC.B $1FF", {{Field::kSrc, E::kOperandSize}}, "FF", 1},
      {"DC.B -129", {{Field::kSrc, E::kOperandSize}}, "7F", 1},
      {"DC.W $10000", {{Field::kSrc, E::kOperandSize}}, "0000", 2},
      {"DC.W 0-32769", {{Field::kSrc, E::kOperandSize}}, "7FFF", 2},
      {"DC.W 1,2", {{Field::kDst, E::kOperandFormat}}, "0001", 2},
      {"DC.B 'AB',3", {{Field::kDst, E::kOperandFormat}}, "4142", 2},
      {"DS 4,5", {{Field::kDst, E::kOperandFormat}}, "00", 4},
      {"ORG $100,4", {{Field::kDst, E::kOperandFormat}}, "", 0},
      {"EQU 1,2", {{Field::kDst, E::kOperandFormat}}, "00000001", 0},
      {"EVEN 4", {{Field::kSrc, E::kOperandFormat}}, "", 0},
      {"DC.Q 1", {{Field::kOpcode, E::kOperandSize}}, "0001", 2},
      {"DS.LL 2", {{Field::kOpcode, E::kOperandSize}}, "00", 2},
      {"EVEN.", {{Field::kOpcode, E::kOperandSize}}, "", 0},
      {"MOVE.Q D0,D1", {{Field::kOpcode, E::kOperandSize}}, "3200", 2},
      {"EXG.X D0,D1", {{Field::kOpcode, E::kOperandSize}}, "C141", 2},
      {"NOP.WW", {{Field::kOpcode, E::kOperandSize}}, "4E71", 2},
      {"ORG.L $100", {{Field::kOpcode, E::kOperandSize}}, "", 0},
      {"EQU.W 1", {{Field::kOpcode, E::kOperandSize}}, "00000001", 0},
      {"EVEN.W", {{Field::kOpcode, E::kOperandSize}}, "", 0},
      {"END.W", {{Field::kOpcode, E::kOperandSize}}, "", 0},
      {"DS.L 2", {}, "00", 2},
      // END may name a start address.
      {"END START", {}, "", 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line));
    const auto r = Assemble({"START NOP", " " + std::string(c.line)});
    EXPECT_EQ(r[1].errors, r[1].Resolve(c.errors));
    EXPECT_EQ(r[1].Text(), c.code);
    EXPECT_EQ(r[1].pass1Advance, c.length);
    EXPECT_EQ(r[1].pass2Advance, c.length);
  }
}

TEST(CodegenPassTwo, DsListsOneZeroByte) {
  const auto r = Assemble({" DS 10", " NOP"});
  EXPECT_EQ(r[0].code.Shows, LineShows::kAddress);
  EXPECT_EQ(r[0].Text(), "00");
  EXPECT_EQ(r[0].pass2Advance, 10u);
  EXPECT_EQ(r[1].address, 10u);
}

TEST(CodegenPassTwo, DsZeroEmitsNoByte) {
  const auto r = Assemble({" DS 0", " NOP"});
  EXPECT_EQ(r[0].code.Shows, LineShows::kAddress);
  EXPECT_EQ(r[0].Text(), "");
  EXPECT_EQ(r[1].address, 0u);
  EXPECT_EQ(r[1].Text(), "4E71");
}

TEST(CodegenPassTwo, EndListsAddressOnly) {
  const auto r = Assemble({" NOP", " END"});
  EXPECT_EQ(r[1].code.Shows, LineShows::kAddress);
  EXPECT_EQ(r[1].Text(), "");
  EXPECT_EQ(r[1].address, 2u);
  EXPECT_EQ(r[1].pass2Advance, 0u);
}

TEST(CodegenPassTwo, EmptyOpcodeHasNoAddress) {
  const auto r = Assemble({" NOP", "; comment", "", "L"});
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(r[i].code.Shows, LineShows::kNothing);
    EXPECT_EQ(r[i].Text(), "");
    EXPECT_EQ(r[i].pass2Advance, 0u);
  }
}

// An ORG, EQU or DS operand that names a later symbol had another value in
// pass 1, which laid the program out and defined the label: the line reports
// it at its operand and keeps its pass-1 value, so no later label moves.
struct ForwardCase {
  const char* name;
  std::vector<std::string> lines;
  std::size_t faulty;  // the line that reports, or lines.size() for none
  std::size_t probe;   // a line whose address and listed code are checked
  std::uint32_t probeAddress;
  const char* probeText;
};

class CodegenForwardValue : public testing::TestWithParam<ForwardCase> {};

TEST_P(CodegenForwardValue, ReportsAtTheOperandAndKeepsThePassOneValue) {
  const ForwardCase& c = GetParam();
  const auto r = Assemble(c.lines);
  for (std::size_t i = 0; i < r.size(); ++i) {
    const std::vector<ReportedError> expected =
        i == c.faulty ? r[i].Resolve({{Field::kSrc, E::kPassValueMismatch}})
                      : std::vector<ReportedError>{};
    EXPECT_EQ(r[i].errors, expected) << c.lines[i];
    EXPECT_EQ(r[i].pass1Advance, r[i].pass2Advance) << c.lines[i];
  }
  EXPECT_EQ(r[c.probe].address, c.probeAddress);
  EXPECT_EQ(r[c.probe].Text(), c.probeText);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CodegenForwardValue,
    testing::Values(
        ForwardCase{
            "Ds", {" DS N", "L NOP", "N EQU 4", "M NOP"}, 0, 3, 2, "4E71"},
        ForwardCase{"Org", {" ORG N", "L NOP", "N EQU $100"}, 0, 1, 0, "4E71"},
        // A is 0 wherever it is used, and listed so.
        ForwardCase{
            "Equ", {"A EQU B", "B EQU 5", " DC.W A"}, 0, 0, 0, "00000000"},
        ForwardCase{
            "EquUsed", {"A EQU B", "B EQU 5", " DC.W A"}, 0, 2, 0, "0000"},
        ForwardCase{
            "EquWithoutLabel", {" EQU B", "B EQU 5"}, 0, 0, 0, "00000000"},
        // Undefined in pass 1, but the value does not change.
        ForwardCase{"SameValue",
                    {"A EQU B-B", "B EQU 5", " DS B-B"},
                    3,
                    0,
                    0,
                    "00000000"},
        ForwardCase{"Backward",
                    {"B EQU 6", " ORG B+2", " DS B", "L NOP"},
                    4,
                    3,
                    14,
                    "4E71"},
        // Only the faulty one of several forward lines reports.
        ForwardCase{
            "Several",
            {" DS A-A", " DS B", " DS A-A", "L NOP", "A EQU 2", "B EQU 4"},
            1,
            3,
            0,
            "4E71"}),
    [](const testing::TestParamInfo<ForwardCase>& info) {
      return std::string(info.param.name);
    });

// A negative count would move the next line back over bytes already
// written: it reserves nothing in either pass and is a size error.
TEST(CodegenPassTwo, NegativeDsIsASizeErrorAndReservesNothing) {
  for (const char* line :
       {" DS -1", " DS $FFFFFFFF", " DS 2-4", " DS $80000000"}) {
    const auto r = Assemble({line, "L NOP"});
    EXPECT_EQ(r[0].errors, r[0].Resolve({{Field::kSrc, E::kOperandSize}}))
        << line;
    EXPECT_EQ(r[0].pass1Advance, 0u) << line;
    EXPECT_EQ(r[0].pass2Advance, 0u) << line;
    EXPECT_EQ(r[0].EmittedBytes(), 0u) << line;
    EXPECT_TRUE(r[1].errors.empty()) << line;
    EXPECT_EQ(r[1].address, 0u) << line;
  }
  const auto r = Assemble({" DS $7FFFFFFF"});
  EXPECT_TRUE(r[0].errors.empty());
  EXPECT_EQ(r[0].pass2Advance, 0x7FFFFFFFu);
}

// Each kind of line gives its label the address pass 2 checks it against:
// after ORG's, EVEN's and DC's alignment, before an instruction's, and "*"
// in a DC is the aligned address. No line reports a mismatch.
TEST(CodegenPassTwo, LabelsOnEveryLineKindAtAnOddAddress) {
  const auto r = Assemble({
      " DC.B 1", "A ORG *",  " DC.B 1", "B EVEN",  " DC.B 1", "C DC.W *",
      " DC.B 1", "D DC.L *", " DC.B 1", "E DS 1",  " DC.B 1", "F NOP",
      " DC.B 1", "G DC.B 2", " DC.B 1", "I EQU *", " DC.L A", " DC.L B",
      " DC.L C", " DC.L D",  " DC.L E", " DC.L F", " DC.L G", " DC.L I",
      " DC.L H", "H END",
  });
  for (const LineResult& line : r) {
    EXPECT_TRUE(line.pass1Errors.empty()) << line.columns.LineNumber;
    EXPECT_TRUE(line.errors.empty()) << line.columns.LineNumber;
  }
  EXPECT_EQ(r[5].Text(), "0006");
  EXPECT_EQ(r[7].Text(), "0000000C");
  EXPECT_EQ(r[11].address, 0x14u);
  static constexpr std::string_view kValues[] = {
      "00000002", "00000004", "00000006", "0000000C", "00000011",
      "00000013", "00000017", "00000019", "00000040"};
  for (std::size_t i = 0; i < std::size(kValues); ++i) {
    EXPECT_EQ(r[16 + i].Text(), kValues[i]) << r[16 + i].columns.LineNumber;
  }
}

TEST(CodegenPassTwo, ShortJumpToLabel) {
  const auto r = Assemble({" JMP.S L", " JSR.S L", "L NOP"});
  EXPECT_EQ(r[0].Text(), "4EF8 0008");
  EXPECT_EQ(r[1].Text(), "4EB8 0008");
  EXPECT_TRUE(r[2].errors.empty());
}

TEST(CodegenPassTwo, BranchesToLabels) {
  const auto r = Assemble(
      {"TOP NOP", " BNE.S TOP", " BRA DOWN", " DBRA D1,TOP", "DOWN RTS"});
  EXPECT_EQ(r[1].Text(), "66FC");
  EXPECT_EQ(r[2].Text(), "6000 0006");
  EXPECT_EQ(r[3].Text(), "51C9 FFF6");
  EXPECT_TRUE(r[4].errors.empty());
}

// Through the real classifier: every entry, suffix and pair of operand
// kinds written as text gets the same length in both passes, and pass 2
// emits exactly that many bytes.
TEST(CodegenInstructionLength, SourceLinesOfEveryKindPair) {
  static constexpr std::string_view kOperands[] = {
      "D3",        "A2",    "(A1)",       "(A1)+",
      "-(A1)",     "4(A1)", "4(A1,D2.L)", "$1234.W",
      "$12345678", "8(PC)", "8(PC,A1.W)", "#5",
      "D0-D3/A6",  "SR",    "CCR",        "USP",
      ""};
  static constexpr std::string_view kSuffixes[] = {"", ".B", ".W", ".L", ".S"};
  for (const OpcodeRecord& row : OpcodeRows()) {
    const std::string mnemonic(TextView(row.Mnemonic));
    std::vector<std::string> lines;
    for (std::string_view suffix : kSuffixes) {
      for (std::string_view src : kOperands) {
        for (std::string_view dst : kOperands) {
          std::string line = " " + mnemonic + std::string(suffix);
          if (!src.empty() || !dst.empty()) line += " " + std::string(src);
          if (!dst.empty()) line += "," + std::string(dst);
          lines.push_back(line);
        }
      }
    }
    const auto r = Assemble(lines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      ASSERT_EQ(r[i].pass1Advance, r[i].pass2Advance) << lines[i];
      ASSERT_EQ(r[i].EmittedBytes(), r[i].pass2Advance) << lines[i];
      ASSERT_EQ(r[i].pass1Address, r[i].address) << lines[i];
    }
  }
}

}  // namespace
}  // namespace vasko
