/*
 * Checks the instruction table against facts written down a second time: the order and shape of
 * the names, the rows that carry each flag bit, a selection of base words, and pairs of related
 * rows. Name lists are compared as sets of strings, so their order does not matter and a failure
 * shows the names on both sides. A new or changed row usually needs a matching change in the lists
 * here.
 */
#include "optable/opcode_rows.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <string>

#include "common/text.h"
#include "gtest/gtest.h"

namespace vasko {
namespace {

std::string Name(const OpcodeRecord& row) {
  return std::string(TextView(row.Mnemonic));
}

// Walks the rows from the start, so lookups work even when the sort order is broken. The pointer
// leads into the static table and stays valid; a name without a row gives null.
const OpcodeRecord* Find(std::string_view name) {
  for (const OpcodeRecord& row : OpcodeRows()) {
    if (Name(row) == name) return &row;
  }
  return nullptr;
}

// Splits at white space and drops repeats. Where a list runs over several string literals, each
// but the last needs its trailing blank: without it, DBRA and DBT would join into the single word
// DBRADBT.
std::set<std::string> Words(const char* names) {
  std::set<std::string> set;
  std::istringstream in(names);
  std::string word;
  while (in >> word) set.insert(word);
  return set;
}

TEST(OpcodeRows, AreStrictlyAscendingUniqueCapitalNames) {
  const auto& rows = OpcodeRows();
  // Ends the test on a mismatch, whereas the checks on single rows below report and go on.
  ASSERT_EQ(rows.size(), 118u);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const std::string name = Name(rows[k]);
    EXPECT_GE(name.size(), 2u) << k;
    EXPECT_LE(name.size(), 7u) << k;
    EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](char c) {
      return c >= 'A' && c <= 'Z';
    })) << name;
    // Zeros behind the terminator: the written file depends on them.
    for (std::size_t i = name.size(); i < kMnemonicSize; ++i) {
      EXPECT_EQ(rows[k].Mnemonic[i], '\0') << name;
    }
    if (k > 0) {
      // A strict comparison also excludes repeats. A prefix sorts first, so ADD must stand before
      // ADDA.
      EXPECT_LT(Name(rows[k - 1]), name);
    }
  }
  EXPECT_EQ(Name(rows.front()), "ABCD");
  EXPECT_EQ(Name(rows.back()), "UNLK");
}

TEST(OpcodeRows, NameLengths) {
  std::set<std::string> two;
  std::set<std::string> seven;
  for (const OpcodeRecord& row : OpcodeRows()) {
    if (Name(row).size() == 2) two.insert(Name(row));
    if (Name(row).size() == 7) seven.insert(Name(row));
  }
  EXPECT_EQ(two, Words("OR SF ST"));
  EXPECT_EQ(seven, Words("ILLEGAL"));
}

// Which entries carry each flag bit, listed independently of the rows.
struct FlagMembers {
  // Needed because the two words reuse the same bit values: 0x0001 is kFmtBcdX in one and
  // kOpBitNumber in the other.
  bool format;  // FormatFlags, else OperandFlags
  std::uint16_t bit;
  const char* names;
};

