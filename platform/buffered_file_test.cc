// The buffered output over a raw handle in memory: the bytes and the calls
// it makes, with full blocks written on a thread of their own.
#include "platform/buffered_file.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/test_platform.h"

namespace vasko {
namespace {

using std::chrono_literals::operator""ms;

// An output's buffer: a full one is handed to the writer.
constexpr std::size_t kBuffer = 256 * 1024;

std::unique_ptr<OutputFile> MakeOutput(RawFileLog& log, FileKind kind) {
  return MakeBufferedOutput(std::make_unique<MemoryRawFile>(log), kind);
}

// The calls in order, a write as its size and the thread that made it:
// "262144 writer" or "101 here".
std::string OnWriter(std::size_t count) {
  return std::to_string(count) + " writer";
}
std::string Here(std::size_t count) { return std::to_string(count) + " here"; }

std::vector<std::string> Summary(const RawFileLog& log) {
  std::vector<std::string> calls;
  for (const RawFileLog::Call& call : log.calls) {
    if (call.what != "write") {
      calls.push_back(call.what);
      continue;
    }
    const bool here = call.thread == std::this_thread::get_id();
    calls.push_back(here ? Here(call.count) : OnWriter(call.count));
  }
  return calls;
}

// Equal bytes; a difference shows only where it starts (the outputs here
// are hundreds of kilobytes).
void ExpectBytes(const std::string& got, const std::string& expected) {
  const auto [at, other] =
      std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
  EXPECT_TRUE(at == got.end() && other == expected.end())
      << got.size() << " bytes against " << expected.size()
      << ", the first difference at " << (at - got.begin());
}

// Holds the writer's thread in its nth write for a while, so that the
// program goes on meanwhile; writes made here are not counted or held.
std::function<void(int)> HoldWritersWrite(int nth) {
  const std::thread::id program = std::this_thread::get_id();
  auto writes = std::make_shared<int>(0);
  return [program, writes, nth](int /*write*/) {
    if (std::this_thread::get_id() == program) return;
    if (++*writes == nth) std::this_thread::sleep_for(20ms);
  };
}

// Writes to a file and to the string of what it should hold.
using Pattern = std::function<void(OutputFile&, std::string&)>;

void Characters(OutputFile& file, std::string& expected, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const auto c = static_cast<char>(i * 7 + expected.size());
    file.WriteChar(c);
    expected.push_back(c);
  }
}

void Block(OutputFile& file, std::string& expected, std::size_t count) {
  std::string bytes(count, '\0');
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(i % 251);
  file.WriteBlock(bytes.data(), bytes.size());
  expected += bytes;
}

void Pieces(OutputFile& file, std::string& expected) {
  for (int i = 0; i < 40000; ++i) {
    const std::string line = "S2" + std::to_string(i) + "\r\n";
    file.WriteText(line);
    const std::string piece = "L" + std::to_string(i * 13);
    char* room = file.Reserve(OutputFile::kMaxReserve);
    std::memcpy(room, piece.data(), piece.size());
    room[piece.size()] = '#';  // scratch past what is kept
    file.Advance(piece.size());
    file.WriteChar(',');
    expected += line + piece + ",";
  }
}

struct PatternCase {
  const char* name;
  Pattern write;
};

const std::vector<PatternCase>& Patterns() {
  static const std::vector<PatternCase> kPatterns = {
      {"characters",
       [](OutputFile& f, std::string& e) { Characters(f, e, 3 * kBuffer); }},
      {"pieces and reserved room", Pieces},
      {"blocks larger than a buffer",
       [](OutputFile& f, std::string& e) {
         Characters(f, e, 1000);
         Block(f, e, 3 * kBuffer + 5);
         Block(f, e, kBuffer);
         Characters(f, e, 1);
         Block(f, e, kBuffer + 1);
         Characters(f, e, kBuffer + 17);
       }},
      {"less than a buffer",
       [](OutputFile& f, std::string& e) { Characters(f, e, 300); }},
  };
  return kPatterns;
}

TEST(BufferedOutput, ManyBlocksArriveWholeAndInOrder) {
  for (const PatternCase& pattern : Patterns()) {
    SCOPED_TRACE(pattern.name);
    RawFileLog log;
    std::string expected;
    auto file = MakeOutput(log, FileKind::kText);
    pattern.write(*file, expected);
    EXPECT_TRUE(file->Close());
    EXPECT_TRUE(file->Commit());
    EXPECT_EQ(file->FailureReason(), "");
    file.reset();
    ExpectBytes(log.bytes, expected + "\x1a");
    // Full blocks go to one writer thread; a block larger than a buffer and
    // the rest at the close are written here; the close comes after them.
    const std::vector<std::string> calls = Summary(log);
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
              (std::vector<std::string>{"close", "commit", "destroy"}));
    EXPECT_TRUE(calls[calls.size() - 4].ends_with(" here"));
    std::thread::id writer;
    for (const RawFileLog::Call& call : log.calls) {
      if (call.what != "write") continue;
      if (call.count > kBuffer) {
        EXPECT_EQ(call.thread, std::this_thread::get_id());
      } else if (call.thread != std::this_thread::get_id()) {
        if (writer == std::thread::id()) writer = call.thread;
        EXPECT_EQ(call.thread, writer);
      }
    }
  }
}

