// Cross-checks vasko's object code against GNU as for the 68000. One source
// exercises every mnemonic of OPCODE.DAT with the addressing modes, sizes and
// forms it allows; vasko assembles it, GNU as assembles the same statements
// in its own syntax, and the bytes of every line are compared. Where vasko
// encodes on purpose unlike GNU as (GNU as picks quick and short forms or
// relaxes on its own; vasko takes mnemonics and sizes literally), the line is
// kept out of the comparison and checked against vasko's own encoding in a
// table of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/error_code.h"
#include "platform/test_platform.h"
#include "tests/e2e_support.h"
#include "tests/gnu_as_support.h"

namespace vasko {
namespace {

constexpr char kSourceStem[] = "ORACLE";
constexpr char kSrecCat[] = "srec_cat";
// Both programs start here: vasko by ORG, GNU ld by -Ttext.
constexpr std::uint32_t kOrigin = 0x1000;
// The limit is passed to the timeout program. Where that program is not found, vasko runs without
// a limit.
constexpr int kVaskoTimeoutSeconds = 120;
// Spare key presses for error prompts, should vasko report any.
constexpr std::size_t kSpareKeys = 4000;
// Mismatches printed in full before the rest are only counted.
constexpr std::size_t kMismatchesShown = 80;
// Columns here count from zero. Six address digits and two blanks come first, so object code
// starts at 8. The source text starts at 30, which leaves the code field 22 digits, or 11 bytes.
constexpr std::size_t kListingCodeColumn = 8;
constexpr std::size_t kListingSourceColumn = 30;
// Each table record is 15 bytes, the first 9 of them the name field, so 118 records make 1770
// bytes.
constexpr std::size_t kOpcodeRecordBytes = 15;
constexpr std::size_t kMnemonicBytes = 9;
constexpr std::size_t kMnemonicCount = 118;

// ---------------------------------------------------------------------------
// The generated source: each operand and each statement in both syntaxes.

struct Operand {
  std::string vasko;
  std::string gnu;
};

// One statement in both syntaxes. The vasko text is also the key by which the line is found again
// in the listing, so it must be exactly what goes into the source file.
struct SourceLine {
  std::string label;  // defined in both sources
  std::string vasko;  // opcode field and operands
  std::string gnu;    // GNU as statement; empty: vasko only
  // Byte data sets 1 and DC.L sets 4. The addresses of both assemblers are compared, so a wrong
  // value here shows up as a mismatch on this line and can shift those after it.
  int align = 2;      // alignment GNU as applies first (vasko aligns itself)
};

std::string Lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is needed because tolower is undefined for negative char values.
  for (char& c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// An empty label field becomes one leading blank, which keeps the opcode out of the label column.
// The result serves both as the source line and as the text MatchListing looks for.
std::string VaskoText(const SourceLine& line) {
  return (line.label.empty() ? std::string(" ") : line.label + " ") +
         line.vasko;
}

// The mnemonic of a vasko statement: the opcode field without its suffix.
std::string MnemonicOf(const SourceLine& line) {
  // With no blank in the text, find gives npos and the whole statement is kept, as for NOP.
  // "MOVE.W D1,D2" is cut to "MOVE.W" and then to "MOVE". Case is kept, so a line in lower case
  // does not count towards a name in capitals.
  std::string op = line.vasko.substr(0, line.vasko.find(' '));
  return op.substr(0, op.find('.'));
}

const Operand kD1{"D1", "d1"};
const Operand kD2{"D2", "d2"};
const Operand kA1{"A1", "a1"};
const Operand kSp{"SP", "sp"};
const Operand kIndirect{"(A1)", "(a1)"};
const Operand kIndirectSp{"(SP)", "(sp)"};
const Operand kPostInc{"(A2)+", "(a2)+"};
const Operand kPreDec{"-(A3)", "-(a3)"};
const Operand kDisp{"100(A4)", "100(a4)"};
const Operand kDispNeg{"-2(SP)", "-2(sp)"};
const Operand kDispMax{"32767(A0)", "32767(a0)"};
// The index has no size for vasko, which means word. GNU as gets the .w spelled out.
const Operand kIndexW{"-4(A5,D2)", "-4(a5,d2.w)"};
const Operand kIndexL{"6(A6,A2.L)", "6(a6,a2.l)"};
// 127 here and -128 in the next operand are the limits of the 8-bit displacement in an indexed
// address.
const Operand kIndexSp{"127(SP,D7.W)", "127(sp,d7.w)"};
const Operand kIndexNeg{"-128(A0,SP)", "-128(a0,a7.w)"};
const Operand kAbsShort{"$1234.W", "(0x1234).w"};
// The 68000 sign-extends a short address, so $FFF0 stands for $FFF0 - $10000 = -16, the value
// given to GNU as.
const Operand kAbsShortNeg{"$FFF0.S", "(-16).w"};
const Operand kAbsLong{"$12345678", "(0x12345678).l"};
// The value would fit in a word, but without a suffix vasko uses the long form, so GNU as is told
// .l.
const Operand kAbsLongSmall{"$1234", "(0x1234).l"};
const Operand kAbsLongSuffix{"$20000.L", "(0x20000).l"};
const Operand kPcDisp{"10(PC)", "10(pc)"};
const Operand kPcDispNeg{"-6(PC)", "-6(pc)"};
const Operand kPcIndex{"6(PC,D3.L)", "6(pc,d3.l)"};
const Operand kPcIndexA{"-8(PC,A0)", "-8(pc,a0.w)"};

using Operands = std::vector<Operand>;

// Concatenates the lists in the order given and keeps duplicates.
Operands Join(std::initializer_list<Operands> parts) {
  Operands all;
  for (const Operands& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The 16 memory operands that an instruction may write to. Registers and PC-relative forms are
// left out, since the 68000 does not allow the latter as destinations.
Operands MemoryAlterable() {
  return {kIndirect,    kIndirectSp, kPostInc,      kPreDec,
          kDisp,        kDispNeg,    kDispMax,      kIndexW,
          kIndexL,      kIndexSp,    kIndexNeg,     kAbsShort,
          kAbsShortNeg, kAbsLong,    kAbsLongSmall, kAbsLongSuffix};
}
Operands DataAlterable() { return Join({{kD1}, MemoryAlterable()}); }
Operands PcRelative() { return {kPcDisp, kPcDispNeg, kPcIndex, kPcIndexA}; }
// Modes that name an address without stepping a register: no (An)+, no -(An), no plain register
// and no immediate. LEA, PEA, JMP and JSR accept just these.
Operands Control() {
  return {kIndirect, kDisp,     kDispNeg,     kIndexW,  kIndexL,
          kIndexNeg, kAbsShort, kAbsShortNeg, kAbsLong, kAbsLongSmall,
          kPcDisp,   kPcIndex,  kPcIndexA};
}

// Immediates by size, in vasko's notations; GNU as gets the value vasko
// gives them ("$" hexadecimal and "%" binary are sign-extended from their
// written width). Long values stay outside MOVEQ's range, where GNU as
// would turn MOVE.L into MOVEQ.
Operands Immediates(char size) {
  // Callers index the result: element 0 goes into MOVE with an absolute destination, element 1
  // into the memory forms of the immediate group. Keep at least two entries per size, and mind
  // those uses when reordering.
  switch (size) {
    case 'B':
      // Sign extension works from the digits written. %1010 has four bits with the top one set, so
      // it is 10 - 16 = -6; $FF is -1, while $7F stays 127.
      return {{"#100", "#100"}, {"#-5", "#-5"},  {"#$7F", "#127"},
              {"#$FF", "#-1"},  {"#'A'", "#65"}, {"#%1010", "#-6"}};
    case 'L':
      return {{"#$12345678", "#0x12345678"},
              {"#-300", "#-300"},
              {"#200", "#200"},
              {"#65535", "#65535"},
              {"#$FFFF8000", "#-32768"}};
    default:
      return {{"#1000", "#1000"},
              {"#$1234", "#0x1234"},
              {"#$8000", "#-32768"},
              {"#-2", "#-2"},
              {"#32767", "#32767"}};
  }
}

// Size 0 stands for no suffix; 'W' gives ".W".
std::string SizeSuffix(char size) {
  return size == 0 ? "" : std::string(".") + size;
}

// Collects statements in order. Ins derives the GNU text from the vasko one and suits lines whose
// mnemonic and size are the same in both syntaxes; Add takes both texts as given, for lines where
// they differ or where a label or alignment is needed.
class SourceBuilder {
 public:
  void Ins(std::string_view mnemonic, char size, const Operand& src) {
    Emit(mnemonic, size, Operands{src});
  }
  void Ins(std::string_view mnemonic, char size, const Operand& src,
           const Operand& dst) {
    Emit(mnemonic, size, Operands{src, dst});
  }
  void Ins(std::string_view mnemonic) { Emit(mnemonic, 0, Operands{}); }

  // A labelled NOP, target of branches.
  void Target(const std::string& label) { Add({label, "NOP", "nop"}); }

  void Add(SourceLine line) { lines_.push_back(std::move(line)); }
  // Moves the list out, so it is meant as the last call on a builder.
  std::vector<SourceLine> Take() { return std::move(lines_); }

 private:
  // An instruction; size 0 writes no suffix (both assemblers take word).
  void Emit(std::string_view mnemonic, char size, const Operands& operands) {
    std::string vasko = std::string(mnemonic) + SizeSuffix(size);
    // Only the mnemonic and suffix are put in lower case. Operands bring their own GNU text,
    // because registers, addresses and numbers are written differently there.
    std::string gnu = Lower(vasko);
    for (std::size_t i = 0; i < operands.size(); ++i) {
      // A blank goes before the first operand and a comma before the next: "MOVE" with 'L', D1 and
      // D2 gives "MOVE.L D1,D2" and "move.l d1,d2".
      vasko += (i == 0 ? " " : ",") + operands[i].vasko;
      gnu += (i == 0 ? " " : ",") + operands[i].gnu;
    }
    // The alignment stays at the default of 2, as 68000 instructions must start on an even
    // address.
    Add({"", vasko, gnu});
  }

  std::vector<SourceLine> lines_;
};

void AddMoves(SourceBuilder& s) {
  for (char size : {'B', 'W', 'L'}) {
    // Each size ends up with 27 sources: 17 data-alterable and 4 PC-relative ones, then 6
    // immediates for bytes, or 5 immediates and A1 for words and longs.
    Operands sources = Join({DataAlterable(), PcRelative(), Immediates(size)});
    if (size != 'B') sources.push_back(kA1);  // no byte moves from An
    for (const Operand& src : sources) s.Ins("MOVE", size, src, kD2);
    for (const Operand& dst : MemoryAlterable()) s.Ins("MOVE", size, kD1, dst);
    // Both operands with extension words: source's first.
    s.Ins("MOVE", size, kDisp, kAbsLong);
    s.Ins("MOVE", size, kAbsShort, kIndexL);
    s.Ins("MOVE", size, kPcIndex, kDispNeg);
    s.Ins("MOVE", size, Immediates(size)[0], kAbsLong);
    s.Ins("MOVE", size, kAbsLong, kAbsLongSmall);
    // Addresses with the top bit set check that all 32 bits reach the extension words.
    s.Ins("MOVE", size, {"$FFFF0000", "(0xffff0000).l"},
          {"$80000000", "(0x80000000).l"});
  }
  s.Ins("MOVE", 'L', {"#$80000000", "#0x80000000"}, kD2);
  // The value -1 is within MOVEQ's range, so the destination is memory, which MOVEQ cannot write.
  // With a data register GNU as would choose the quick form.
  s.Ins("MOVE", 'L', {"#$FFFFFFFF", "#-1"}, kAbsLong);
  s.Ins("MOVE", 0, kIndirect, kPostInc);
  for (char size : {'W', 'L'}) {
    for (const Operand& src :
         Join({DataAlterable(), PcRelative(), Immediates(size), {kA1, kSp}})) {
      s.Ins("MOVEA", size, src, {"A3", "a3"});
    }
  }
  s.Ins("MOVEA", 0, kD1, kSp);
  // -128 and 127 are the ends of MOVEQ's 8-bit signed range.
  for (const char* value : {"-128", "127", "1", "-1"}) {
    s.Ins("MOVEQ", 0, {std::string("#") + value, std::string("#") + value},
          kD2);
  }
  s.Ins("MOVEQ", 0, {"#$7F", "#127"}, {"D7", "d7"});
  // Two hexadecimal digits make 8 bits with the top one set, so $80 is -128 and still fits.
  s.Ins("MOVEQ", 0, {"#$80", "#-128"}, {"D0", "d0"});
  s.Ins("MOVEQ", 0, {"#'Z'", "#90"}, {"D5", "d5"});

  // Status and condition-code register, user stack pointer.
  for (const Operand& src :
       Join({DataAlterable(), PcRelative(), Immediates('W')})) {
    s.Ins("MOVE", 0, src, {"CCR", "ccr"});
    s.Ins("MOVE", 0, src, {"SR", "sr"});
  }
  for (const Operand& dst : DataAlterable())
    s.Ins("MOVE", 0, {"SR", "sr"}, dst);
  // Add is used because vasko writes these moves without a size while GNU as is given .l.
  s.Add({"", "MOVE A1,USP", "move.l a1,usp"});
  s.Add({"", "MOVE SP,USP", "move.l sp,usp"});
  s.Add({"", "MOVE USP,A2", "move.l usp,a2"});
  s.Add({"", "MOVE USP,A7", "move.l usp,a7"});

  // MOVEM both ways; the list is reversed before -(An).
  const Operands lists = {{"D0-D3/A6", "d0-d3/a6"},
                          {"D0/A7", "d0/a7"},
                          {"D0-D7/A0-A6", "d0-d7/a0-a6"},
                          {"A0-A1/D5", "a0-a1/d5"},
                          {"D1/D3/D5/A2-A4", "d1/d3/d5/a2-a4"}};
  // Storing allows -(An) but not (An)+ or PC-relative operands. Loading, in the next list, is the
  // reverse.
  const Operands to_memory = {
      {"-(SP)", "-(sp)"}, kPreDec, kIndirect, kDisp, kIndexW, kIndexL,
      kAbsShort,          kAbsLong};
  const Operands from_memory = {
      {"(SP)+", "(sp)+"}, kPostInc, kIndirect, kDisp,   kIndexW,
      kAbsShort,          kAbsLong, kPcDisp,   kPcIndex};
  for (char size : {'W', 'L'}) {
    for (const Operand& list : lists) {
      for (const Operand& ea : to_memory) s.Ins("MOVEM", size, list, ea);
      for (const Operand& ea : from_memory) s.Ins("MOVEM", size, ea, list);
    }
  }
  // Without a suffix both assemblers must take MOVEM as word.
  s.Ins("MOVEM", 0, lists[0], kPreDec);

  for (char size : {'W', 'L'}) {
    s.Ins("MOVEP", size, kD1, {"2(A0)", "2(a0)"});
    s.Ins("MOVEP", size, {"-4(A3)", "-4(a3)"}, {"D7", "d7"});
    // MOVEP has a 16-bit displacement, and 32767 is its highest value.
    s.Ins("MOVEP", size, {"D0", "d0"}, {"32767(SP)", "32767(sp)"});
  }
}

void AddArithmetic(SourceBuilder& s) {
  const Operand d4{"D4", "d4"};
  const Operand a5{"A5", "a5"};
  for (const char* mnemonic : {"ADD", "SUB"}) {
    for (char size : {'B', 'W', 'L'}) {
      // Immediates are left out for ADD and SUB, because GNU as would replace them with ADDI, ADDQ
      // and the like. Those lines stand in kDeliberate instead.
      Operands sources = Join({DataAlterable(), PcRelative()});
      if (size != 'B') sources.push_back(kA1);
      for (const Operand& src : sources) s.Ins(mnemonic, size, src, d4);
      for (const Operand& dst : MemoryAlterable())
        s.Ins(mnemonic, size, d4, dst);
    }
  }
  for (const char* mnemonic : {"ADDA", "SUBA", "CMPA"}) {
    for (char size : {'W', 'L'}) {
      // The address-register forms do take the immediates here, unlike ADD, SUB and CMP around
      // them.
      for (const Operand& src :
           Join({DataAlterable(), PcRelative(), Immediates(size), {kA1}})) {
        s.Ins(mnemonic, size, src, a5);
      }
    }
    s.Ins(mnemonic, 0, kD1, kSp);
  }
  // CMP compares into a data register only, so there is no loop over memory destinations.
  // Immediates are missing for the same reason as with ADD.
  for (char size : {'B', 'W', 'L'}) {
    Operands sources = Join({DataAlterable(), PcRelative()});
    if (size != 'B') sources.push_back(kA1);
    for (const Operand& src : sources) s.Ins("CMP", size, src, {"D6", "d6"});
  }
  // The immediate group, and its CCR and SR forms.
  for (const char* mnemonic : {"ADDI", "SUBI", "CMPI", "ANDI", "ORI", "EORI"}) {
    for (char size : {'B', 'W', 'L'}) {
      for (const Operand& imm : Immediates(size))
        s.Ins(mnemonic, size, imm, kD1);
      for (const Operand& dst : MemoryAlterable()) {
        // One immediate per size is enough here, since the loop above covers the values. What
        // varies is the destination, whose extension words follow the immediate's.
        s.Ins(mnemonic, size, Immediates(size)[1], dst);
      }
    }
    s.Ins(mnemonic, 0, {"#5", "#5"}, kD2);
  }
  // The CCR forms are byte operations and the SR forms word operations. Each is written with and
  // without the suffix for vasko, while GNU as gets the size both times.
  for (const char* mnemonic : {"ANDI", "ORI", "EORI"}) {
    s.Add({"", std::string(mnemonic) + " #$0F,CCR",
           Lower(mnemonic) + ".b #15,ccr"});
    s.Add({"", std::string(mnemonic) + ".B #$1F,CCR",
           Lower(mnemonic) + ".b #31,ccr"});
    s.Add({"", std::string(mnemonic) + " #$0700,SR",
           Lower(mnemonic) + ".w #0x700,sr"});
    s.Add({"", std::string(mnemonic) + ".W #$2000,SR",
           Lower(mnemonic) + ".w #0x2000,sr"});
  }
  for (const char* mnemonic : {"ADDQ", "SUBQ"}) {
    for (char size : {'B', 'W', 'L'}) {
      // The quick field has three bits, and 8 is encoded as 0, so both ends of the range matter.
      // Even counts go to D1 and odd ones to D2.
      for (int n = 1; n <= 8; ++n) {
        const std::string imm = "#" + std::to_string(n);
        s.Ins(mnemonic, size, {imm, imm}, n % 2 == 0 ? kD1 : kD2);
      }
      Operands dests = MemoryAlterable();
      // Address registers have no byte operations, so A1 and SP join only for words and longs.
      if (size != 'B') dests.push_back(kA1);
      if (size != 'B') dests.push_back(kSp);
      for (const Operand& dst : dests) s.Ins(mnemonic, size, {"#3", "#3"}, dst);
    }
  }
  // Register pairs.
  for (const char* mnemonic : {"ADDX", "SUBX"}) {
    for (char size : {'B', 'W', 'L'}) {
      s.Ins(mnemonic, size, kD1, kD2);
      s.Ins(mnemonic, size, {"-(A1)", "-(a1)"}, {"-(A2)", "-(a2)"});
      s.Ins(mnemonic, size, {"D7", "d7"}, {"D0", "d0"});
      s.Ins(mnemonic, size, {"-(SP)", "-(sp)"}, {"-(A0)", "-(a0)"});
    }
  }
  for (const char* mnemonic : {"ABCD", "SBCD"}) {
    // Decimal arithmetic works on bytes only and has just the two forms, register to register and
    // -(An) to -(An).
    s.Ins(mnemonic, 0, kD1, kD2);
    s.Ins(mnemonic, 0, {"-(A1)", "-(a1)"}, {"-(A2)", "-(a2)"});
    // GNU as knows these without a size only.
    s.Add({"", std::string(mnemonic) + ".B D7,D0", Lower(mnemonic) + " d7,d0"});
    s.Add({"", std::string(mnemonic) + ".B -(A0),-(SP)",
           Lower(mnemonic) + " -(a0),-(sp)"});
  }
  for (char size : {'B', 'W', 'L'}) {
    s.Ins("CMPM", size, {"(A0)+", "(a0)+"}, {"(A1)+", "(a1)+"});
    s.Ins("CMPM", size, {"(SP)+", "(sp)+"}, {"(A6)+", "(a6)+"});
  }
  // Logic.
  const Operand d7{"D7", "d7"};
  for (const char* mnemonic : {"AND", "OR"}) {
    for (char size : {'B', 'W', 'L'}) {
      for (const Operand& src : Join({DataAlterable(), PcRelative()})) {
        s.Ins(mnemonic, size, src, d7);
      }
      for (const Operand& dst : MemoryAlterable())
        s.Ins(mnemonic, size, d7, dst);
    }
  }
  for (char size : {'B', 'W', 'L'}) {
    // EOR has no form from memory into a register; the source is a data register and the
    // destination any data-alterable operand.
    for (const Operand& dst : DataAlterable())
      s.Ins("EOR", size, {"D3", "d3"}, dst);
  }
  // One-operand data-alterable instructions.
  for (const char* mnemonic : {"CLR", "NEG", "NEGX", "NOT", "TST"}) {
    for (char size : {'B', 'W', 'L'}) {
      for (const Operand& ea : DataAlterable()) s.Ins(mnemonic, size, ea);
    }
    s.Ins(mnemonic, 0, kD2);
  }
  for (const char* mnemonic : {"NBCD", "TAS"}) {
    for (const Operand& ea : DataAlterable()) s.Ins(mnemonic, 0, ea);
  }
  constexpr const char* kSetOnCondition[] = {
      "SCC", "SCS", "SEQ", "SF",  "SGE", "SGT", "SHI", "SLE",
      "SLS", "SLT", "SMI", "SNE", "SPL", "ST",  "SVC", "SVS"};
  const Operands alterable = DataAlterable();
  // The counter runs on across the mnemonics: SCC gets operands 0 to 3, SCS 4 to 7, and SGE takes
  // 16 and wraps to 0, 1 and 2. The 16 mnemonics make 64 uses of 17 operands, so each operand is
  // used at least three times.
  std::size_t next = 0;
  for (const char* mnemonic : kSetOnCondition) {
    s.Ins(mnemonic, 0, kD2);
    for (int k = 0; k < 4; ++k)
      s.Ins(mnemonic, 0, alterable[next++ % alterable.size()]);
  }
  // SEQ alone goes through the full operand list, as the rotation above gives each mnemonic just
  // four memory or register forms.
  for (const Operand& ea : alterable) s.Ins("SEQ", 0, ea);
  // Multiply, divide, bounds check: data sources into Dn, word only.
  for (const char* mnemonic : {"MULS", "MULU", "DIVS", "DIVU", "CHK"}) {
    for (const Operand& src :
         Join({DataAlterable(), PcRelative(), Immediates('W')})) {
      // vasko gets no suffix and GNU as an explicit .w, so Ins, which would write the same suffix
      // for both, does not fit.
      s.Add({"", std::string(mnemonic) + " " + src.vasko + ",D3",
             Lower(mnemonic) + ".w " + src.gnu + ",d3"});
    }
  }
}

void AddBitsAndShifts(SourceBuilder& s) {
  for (const char* mnemonic : {"BTST", "BCHG", "BCLR", "BSET"}) {
    // BTST only reads its operand, so it alone of the four may take PC-relative addresses.
    const bool test = std::string_view(mnemonic) == "BTST";
    s.Ins(mnemonic, 0, kD1, kD2);
    // On a data register bit numbers run from 0 to 31; on memory the operand is one byte, so 7 is
    // the highest used below.
    s.Ins(mnemonic, 0, {"#31", "#31"}, kD2);
    s.Ins(mnemonic, 0, {"#0", "#0"}, {"D7", "d7"});
    Operands dests = MemoryAlterable();
    if (test) dests = Join({dests, PcRelative()});
    for (const Operand& dst : dests) {
      s.Ins(mnemonic, 0, {"D5", "d5"}, dst);
      s.Ins(mnemonic, 0, {"#7", "#7"}, dst);
    }
  }
  for (const char* mnemonic :
       {"ASL", "ASR", "LSL", "LSR", "ROL", "ROR", "ROXL", "ROXR"}) {
    for (char size : {'B', 'W', 'L'}) {
      // An immediate count is 1 to 8, and 8 is encoded as 0. The register-count form follows after
      // this loop.
      for (const char* count : {"#1", "#3", "#8"}) {
        s.Ins(mnemonic, size, {count, count}, {"D5", "d5"});
      }
      s.Ins(mnemonic, size, kD1, {"D5", "d5"});
      s.Ins(mnemonic, size, {"D7", "d7"}, {"D0", "d0"});
    }
    s.Ins(mnemonic, 0, {"#2", "#2"}, kD1);
    // Memory form: one word, shifted by one.
    for (const Operand& ea : MemoryAlterable()) s.Ins(mnemonic, 0, ea);
    s.Ins(mnemonic, 'W', kIndirect);
  }
}

void AddControl(SourceBuilder& s) {
  s.Ins("SWAP", 0, kD1);
  s.Ins("SWAP", 0, {"D7", "d7"});
  s.Ins("EXT", 0, kD1);
  s.Ins("EXT", 'W', {"D0", "d0"});
  s.Ins("EXT", 'L', {"D7", "d7"});
  s.Ins("EXG", 0, kD1, kD2);
  s.Ins("EXG", 0, kA1, {"A2", "a2"});
  s.Ins("EXG", 0, kD1, {"A2", "a2"});
  // Together with the line before, this gives a mixed pair in both orders, which the two
  // assemblers have to encode alike.
  s.Ins("EXG", 0, kA1, kD2);
  s.Ins("EXG", 0, kSp, {"D0", "d0"});
  s.Add({"", "EXG.L A0,SP", "exg a0,sp"});
  for (const Operand& ea : Control()) {
    s.Ins("LEA", 0, ea, {"A2", "a2"});
    s.Ins("PEA", 0, ea);
    s.Ins("JMP", 0, ea);
    s.Ins("JSR", 0, ea);
  }
  s.Ins("LEA", 0, kDisp, kSp);
  s.Ins("LEA", 'L', kIndirect, {"A7", "a7"});
  // .S on JMP and JSR makes a plain absolute address short.
  s.Add({"", "JMP.S $1000", "jmp (0x1000).w"});
  // $7FFE is the highest even address a positive short address can reach. The next line takes the
  // lowest negative one, -32768, written for vasko with all eight digits.
  s.Add({"", "JSR.S $7FFE", "jsr (0x7ffe).w"});
  s.Add({"", "JMP.S $FFFF8000", "jmp (-32768).w"});
  s.Ins("LINK", 0, {"A6", "a6"}, {"#-8", "#-8"});
  s.Ins("LINK", 0, {"A5", "a5"}, {"#100", "#100"});
  s.Ins("LINK", 0, kSp, {"#$7FFF", "#32767"});
  s.Ins("UNLK", 0, {"A6", "a6"});
  s.Ins("UNLK", 0, kSp);
  // The vector field has four bits, so these 16 values are its full range.
  for (int v = 0; v <= 15; ++v) {
    const std::string imm = "#" + std::to_string(v);
    s.Ins("TRAP", 0, {imm, imm});
  }
  s.Add({"", "TRAP #$0F", "trap #15"});
  s.Ins("STOP", 0, {"#$2700", "#0x2700"});
  s.Ins("STOP", 0, {"#-1", "#-1"});
  for (const char* mnemonic :
       {"RTE", "RTR", "RTS", "TRAPV", "NOP", "RESET", "ILLEGAL"}) {
    s.Ins(mnemonic);
  }
}

const char* const kBranches[] = {"BCC", "BCS", "BEQ", "BGE", "BGT", "BHI",
                                 "BLE", "BLS", "BLT", "BMI", "BNE", "BPL",
                                 "BRA", "BSR", "BVC", "BVS"};
// clang-format off
const char* const kDecrementBranches[] = {
    "DBCC", "DBCS", "DBEQ", "DBF",  "DBGE", "DBGT", "DBHI", "DBLE", "DBLS",
    "DBLT", "DBMI", "DBNE", "DBPL", "DBRA", "DBT",  "DBVC", "DBVS"};

// vasko's .S and .B are the short form, any other suffix or none the word
// form; GNU as gets the size spelled out, so that it does not relax.
void Branch(SourceBuilder& s, const std::string& mnemonic, char size,
            const std::string& target) {
  const bool is_short = size == 'S' || size == 'B';
  // For example BRA with 'L' is "BRA.L" for vasko but "bra.w" for GNU as, and 'B' becomes ".s".
  // The target is not put in lower case, because GNU as tells labels apart by case.
  s.Add({"", mnemonic + SizeSuffix(size) + " " + target,
         Lower(mnemonic) + (is_short ? ".s " : ".w ") + target});
}

void AddBranches(SourceBuilder& s) {
  int n = 0;
  for (const char* mnemonic : kBranches) {
    // The labels run from BK0 and FWD0 to BK15 and FWD15, one pair per mnemonic. AddLabelValues
    // refers to several by number, so shortening or reordering kBranches changes or breaks those
    // lines.
    const std::string back = "BK" + std::to_string(n);
    const std::string fwd = "FWD" + std::to_string(n++);
    s.Target(back);
    // Displacements count from the address after the operation word. The target NOP takes 2 bytes,
    // so this branch stands at BK+2 and its displacement is 0 - 4 = -4.
    Branch(s, mnemonic, 'S', back);
    Branch(s, mnemonic, 0, back);
    Branch(s, mnemonic, 'S', fwd);
    Branch(s, mnemonic, 0, fwd);
    Branch(s, mnemonic, 'W', fwd);
    Branch(s, mnemonic, 'B', fwd);
    Branch(s, mnemonic, 'L', back);
    s.Ins("NOP");
    s.Target(fwd);
  }
  // The short form's reach: 128 bytes back, 126 forward (even targets).
  s.Target("SHORTB");
  // The target NOP and these 62 make 126 bytes. The BRA.S after them counts from 128, so its
  // displacement is exactly -128; one more NOP would put the target out of reach.
  for (int k = 0; k < 62; ++k) s.Ins("NOP");
  Branch(s, "BRA", 'S', "SHORTB");
  Branch(s, "BNE", 'S', "SHORTF");
  // 63 NOPs are 126 bytes, and the BNE.S counts from the first of them, so its displacement is
  // 126.
  for (int k = 0; k < 63; ++k) s.Ins("NOP");
  s.Target("SHORTF");
  // Word forms to the word after the operation word: displacement 0.
  s.Add({"", "BRA *+2", "bra.w .+2"});
  s.Add({"", "DBEQ D1,*+2", "dbeq d1,.+2"});
  s.Target("DBACK");
  n = 0;
  for (const char* mnemonic : kDecrementBranches) {
    const std::string fwd = "DFWD" + std::to_string(n);
    // The counter goes through D0 to D7 and starts again, so each register number is tried in the
    // 17 mnemonics.
    const std::string reg = "D" + std::to_string(n % 8);
    s.Add({"", std::string(mnemonic) + " " + reg + ",DBACK",
           Lower(mnemonic) + " " + Lower(reg) + ",DBACK"});
    // The target comes directly after this 4-byte instruction, so the displacement is 2.
    s.Add({"", std::string(mnemonic) + " " + reg + "," + fwd,
           Lower(mnemonic) + " " + Lower(reg) + "," + fwd});
    s.Target(fwd);
    ++n;
  }
  // A loop onto itself: the target is 2 bytes before the counting point, giving displacement -2.
  s.Add({"DSELF", "DBRA D7,DSELF", "dbra d7,DSELF"});
}

// Labels as values: immediates, absolute addresses, data, differences,
// backward and forward, and the location counter.
void AddLabelValues(SourceBuilder& s) {
  // These lines need the labels of AddBranches, defined earlier, and LAST, defined at the end of
  // AddData, so both backward and forward references are resolved.
  s.Add({"", "MOVE.L #BK0,D0", "move.l #BK0,d0"});
  s.Add({"", "MOVE.L #LAST,D1", "move.l #LAST,d1"});
  s.Add({"", "JMP BK1", "jmp (BK1).l"});
  s.Add({"", "JSR LAST", "jsr (LAST).l"});
  s.Add({"", "LEA FWD2,A0", "lea (FWD2).l,a0"});
  s.Add({"", "PEA FWD6+4", "pea (FWD6+4).l"});
  s.Add({"", "MOVE.W #FWD3-BK3,D1", "move.w #FWD3-BK3,d1"});
  s.Add({"", "ADDI.L #LAST-BK0,D2", "addi.l #LAST-BK0,d2"});
  s.Add({"", "MOVE.W D1,BK4+2", "move.w d1,(BK4+2).l"});
  s.Add({"", "CMPA.L #BK5,A3", "cmpa.l #BK5,a3"});
  // A short address is sign-extended from 16 bits, so this reaches BK0 only while that label lies
  // below $8000. Adding many lines ahead of AddBranches moves it up.
  s.Add({"", "JSR.S BK0", "jsr (BK0).w"});
  // The location counter is * for vasko and a dot for GNU as. This instruction is 2 + 4 = 6 bytes
  // long, so *+6 is the address of the next one.
  s.Add({"", "MOVE.L #*+6,D0", "move.l #.+6,d0"});
  s.Add({"", "MOVE.L *,D0", "move.l (.).l,d0"});
  s.Add({"", "BRA LAST", "bra.w LAST"});
  // The 4 makes GNU as pad to a long boundary. With the default of 2, the addresses could differ
  // by 2 from here on.
  s.Add({"", "DC.L BK4", ".long BK4", 4});
  s.Add({"", "DC.W FWD5-BK5", ".word FWD5-BK5"});
  s.Add({"", "DC.L LAST-2", ".long LAST-2", 4});
}

// Expressions evaluated left to right, and the free spellings of a line:
// lower case, tabs, trailing comments.
void AddSpellings(SourceBuilder& s) {
  // The leading zero keeps %011 positive: 10 + 16 - 3 = 23. In the next line %11 has both of its
  // bits set and is -1, so 10 + 16 + 1 = 27.
  s.Add({"", "MOVE.W #10+$10-%011,D0", "move.w #23,d0"});
  s.Add({"", "MOVE.W #10+$10-%11,D0", "move.w #27,d0"});
  s.Add({"", "MOVE.W #5-7,D1", "move.w #-2,d1"});
  // The plus sign is a character between quotes here, code 43, and must not be read as an
  // operator.
  s.Add({"", "MOVE.W #'+',D2", "move.w #43,d2"});
  s.Add({"", "MOVE.W #'A'+1,D3", "move.w #66,d3"});
  s.Add({"", "MOVE.B #'a',D0", "move.b #97,d0"});  // case kept between quotes
  s.Add({"", "MOVEQ #'z',D1", "moveq #122,d1"});
  s.Add({"", "ADDI.W #$FFFF,D0", "addi.w #-1,d0"});
  // Five digits make 20 bits with the top one clear, so $0FFFF is 65535, while $FFFF in the line
  // before is -1.
  s.Add({"", "ADDI.L #$0FFFF,D0", "addi.l #65535,d0"});
  s.Add({"", "MOVE.W 2+2(A0),D1", "move.w 4(a0),d1"});
  // The sum stands before the parenthesis and makes the displacement: 16 - 32 = -16.
  s.Add({"", "MOVE.W $10-$20(A0,D1.W),D1", "move.w -16(a0,d1.w),d1"});
  s.Add({"", "move.l (a0)+,d3", "move.l (a0)+,d3"});
  s.Add({"", "lea 4(sp),a6", "lea 4(sp),a6"});
  // Tabs separate the fields here, and the comment is not passed on to GNU as.
  s.Add({"", "ADD.W\tD1,D2\tcomment", "add.w d1,d2"});
  // Text after the operands counts as a comment even without a mark before it.
  s.Add({"", "MOVE.W D1,D2 a trailing comment", "move.w d1,d2"});
  s.Add({"", "SUB.L D3,D4 ; and another", "sub.l d3,d4"});
}

void AddData(SourceBuilder& s) {
  s.Add({"", "DC.B 1", ".byte 1", 1});
  // This word follows a single byte, so both assemblers must leave a gap of one byte before it.
  // Other odd-length data below, such as 'HELLO', tests the same.
  s.Add({"", "DC.W 2", ".word 2"});
  s.Add({"", "DC.B -1", ".byte -1", 1});
  s.Add({"", "DC.L $12345678", ".long 0x12345678", 4});
  s.Add({"", "DC.W -1", ".word -1"});
  s.Add({"", "DC.B 'HELLO'", ".ascii \"HELLO\"", 1});
  s.Add({"", "DC.W 'AB'", ".ascii \"AB\""});
  s.Add({"", "DC.B 'Mixed Case'", ".ascii \"Mixed Case\"", 1});
  s.Add({"", "DC.L -2", ".long -2", 4});
  s.Add({"", "DC.W $8000", ".word 0x8000"});
  s.Add({"", "DC.B %0101", ".byte 5", 1});
  s.Add({"", "DC.L 1+'A'", ".long 66", 4});
  s.Add({"", "DC.B 7", ".byte 7", 1});
  // After odd data the word aligns, so the label stands on an even address,
  // the only kind a branch may go to.
  s.Add({"", "DC.W 0", ".word 0"});
  // Forward references in AddLabelValues resolve to this NOP. BRA LAST has the word form, so the
  // distance must stay within its signed 16-bit range.
  s.Target("LAST");
}

// ---------------------------------------------------------------------------
// Lines where vasko encodes on purpose unlike GNU as; vasko only.

struct Deliberate {
  // Rows are assembled in table order, and some depend on their neighbours. BRA DIFFA has
  // displacement 4, 2 for its own extension word and 2 for the filler NOP, so inserting a row
  // between them changes the expected bytes.
  const char* label;
  const char* line;
  const char* bytes;  // vasko's object code, hexadecimal
  const char* reason;
};
// clang-format on

// clang-format off
const Deliberate kDeliberate[] = {
    {"", "MOVE.L #1,D0", "203C00000001", "MOVE is MOVE; GNU as picks MOVEQ"},
    {"", "MOVE.W $1234,D0", "303900001234",
     "absolute short only by suffix; GNU as shortens"},
    {"", "JMP $1000", "4EF900001000",
     "absolute short only by suffix; GNU as shortens"},
    {"", "ADD.W #5,D0", "D07C0005",
     "ADD with an immediate stays ADD; GNU as picks ADDQ"},
    {"", "ADD.W #100,D0", "D07C0064",
     "ADD with an immediate stays ADD; GNU as picks ADDI"},
    {"", "SUB.L #1000,D1", "92BC000003E8",
     "SUB with an immediate stays SUB; GNU as picks SUBI"},
    {"", "CMP.W #3,D0", "B07C0003",
     "CMP with an immediate stays CMP; GNU as picks CMPI"},
    {"", "AND.W #1,D0", "C07C0001",
     "AND with an immediate stays AND; GNU as picks ANDI"},
    {"", "OR.B #1,D0", "803C0001",
     "OR with an immediate stays OR; GNU as picks ORI"},
    {"", "LEA 0(A0),A1", "43E80000",
     "a zero displacement keeps its word; GNU as drops it"},
    {"", "MOVE.W 0(A1),D0", "30290000",
     "a zero displacement keeps its word; GNU as drops it"},
    {"", "BRA DIFFA", "60000004",
     "no suffix is the word form; GNU as relaxes to short"},
    {"", "NOP", "4E71", "(filler)"},
    {"DIFFA", "BRA.L DIFFA", "6000FFFE",
     ".L is the word form; for GNU as it is 68020 BRA.L"},
    {"", "DS.W 10", "00",
     "DS lists one zero byte; the rest of the space holds no data"},
    {"PCVAL", "EQU $0100", "00000100",
     "EQU lists its value, without an address"},
    {"", "LEA PCVAL(PC),A0", "41FA0100",
     "d(PC) is the displacement as written; GNU as subtracts the PC from a "
     "symbol"},
};
// clang-format on

// ---------------------------------------------------------------------------
// Parsing what the programs wrote.

using gnu::Bytes;
using gnu::FindTool;
using gnu::HexBytes;
using gnu::HexText;
using gnu::HexValue;
using gnu::IsHex;
using gnu::ReadBinary;

// Text that closes with the terminator yields a last empty piece: "a\r\nb\r\n" gives "a", "b" and
// "". The terminator must not be empty, or the search would stay at the same place for ever.
std::vector<std::string> SplitLines(const std::string& text,
                                    std::string_view end) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(end, start);
    if (at == std::string::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, at - start));
    start = at + end.size();
  }
}

struct ListedLine {
  // False means that no listing line matched; the other fields then keep their defaults and tell
  // nothing.
  bool found = false;
  // Some listed lines have no address, such as EQU, which still shows its value in the code field.
  // They must not be looked up in the S-records.
  bool has_address = false;
  std::uint32_t address = 0;
  Bytes code;
};

// One listing line for the source text: the address field, the object code
// and the fill that puts the text in column 31 (none after 22 digits).
std::optional<ListedLine> MatchListing(std::string_view line,
                                       std::string_view text) {
  if (line.size() < kListingCodeColumn + text.size()) return std::nullopt;
  // The source text is matched at the end of the line, and what is left in front must then be a
  // well-formed address and code field.
  if (line.substr(line.size() - text.size()) != text) return std::nullopt;
  const std::string_view prefix = line.substr(0, line.size() - text.size());
  ListedLine out;
  out.found = true;
  if (prefix.substr(0, kListingCodeColumn) ==
      std::string(kListingCodeColumn, ' ')) {
    out.has_address = false;
  } else {
    // Six digits are read from the left, each shifting the value by four bits: "001000" gives
    // 0x1000. A character that is not hexadecimal means that this is not a code line.
    for (std::size_t i = 0; i < 6; ++i) {
      if (!IsHex(prefix[i])) return std::nullopt;
      out.address =
          out.address * 16 + static_cast<std::uint32_t>(HexValue(prefix[i]));
    }
    if (prefix.substr(6, 2) != "  ") return std::nullopt;
    out.has_address = true;
  }
  std::size_t digits = 0;
  while (kListingCodeColumn + digits < prefix.size() &&
         IsHex(prefix[kListingCodeColumn + digits])) {
    ++digits;
  }
  for (std::size_t i = kListingCodeColumn + digits; i < prefix.size(); ++i) {
    // This rejects a match on the tail of a longer source line. Looking for " NOP" in the listing
    // of "BK0 NOP" leaves "BK0" in the prefix, which is neither code nor blank.
    if (prefix[i] != ' ') return std::nullopt;
  }
  // For a NOP the 4 digits are padded up to column 30. With 24 digits the code would end at 32,
  // and the text must start right there.
  if (prefix.size() !=
      std::max(kListingSourceColumn, kListingCodeColumn + digits)) {
    return std::nullopt;
  }
  std::optional<Bytes> code =
      HexBytes(prefix.substr(kListingCodeColumn, digits));
  if (!code) return std::nullopt;
  out.code = *code;
  return out;
}

// The data records of an S-record file as address -> byte; checksums and
// counts are verified on the way.
struct SRecordImage {
  std::map<std::uint32_t, std::uint8_t> bytes;
  // Faults are gathered rather than asserted, so that decoding goes on and the test can report
  // them together.
  std::vector<std::string> faults;
};

SRecordImage DecodeSRecords(const std::string& text) {
  SRecordImage image;
  for (const std::string& record : SplitLines(text, "\r\n")) {
    // Only S2 records, data with a 24-bit address, are decoded. Other record types are skipped
    // without a check.
    if (record.size() < 2 || record[0] != 'S' || record[1] != '2') continue;
    std::optional<Bytes> body = HexBytes(std::string_view(record).substr(2));
    // The count covers what follows it, so the body is one byte longer than its value. Five bytes
    // is the least: count, three address bytes and checksum. For a NOP at 0x1000 the count is 3 +
    // 2 + 1 = 6.
    if (!body || body->size() < 5 || (*body)[0] + 1u != body->size()) {
      image.faults.push_back("malformed record " + record);
      continue;
    }
    unsigned sum = 0;
    for (std::uint8_t b : *body) sum += b;
    // The low byte of the sum, checksum included, must be FF: 06+00+10+00+4E+71 is D5, so the
    // checksum is 2A. A record that fails is reported, but its data still enters the image.
    if ((sum & 0xFF) != 0xFF) image.faults.push_back("bad checksum " + record);
    const std::uint32_t address =
        (static_cast<std::uint32_t>((*body)[1]) << 16) |
        (static_cast<std::uint32_t>((*body)[2]) << 8) | (*body)[3];
    // Data starts after the count and address, and the bound i + 1 leaves out the checksum at the
    // end.
    for (std::size_t i = 4; i + 1 < body->size(); ++i) {
      image.bytes[address + static_cast<std::uint32_t>(i - 4)] = (*body)[i];
    }
  }
  return image;
}

// ErrorDisplays tries the codes from 0 up to this one, so a message with a higher code would go
// unnoticed.
constexpr std::uint16_t kLastErrorCode = 12;

// The error displays of a console transcript, one "line: text -> message"
// each; pass 1 and pass 2 both show an error found while sizing.
std::vector<std::string> ErrorDisplays(const std::string& console) {
  std::vector<std::string> lines = SplitLines(console, "\n");
  std::vector<std::string> out;
  std::string shown_line;
  for (std::string line : lines) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A numbered source line has its number right-aligned in the first six columns and then three
    // blanks, like "    12   ...". It is remembered, since the message comes on a later line.
    if (line.size() > 9 && line.substr(6, 3) == "   " &&
        line.find_first_not_of(' ') < 6 &&
        std::isdigit(static_cast<unsigned char>(line[5]))) {
      shown_line = line;
    }
    for (std::uint16_t code = 0; code <= kLastErrorCode; ++code) {
      const std::string_view message =
          ErrorMessage(static_cast<ErrorCode>(code));
      if (std::string_view(line).ends_with(message)) {
        // If no numbered line came before the message, the part in front of the arrow is empty.
        out.push_back(shown_line + "  ->  " + std::string(message));
      }
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// One run of both assemblers, shared by the tests.

struct OracleRun {
  std::unique_ptr<TempDir> dir;  // kept until the tests are done
  std::string gnu_missing;       // why GNU as cannot be run
  // Set when GNU as or a later build step failed. Unlike a missing tool, which skips the GNU
  // comparisons, this makes them fail.
  std::string setup_failure;
  std::vector<SourceLine> lines;     // compared with GNU as
  std::size_t deliberate_first = 0;  // index of kDeliberate[0] in vasko's lines
  std::vector<SourceLine> vasko_lines;  // all, ORG and END included
  // Runs parallel to vasko_lines, index for index, with an entry even for lines not found. As ORG
  // comes first, lines[i] belongs to listed[i + 1].
  std::vector<ListedLine> listed;       // per vasko line
  int vasko_status = -1;
  std::string console;
  std::string srecords;
  std::map<std::string, std::uint32_t> gnu_symbols;
  // Byte 0 is the byte at kOrigin, so addresses are reduced by kOrigin before they index it.
  std::string gnu_image;
  std::string srec_cat_missing;  // why srec_cat cannot be run
  int srec_cat_status = -1;
  std::string srec_cat_output;
  std::string srec_cat_image;  // vasko's S-records as srec_cat reads them
};

// The order fixes the addresses in both programs. AddData stays last because LAST has to be a
// forward reference for the lines of AddLabelValues.
std::vector<SourceLine> GenerateLines() {
  SourceBuilder s;
  AddMoves(s);
  AddArithmetic(s);
  AddBitsAndShifts(s);
  AddControl(s);
  AddBranches(s);
  AddLabelValues(s);
  AddSpellings(s);
  AddData(s);
  return s.Take();
}

std::string GnuSource(const std::vector<SourceLine>& lines) {
  std::string out = "\t.text\n";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const SourceLine& line = lines[i];
    // vasko's label takes the address before the instruction's alignment.
    if (!line.label.empty()) out += line.label + ":\n";
    if (line.align > 1)
      out += "\t.balign " + std::to_string(line.align) + ",0\n";
    // ln_ comes after the alignment and le_ after the statement, so the pair encloses the
    // statement's own bytes and no fill. The number is the index into the compared lines.
    out += "ln_" + std::to_string(i) + ":\n";
    out += "\t" + line.gnu + "\n";
    out += "le_" + std::to_string(i) + ":\n";
  }
  return out;
}

// Runs vasko first, then srec_cat, then the GNU tools. Results of the earlier steps are already
// stored when a GNU step fails and returns early, so the tests that need only vasko still work.
OracleRun RunBoth() {
  OracleRun run;
  run.lines = GenerateLines();

  // vasko: ORG first, so that addresses are not zero-based; then every
  // compared line, the deliberate ones, END.
  std::ostringstream origin;
  origin << "ORG $" << std::hex << std::uppercase << kOrigin;
  run.vasko_lines.push_back({"", origin.str(), ""});
  run.vasko_lines.insert(run.vasko_lines.end(), run.lines.begin(),
                         run.lines.end());
  // Taken before the rows are added, so it is the index of the first of them: the number of
  // compared lines plus one for ORG.
  run.deliberate_first = run.vasko_lines.size();
  for (const Deliberate& d : kDeliberate)
    run.vasko_lines.push_back({d.label, d.line, ""});
  run.vasko_lines.push_back({"", "END", ""});
  std::string source;
  for (const SourceLine& line : run.vasko_lines)
    source += VaskoText(line) + "\n";

  run.dir = std::make_unique<TempDir>();
  const TempDir& dir = *run.dir;
  dir.WriteFile(std::string(kSourceStem) + ".ASM", source);
  // The GNU source is not oracle.s: vasko matches file names in any case.

  const std::string input =
      std::string(kSourceStem) + "\n" + std::string(kSpareKeys, ' ');
  // With timeout in front, a vasko that hangs is ended and the status is not 0, which
  // AssemblesTheSourceWithoutErrors reports.
  const std::optional<std::string> timeout = FindTool("timeout");
  const e2e::RunResult vasko =
      timeout
          ? e2e::Run(*timeout, dir.Path(), input,
                     {std::to_string(kVaskoTimeoutSeconds), e2e::VaskoPath()})
          : e2e::Run(e2e::VaskoPath(), dir.Path(), input);
  run.vasko_status = vasko.status;
  run.console = vasko.output;
  run.srecords = dir.ReadFile(std::string(kSourceStem) + ".S");
  const std::string listing = dir.ReadFile(std::string(kSourceStem) + ".LST");

  std::vector<std::string> listing_lines = SplitLines(listing, "\r\n");
  // Page breaks are form feeds at the start of a line. They would shift the address and code
  // columns, so they go before matching.
  for (std::string& l : listing_lines) {
    while (!l.empty() && l.front() == '\f') l.erase(0, 1);
  }
  // The search only moves forward, so equal texts such as the many NOPs pair with successive
  // listing lines. A line that is not found leaves the position alone, and the next one searches
  // from the same place.
  std::size_t at = 0;
  for (const SourceLine& line : run.vasko_lines) {
    ListedLine listed;
    for (std::size_t k = at; k < listing_lines.size(); ++k) {
      if (std::optional<ListedLine> m =
              MatchListing(listing_lines[k], VaskoText(line))) {
        listed = *m;
        at = k + 1;
        break;
      }
    }
    // Pushed also when nothing matched, or later entries would slip out of step with vasko_lines.
    run.listed.push_back(listed);
  }

  // An independent reader of the S-records: the image from the origin on.
  if (const std::optional<std::string> srec_cat = FindTool(kSrecCat)) {
    std::ostringstream offset;
    // The offset -0x1000 moves the code down to 0. Without it the binary file would begin with
    // 4096 bytes of fill and not line up with gnu_image.
    offset << "-0x" << std::hex << kOrigin;
    const e2e::RunResult converted =
        e2e::Run(*srec_cat, dir.Path(), "",
                 {std::string(kSourceStem) + ".S", "-offset", offset.str(),
                  "-o", "srec_image.bin", "-binary"});
    run.srec_cat_status = converted.status;
    run.srec_cat_output = converted.output;
    run.srec_cat_image = ReadBinary(dir.PathOf("srec_image.bin"));
  } else {
    run.srec_cat_missing = "srec_cat is not installed";
  }

  // Linked at vasko's origin, so that label values agree.
  const gnu::GnuBuild build =
      gnu::BuildWithGnu(dir, "gnu_source.s", GnuSource(run.lines), kOrigin);
  if (!build.missing.empty()) {
    run.gnu_missing = build.missing;
    return run;
  }
  if (build.as_status != 0) {
    run.setup_failure =
        "GNU as rejected the translated source:\n" + build.as_output;
    return run;
  }
  if (!build.failure.empty()) {
    run.setup_failure = build.failure;
    return run;
  }
  run.gnu_image = build.image;
  for (const auto& [name, address] : build.symbols) {
    // Keeps just the line markers; the labels of the source itself are not needed for the
    // comparison.
    if (name.rfind("ln_", 0) == 0 || name.rfind("le_", 0) == 0) {
      run.gnu_symbols[name] = address;
    }
  }
  return run;
}

class OracleTest : public ::testing::Test {
 protected:
  // Both assemblers run once for the whole suite, and the tests only read the result.
  static void SetUpTestSuite() { run_ = new OracleRun(RunBoth()); }
  static void TearDownTestSuite() {
    // Deleting the run also releases the temporary folder it owns, so no test may use Run()
    // afterwards.
    delete run_;
    run_ = nullptr;
  }
  static const OracleRun& Run() { return *run_; }

 private:
  static OracleRun* run_;
};

OracleRun* OracleTest::run_ = nullptr;

TEST_F(OracleTest, SourceUsesEveryMnemonicOfTheTable) {
  const std::string table = ReadBinary(e2e::BuildDir() + "/OPCODE.DAT");
  ASSERT_FALSE(table.empty()) << "no OPCODE.DAT beside vasko";
  std::set<std::string> used;
  // Only the compared lines count, so a mnemonic that appears in kDeliberate alone would be
  // reported.
  for (const SourceLine& line : Run().lines) used.insert(MnemonicOf(line));
  std::size_t names = 0;
  for (std::size_t at = 0; at + kOpcodeRecordBytes <= table.size();
       at += kOpcodeRecordBytes) {
    // A name that fills its 9 bytes has no terminating zero, so strnlen bounds the read to the
    // field.
    const std::string name(table.c_str() + at,
                           strnlen(table.c_str() + at, kMnemonicBytes));
    ++names;
    EXPECT_TRUE(used.count(name) == 1) << name << " is not exercised";
  }
  EXPECT_EQ(names, kMnemonicCount);
}

TEST_F(OracleTest, AssemblesTheSourceWithoutErrors) {
  EXPECT_EQ(Run().vasko_status, 0) << Run().console.substr(0, 2000);
  // The five blanks matter: with 10 errors the 0 follows a 1 instead of a blank, and the text is
  // not found.
  EXPECT_NE(Run().console.find("--->  " + std::string(5, ' ') +
                               "0 ASSEMBLY ERROR(S)."),
            std::string::npos);
  const std::vector<std::string> errors = ErrorDisplays(Run().console);
  for (std::size_t i = 0; i < errors.size() && i < kMismatchesShown; ++i) {
    ADD_FAILURE() << errors[i];
  }
  EXPECT_EQ(errors.size(), 0u);
}

TEST_F(OracleTest, EveryLineIsListed) {
  std::size_t missing = 0;
  for (std::size_t i = 0; i < Run().vasko_lines.size(); ++i) {
    if (!Run().listed[i].found) {
      // The count goes on after the printed limit, so the final check still reports the full
      // number.
      if (++missing <= kMismatchesShown) {
        ADD_FAILURE() << "not in the listing: "
                      << VaskoText(Run().vasko_lines[i]);
      }
    }
  }
  EXPECT_EQ(missing, 0u);
}

TEST_F(OracleTest, MatchesGnuAsLineByLine) {
  if (!Run().gnu_missing.empty()) GTEST_SKIP() << Run().gnu_missing;
  ASSERT_TRUE(Run().setup_failure.empty()) << Run().setup_failure;
  std::size_t mismatches = 0;
  std::size_t compared = 0;
  for (std::size_t i = 0; i < Run().lines.size(); ++i) {
    const SourceLine& line = Run().lines[i];
    const ListedLine& listed = Run().listed[i + 1];  // after the ORG line
    const auto begin = Run().gnu_symbols.find("ln_" + std::to_string(i));
    const auto end = Run().gnu_symbols.find("le_" + std::to_string(i));
    // An assertion that ends the test, since the lines below dereference both iterators.
    ASSERT_TRUE(begin != Run().gnu_symbols.end() &&
                end != Run().gnu_symbols.end());
    // Checked before slicing: an address below kOrigin would wrap round in the unsigned
    // subtraction, and one past the image would put the iterators out of range.
    ASSERT_TRUE(begin->second >= kOrigin && begin->second <= end->second &&
                end->second - kOrigin <= Run().gnu_image.size());
    // Markers at 0x1004 and 0x1006, for example, cut out bytes 4 and 5 of the image.
    const Bytes gnu(Run().gnu_image.begin() + (begin->second - kOrigin),
                    Run().gnu_image.begin() + (end->second - kOrigin));
    ++compared;
    // The address is compared as well as the bytes, so one instruction of the wrong length can
    // make the lines after it fail too. Look at the first mismatch first.
    if (!listed.found || listed.code != gnu ||
        listed.address != begin->second) {
      if (++mismatches <= kMismatchesShown) {
        ADD_FAILURE() << "`" << VaskoText(line) << "` (GNU as: `" << line.gnu
                      << "`): vasko "
                      << (listed.found ? HexText(listed.code) : "unlisted")
                      << " at " << std::hex << listed.address << ", GNU as "
                      << HexText(gnu) << " at " << begin->second << std::dec;
      }
    }
  }
  EXPECT_EQ(mismatches, 0u) << "of " << compared << " lines";
}

TEST_F(OracleTest, DeliberateDifferencesKeepVaskoEncoding) {
  for (std::size_t k = 0; k < std::size(kDeliberate); ++k) {
    const Deliberate& d = kDeliberate[k];
    const ListedLine& listed = Run().listed[Run().deliberate_first + k];
    EXPECT_TRUE(listed.found && HexText(listed.code) == d.bytes)
        << "`" << d.line << "`: vasko "
        << (listed.found ? HexText(listed.code) : "unlisted") << ", expected "
        << d.bytes << " (" << d.reason << ")";
  }
}

TEST_F(OracleTest, SRecordsCarryTheListedCode) {
  const SRecordImage image = DecodeSRecords(Run().srecords);
  for (const std::string& fault : image.faults) ADD_FAILURE() << fault;
  std::size_t mismatches = 0;
  std::size_t listed_bytes = 0;
  for (std::size_t i = 0; i < Run().vasko_lines.size(); ++i) {
    const ListedLine& listed = Run().listed[i];
    // EQU is skipped here: its listed value is not code and has no place in the S-records.
    if (!listed.found || !listed.has_address) continue;
    for (std::size_t b = 0; b < listed.code.size(); ++b) {
      ++listed_bytes;
      const auto it =
          image.bytes.find(listed.address + static_cast<std::uint32_t>(b));
      if (it == image.bytes.end() || it->second != listed.code[b]) {
        if (++mismatches <= kMismatchesShown) {
          ADD_FAILURE() << "S-records differ from the listing at byte " << b
                        << " of `" << VaskoText(Run().vasko_lines[i]) << "`";
        }
        // One report per line is enough. The rest of its bytes are then not counted, so the size
        // check at the end can fail as well.
        break;
      }
    }
  }
  EXPECT_EQ(mismatches, 0u);
  // The loop shows that listed bytes are in the records; equal sizes show the converse. Alignment
  // gaps and the space of DS beyond its one listed byte must therefore not appear as data.
  EXPECT_EQ(image.bytes.size(), listed_bytes)
      << "S-records hold bytes the listing does not show";
}

// The whole S-record image, read by srec_cat, against GNU as's linked text:
// also the alignment gaps between lines agree (zero in both).
TEST_F(OracleTest, SRecordImageMatchesGnuAs) {
  if (!Run().gnu_missing.empty()) GTEST_SKIP() << Run().gnu_missing;
  if (!Run().srec_cat_missing.empty()) {
    GTEST_SKIP() << Run().srec_cat_missing;
  }
  ASSERT_TRUE(Run().setup_failure.empty()) << Run().setup_failure;
  ASSERT_EQ(Run().srec_cat_status, 0) << Run().srec_cat_output;
  const std::string& vasko = Run().srec_cat_image;
  const std::string& gnu = Run().gnu_image;
  // vasko's image is longer, as it goes on with the deliberate lines. The check also keeps the
  // comparison below, which runs over the GNU length, inside vasko's image.
  ASSERT_GE(vasko.size(), gnu.size());
  const auto differ = std::mismatch(gnu.begin(), gnu.end(), vasko.begin());
  if (differ.first == gnu.end()) return;
  const std::uint32_t address =
      kOrigin + static_cast<std::uint32_t>(differ.first - gnu.begin());
  std::string where = "between lines";
  for (std::size_t i = 0; i < Run().lines.size(); ++i) {
    const auto begin = Run().gnu_symbols.find("ln_" + std::to_string(i));
    const auto end = Run().gnu_symbols.find("le_" + std::to_string(i));
    // The differing address is looked up between the markers. If no pair encloses it, it lies in
    // alignment fill and the text stays "between lines".
    if (begin != Run().gnu_symbols.end() && end != Run().gnu_symbols.end() &&
        begin->second <= address && address < end->second) {
      where = "in `" + VaskoText(Run().lines[i]) + "`";
      break;
    }
  }
  ADD_FAILURE() << "the images first differ at " << std::hex << address << " "
                << where;
}

}  // namespace
}  // namespace vasko