// clang-format off
constexpr FlagMembers kMembers[] = {
    {true, kFmtBcdX, "ABCD ADDX SBCD SUBX"},
    {true, kFmtPair, "ABCD ADDX CMPM SBCD SUBX LINK SWAP UNLK"},
    {true, kFmtAreg,
     "ABCD ADDX CMPM SBCD SUBX CHK DIVS DIVU LEA MOVEA MULS MULU"},
    {true, kFmtQuick, "ADDQ SUBQ"},
    {true, kFmtShift, "ASL ASR LSL LSR ROL ROR ROXL ROXR"},
    {true, kFmtBranch,
     "BCC BCS BEQ BGE BGT BHI BLE BLS BLT BMI BNE BPL BRA BSR BVC BVS"},
    {true, kFmtDbcc,
     "DBCC DBCS DBEQ DBF DBGE DBGT DBHI DBLE DBLS DBLT DBMI DBNE DBPL DBRA "
     "DBT DBVC DBVS"},
    {true, kFmtTrap, "TRAP"},
    {true, kFmtMoveq, "MOVEQ"},
    {true, kFmtArith, "ADD AND OR SUB"},
    {true, kFmtAddrArith, "ADDA CMPA SUBA"},
    {true, kFmtCmp, "CMP"},
    {true, kFmtEor, "EOR"},
    {true, kFmtExt, "EXT"},
    {true, kFmtMovep, "MOVEP"},
    {true, kFmtExg, "EXG"},
    {false, kOpBitNumber, "BCHG BCLR BSET BTST"},
    {false, kOpSizeField,
     "ADDI ADDQ ADDX ANDI CLR CMPI CMPM EORI NEG NEGX NOT ORI SUBI SUBQ SUBX "
     "TST"},
    {false, kOpMovemSize, "MOVEM"},
    {false, kOpMoveSize, "MOVE"},
    {false, kOpMovea, "MOVEA"},
    {false, kOpImmForm,
     "ADDI ANDI BCHG BCLR BSET BTST CMPI EORI LINK MOVEM MOVEP ORI STOP SUBI"},
    {false, kOpAnySrc, "ADDA CMP CMPA MOVEA SUBA"},
    {false, kOpDataSrc, "CHK DIVS DIVU MULS MULU"},
    {false, kOpDataDst, "BTST"},
    {false, kOpAlterDst, "ADDQ SUBQ"},
    {false, kOpDataAlter,
     "ADDI ANDI BCHG BCLR BSET CLR CMPI EOR EORI NBCD NEG NEGX NOT ORI SCC "
     "SCS SEQ SF SGE SGT SHI SLE SLS SLT SMI SNE SPL ST SUBI SVC SVS TAS TST"},
    {false, kOpControl, "JMP JSR LEA PEA"},
    {false, kOpLogic, "AND OR"},
    {false, kOpAddSub, "ADD SUB"},
    {false, kOpMovem, "MOVEM"},
    {false, kOpMove, "MOVE"},
};
// clang-format on

TEST(OpcodeRows, EachFlagBitIsCarriedByExactlyItsEntries) {
  for (const FlagMembers& m : kMembers) {
    // Gathered from the rows and compared as a whole, so a row that lacks the bit fails just as
    // one that has it wrongly. With sixteen bits listed for each word, this fixes both flag words
    // of every row.
    std::set<std::string> carriers;
    for (const OpcodeRecord& row : OpcodeRows()) {
      const std::uint16_t flags = m.format ? row.FormatFlags : row.OperandFlags;
      if (flags & m.bit) carriers.insert(Name(row));
    }
    EXPECT_EQ(carriers, Words(m.names))
        << (m.format ? "format " : "operand ") << std::hex << m.bit;
  }
}

TEST(OpcodeRows, EntriesWithoutFlagsAreTheSevenPlainOperationWords) {
  std::set<std::string> plain;
  for (const OpcodeRecord& row : OpcodeRows()) {
    // Both words must be zero. BCC has no operand flags but carries kFmtBranch, so it does not
    // count as plain.
    if (row.FormatFlags == 0 && row.OperandFlags == 0) plain.insert(Name(row));
  }
  EXPECT_EQ(plain, Words("ILLEGAL NOP RESET RTE RTR RTS TRAPV"));
}

