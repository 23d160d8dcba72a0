// The benchmark's source program: a large, valid 68000 source of mixed
// instructions, labels, branches, data and comments, the same for a given
// line count every time.
#ifndef VASKO_BENCH_BENCH_SOURCE_H_
#define VASKO_BENCH_BENCH_SOURCE_H_

#include <cstddef>
#include <string>

namespace vasko::bench {

// The symbol table holds 500 labels; the program stays well below.
inline constexpr std::size_t kMaxLabels = 400;

// A source of about `lines` lines (never fewer than one block), ended by END.
std::string GenerateSource(std::size_t lines);

}  // namespace vasko::bench

#endif  // VASKO_BENCH_BENCH_SOURCE_H_
