// Writes the benchmark source to stdout: vasko_gensource LINES [vasko|gnu]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/bench_source.h"

// The exit status is 2 for bad arguments and 1 when stdout takes fewer bytes than the source
// holds.
int main(int argc, char** argv) {
  using vasko::bench::Syntax;
  const std::string_view syntax = argc == 3 ? argv[2] : "vasko";
  if ((argc != 2 && argc != 3) || (syntax != "vasko" && syntax != "gnu")) {
    std::fprintf(stderr, "usage: %s LINES [vasko|gnu]\n", argv[0]);
    return 2;
  }
  // A LINES that starts with no number reads as 0, which GenerateSource raises to one block of 50
  // lines.
  const std::string source = vasko::bench::GenerateSource(
      std::strtoull(argv[1], nullptr, 10),
      syntax == "gnu" ? Syntax::kGnu : Syntax::kVasko);
  return std::fwrite(source.data(), 1, source.size(), stdout) == source.size()
             ? 0
             : 1;
}