TEST(OpcodeRows, BaseWords) {
  struct Case {
    const char* name;
    std::uint16_t base;
  };
  // Grouped as the encoder relies on them.
  // clang-format off
  const Case cases[] = {
      // Conditions in bits 11 to 8.
      {"BRA", 0x6000}, {"BSR", 0x6100}, {"BHI", 0x6200}, {"BLS", 0x6300},
      {"BCC", 0x6400}, {"BCS", 0x6500}, {"BNE", 0x6600}, {"BEQ", 0x6700},
      {"BVC", 0x6800}, {"BVS", 0x6900}, {"BPL", 0x6A00}, {"BMI", 0x6B00},
      {"BGE", 0x6C00}, {"BLT", 0x6D00}, {"BGT", 0x6E00}, {"BLE", 0x6F00},
      {"DBT", 0x50C8}, {"DBF", 0x51C8}, {"DBRA", 0x51C8}, {"DBVS", 0x59C8},
      {"ST", 0x50C0}, {"SF", 0x51C0}, {"SLE", 0x5FC0},
      // Shifts: both type fields and the direction.
      {"ASL", 0xE100}, {"ASR", 0xE000}, {"LSL", 0xE308}, {"LSR", 0xE208},
      {"ROXL", 0xE510}, {"ROXR", 0xE410}, {"ROL", 0xE718}, {"ROR", 0xE618},
      // Immediate group; bit 10 marks no CCR/SR destination.
      {"ORI", 0x0000}, {"ANDI", 0x0200}, {"SUBI", 0x0400}, {"ADDI", 0x0600},
      {"EORI", 0x0A00}, {"CMPI", 0x0C00},
      // Recognised by value.
      {"JMP", 0x4EC0}, {"JSR", 0x4E80}, {"RTE", 0x4E73}, {"RTR", 0x4E77},
      {"RTS", 0x4E75}, {"TRAPV", 0x4E76}, {"STOP", 0x4E72}, {"LINK", 0x4E50},
      {"SWAP", 0x4840}, {"PEA", 0x4840}, {"UNLK", 0x4E58},
      // Others.
      {"ABCD", 0xC100}, {"SBCD", 0x8100}, {"ILLEGAL", 0x4AFC},
      {"NOP", 0x4E71}, {"RESET", 0x4E70}, {"MOVEQ", 0x7000},
      {"MOVEM", 0x4880}, {"MOVEP", 0x0008}, {"TRAP", 0x4E40},
      {"CMPM", 0xB108}, {"EXG", 0xC100}, {"TAS", 0x4AC0}, {"TST", 0x4A00},
  };
  // clang-format on
  for (const Case& c : cases) {
    const OpcodeRecord* row = Find(c.name);
    // Leaves the test when a name is missing, before the pointer is used. The two loops further
    // down can therefore use Find without a check, since their names all occur in the cases above.
    ASSERT_NE(row, nullptr) << c.name;
    EXPECT_EQ(row->BaseWord, c.base) << c.name;
  }
  // Tests bit 10 on its own: SUBI 0x0400, ADDI 0x0600 and CMPI 0x0C00 have it set. ORI 0x0000,
  // ANDI 0x0200 and EORI 0x0A00 do not, as 0x0A00 is bits 11 and 9.
  for (const char* name : {"SUBI", "ADDI", "CMPI"}) {
    EXPECT_NE(Find(name)->BaseWord & 0x0400, 0) << name;
  }
  for (const char* name : {"ORI", "ANDI", "EORI"}) {
    EXPECT_EQ(Find(name)->BaseWord & 0x0400, 0) << name;
  }
}

TEST(OpcodeRows, TwinEntries) {
  // Two names for one instruction: everything but the name has to match, so a change to one row
  // must be made in the other.
  const OpcodeRecord& dbf = *Find("DBF");
  const OpcodeRecord& dbra = *Find("DBRA");
  EXPECT_EQ(dbf.BaseWord, dbra.BaseWord);
  EXPECT_EQ(dbf.FormatFlags, dbra.FormatFlags);
  EXPECT_EQ(dbf.OperandFlags, dbra.OperandFlags);
  // These two share both flag words, and apart from the name only the base words, 0xC100 and
  // 0x8100, separate them.
  const OpcodeRecord& abcd = *Find("ABCD");
  const OpcodeRecord& sbcd = *Find("SBCD");
  EXPECT_EQ(abcd.FormatFlags, sbcd.FormatFlags);
  EXPECT_EQ(abcd.OperandFlags, sbcd.OperandFlags);
  // Both rows have the base word 0x4840, so the flags must differ: SWAP carries only kFmtPair and
  // PEA only kOpControl.
  const OpcodeRecord& swap = *Find("SWAP");
  const OpcodeRecord& pea = *Find("PEA");
  EXPECT_EQ(swap.FormatFlags, kFmtPair);
  EXPECT_EQ(swap.OperandFlags, 0);
  EXPECT_EQ(pea.FormatFlags, 0);
  EXPECT_EQ(pea.OperandFlags, kOpControl);
}

}  // namespace
}  // namespace vasko