TEST(BufferedOutput, FullBlocksAreWrittenBesideAndTheRestAtTheClose) {
  RawFileLog log;
  // The last block is still being written when the close comes, which
  // must wait for it before writing the rest.
  log.before_write = HoldWritersWrite(3);
  std::string expected;
  auto file = MakeOutput(log, FileKind::kText);
  Characters(*file, expected, 3 * kBuffer + 100);
  EXPECT_TRUE(file->Close());
  EXPECT_EQ(Summary(log),
            (std::vector<std::string>{OnWriter(kBuffer), OnWriter(kBuffer),
                                      OnWriter(kBuffer), Here(101), "close"}));
  // An output smaller than a buffer starts no thread.
  RawFileLog small_log;
  auto small = MakeOutput(small_log, FileKind::kBinary);
  Characters(*small, expected, kBuffer);
  EXPECT_TRUE(small->Close());
  EXPECT_EQ(Summary(small_log),
            (std::vector<std::string>{Here(kBuffer), "close"}));
}

// Holds the writer in its first write for a while, so that the program
// forms the next blocks meanwhile; the held block must still be written as
// it was handed over.
TEST(BufferedOutput, BlockInFlightIsWrittenAsItWasHanded) {
  for (const PatternCase& pattern : Patterns()) {
    SCOPED_TRACE(pattern.name);
    RawFileLog log;
    log.before_write = HoldWritersWrite(1);
    std::string expected;
    auto file = MakeOutput(log, FileKind::kBinary);
    pattern.write(*file, expected);
    Characters(*file, expected, 2 * kBuffer + 3);
    EXPECT_TRUE(file->Close());
    ExpectBytes(log.bytes, expected);
  }
}

// Five writes on the writer's thread and two here: the one that fails is
// the last one made, its reason comes with the close, and the file is
// discarded.
TEST(BufferedOutput, FailedWriteIsReportedAtTheCloseAndEndsTheWrites) {
  auto write = [](OutputFile& file, std::string& expected) {
    Characters(file, expected, 2 * kBuffer + kBuffer / 2);
    Block(file, expected, 3 * kBuffer);
    Characters(file, expected, 2 * kBuffer + kBuffer / 2);
  };
  RawFileLog whole_log;
  std::string ignored;
  auto reference = MakeOutput(whole_log, FileKind::kText);
  write(*reference, ignored);
  ASSERT_TRUE(reference->Close());
  std::vector<std::size_t> sizes;
  for (const std::string& call : Summary(whole_log)) {
    if (call != "close") sizes.push_back(std::stoul(call));
  }
  ASSERT_EQ(Summary(whole_log),
            (std::vector<std::string>{OnWriter(kBuffer), OnWriter(kBuffer),
                                      OnWriter(kBuffer / 2), Here(3 * kBuffer),
                                      OnWriter(kBuffer), OnWriter(kBuffer),
                                      Here(kBuffer / 2 + 1), "close"}));
  for (int failing = 1; failing <= static_cast<int>(sizes.size()) + 1;
       ++failing) {
    const bool at_close = failing > static_cast<int>(sizes.size());
    SCOPED_TRACE(at_close ? "close" : "write " + std::to_string(failing));
    RawFileLog log;
    log.failing_write = at_close ? 0 : failing;
    log.failing_close = at_close;
    std::string expected;
    auto file = MakeOutput(log, FileKind::kText);
    write(*file, expected);
    EXPECT_FALSE(file->Close());
    EXPECT_EQ(file->FailureReason(),
              at_close ? "Input/output error" : "No space left on device");
    EXPECT_FALSE(file->Commit());
    std::size_t kept = 0;
    for (int i = 0; i + 1 < failing && i < static_cast<int>(sizes.size());
         ++i) {
      kept += sizes[i];
    }
    ExpectBytes(log.bytes, whole_log.bytes.substr(0, kept));
    std::vector<std::string> calls = Summary(log);
    const std::vector<std::string> tail(calls.end() - 2, calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"close", "destroy"}));
    EXPECT_EQ(calls.size() - 2,
              static_cast<std::size_t>(at_close ? failing - 1 : failing));
  }
}

// The writer is held in its second write: destroying the file waits for
// it, writes nothing more and then lets the handle discard the file; a
// device gets the rest first.
TEST(BufferedOutput, DestroyedUnclosedWaitsForTheWriterAndStops) {
  for (const bool direct : {false, true}) {
    SCOPED_TRACE(direct ? "device" : "file");
    RawFileLog log;
    log.direct = direct;
    log.before_write = HoldWritersWrite(2);
    std::string expected;
    auto file = MakeOutput(log, FileKind::kText);
    Characters(*file, expected, 2 * kBuffer + 10);
    file.reset();
    if (direct) {
      ExpectBytes(log.bytes, expected);  // all of it, without the byte 26
      EXPECT_EQ(Summary(log),
                (std::vector<std::string>{OnWriter(kBuffer), OnWriter(kBuffer),
                                          Here(10), "destroy"}));
    } else {
      ExpectBytes(log.bytes, expected.substr(0, 2 * kBuffer));
      EXPECT_EQ(Summary(log),
                (std::vector<std::string>{OnWriter(kBuffer), OnWriter(kBuffer),
                                          "destroy"}));
    }
  }
}

}  // namespace
}  // namespace vasko
