#include "assembler/codegen/instruction_encoder.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/codegen/codegen_test_support.h"
#include "common/text.h"
#include "optable/opcode_rows.h"

namespace vasko {
namespace {

using codegen_test::AssembleAt1000;
using codegen_test::Expected;
using codegen_test::Field;
using codegen_test::LineResult;
using E = ErrorCode;

// One instruction at address 1000 and the words it must give, operation
// word first, each code part blank-separated as listed.
struct Golden {
  std::string_view line;
  std::string_view code;
};

void ExpectGolden(std::span<const Golden> cases) {
  for (const Golden& c : cases) {
    SCOPED_TRACE(std::string(c.line));
    const LineResult r = AssembleAt1000(c.line);
    EXPECT_EQ(r.Text(), c.code);
    EXPECT_TRUE(r.errors.empty()) << ::testing::PrintToString(r.errors);
    EXPECT_EQ(r.pass2Advance, r.pass1Advance);
    EXPECT_EQ(r.EmittedBytes(), r.pass2Advance);
  }
}

TEST(CodegenEncodeArithmetic, Golden) {
  // clang-format off
  static constexpr Golden kCases[] = {
      {"ADD.W (A0),D1", "D250"},
      {"ADD.L D1,(A0)", "D390"},
      {"ADD #5,D0", "D07C 0005"},
      {"SUB.B D2,-(A3)", "9523"},
      {"ADDA.W A1,A2", "D4C9"},
      {"SUBA.L #4,A7", "9FFC 00000004"},
      {"CMPA.L D0,A0", "B1C0"},
      {"CMP.B D0,D1", "B200"},
      {"CMP.L (A0),D0", "B090"},
      {"CMPI.W #$10,D1", "0C41 0010"},
      {"ADDI.L #1,(A0)", "0690 00000001"},
      {"SUBI.B #1,D0", "0400 0001"},
      {"ADDQ.W #8,D0", "5040"},
      {"ADDQ.L #1,A0", "5288"},
      {"ADDQ.W #1,4(A0)", "5268 0004"},
      {"SUBQ.B #1,D7", "5307"},
      {"ADDX.B -(A0),-(A1)", "D308"},
      {"SUBX.L D1,D2", "9581"},
      {"ABCD -(A1),-(A2)", "C509"},
      {"SBCD D0,D1", "8300"},
      {"CMPM.B (A0)+,(A1)+", "B308"},
      {"MULU #10,D0", "C0FC 000A"},
      {"MULS (A1)+,D3", "C7D9"},
      {"DIVS #3,D2", "85FC 0003"},
      {"DIVU D1,D0", "80C1"},
      {"CHK (A0),D1", "4390"},
      {"NEG.W D0", "4440"},
      {"NEGX.L (A1)+", "4099"},
      {"CLR.L -(A1)", "42A1"},
      {"TST.B (A0)", "4A10"},
      {"EXT.W D0", "4880"},
      {"EXT.L D3", "48C3"},
      {"NBCD D1", "4801"},
  };
  // clang-format on
  ExpectGolden(kCases);
}

TEST(CodegenEncodeLogic, Golden) {
  // clang-format off
  static constexpr Golden kCases[] = {
      {"AND.W D0,D1", "C240"},           {"AND.B D3,(A1)", "C711"},
      {"OR.L (A0),D2", "8490"},          {"EOR.W D1,(A0)", "B350"},
      {"EORI.B #1,D0", "0A00 0001"},     {"ORI.L #255,D3", "0083 000000FF"},
      {"ANDI.W #$00FF,D1", "0241 00FF"}, {"NOT.B D0", "4600"},
  };
  // clang-format on
  ExpectGolden(kCases);
}

TEST(CodegenEncodeMoves, Golden) {
  // clang-format off
  static constexpr Golden kCases[] = {
      {"MOVE.W D1,D2", "3401"},
      {"MOVE.L #1,D0", "203C 00000001"},
      {"MOVE.W 4(A0,D1.L),D2", "3430 1804"},
      {"MOVE.W -2(A0,A1.W),D0", "3030 90FE"},
      {"MOVE.W 0(PC,D0.W),D1", "323B 0000"},
      {"MOVE.B #-1,D0", "103C FFFF"},
      {"MOVE.B #$FF,D0", "103C FFFF"},
      {"MOVE.W #-32768,D0", "303C 8000"},
      {"MOVE.W #$8000,D0", "303C 8000"},
      {"MOVE.L $12345678,D0", "2039 12345678"},
      {"MOVE.W D0,$1234.W", "31C0 1234"},
      {"MOVE.L D0,$12345678", "23C0 12345678"},
      {"MOVE.B (A0)+,-(A1)", "1318"},
      {"MOVE.W 8(PC),D0", "303A 0008"},
      {"MOVE.L 4(A0),8(A1)", "2368 0004 0008"},
      {"MOVEA.W A0,A1", "3248"},
      {"MOVEA.L #0,A0", "207C 00000000"},
      {"MOVEQ #-1,D3", "76FF"},
      {"MOVEQ #-128,D0", "7080"},
      {"MOVEP.W D1,2(A0)", "0388 0002"},
      {"MOVEP.L 4(A1),D2", "0549 0004"},
      {"MOVE.W SR,D0", "40C0"},
      {"MOVE D0,CCR", "44C0"},
      {"MOVE.W (A0),SR", "46D0"},
      {"MOVE A1,USP", "4E61"},
      {"MOVE USP,A2", "4E6A"},
  };
  // clang-format on
  ExpectGolden(kCases);
}

TEST(CodegenEncodeShiftsAndRotates, Golden) {
  // clang-format off
  static constexpr Golden kCases[] = {
      {"LSL.W #2,D1", "E549"},    {"ASR.L D2,D3", "E4A3"},
      {"ASL.W #1,D0", "E340"},    {"LSR.B #8,D0", "E008"},
      {"ROXR.W D1,D2", "E272"},   {"ROXL.L #1,D7", "E397"},
      {"ROR.B #3,D4", "E61C"},    {"ROL (A0)", "E7D0"},
      {"ASL.W (A0)", "E1D0"},     {"LSR (A1)+", "E2D9"},
      {"ASL 4(A0)", "E1E8 0004"}, {"ROXL $1000.W", "E5F8 1000"},
  };
  // clang-format on
  ExpectGolden(kCases);
}

TEST(CodegenEncodeBitOperations, Golden) {
  // clang-format off
  static constexpr Golden kCases[] = {
      {"BTST #3,D0", "0800 0003"},    {"BSET D1,(A0)", "03D0"},
      {"BCLR #7,(A1)", "0891 0007"},  {"BCHG D2,D3", "0543"},
      {"BTST D0,8(A0)", "0128 0008"}, {"BSET #0,$1234.W", "08F8 0000 1234"},
  };
  // clang-format on
  ExpectGolden(kCases);
}

TEST(CodegenEncodeControl, Golden) {
  // clang-format off
  static constexpr Golden kCases[] = {
      {"LEA 8(PC),A0", "41FA 0008"},
      {"LEA (A1),A2", "45D1"},
      {"PEA 4(A7)", "486F 0004"},
      {"JMP (A0)", "4ED0"},
      {"JMP 2(A0,D0.W)", "4EF0 0002"},
      {"JMP $12345678", "4EF9 12345678"},
      {"JMP.S $1000", "4EF8 1000"},
      {"JMP.S $8000", "4EF8 8000"},
      {"JSR $12345678", "4EB9 12345678"},
      {"JSR.S $1000", "4EB8 1000"},
      {"LINK A6,#-8", "4E56 FFF8"},
      {"UNLK A6", "4E5E"},
      {"SWAP D5", "4845"},
      {"STOP #$2700", "4E72 2700"},
      {"TRAP #15", "4E4F"},
      {"SEQ D0", "57C0"},
      {"ST (A0)+", "50D8"},
      {"SF D0", "51C0"},
      {"SNE -(A1)", "56E1"},
      {"TAS (A0)", "4AD0"},
      {"NOP", "4E71"},
      {"RTS", "4E75"},
      {"RTE", "4E73"},
      {"RTR", "4E77"},
      {"TRAPV", "4E76"},
      {"RESET", "4E70"},
      {"ILLEGAL", "4AFC"},
  };
  // clang-format on
  ExpectGolden(kCases);
}

TEST(CodegenEncodeImmediateToStatus, Golden) {
  // clang-format off
  static constexpr Golden kCases[] = {
      {"ANDI #$0F,CCR", "023C 000F"}, {"ORI.W #$0700,SR", "007C 0700"},
      {"EORI #1,CCR", "0A3C 0001"},   {"ANDI.W #$F8FF,SR", "027C F8FF"},
      {"ORI #$10,CCR", "003C 0010"},  {"EORI.W #$2000,SR", "0A7C 2000"},
  };
  // clang-format on
  ExpectGolden(kCases);
}

TEST(CodegenEncodeMovem, Golden) {
  // clang-format off
  static constexpr Golden kCases[] = {
      {"MOVEM.L D0-D3/A6,-(SP)", "48E7F002"},
      {"MOVEM.W (A7)+,D0/A0", "4C9F0101"},
      {"MOVEM.W D0/D1,(A0)", "48900003"},
      {"MOVEM.W (A0),D0/D1", "4C900003"},
      {"MOVEM.L 4(A0),D0-D7/A0-A6", "4CE87FFF 0004"},
      {"MOVEM.L D0-A7,$1234.W", "48F8FFFF 1234"},
      {"MOVEM.W 8(PC),D1/D2", "4CBA0006 0008"},
  };
  // clang-format on
  ExpectGolden(kCases);
}

TEST(CodegenEncodeExg, Golden) {
  // clang-format off
  static constexpr Golden kCases[] = {
      {"EXG D1,A2", "C38A"}, {"EXG A1,D2", "C589"}, {"EXG D0,D1", "C141"},
      {"EXG A0,A1", "C149"}, {"EXG D7,D6", "CF46"}, {"EXG A7,A6", "CF4E"},
  };
  // clang-format on
  ExpectGolden(kCases);
}

// With the branch at 1000 its base is 1002.
TEST(CodegenEncodeBranches, Golden) {
  // clang-format off
  static constexpr Golden kCases[] = {
      {"BEQ $1010", "6700 000E"},     {"BEQ.S $1010", "670E"},
      {"BRA $1002", "6000 0000"},     {"BRA $1000", "6000 FFFE"},
      {"BRA.S $1000", "60FE"},        {"BSR.S $1080", "617E"},
      {"BNE.S $0F82", "6680"},        {"BRA.L $2000", "6000 0FFE"},
      {"BSR $2000", "6100 0FFE"},     {"BHI.B $1004", "6202"},
      {"DBRA D0,$1000", "51C8 FFFE"}, {"DBEQ D3,$1010", "57CB 000E"},
      {"DBF D7,$1002", "51CF 0000"},  {"DBT.W D1,$1000", "50C9 FFFE"},
  };
  // clang-format on
  ExpectGolden(kCases);
}

// A line, the code it must still give (empty: not checked) and its errors.
struct EdgeCase {
  std::string_view line;
  std::string_view code;
  std::vector<Expected> errors;
};

void ExpectEdges(const std::vector<EdgeCase>& cases) {
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(std::string(c.line));
    const LineResult r = AssembleAt1000(c.line);
    if (!c.code.empty()) {
      EXPECT_EQ(r.Text(), c.code);
    }
    EXPECT_EQ(r.errors, r.Resolve(c.errors));
    // Whatever the errors, the line keeps its pass-1 length.
    EXPECT_EQ(r.pass2Advance, r.pass1Advance);
    EXPECT_EQ(r.EmittedBytes(), r.pass2Advance);
  }
}

const Expected kSrcSize{Field::kSrc, E::kOperandSize};
const Expected kSrcMode{Field::kSrc, E::kModeNotAllowed};
const Expected kSrcFormat{Field::kSrc, E::kOperandFormat};
const Expected kDstMode{Field::kDst, E::kModeNotAllowed};
const Expected kDstFormat{Field::kDst, E::kOperandFormat};
const Expected kOpcodeSize{Field::kOpcode, E::kOperandSize};
const Expected kOpcodeFormat{Field::kOpcode, E::kOperandFormat};
const Expected kBranch{Field::kSrc, E::kRelativeBranch};

TEST(CodegenEncodeErrors, RangesAndSigns) {
  ExpectEdges({
      {"ADDQ #0,D0", "", {kSrcSize}},
      {"ADDQ #9,D0", "", {kSrcSize}},
      {"SUBQ #-1,D0", "", {kSrcSize}},
      {"LSL #9,D0", "", {kSrcSize}},
      {"TRAP #16", "", {kSrcSize}},
      {"TRAP #-1", "", {kSrcSize}},
      {"MOVEQ #128,D0", "", {kSrcSize}},
      {"MOVEQ #-129,D0", "", {kSrcSize}},
      {"MOVE.B #$0FF,D0", "103C 00FF", {kSrcSize}},
      {"MOVE.B #255,D0", "", {kSrcSize}},
      {"MOVE.B #128,D0", "", {kSrcSize}},
      {"MOVE.B #-128,D0", "103C FF80", {}},
      {"MOVE.W #$08000,D0", "303C 8000", {kSrcSize}},
      {"MOVE.W #32768,D0", "", {kSrcSize}},
      {"MOVE.W #32767,D0", "303C 7FFF", {}},
      // A long immediate is not checked.
      {"MOVE.L #$80000000,D0", "203C 80000000", {}},
      {"JMP.S $08000", "4EF8 8000", {kSrcSize}},
      {"MOVE.W 200(A0,D1),D2", "", {kSrcSize}},
      {"MOVE.W $12345(A0,D1),D2", "", {kSrcSize}},
      {"MOVE.W 127(A0,D1),D2", "3430 107F", {}},
      {"MOVE.W -128(A0,D1),D2", "3430 1080", {}},
      {"MOVE.W -129(A0,D1),D2", "", {kSrcSize}},
      {"MOVE.W 32768(A0),D2", "", {kSrcSize}},
      {"MOVE.W -32768(A0),D2", "3428 8000", {}},
      {"MOVE.W D2,$12345(A0)", "", {{Field::kDst, E::kOperandSize}}},
      {"MOVE.W D2,200(A0,D1)", "", {{Field::kDst, E::kOperandSize}}},
      // The data that is not an effective address: the immediate groups,
      // bit numbers, LINK, STOP, MOVEP's displacement.
      {"ADDI.W #$12345,D0", "0640 2345", {kSrcSize}},
      {"BTST #$12345,D0", "0800 2345", {kSrcSize}},
      {"LINK A0,#$12345", "4E50 2345", {{Field::kDst, E::kOperandSize}}},
      {"STOP #$12345", "4E72 2345", {kSrcSize}},
      {"MOVEP.W D0,$12345(A0)", "0188 2345", {{Field::kDst, E::kOperandSize}}},
  });
}

TEST(CodegenEncodeErrors, SizeSuffixes) {
  ExpectEdges({
      {"MOVE.B A0,D0", "", {kSrcSize}},
      {"MOVEA.B A0,A1", "", {kOpcodeSize}},
      {"EXT.B D0", "", {kOpcodeSize}},
      {"ADDA.B D0,A0", "", {kOpcodeSize}},
      {"CMPA.B D0,A0", "", {kOpcodeSize}},
      {"CMP.B A0,D0", "", {kOpcodeSize}},
      {"MOVEP.B D0,2(A0)", "", {kOpcodeSize}},
      {"MOVEM.B D0/D1,(A0)", "", {kOpcodeSize}},
      {"ADDQ.B #1,A0", "", {kOpcodeSize}},
      // Two reports for one cause: the arithmetic form and the ADD rule.
      {"ADD.B A0,D0", "", {kSrcSize, kOpcodeSize}},
      {"AND.B A0,D0", "", {kSrcSize, kSrcMode}},
      // A refused size is reported at its step among the operands' reports,
      // in each order of the forms' steps; an operand with nothing to check
      // or refuse reports nothing, also when the steps run for the size
      // alone.
      {"MOVE.B A0,A1", "", {kSrcSize, kDstMode}},
      {"MOVEA.B 40000(A0),D1", "", {kDstMode, kOpcodeSize, kSrcSize}},
      {"MOVEA.B D0,A1", "", {kOpcodeSize}},
      {"CMP.B A0,(A1)", "", {kDstMode, kOpcodeSize, kDstMode}},
      {"ADDA.B A0,(A1)", "", {kDstMode, kOpcodeSize, kDstMode}},
      {"BTST.W #40,40000(A0)",
       "",
       {kOpcodeSize, {Field::kDst, E::kOperandSize}, kSrcSize}},
      {"MOVEM.B D0/D1,40000(A0)",
       "",
       {kOpcodeSize, {Field::kDst, E::kOperandSize}}},
      {"EXT.B A0", "", {kSrcMode, kOpcodeSize}},
      {"BCHG.W (A2),D1", "", {kOpcodeSize, kSrcMode, kSrcMode}},
  });
}

TEST(CodegenEncodeErrors, OperandForms) {
  ExpectEdges({
      {"RTS 4(A0)", "4E75 0004", {kSrcFormat}},
      {"RTE D0", "", {kSrcFormat}},
      {"STOP D0", "", {kSrcFormat}},
      {"STOP #1,D0", "", {kDstFormat}},
      {"LINK D0,#2", "", {kSrcMode}},
      {"SWAP A0", "", {kSrcFormat}},
      {"UNLK D0", "", {kSrcFormat}},
      {"ABCD D0,-(A1)", "", {kDstMode}},
      {"ABCD -(A0),D1", "", {kDstMode}},
      {"ABCD (A0),D1", "", {kSrcFormat}},
      {"CMPM (A0)+,D1", "", {kDstMode}},
      {"CMPM D0,D1", "", {kSrcFormat}},
      {"ADDQ D0,D1", "", {kSrcFormat}},
      {"LSL (A0),D1", "", {kSrcFormat}},
      {"LSL D0,(A0)", "", {kSrcFormat}},
      {"ROL D0", "", {kSrcMode}},
      {"TRAP D0", "", {kSrcFormat}},
      {"MOVEQ #1,A0", "", {kDstFormat}},
      {"ADDA D0,D1", "", {kDstMode}},
      {"CMP D0,A0", "", {kDstMode}},
      {"EOR (A0),D0", "", {kSrcMode, kSrcMode}},
      {"EXT A0", "", {kSrcMode}},
      {"MOVEP D0,D1", "", {kSrcMode}},
      {"EXG D0,(A0)", "", {kSrcMode}},
      {"BTST (A0),D0", "", {kSrcMode}},
      {"BTST D0,#1", "", {kDstMode}},
      {"MULU D0,A0", "", {kDstMode}},
      {"MULU A0,D0", "", {kSrcMode}},
      {"ADDQ #1,8(PC)", "", {kDstMode}},
      {"CLR A0", "", {kSrcMode}},
      {"CLR (A0),D0", "", {kDstFormat}},
      {"LEA (A0),D0", "", {kDstMode}},
      {"LEA (A0)+,A1", "", {kSrcMode}},
      {"JMP D0", "", {kSrcMode}},
      {"JMP (A0),D0", "", {kDstFormat}},
      {"AND (A0),(A1)", "", {kSrcFormat}},
      {"AND D0,A1", "", {kDstMode}},
      {"ADD (A0),(A1)", "", {kSrcMode}},
      {"ADD D0,8(PC)", "", {kDstMode}},
      {"MOVE D0,A0", "", {kDstMode}},
      {"MOVE D0,#1", "", {kDstMode}},
      {"MOVE D0,8(PC)", "", {kDstMode}},
      {"MOVE CCR,D0", "", {kSrcMode}},
      {"MOVE A0,SR", "", {kSrcMode}},
      {"MOVE SR,A0", "", {kDstMode}},
      {"MOVE D0,USP", "", {kSrcMode}},
      {"MOVE USP,D0", "", {kDstMode}},
      {"ADDI #1,CCR", "", {kDstMode}},
      {"SUBI #1,SR", "", {kDstMode}},
      {"CMPI #1,CCR", "", {kDstMode}},
      {"MOVEM D0,(A0)", "", {kSrcFormat}},
      {"MOVEM D0/D1,(A0)+", "", {kDstMode}},
      {"MOVEM -(A0),D0/D1", "", {kSrcMode}},
      // The list keeps its suffix for the mask, which refuses the ".".
      {"MOVEM.L D0-D7.L,-(SP)", "48E70000", {kSrcFormat}},
      // Absent operands that an effective-address rule needs.
      {"CLR", "4240", {kOpcodeFormat}},
      {"TST.L", "4A80", {kOpcodeFormat}},
      {"JMP", "4EC0", {kOpcodeFormat}},
      {"ASL", "E1C0", {kOpcodeFormat}},
      {"MOVE ,D0", "3000", {kOpcodeFormat}},
      {"MOVE D0", "3000", {kOpcodeFormat}},
  });
}

// An address register where the form takes none is reported at it,
// whatever the source, with the mode error.
TEST(CodegenEncodeErrors, AnAddressRegisterIsReportedWhereItStands) {
  ExpectEdges({
      {"ADD.W #1,A0", "", {kDstMode}},
      {"ADD.L D0,A0", "", {kDstMode}},
      {"MOVE.L #1,A0", "", {kDstMode}},
      {"SUB (A0),A1", "", {kDstMode}},
      {"ADD A0,A1", "", {kDstMode}},
      {"AND #1,A0", "", {kDstMode}},
      {"OR.L (A0)+,A2", "", {kDstMode}},
      {"AND D0,A1", "", {kDstMode}},
      {"CMP.W #1,A0", "", {kDstMode}},
      {"LSL #1,A0", "", {kDstMode}},
      {"ASR.L D1,A2", "", {kDstMode}},
      {"ROL (A0),A1", "", {kDstMode}},
      {"MOVEP D0,A0", "", {kDstMode}},
      {"MOVEP A1,A0", "", {kDstMode}},
      {"MOVEP A0,D0", "", {kSrcMode}},
      {"EOR #1,A0", "", {kSrcMode, kDstMode}},
      // A missing source is reported as well.
      {"ADD ,A0", "", {kOpcodeFormat, kDstMode}},
      {"LSR ,A3", "", {kOpcodeFormat, kDstMode}},
      {"MOVEP ,A0", "", {kOpcodeFormat, kDstMode}},
      // Other destinations keep their reports.
      {"LSL #1,(A0)", "", {kSrcFormat}},
      {"AND (A0),(A1)", "", {kSrcFormat}},
      {"ADD (A0),(A1)", "", {kSrcMode}},
  });
}

// Lines whose fields the rules would otherwise fill as another instruction,
// with no error: SR, CCR and USP where an effective address goes come out as
// D0, MOVEA's data register as an address register, an immediate-group
// instruction without # as one that takes the next word for its data, and a
// bit operation or EOR missing its destination as one on its own source.
TEST(CodegenEncodeErrors, OperandsThatWouldEncodeAsAnotherInstruction) {
  ExpectEdges({
      {"ADD SR,D1", "D240", {kSrcMode}},
      {"ADD D1,USP", "D340", {kDstMode}},
      {"AND CCR,D1", "C240", {kSrcMode}},
      {"CMP SR,D0", "B040", {kSrcMode}},
      {"ADDA USP,A1", "D2C0", {kSrcMode}},
      {"MULU SR,D1", "C2C0", {kSrcMode}},
      {"BTST #1,SR", "0800 0001", {kDstMode}},
      {"BSET D1,CCR", "03C0", {kDstMode}},
      {"ADDQ #1,SR", "5240", {kDstMode}},
      {"CLR SR", "4240", {kSrcMode}},
      {"TST.L USP", "4A80", {kSrcMode}},
      {"ROL CCR", "E7C0", {kSrcMode}},
      {"JMP SR", "4EC0", {kSrcMode}},
      {"LEA USP,A1", "43C0", {kSrcMode}},
      {"MOVE SR,CCR", "44C0", {kSrcMode}},
      {"MOVE USP,SR", "46C0", {kSrcMode}},
      {"MOVE SR,USP", "40C0", {kDstMode}},
      {"MOVEM D0/D2,SR", "48800005", {kDstMode}},
      {"MOVEM USP,D0/D2", "4C800005", {kSrcMode}},
      {"ANDI #1,USP", "0240 0001", {kDstMode}},
      {"MOVEA D0,D1", "3240", {kDstMode}},
      {"MOVEA.L (A0),D2", "2450", {kDstMode}},
      {"MOVEA.B D0,D1", "", {kDstMode, kOpcodeSize}},
      {"ORI D1,(A1)", "", {kSrcMode}},
      {"ANDI.L D0,D1", "", {kSrcMode}},
      {"CMPI (A0),D1", "", {kSrcMode}},
      {"EORI D1", "", {kSrcMode}},
      {"ORI D1,SR", "", {kSrcMode, kDstMode}},
      {"BCHG D1", "", {kOpcodeFormat}},
      {"BSET D1", "", {kOpcodeFormat}},
      {"EOR D1", "", {kOpcodeFormat}},
  });
}

// MOVEM without a list has no mask; any other list keeps a zero word in its
// place, so each line has the length pass 1 counted.
TEST(CodegenEncodeErrors, RegisterListsOutsideMovem) {
  ExpectEdges({
      {"MOVEM (A0),(A1)", "4880", {kSrcFormat}},
      {"MOVEM.W D0/D1,D2/D3", "48800003 0000", {kDstMode}},
      {"MOVE.W D0/D1,D2", "3400 0000", {kSrcMode}},
      {"ADD D0-D3,D4", "D840 0000", {kSrcMode}},
      {"CLR D0/D1", "4240 0000", {kSrcMode}},
  });
}

TEST(CodegenEncodeErrors, Branches) {
  ExpectEdges({
      {"BRA.S $1002", "6000", {kBranch}},
      {"BSR.S $1082", "", {kBranch}},
      {"BNE.S $0F81", "", {kBranch}},
      {"DBF A0,$1000", "51C8 FFFE", {kSrcMode}},
      {"DBRA D0,$9002", "", {{Field::kDst, E::kRelativeBranch}}},
      // An odd target, in reach or not, is reported once.
      {"BRA $1001", "6000 FFFF", {kBranch}},
      {"BEQ.S $1011", "670F", {kBranch}},
      {"BSR $9003", "", {kBranch}},
      {"DBRA D0,$1005", "51C8 0003", {{Field::kDst, E::kRelativeBranch}}},
      // A branch without its target still has its length.
      {"BRA", "6000 0000", {kOpcodeFormat}},
      {"BRA.S", "6000", {kOpcodeFormat}},
      {"DBRA D0", "51C8 0000", {kOpcodeFormat}},
  });
}

// Every operand a line has is used: an operand the instruction does not
// take is an error at its column, not an extension word the processor would
// skip or execute, nor the place of another operand.
TEST(CodegenEncodeErrors, OperandsTheInstructionDoesNotTake) {
  ExpectEdges({
      {"BRA $1010,D0", "6000 000E", {kDstFormat}},
      {"BSR.S $1010,#1", "610E", {kDstFormat}},
      {"BEQ $1010,8(A6)", "6700 000E", {kDstFormat}},
      {"TRAP #1,D0", "4E41", {kDstFormat}},
      {"TRAP #1,4(A0)", "4E41 0004", {kDstFormat}},
      {"EXT.W D0,D1", "4880", {kDstFormat}},
      {"EXT.L D3,$1234", "48C3 00001234", {kDstFormat}},
      {"SWAP D0,D1", "4840", {kDstFormat}},
      {"UNLK A6,A5", "4E5E", {kDstFormat}},
      {"STOP #$2700,#1", "4E72 2700 0001", {kDstFormat}},
      {"CLR #5,4(A1,D2.W)", "", {kSrcMode, kDstFormat}},
      {"CLR D0,D1", "4240", {kDstFormat}},
      {"NEG.L (A0),D1", "4490", {kDstFormat}},
      {"NEGX.B D1,(A0)", "4001", {kDstFormat}},
      {"NOT D0,#1", "4640 0001", {kDstFormat}},
      {"TST.B D0,(A1)", "4A00", {kDstFormat}},
      {"SEQ D0,D1", "57C0", {kDstFormat}},
      {"NBCD D1,D2", "4801", {kDstFormat}},
      {"TAS (A0),D0", "4AD0", {kDstFormat}},
      {"NOP #5", "4E71 0005", {kSrcFormat}},
      {"RESET D0", "4E70", {kSrcFormat}},
      {"ILLEGAL 4(A0)", "4AFC 0004", {kSrcFormat}},
      {"RTS D0,D1", "4E75", {kSrcFormat, kDstFormat}},
      {"RTE #1", "4E73 0001", {kSrcFormat}},
      {"RTR (A0)", "4E77", {kSrcFormat}},
      {"TRAPV ,D1", "4E76", {kDstFormat}},
  });
  // The same instructions written as they are meant.
  // clang-format off
  static constexpr Golden kCorrect[] = {
      {"BRA $1010", "6000 000E"},
      {"BSR.S $1010", "610E"},
      {"TRAP #1", "4E41"},
      {"EXT.W D0", "4880"},
      {"SWAP D0", "4840"},
      {"UNLK A6", "4E5E"},
      {"CLR 4(A1,D2.W)", "4271 2004"},
      {"NEG.L (A0)", "4490"},
      {"TAS (A0)", "4AD0"},
      {"NOP", "4E71"},
      {"RESET", "4E70"},
  };
  // clang-format on
  ExpectGolden(kCorrect);
}

// Only an address is a branch target: registers, immediates, the special
// registers, lists and memory operands are refused at the target's column,
// and the line keeps its length with a zero displacement.
TEST(CodegenEncodeErrors, BranchTargetsThatAreNotAddresses) {
  // clang-format off
  static constexpr std::string_view kNotAddresses[] = {
      "D1",    "A1",         "(A1)", "(A1)+", "-(A1)", "8(A6)", "4(A1,D2.L)",
      "8(PC)", "8(PC,A1.W)", "#5",   "SR",    "CCR",   "USP",   "D0-D3/A6"};
  std::vector<EdgeCase> cases;
  std::vector<std::string> lines;  // owns the texts of the cases
  lines.reserve(4 * std::size(kNotAddresses));
  for (std::string_view target : kNotAddresses) {
    const std::string t(target);
    lines.push_back("BRA " + t);
    cases.push_back({lines.back(), "6000 0000", {kSrcMode}});
    lines.push_back("BSR.S " + t);
    cases.push_back({lines.back(), "6100", {kSrcMode}});
    lines.push_back("BNE.L " + t);
    cases.push_back({lines.back(), "6600 0000", {kSrcMode}});
    lines.push_back("DBRA D3," + t);
    cases.push_back({lines.back(), "51CB 0000", {kDstMode}});
  }
  ExpectEdges(cases);
  static constexpr Golden kCorrect[] = {
      {"BRA $1010", "6000 000E"},   {"BSR.S $1010", "610E"},
      {"BNE.L $1010", "6600 000E"}, {"DBRA D3,$1010", "51CB 000E"},
      {"BRA $1010.W", "6000 000E"}, {"DBRA D3,$1000.L", "51CB FFFE"},
  };
  // clang-format on
  ExpectGolden(kCorrect);
}

// Every size a line names is the size it gets: a suffix the 68000
// instruction does not have is an error at the opcode.
TEST(CodegenEncodeErrors, SizesTheInstructionDoesNotHave) {
  // clang-format off
  static constexpr std::string_view kWrong[] = {
      "CHK.B D0,D1",     "CHK.L D0,D1",     "DIVS.L D0,D1",   "DIVU.B #1,D1",
      "MULS.L D0,D1",    "MULU.L #5,D1",    "ASL.B (A0)",     "LSR.L 4(A0)",
      "ROXL.S (A0)",     "SEQ.W D0",        "ST.L (A0)",      "NBCD.W D0",
      "TAS.L D0",        "MOVE.B D0,CCR",   "MOVE.L #1,CCR",  "MOVE.B D0,SR",
      "MOVE.L SR,D0",    "MOVE.W A1,USP",   "MOVE.B USP,A2",  "BTST.W #3,D0",
      "BCHG.W D1,(A0)",  "BSET.B #3,D0",    "BCLR.L #3,(A0)", "LEA.B (A0),A1",
      "LEA.W (A0),A1",   "PEA.W (A0)",      "PEA.S (A0)",     "EXG.W D0,D1",
      "EXG.B D0,D1",     "SWAP.L D0",       "SWAP.B D0",      "UNLK.L A6",
      "UNLK.W A6",       "TRAP.W #1",       "STOP.L #$2700",  "STOP.W #$2700",
      "LINK.L A6,#-8",   "LINK.B A6,#1",    "ABCD.W D0,D1",   "SBCD.L D0,D1",
      "RTS.W",           "RTE.L",           "RTR.B",          "TRAPV.W",
      "NOP.W",           "RESET.L",         "NOP.L",          "DBRA.L D0,$1000",
      "DBEQ.B D0,$1000", "DBF.S D0,$1000",  "MOVEQ.W #1,D0",  "MOVEQ.B #1,D0",
      "ANDI.W #1,CCR",   "ANDI.L #$0F,CCR", "ORI.B #1,SR",    "EORI.L #1,SR",
      "JMP.W $1000",     "JSR.S (A0)",      "JMP.L (A0)",     "JMP.L $1000.W",
      // A short jump to an address written long contradicts itself, as a
      // long jump to one written short does.
      "JMP.S $1000.L",   "JSR.S $1000.L",   "JMP.B $1000.L",  "JSR.B $12345.L",
  };
  // clang-format on
  std::vector<EdgeCase> cases;
  for (std::string_view line : kWrong)
    cases.push_back({line, "", {kOpcodeSize}});
  ExpectEdges(cases);
  // The code is still what the other fields say, at the length pass 1 gave.
  ExpectEdges({
      // Each keeps the address as it is written.
      {"JMP.S $1000.L", "4EF9 00001000", {kOpcodeSize}},
      {"JMP.L $1000.W", "4EF8 1000", {kOpcodeSize}},
      {"MULU.L #5,D1", "C2FC 00000005", {kOpcodeSize}},
      {"MOVE.L #1,CCR", "44FC 00000001", {kOpcodeSize}},
      {"ANDI.L #$0F,CCR", "023C 0000000F", {kOpcodeSize}},
      {"LINK.L A6,#-8", "4E56 FFFFFFF8", {kOpcodeSize}},
      {"STOP.L #$2700", "4E72 00002700", {kOpcodeSize}},
      {"SEQ.W D0", "57C0", {kOpcodeSize}},
  });
  // Each instruction's real size may be written, and .S keeps its
  // meanings: byte, the short branch, the short address of JMP and JSR.
  // clang-format off
  static constexpr Golden kReal[] = {
      {"LEA.L (A1),A2", "45D1"},
      {"PEA.L 4(A7)", "486F 0004"},
      {"EXG.L D0,D1", "C141"},
      {"SWAP.W D5", "4845"},
      {"SEQ.B D0", "57C0"},
      {"SNE.S D0", "56C0"},
      {"NBCD.B D1", "4801"},
      {"TAS.B (A0)", "4AD0"},
      {"DBRA.W D0,$1000", "51C8 FFFE"},
      {"CHK.W (A0),D1", "4390"},
      {"MULU.W #10,D0", "C0FC 000A"},
      {"DIVS.W #3,D2", "85FC 0003"},
      {"MOVE.W D0,CCR", "44C0"},
      {"MOVE.W (A0),SR", "46D0"},
      {"MOVE.W SR,D0", "40C0"},
      {"MOVE.L A1,USP", "4E61"},
      {"MOVE.L USP,A2", "4E6A"},
      {"BTST.L #3,D0", "0800 0003"},
      {"BSET.B #7,(A0)", "08D0 0007"},
      {"BCHG.L D1,D2", "0342"},
      {"BTST.B D1,8(PC)", "033A 0008"},
      {"ABCD.B D0,D1", "C300"},
      {"SBCD.S D0,D1", "8300"},
      {"LINK.W A6,#-8", "4E56 FFF8"},
      {"MOVEQ.L #1,D0", "7001"},
      {"ANDI.B #$0F,CCR", "023C 000F"},
      {"ORI.W #$0700,SR", "007C 0700"},
      {"JMP.S $1000", "4EF8 1000"},
      {"JSR.B $1000", "4EB8 1000"},
      {"JMP.L $1000", "4EF9 00001000"},
      {"JMP.S $1000.W", "4EF8 1000"},
      {"BRA.B $1010", "600E"},
      {"BRA.W $1010", "6000 000E"},
      {"ADD.S D0,D1", "D200"},
      {"ASL.W (A0)", "E1D0"},
      {"ASL.L D0,D1", "E1A1"},
  };
  // clang-format on
  ExpectGolden(kReal);
}

// The bit number is one word whatever the suffix, in both passes.
TEST(CodegenEncodeBitOperations, ImmediateBitNumberIsOneWord) {
  // clang-format off
  static constexpr Golden kCases[] = {
      {"BTST.L #3,D0", "0800 0003"},
      {"BSET.L #31,D7", "08C7 001F"},
      {"BCLR.B #7,(A0)", "0890 0007"},
      {"BCHG.L #0,D1", "0841 0000"},
  };
  // clang-format on
  ExpectGolden(kCases);
  EXPECT_EQ(AssembleAt1000("BTST.L #3,D0").pass1Advance, 4u);
}

// Every value a line names fits where it goes, signed as CheckExtensionWords
// takes it ($FF and $FFFF are -1).
TEST(CodegenEncodeErrors, ValuesThatDoNotFit) {
  constexpr Expected kDstSize{Field::kDst, E::kOperandSize};
  ExpectEdges({
      {"ADDI.B #$0123,D1", "0601 0123", {kSrcSize}},
      {"ADDI.B #128,D1", "", {kSrcSize}},
      {"ADDI.B #127,D1", "0601 007F", {}},
      {"ADDI.B #-128,D1", "0601 FF80", {}},
      {"ADDI.W #32768,D1", "", {kSrcSize}},
      {"ADDI.W #$FFFF,D1", "0641 FFFF", {}},
      {"ADDI.L #$12345678,D0", "0680 12345678", {}},
      {"ANDI.B #255,D0", "", {kSrcSize}},
      {"CMPI.W #$10000,D0", "", {kSrcSize}},
      {"EORI.B #$1FF,(A0)", "", {kSrcSize}},
      {"ORI.W #-32769,D0", "", {kSrcSize}},
      {"SUBI.B #-129,D0", "", {kSrcSize}},
      {"SUBI.B #$FF,D0", "0400 FFFF", {}},
      {"STOP #65535", "", {kSrcSize}},
      {"STOP #$FFFF", "4E72 FFFF", {}},
      {"STOP #32767", "4E72 7FFF", {}},
      {"LINK A6,#32768", "", {kDstSize}},
      {"LINK A6,#-32768", "4E56 8000", {}},
      {"MOVEP.W D0,32768(A0)", "", {kDstSize}},
      {"MOVEP.W $12345(A0),D0", "", {kSrcSize}},
      {"MOVEP.L -32768(A1),D2", "0549 8000", {}},
      {"ANDI #$100,CCR", "", {kSrcSize}},
      {"ANDI #255,CCR", "", {kSrcSize}},
      {"ORI #$FF,CCR", "003C FFFF", {}},
      {"EORI #-129,CCR", "", {kSrcSize}},
      {"EORI #127,CCR", "0A3C 007F", {}},
      {"ANDI #$10000,SR", "", {kSrcSize}},
      {"EORI.W #-32769,SR", "", {kSrcSize}},
      {"ORI #$1234,SR", "007C 1234", {}},
      {"BTST #32,D0", "", {kSrcSize}},
      {"BTST #31,D0", "0800 001F", {}},
      {"BSET #8,(A0)", "", {kSrcSize}},
      {"BSET #7,(A0)", "08D0 0007", {}},
      {"BCHG #-1,D0", "", {kSrcSize}},
      {"BCLR #8,4(A0)", "", {kSrcSize}},
      {"BTST #8,8(PC)", "", {kSrcSize}},
      {"BTST #0,8(PC)", "083A 0000 0008", {}},
  });
}

// An absent operand has no column of its own on its line: the error stands
// at the opcode, not at a column kept from an earlier line, and is reported
// once.
TEST(CodegenEncodeErrors, AbsentOperandsReportAtTheOpcode) {
  // clang-format off
  static constexpr std::string_view kLines[] = {
      "STOP",    "ADDQ",    "ADDQ.W #1", "TRAP",    "MOVEQ",   "MOVEQ #1",
      "EXT",     "EXT.L",   "DBRA",      "DBRA D0", "SWAP",    "UNLK",
      "LINK",    "LINK A6", "BRA",       "BRA.S",   "LEA",     "LEA (A0)",
      "ADDA D0", "CMP D0",  "MULU D0",   "ADD",     "AND",     "AND (A0)",
      "EXG",     "EXG D0",  "MOVEP D0",  "ABCD",    "ABCD D0", "CMPM (A0)+",
      "MOVE",    "MOVE D0", "MOVE USP",  "MOVEM",   "BTST #1", "BCHG D1",
      "ORI #1",  "CLR",     "EOR D1",    "LSL",     "JMP",     "MOVEA D0",
      "SUBX D0",
  };
  // clang-format on
  for (std::string_view text : kLines) {
    SCOPED_TRACE(std::string(text));
    // The line before sets both operand columns further right.
    const auto r =
        codegen_test::Assemble({" ORG $1000", " MOVE.L 4(A0,D1.L),$12345678",
                                " " + std::string(text)});
    const LineResult& line = r[2];
    EXPECT_EQ(line.errors, line.Resolve({kOpcodeFormat}));
    EXPECT_EQ(line.pass2Advance, line.pass1Advance);
    EXPECT_EQ(line.EmittedBytes(), line.pass2Advance);
  }
}

// An operand that is written but cannot be classified has its error from
// the classification; it is not reported again as absent.
TEST(CodegenEncodeErrors, UnclassifiedOperandsAreNotReportedAsAbsent) {
  constexpr Expected kSrcAddressMode{Field::kSrc, E::kAddressMode};
  constexpr Expected kDstAddressMode{Field::kDst, E::kAddressMode};
  ExpectEdges({
      {"TRAP (D0)", "", {kSrcAddressMode}},
      {"BRA (D0)", "6000 0000", {kSrcAddressMode}},
      {"CLR (A8)", "", {kSrcSize}},
      {"DBRA D0,(D1)", "51C8 0000", {kDstAddressMode}},
      {"LEA (A0),(D1)", "", {kDstAddressMode}},
      {"MOVEP D0,(D1)", "", {kDstAddressMode}},
      {"SWAP (D1)", "", {kSrcAddressMode}},
  });
}

// The word branch and DBcc reach base + 32767 and base - 32768, no further.
TEST(CodegenEncodeBranches, WordReach) {
  struct Reach {
    std::string_view target;
    std::string_view displacement;  // empty: out of reach
  };
  // clang-format off
  static constexpr Reach kCases[] = {
      {"$18000", "7FFE"},
      {"$18002", ""},
      {"$08002", "8000"},  // $8002 would read as FFFF8002
      {"$08000", ""},
      // In reach, but an instruction never stands at an odd address.
      {"$18001", ""},
      {"$10101", ""},
  };
  // clang-format on
  for (const Reach& c : kCases) {
    for (std::string_view op : {"BRA ", "DBRA D0,"}) {
      const std::string line = std::string(op) + std::string(c.target);
      SCOPED_TRACE(line);
      const auto r = codegen_test::Assemble({" ORG $10000", " " + line});
      const LineResult& branch = r[1];
      if (c.displacement.empty()) {
        ASSERT_EQ(branch.errors.size(), 1u);
        EXPECT_EQ(branch.errors[0].code, E::kRelativeBranch);
      } else {
        EXPECT_TRUE(branch.errors.empty());
        EXPECT_EQ(branch.Text().substr(5), c.displacement);
      }
      EXPECT_EQ(branch.EmittedBytes(), 4u);
    }
  }
}

// The byte count pass 1 gives an instruction from its operand kinds equals
// what pass 2 emits for it, for every entry, size and pair of kinds, legal
// or not: a mismatch would shift every later label.
TEST(CodegenInstructionLength, PassOneEqualsPassTwoForEveryKindPair) {
  constexpr std::uint8_t kSizes[] = {kSizeWord, kSizeByte, kSizeWord, kSizeLong,
                                     kSizeByte};
  constexpr int kKinds = 17;
  SourceLine line;
  line.OpcodeColumn = 1;
  line.SrcColumn = 8;
  line.DstColumn = 14;
  RecordingErrors errors;
  SourceFields fields;
  SetText(fields.SrcOperand, "D0/D1");
  SetText(fields.DstOperand, "D2-D4");
  fields.Src.length = fields.Src.cut = 5;
  fields.Dst.length = fields.Dst.cut = 5;
  int checked = 0;
  for (const OpcodeRecord& row : OpcodeRows()) {
    for (std::uint8_t size : kSizes) {
      for (int s = 0; s < kKinds; ++s) {
        for (int d = 0; d < kKinds; ++d) {
          LineState state;
          state.OpWord = row.BaseWord;
          state.FormFamily =
              FamilyOf(row.BaseWord, row.FormatFlags, row.OperandFlags);
          state.OpSize = size;
          state.Src.mode = static_cast<OperandMode>(s);
          state.Src.reg = 3;
          state.Src.column = line.SrcColumn;
          state.Src.value = LongHex(0x12345678);
          state.Dst.mode = static_cast<OperandMode>(d);
          state.Dst.reg = 5;
          state.Dst.column = line.DstColumn;
          state.Dst.value = LongHex(0x00001004);
          ForceShortJump(state, FieldShape{});
          const InstructionLayout layout = LayoutInstruction(state);
          errors.reports.clear();
          ObjectCode code;
          InstructionEncoder encoder(state, line, errors);
          encoder.Encode(layout, LongHex(0x1000), fields, code);
          const std::uint32_t emitted =
              (code.Digits1 + code.Digits2 + code.Digits3) / 2u;
          ASSERT_EQ(layout.Length(), emitted)
              << TextView(row.Mnemonic) << " size " << int{size} << " kinds "
              << s << "," << d;
          ++checked;
        }
      }
    }
  }
  EXPECT_EQ(checked, 118 * 5 * kKinds * kKinds);
}

}  // namespace
}  // namespace vasko
