#include "bench/bench_source.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace vasko::bench {
namespace {

// Lines between two labels at the least, and how far a branch to a block's
// own label or to the next block's label may reach in lines (the word
// displacement reaches 32 KB; no line here is longer than 6 bytes).
constexpr std::size_t kMinBlockLines = 50;
constexpr std::size_t kBranchReachLines = 2000;

// One statement in both syntaxes. "@" stands for the current block's label,
// "^" for the next block's. Only forms on which the two assemblers agree:
// immediates to ADD/SUB/CMP/AND/OR are written as ADDI and so on (vasko
// keeps "ADD #" as the plain form, GNU as picks ADDI or ADDQ); absolute
// addresses carry .l or .w for GNU as (vasko takes them long unless .W,
// GNU as makes small ones short); branches carry .w for GNU as (vasko's
// branch without a suffix is always the word form, GNU as would shorten
// it); "$" constants never start with 8 to F (vasko extends those from
// their top digit); no LABEL(PC) (vasko takes the label's value as the
// displacement); DC with one operand (vasko writes only the first), and
// DC.L after an alignment to 4 for GNU as (vasko aligns it so, leaving a
// gap that the image fills with zeros).
struct Statement {
  std::string_view vasko;
  std::string_view gnu;
};

constexpr std::array<Statement, 40> kBody = {{
    {" MOVE.L D0,D1", " move.l d0,d1"},
    {" MOVE.W 4(A0),D2          ; load a word",
     " move.w 4(a0),d2          | load a word"},
    {" ADDI.L #$1000,D3", " addi.l #0x1000,d3"},
    {" LEA 16(A1),A2", " lea 16(a1),a2"},
    {" MOVEM.L D0-D3/A6,-(SP)", " movem.l d0-d3/a6,-(sp)"},
    {" MOVE.B (A0)+,(A1)+", " move.b (a0)+,(a1)+"},
    {" CMP.W D1,D2", " cmp.w d1,d2"},
    {" BNE @", " bne.w @"},
    {" LSL.W #2,D1", " lsl.w #2,d1"},
    {" SUBQ.L #1,D0", " subq.l #1,d0"},
    {"* a comment line", "| a comment line"},
    {" MOVEM.L (SP)+,D0-D3/A6", " movem.l (sp)+,d0-d3/a6"},
    {" JSR $1000", " jsr (0x1000).l"},
    {" TST.L D0", " tst.l d0"},
    {" BEQ ^", " beq.w ^"},
    {" CLR.W -(A7)", " clr.w -(a7)"},
    {" DBRA D0,@", " dbra d0,@"},
    {" MOVE.L #@,D4", " move.l #@,d4"},
    {" ANDI.B #$0F,CCR", " andi.b #0x0f,ccr"},
    {" DC.W $4E71", " .word 0x4e71"},
    {"", ""},
    {" MOVEQ #-1,D5", " moveq #-1,d5"},
    {" MOVE.W $1234.W,D6        ; absolute short",
     " move.w (0x1234).w,d6        | absolute short"},
    {" ADDA.W D1,A3", " adda.w d1,a3"},
    {" BTST #3,(A4)", " btst #3,(a4)"},
    {" DC.B 'TEXT'", " .ascii \"TEXT\""},
    {" EXT.L D7", " ext.l d7"},
    {" SUB.W D2,D3", " sub.w d2,d3"},
    {" ROR.L D1,D2", " ror.l d1,d2"},
    {" MOVE.W 2(A0,D1.L),-4(A5)", " move.w 2(a0,d1.l),-4(a5)"},
    {" BRA.S *+4", " bra.s .+4"},
    {" NOP", " nop"},
    {" CMPI.W #$100,D1", " cmpi.w #0x100,d1"},
    {" MOVE.L $2000,D0", " move.l (0x2000).l,d0"},
    {" BSR ^", " bsr.w ^"},
    {" DC.L $12345678", " .balign 4,0; .long 0x12345678"},
    {" SWAP D3", " swap d3"},
    {" ORI.W #$0100,D2         ; set a bit",
     " ori.w #0x0100,d2         | set a bit"},
    {" MOVE.L A0,(A1)", " move.l a0,(a1)"},
    {" RTS", " rts"},
}};

std::string LabelName(std::size_t block) {
  const std::string number = std::to_string(block);
  return "L" + std::string(number.size() < 4 ? 4 - number.size() : 0, '0') +
         number;
}

}  // namespace

std::string GenerateSource(std::size_t lines, Syntax syntax) {
  const bool gnu = syntax == Syntax::kGnu;
  const std::size_t block =
      std::max(kMinBlockLines, (lines + kMaxLabels - 1) / kMaxLabels);
  const std::size_t total = std::max(lines, block);
  std::string out;
  out.reserve(total * 24);
  out += gnu ? "| vasko benchmark source\n| linked at 0x1000\n"
             : "* vasko benchmark source\n ORG $1000\n";
  std::string label;
  std::string next_label;
  for (std::size_t n = 0; n + 3 < total; ++n) {
    const std::size_t in_block = n % block;
    if (in_block == 0) {
      label = LabelName(n / block);
      next_label = LabelName(n / block + 1);
      out += label;
      out += gnu ? ": nop\n" : " NOP\n";
      continue;
    }
    const Statement& statement = kBody[n % kBody.size()];
    std::string_view line = gnu ? statement.gnu : statement.vasko;
    const bool back = line.find('@') != std::string_view::npos;
    const bool ahead = line.find('^') != std::string_view::npos;
    // The next block's label exists when its line comes before the end.
    const std::size_t block_start = n - in_block;
    const bool next_exists = block_start + block + 3 < total;
    if ((back && in_block > kBranchReachLines) ||
        (ahead && (!next_exists || block - in_block > kBranchReachLines))) {
      line = gnu ? " nop" : " NOP";
    }
    for (char c : line) {
      if (c == '@') {
        out += label;
      } else if (c == '^') {
        out += next_label;
      } else {
        out += c;
      }
    }
    out += '\n';
  }
  out += gnu ? " .end\n" : " END\n";
  return out;
}

}  // namespace vasko::bench
