// The benchmark's source program: a large, valid 68000 source of mixed
// instructions, labels, branches both ways, data and comments, the same for
// a given line count every time. It can be written in vasko's syntax or, for
// comparison, in GNU as syntax (m68k-linux-gnu-as -m68000
// --register-prefix-optional); linked at the origin, the GNU object holds
// exactly the bytes that vasko writes as S-records.
#ifndef VASKO_BENCH_BENCH_SOURCE_H_
#define VASKO_BENCH_BENCH_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace vasko::bench {

// The symbol table holds 500 labels; the program stays well below.
inline constexpr std::size_t kMaxLabels = 400;
// Where the program starts (vasko's ORG; GNU ld's -Ttext).
inline constexpr std::uint32_t kOrigin = 0x1000;

enum class Syntax { kVasko, kGnu };

// A source of about `lines` lines (never fewer than one block), ended by END
// (vasko) or .end (GNU). Both syntaxes give the same lines in the same order.
std::string GenerateSource(std::size_t lines, Syntax syntax = Syntax::kVasko);

}  // namespace vasko::bench

#endif  // VASKO_BENCH_BENCH_SOURCE_H_
