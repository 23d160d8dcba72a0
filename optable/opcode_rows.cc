/*
 * Holds the instruction table as a compile-time constant and gives out a reference to it. Row
 * turns a name and three words into a record, kRows lists the records in name order, and the check
 * after the table runs in the compiler, so a misplaced, repeated or malformed name stops the
 * build. The name alone identifies a row: SWAP and PEA share the base word 0x4840 and differ in
 * their flags, while DBF and DBRA differ in nothing but the name.
 */
#include "optable/opcode_rows.h"

#include <string_view>

namespace vasko {

namespace {

// No bit set. It may stand in either flag column or in both, as for NOP, where the base word is
// all that the row adds to the name.
constexpr std::uint16_t kNoFlags = 0;

// Must stay constexpr, because kRows and the static_assert on it are evaluated by the compiler.
// Flags arrive already joined: ABCD passes 0x0001, 0x0002 and 0x0004 as 0x0007.
constexpr OpcodeRecord Row(std::string_view name, std::uint16_t base_word,
                           std::uint16_t format_flags,
                           std::uint16_t operand_flags) {
  // The zeros set here supply the terminator and the bytes behind it, since the loop copies
  // letters only.
  OpcodeRecord row{};
  // Stops after eight characters so that the last byte stays zero. A longer name is cut without an
  // error here, but its eight remaining letters then fail the limit of seven in
  // NamesSortedAndWellFormed.
  for (std::size_t i = 0; i < name.size() && i + 1 < kMnemonicSize; ++i) {
    row.Mnemonic[i] = name[i];
  }
  row.BaseWord = base_word;
  row.FormatFlags = format_flags;
  row.OperandFlags = operand_flags;
  return row;
}

// Mnemonic, BaseWord, FormatFlags, OperandFlags (the bits named in
// opcode_record.h). A new mnemonic goes in its sorted place: the assembler
// finds names by binary search.
constexpr std::array<OpcodeRecord, kOpcodeCount> kRows = {{
    Row("ABCD", 0xC100, kFmtBcdX | kFmtPair | kFmtAreg, kNoFlags),
    Row("ADD", 0xD000, kFmtArith, kOpAddSub),
    Row("ADDA", 0xD000, kFmtAddrArith, kOpAnySrc),
    Row("ADDI", 0x0600, kNoFlags, kOpSizeField | kOpImmForm | kOpDataAlter),
    Row("ADDQ", 0x5000, kFmtQuick, kOpSizeField | kOpAlterDst),
    Row("ADDX", 0xD100, kFmtBcdX | kFmtPair | kFmtAreg, kOpSizeField),
    Row("AND", 0xC000, kFmtArith, kOpLogic),
    Row("ANDI", 0x0200, kNoFlags, kOpSizeField | kOpImmForm | kOpDataAlter),
    Row("ASL", 0xE100, kFmtShift, kNoFlags),
    Row("ASR", 0xE000, kFmtShift, kNoFlags),
    Row("BCC", 0x6400, kFmtBranch, kNoFlags),
    Row("BCHG", 0x0040, kNoFlags, kOpBitNumber | kOpImmForm | kOpDataAlter),
    Row("BCLR", 0x0080, kNoFlags, kOpBitNumber | kOpImmForm | kOpDataAlter),
    Row("BCS", 0x6500, kFmtBranch, kNoFlags),
    Row("BEQ", 0x6700, kFmtBranch, kNoFlags),
    Row("BGE", 0x6C00, kFmtBranch, kNoFlags),
    Row("BGT", 0x6E00, kFmtBranch, kNoFlags),
    Row("BHI", 0x6200, kFmtBranch, kNoFlags),
    Row("BLE", 0x6F00, kFmtBranch, kNoFlags),
    Row("BLS", 0x6300, kFmtBranch, kNoFlags),
    Row("BLT", 0x6D00, kFmtBranch, kNoFlags),
    Row("BMI", 0x6B00, kFmtBranch, kNoFlags),
    Row("BNE", 0x6600, kFmtBranch, kNoFlags),
    Row("BPL", 0x6A00, kFmtBranch, kNoFlags),
    Row("BRA", 0x6000, kFmtBranch, kNoFlags),
    Row("BSET", 0x00C0, kNoFlags, kOpBitNumber | kOpImmForm | kOpDataAlter),
    Row("BSR", 0x6100, kFmtBranch, kNoFlags),
    Row("BTST", 0x0000, kNoFlags, kOpBitNumber | kOpImmForm | kOpDataDst),
    Row("BVC", 0x6800, kFmtBranch, kNoFlags),
    Row("BVS", 0x6900, kFmtBranch, kNoFlags),
    Row("CHK", 0x4180, kFmtAreg, kOpDataSrc),
    Row("CLR", 0x4200, kNoFlags, kOpSizeField | kOpDataAlter),
    Row("CMP", 0xB000, kFmtCmp, kOpAnySrc),
    Row("CMPA", 0xB000, kFmtAddrArith, kOpAnySrc),
    Row("CMPI", 0x0C00, kNoFlags, kOpSizeField | kOpImmForm | kOpDataAlter),
    Row("CMPM", 0xB108, kFmtPair | kFmtAreg, kOpSizeField),
    Row("DBCC", 0x54C8, kFmtDbcc, kNoFlags),
    Row("DBCS", 0x55C8, kFmtDbcc, kNoFlags),
    Row("DBEQ", 0x57C8, kFmtDbcc, kNoFlags),
    Row("DBF", 0x51C8, kFmtDbcc, kNoFlags),
    Row("DBGE", 0x5CC8, kFmtDbcc, kNoFlags),
    Row("DBGT", 0x5EC8, kFmtDbcc, kNoFlags),
    Row("DBHI", 0x52C8, kFmtDbcc, kNoFlags),
    Row("DBLE", 0x5FC8, kFmtDbcc, kNoFlags),
    Row("DBLS", 0x53C8, kFmtDbcc, kNoFlags),
    Row("DBLT", 0x5DC8, kFmtDbcc, kNoFlags),
    Row("DBMI", 0x5BC8, kFmtDbcc, kNoFlags),
    Row("DBNE", 0x56C8, kFmtDbcc, kNoFlags),
    Row("DBPL", 0x5AC8, kFmtDbcc, kNoFlags),
    Row("DBRA", 0x51C8, kFmtDbcc, kNoFlags),
    Row("DBT", 0x50C8, kFmtDbcc, kNoFlags),
    Row("DBVC", 0x58C8, kFmtDbcc, kNoFlags),
    Row("DBVS", 0x59C8, kFmtDbcc, kNoFlags),
    Row("DIVS", 0x81C0, kFmtAreg, kOpDataSrc),
    Row("DIVU", 0x80C0, kFmtAreg, kOpDataSrc),
    Row("EOR", 0xB000, kFmtEor, kOpDataAlter),
    Row("EORI", 0x0A00, kNoFlags, kOpSizeField | kOpImmForm | kOpDataAlter),
    Row("EXG", 0xC100, kFmtExg, kNoFlags),
    Row("EXT", 0x4800, kFmtExt, kNoFlags),
    Row("ILLEGAL", 0x4AFC, kNoFlags, kNoFlags),
    Row("JMP", 0x4EC0, kNoFlags, kOpControl),
    Row("JSR", 0x4E80, kNoFlags, kOpControl),
    Row("LEA", 0x41C0, kFmtAreg, kOpControl),
    Row("LINK", 0x4E50, kFmtPair, kOpImmForm),
    Row("LSL", 0xE308, kFmtShift, kNoFlags),
    Row("LSR", 0xE208, kFmtShift, kNoFlags),
    Row("MOVE", 0x0000, kNoFlags, kOpMoveSize | kOpMove),
    Row("MOVEA", 0x0040, kFmtAreg, kOpMovea | kOpAnySrc),
    Row("MOVEM", 0x4880, kNoFlags, kOpMovemSize | kOpImmForm | kOpMovem),
    Row("MOVEP", 0x0008, kFmtMovep, kOpImmForm),
    Row("MOVEQ", 0x7000, kFmtMoveq, kNoFlags),
    Row("MULS", 0xC1C0, kFmtAreg, kOpDataSrc),
    Row("MULU", 0xC0C0, kFmtAreg, kOpDataSrc),
    Row("NBCD", 0x4800, kNoFlags, kOpDataAlter),
    Row("NEG", 0x4400, kNoFlags, kOpSizeField | kOpDataAlter),
    Row("NEGX", 0x4000, kNoFlags, kOpSizeField | kOpDataAlter),
    Row("NOP", 0x4E71, kNoFlags, kNoFlags),
    Row("NOT", 0x4600, kNoFlags, kOpSizeField | kOpDataAlter),
    Row("OR", 0x8000, kFmtArith, kOpLogic),
    Row("ORI", 0x0000, kNoFlags, kOpSizeField | kOpImmForm | kOpDataAlter),
    Row("PEA", 0x4840, kNoFlags, kOpControl),
    Row("RESET", 0x4E70, kNoFlags, kNoFlags),
    Row("ROL", 0xE718, kFmtShift, kNoFlags),
    Row("ROR", 0xE618, kFmtShift, kNoFlags),
    Row("ROXL", 0xE510, kFmtShift, kNoFlags),
    Row("ROXR", 0xE410, kFmtShift, kNoFlags),
    Row("RTE", 0x4E73, kNoFlags, kNoFlags),
    Row("RTR", 0x4E77, kNoFlags, kNoFlags),
    Row("RTS", 0x4E75, kNoFlags, kNoFlags),
    Row("SBCD", 0x8100, kFmtBcdX | kFmtPair | kFmtAreg, kNoFlags),
    Row("SCC", 0x54C0, kNoFlags, kOpDataAlter),
    Row("SCS", 0x55C0, kNoFlags, kOpDataAlter),
    Row("SEQ", 0x57C0, kNoFlags, kOpDataAlter),
    Row("SF", 0x51C0, kNoFlags, kOpDataAlter),
    Row("SGE", 0x5CC0, kNoFlags, kOpDataAlter),
    Row("SGT", 0x5EC0, kNoFlags, kOpDataAlter),
    Row("SHI", 0x52C0, kNoFlags, kOpDataAlter),
    Row("SLE", 0x5FC0, kNoFlags, kOpDataAlter),
    Row("SLS", 0x53C0, kNoFlags, kOpDataAlter),
    Row("SLT", 0x5DC0, kNoFlags, kOpDataAlter),
    Row("SMI", 0x5BC0, kNoFlags, kOpDataAlter),
    Row("SNE", 0x56C0, kNoFlags, kOpDataAlter),
    Row("SPL", 0x5AC0, kNoFlags, kOpDataAlter),
    Row("ST", 0x50C0, kNoFlags, kOpDataAlter),
    Row("STOP", 0x4E72, kNoFlags, kOpImmForm),
    Row("SUB", 0x9000, kFmtArith, kOpAddSub),
    Row("SUBA", 0x9000, kFmtAddrArith, kOpAnySrc),
    Row("SUBI", 0x0400, kNoFlags, kOpSizeField | kOpImmForm | kOpDataAlter),
    Row("SUBQ", 0x5100, kFmtQuick, kOpSizeField | kOpAlterDst),
    Row("SUBX", 0x9100, kFmtBcdX | kFmtPair | kFmtAreg, kOpSizeField),
    Row("SVC", 0x58C0, kNoFlags, kOpDataAlter),
    Row("SVS", 0x59C0, kNoFlags, kOpDataAlter),
    Row("SWAP", 0x4840, kFmtPair, kNoFlags),
    Row("TAS", 0x4AC0, kNoFlags, kOpDataAlter),
    Row("TRAP", 0x4E40, kFmtTrap, kNoFlags),
    Row("TRAPV", 0x4E76, kNoFlags, kNoFlags),
    Row("TST", 0x4A00, kNoFlags, kOpSizeField | kOpDataAlter),
    Row("UNLK", 0x4E58, kFmtPair, kNoFlags),
}};

// Strictly ascending by character code, a prefix first; every name of two
// to seven capitals, so a key of eight characters is never found.
constexpr bool NamesSortedAndWellFormed() {
  for (std::size_t k = 0; k < kRows.size(); ++k) {
    const MnemonicKey& name = kRows[k].Mnemonic;
    std::size_t length = 0;
    // The size is tested first, so name[length] is not read at index 9.
    while (length < kMnemonicSize && name[length] != '\0') {
      if (name[length] < 'A' || name[length] > 'Z') return false;
      ++length;
    }
    // Also catches a table with too few rows: std::array fills the elements left over with empty
    // records, whose length of 0 fails here. Too many rows do not compile in the first place.
    if (length < 2 || length > 7) return false;
    // The first row has no predecessor. Comparing neighbours is enough, as strict order carries
    // over from pair to pair and so excludes a repeat anywhere in the table.
    if (k > 0) {
      const MnemonicKey& before = kRows[k - 1].Mnemonic;
      // Becomes the first index where the names differ or both end. BCC and BCHG part at 2, where
      // C is below H; ADD and ADDA part at 3, where the zero that ends ADD is below A.
      std::size_t i = 0;
      while (i < kMnemonicSize && before[i] == name[i] && name[i] != '\0') ++i;
      // Equal names stop at their common zero, and zero against zero is refused because the test
      // is >= and not >. The index test has to come first, as it guards the two reads after it.
      if (i == kMnemonicSize || before[i] >= name[i]) return false;
    }
  }
  return true;
}
// A breach ends the build, so the order that a binary search needs holds in every program that
// contains this table.
static_assert(NamesSortedAndWellFormed());

}  // namespace

// The table has static storage, so the reference, and pointers into the rows, stay valid for the
// whole run.
const std::array<OpcodeRecord, kOpcodeCount>& OpcodeRows() { return kRows; }

}  // namespace vasko
