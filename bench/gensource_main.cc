// Writes the benchmark source to stdout: vasko_gensource LINES
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_source.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s LINES\n", argv[0]);
    return 2;
  }
  const std::string source =
      vasko::bench::GenerateSource(std::strtoull(argv[1], nullptr, 10));
  return std::fwrite(source.data(), 1, source.size(), stdout) == source.size()
             ? 0
             : 1;
}
