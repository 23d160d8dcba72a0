// Whole assemblies in-process: the generated source through both passes,
// listing and S-records written to a temporary folder, console discarded.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "assembler/driver/driver.h"
#include "bench/bench_source.h"
#include "platform/platform.h"
#include "platform/posix_platform.h"

namespace vasko::bench {
namespace {

// This is both the console's answer and the stem of the .ASM file BenchFolder writes, so the two
// cannot drift apart.
constexpr char kSourceName[] = "BENCH";

// Types the source name, answers every key wait, and drops the rest.
class QuietConsole final : public Console {
 public:
  void Write(std::string_view text) override { written_ += text.size(); }
  void WriteChar(char) override { ++written_; }
  std::string ReadFileName() override { return kSourceName; }
  char WaitKey() override { return ' '; }
  void Flush() override {}
  std::size_t Written() const { return written_; }

 private:
  std::size_t written_ = 0;
};

class BenchFolder {
 public:
  explicit BenchFolder(std::size_t lines) {
    // mkdtemp replaces the X's in place, so this has to be a writable array. On failure path_
    // stays empty, which the destructor and the benchmark both test for.
    char pattern[] = "/tmp/vasko-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made != nullptr) path_ = made;
    const std::string source = GenerateSource(lines);
    // The unnamed stream closes at the end of this statement, so the source is written out before
    // a run opens it.
    std::ofstream(path_ + "/" + kSourceName + ".ASM", std::ios::binary)
        << source;
    lines_ = 0;
    for (char c : source) lines_ += c == '\n' ? 1 : 0;
  }
  ~BenchFolder() {
    // With an error code argument, a file system error in remove_all does not throw out of the
    // destructor.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::size_t Lines() const { return lines_; }

 private:
  std::string path_;
  std::size_t lines_ = 0;
};

void AssembleWholeSource(benchmark::State& state) {
  // Made before the timing loop, so generating the source is not measured.
  const BenchFolder folder(static_cast<std::size_t>(state.range(0)));
  if (folder.Path().empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::size_t console_bytes = 0;
  for (auto _ : state) {
    QuietConsole console;
    PosixFileSystem files(folder.Path(), VASKO_BENCH_DATA_DIR,
                          VASKO_BENCH_DATA_DIR);
    int status = -1;
    try {
      status = RunVasko(console, files);
    } catch (const ProgramStop& stop) {
      status = stop.status;
    }
    if (status != kStatusClean) {
      state.SkipWithError("the benchmark source did not assemble cleanly");
      return;
    }
    // Overwritten by each run, and each run has a new console, so the counter shows one run's
    // output and not a sum.
    console_bytes = console.Written();
  }
  // An item is one source line: 10 runs over 10000 lines count as 100000 items.
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(folder.Lines()));
  state.counters["console_bytes"] = static_cast<double>(console_bytes);
}

BENCHMARK(AssembleWholeSource)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(400000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vasko::bench

BENCHMARK_MAIN();
