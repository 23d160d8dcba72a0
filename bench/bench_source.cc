#include "bench/bench_source.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace vasko::bench {
namespace {

// Lines between two labels at the least, and how far into a block branches
// back to its label are still written (the word displacement reaches 32 KB).
constexpr std::size_t kMinBlockLines = 50;
constexpr std::size_t kBranchReachLines = 2000;

// One statement per line, cycled; "@" stands for the current block's label.
constexpr std::array<std::string_view, 32> kBody = {
    " MOVE.L D0,D1",
    " MOVE.W 4(A0),D2          load a word",
    " ADD.L #$1000,D3",
    " LEA 16(A1),A2",
    " MOVEM.L D0-D3/A6,-(SP)",
    " MOVE.B (A0)+,(A1)+",
    " CMP.W D1,D2",
    " BNE @",
    " LSL.W #2,D1",
    " SUBQ.L #1,D0",
    "* a comment line",
    " MOVEM.L (SP)+,D0-D3/A6",
    " JSR $1000",
    " TST.L D0",
    " CLR.W -(A7)",
    " DBRA D0,@",
    " MOVE.L #@,D4",
    " ANDI.B #$0F,CCR",
    " DC.W $4E71",
    "",
    " MOVEQ #-1,D5",
    " MOVE.W $1234.W,D6        ; absolute short",
    " ADDA.W D1,A3",
    " BTST #3,(A4)",
    " DC.B 'TEXT'",
    " EXT.L D7",
    " ROR.L D1,D2",
    " MOVE.W 2(A0,D1.L),-4(A5)",
    " BRA.S *+4",
    " NOP",
    " SWAP D3",
    " RTS",
};

}  // namespace

std::string GenerateSource(std::size_t lines) {
  const std::size_t block =
      std::max(kMinBlockLines, (lines + kMaxLabels - 1) / kMaxLabels);
  const std::size_t total = std::max(lines, block);
  std::string out;
  out.reserve(total * 24);
  out += "* vasko benchmark source\n ORG $1000\n";
  std::string label;
  for (std::size_t n = 0; n + 3 < total; ++n) {
    const std::size_t in_block = n % block;
    if (in_block == 0) {
      const std::string number = std::to_string(n / block);
      label = "L" +
              std::string(number.size() < 4 ? 4 - number.size() : 0, '0') +
              number;
      out += label;
      out += " NOP\n";
      continue;
    }
    std::string_view line = kBody[n % kBody.size()];
    const bool refers = line.find('@') != std::string_view::npos;
    if (refers && in_block > kBranchReachLines) line = " NOP";
    for (char c : line) {
      if (c == '@') {
        out += label;
      } else {
        out += c;
      }
    }
    out += '\n';
  }
  out += " END\n";
  return out;
}

}  // namespace vasko::bench
