#include "platform/buffered_file.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if !defined(_WIN32)
#include <signal.h>
#endif

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace vasko {

namespace {

// An input's buffer: one system call per 64 KiB of the source.
constexpr std::size_t kFileBufferBytes = 64 * 1024;
// An output's block, a quarter as many handovers to the writer as 64 KiB
// and larger pieces for the kernel (11 to 18% of a 1M-line run's time).
constexpr std::size_t kOutputBlockBytes = 256 * 1024;

// Bytes after the end of a file buffer's data that a block may read; the
// first of them is a line end, so that every scan of the data stops.
constexpr std::size_t kReadSlack = 16;
constexpr char kSentinel = '\n';
static_assert(kReadLineSlack >= 16);

// A line feed and ^Z differ only in this bit: with it set, one compare
// finds both (about 0.3% of a run's instructions).
constexpr char kFeedBit = 0x10;
static_assert(('\n' | kFeedBit) == kEndOfFileByte);

// Copies the bytes from p up to the first CR, LF or ^Z to line + n on while
// n stays below capacity, the last block with zeros from the line's end on,
// counting them all in n, and returns where they end. Whole blocks are read
// and stored: up to kReadSlack bytes after the end are read and up to
// kReadLineSlack after capacity may be written. With the copy in the scan,
// no library call and no test for the buffer's end, about 2% of a run's
// instructions.
const char* CopyToLineEnd(const char* p, char* line, std::size_t& n,
                          std::size_t capacity) {
#if defined(__SSE2__)
  // Sixteen bytes per step where the processor has SSE2 (every x86-64):
  // most lines end within the first one. Bit i of the mask is byte i.
  constexpr std::size_t kBlock = sizeof(__m128i);
  const __m128i feed_bit = _mm_set1_epi8(kFeedBit);
  const __m128i control_zs = _mm_set1_epi8(kEndOfFileByte);
  const __m128i returns = _mm_set1_epi8('\r');
  const __m128i byte_numbers =
      _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  for (;; p += kBlock, n += kBlock) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i ends =
        _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(bytes, feed_bit), control_zs),
                     _mm_cmpeq_epi8(bytes, returns));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(ends));
    if (mask != 0) {
      const auto at = static_cast<std::size_t>(std::countr_zero(mask));
      if (n < capacity) {
        // The line's last block goes with zeros from its end on.
        const __m128i before_end =
            _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(at)), byte_numbers);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + n),
                         _mm_and_si128(bytes, before_end));
      }
      n += at;
      return p + at;
    }
    if (n < capacity) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(line + n), bytes);
    }
  }
#else
  constexpr std::size_t kBlock = sizeof(std::uint64_t);
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  // The high bit of each zero byte of v, and perhaps of bytes after one:
  // the borrow runs towards the later bytes only, so the first flag is
  // exact.
  auto zero_flags = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  for (;; p += kBlock, n += kBlock) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    const std::uint64_t flags =
        zero_flags((word | (kOnes * kFeedBit)) ^ (kOnes * kEndOfFileByte)) |
        zero_flags(word ^ (kOnes * '\r'));
    if (flags != 0) {
      std::size_t at = 0;
      // Memory order is significance order only on a little-endian machine.
      if constexpr (std::endian::native == std::endian::little) {
        at = static_cast<std::size_t>(std::countr_zero(flags)) / 8;
      } else {
        auto ends_line = [](char c) {
          return c == '\n' || c == '\r' || c == kEndOfFileByte;
        };
        while (!ends_line(p[at])) ++at;
      }
      if (n < capacity) {
        // The line's last block goes with zeros from its end on.
        std::memcpy(line + n, &word, sizeof word);
        std::memset(line + n + at, 0, kBlock - at);
      }
      n += at;
      return p + at;
    }
    if (n < capacity) std::memcpy(line + n, &word, sizeof word);
  }
#endif
}

class BufferedInputFile final : public InputFile {
 public:
  explicit BufferedInputFile(std::unique_ptr<RawFile> file)
      : file_(std::move(file)), buffer_(kFileBufferBytes + kReadSlack) {}

  char ReadChar() override {
    if (eof_) return 0;
    int c = NextByte();
    if (c < 0 || c == kEndOfFileByte) {
      eof_ = true;
      return 0;
    }
    if (c == '\r') {
      if (PeekByte() == '\n') ++position_;
      return kEndOfLine;
    }
    if (c == '\n') return kEndOfLine;
    return static_cast<char>(c);
  }

  bool Eof() const override { return eof_; }

  // Inlined at both of the source reader's calls, which the compiler would
  // otherwise make plain calls (about 3% of a run's time).
  [[gnu::always_inline]] LineRead ReadLine(char* line,
                                           std::size_t capacity) override {
    std::size_t n = 0;
    while (!eof_) {
      if (position_ == length_ && !Fill()) {
        eof_ = true;
        break;
      }
      // Read once: after the stores into the line the compiler must read
      // the buffer's members again (about 0.5% of a run's instructions).
      const char* const data = buffer_.data();
      const std::size_t length = length_;
      const char* const end =
          CopyToLineEnd(data + position_, line, n, capacity);
      const auto at = static_cast<std::size_t>(end - data);
      if (at == length) {  // the line goes on in the next block
        position_ = at;
        continue;
      }
      position_ = at + 1;
      // A line feed ends most lines, and then the file goes on: one test
      // (with the reads kept in locals, about 0.2% of a run's instructions).
      if (*end != '\n') {
        if (*end == kEndOfFileByte) {
          eof_ = true;
          break;
        }
        if (PeekByte() == '\n') ++position_;  // after a CR
      }
      if (n >= capacity) line[capacity] = '\0';  // no block held the end
      return {std::min(n, capacity), false};
    }
    line[std::min(n, capacity)] = '\0';
    return {std::min(n, capacity), true};
  }

  std::size_t ReadBlock(void* data, std::size_t count) override {
    auto* out = static_cast<char*>(data);
    std::size_t done = std::min(count, length_ - position_);
    std::memcpy(out, buffer_.data() + position_, done);
    position_ += done;
    while (done < count && file_ != nullptr && !ended_) {
      if (count - done >= buffer_.size()) {
        const std::ptrdiff_t n = file_->ReadSome(out + done, count - done);
        if (!Account(n)) break;
        done += static_cast<std::size_t>(n);
      } else {
        if (!Fill()) break;
        const std::size_t part = std::min(count - done, length_);
        std::memcpy(out + done, buffer_.data(), part);
        position_ = part;
        done += part;
      }
    }
    if (done < count) eof_ = true;
    return done;
  }

  bool Close() override {
    if (file_ == nullptr) return false;
    if (!file_->Close()) Fail();
    file_.reset();
    position_ = length_ = 0;
    ended_ = eof_ = true;
    return !failed_;
  }

  std::string FailureReason() const override { return reason_; }

 private:
  // Keeps the first failure and the system's words for it.
  void Fail() {
    if (failed_) return;
    failed_ = true;
    reason_ = file_->LastFailure();
  }

  // Notes the end or an error of a read; true when it delivered bytes.
  bool Account(std::ptrdiff_t n) {
    if (n > 0) return true;
    if (n < 0) Fail();
    ended_ = true;
    return false;
  }

  bool Fill() {
    position_ = length_ = 0;
    if (file_ == nullptr || ended_) return false;
    const std::ptrdiff_t n = file_->ReadSome(buffer_.data(), kFileBufferBytes);
    if (!Account(n)) return false;
    length_ = static_cast<std::size_t>(n);
    buffer_[length_] = kSentinel;
    return true;
  }

  int NextByte() {
    if (position_ == length_ && !Fill()) return -1;
    return static_cast<unsigned char>(buffer_[position_++]);
  }

  int PeekByte() {
    if (position_ == length_ && !Fill()) return -1;
    return static_cast<unsigned char>(buffer_[position_]);
  }

  std::unique_ptr<RawFile> file_;  // nullptr once closed
  // kFileBufferBytes of data and the slack a block read may reach, which
  // starts with the sentinel.
  std::vector<char> buffer_;
  std::size_t position_ = 0;
  std::size_t length_ = 0;
  bool ended_ = false;   // the handle has nothing more
  bool eof_ = false;     // what the reader has been told
  bool failed_ = false;  // a read or the close failed
  std::string reason_;   // the system's words for that failure
};

// Writes the blocks an output hands it on a thread of its own, one at a
// time, while the output forms the next one in its other buffer. The thread
// takes no signals, so that a terminating one reaches the program's thread,
// where a key wait on the terminal waits for it.
class BlockWriter {
 public:
  explicit BlockWriter(RawFile& file) : file_(file) {
#if !defined(_WIN32)
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    // The new thread starts with the mask of this one.
    struct Restore {
      const sigset_t& mask;
      ~Restore() { ::pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
    } restore{previous};
#endif
    thread_ = std::thread([this] { Run(); });
  }
  // Writes the block it holds, if any, and ends the thread.
  ~BlockWriter() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  // Waits until the block handed before is written, then hands this one on,
  // unless that write failed. The bytes are read until the next Hand or
  // Wait returns. False when a write failed; reason then holds the system's
  // words for it.
  bool Hand(const char* data, std::size_t count, std::string& reason) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!WaitIdle(lock, reason)) return false;
      block_ = data;
      count_ = count;
    }
    changed_.notify_all();
    return true;
  }

  // Waits until every block handed on is written; false as Hand.
  bool Wait(std::string& reason) {
    std::unique_lock<std::mutex> lock(mutex_);
    return WaitIdle(lock, reason);
  }

 private:
  bool WaitIdle(std::unique_lock<std::mutex>& lock, std::string& reason) {
    changed_.wait(lock, [this] { return block_ == nullptr; });
    if (failed_) reason = reason_;
    return !failed_;
  }

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return block_ != nullptr || stopping_; });
      if (block_ == nullptr) return;
      const char* const data = block_;
      const std::size_t count = count_;
      lock.unlock();
      const bool written = file_.WriteAll(data, count);
      // Taken here and now: the reason lives in this thread's error number.
      std::string reason = written ? std::string() : file_.LastFailure();
      lock.lock();
      if (!written) {
        failed_ = true;
        reason_ = std::move(reason);
      }
      block_ = nullptr;
      changed_.notify_all();
    }
  }

  RawFile& file_;
  std::mutex mutex_;
  std::condition_variable changed_;
  // Guarded by mutex_: the block handed on and not yet written (nullptr
  // when there is none), the end asked for, and the first failure.
  const char* block_ = nullptr;
  std::size_t count_ = 0;
  bool stopping_ = false;
  bool failed_ = false;
  std::string reason_;
  std::thread thread_;  // started last, when the members above are set
};

// Written through a buffer, which Reserve hands out; the handle gives the
// file its name at Commit. A full buffer goes to a BlockWriter, started with
// the first one, so that an output of less than a buffer starts no thread.
// Writing beside the program's thread: 8% of a 1M-line run, 4% at 100k.
class BufferedOutputFile final : public OutputFile {
 public:
  BufferedOutputFile(std::unique_ptr<RawFile> file, FileKind kind)
      : file_(std::move(file)),
        kind_(kind),
        buffer_(std::make_unique_for_overwrite<char[]>(kOutputBlockBytes)) {
    static_assert(kOutputBlockBytes >= kMaxReserve);
    next_ = buffer_.get();
    end_ = buffer_.get() + kOutputBlockBytes;
  }
  // No thread outlives the file, and none writes after the handle has
  // discarded it; a device still gets what was written.
  ~BufferedOutputFile() override {
    StopWriter();
    if (file_ != nullptr && !closed_ && file_->Direct()) WriteHere();
  }
  BufferedOutputFile(const BufferedOutputFile&) = delete;
  BufferedOutputFile& operator=(const BufferedOutputFile&) = delete;

  void WriteChar(char c) override {
    if (!Open()) return;
    if (next_ == end_) HandOver();
    *next_++ = c;
  }

  void WriteBlock(const void* data, std::size_t count) override {
    if (!Open() || count == 0) return;  // data may be no pointer at all
    const auto* bytes = static_cast<const char*>(data);
    if (count > static_cast<std::size_t>(end_ - next_)) {
      HandOver();
      if (count > kOutputBlockBytes) {
        // After the block handed on, from the caller's bytes.
        WaitForWriter();
        if (!failed_ && !file_->WriteAll(bytes, count)) {
          Fail(file_->LastFailure());
        }
        return;
      }
    }
    std::memcpy(next_, bytes, count);
    next_ += count;
  }

  bool Close() override {
    if (!Open()) return false;
    if (kind_ == FileKind::kText) WriteChar(kEndOfFileByte);
    StopWriter();
    WriteHere();
    if (!file_->Close()) Fail(file_->LastFailure());
    closed_ = true;
    // What is reserved from now on goes to WriteBlock, which drops it.
    next_ = end_ = nullptr;
    if (failed_) file_.reset();  // discarded
    return !failed_;
  }

  bool Commit() override {
    if (file_ == nullptr || !closed_) return false;
    const bool committed = file_->Commit();
    if (!committed) Fail(file_->LastFailure());
    file_.reset();
    return committed;
  }

  std::string FailureReason() const override { return reason_; }

 private:
  bool Open() const { return file_ != nullptr && !closed_; }

  char* MakeRoom(std::size_t count) override {
    if (!Open()) return OutputFile::MakeRoom(count);
    HandOver();
    return next_;
  }

  // Keeps the first failure and the system's words for it.
  void Fail(std::string reason) {
    if (failed_) return;
    failed_ = true;
    reason_ = std::move(reason);
  }

  // The buffer's bytes to the writer, and the other buffer to fill; after a
  // failure they are dropped. A machine that starts no more threads gets
  // them written here.
  void HandOver() {
    if (next_ == buffer_.get()) return;
    if (failed_ || !StartWriter()) {
      WriteHere();
      return;
    }
    std::string reason;
    if (writer_->Hand(buffer_.get(),
                      static_cast<std::size_t>(next_ - buffer_.get()),
                      reason)) {
      std::swap(buffer_, spare_);
      // Left shared by the writer's reads: claimed at once (18 to 30% at 1M).
      std::memset(buffer_.get(), 0, kOutputBlockBytes);
    } else {
      Fail(std::move(reason));
    }
    next_ = buffer_.get();
    end_ = buffer_.get() + kOutputBlockBytes;
  }

  // True when the writer runs.
  bool StartWriter() {
    if (writer_ == nullptr && !no_writer_) {
      try {
        if (spare_ == nullptr) {
          spare_ = std::make_unique_for_overwrite<char[]>(kOutputBlockBytes);
        }
        writer_ = std::make_unique<BlockWriter>(*file_);
      } catch (const std::system_error&) {
        no_writer_ = true;
      }
    }
    return writer_ != nullptr;
  }

  void WaitForWriter() {
    std::string reason;
    if (writer_ != nullptr && !writer_->Wait(reason)) Fail(std::move(reason));
  }

  // Waits for the blocks handed on and ends the writer's thread.
  void StopWriter() {
    WaitForWriter();
    writer_.reset();
  }

  // The buffer's bytes written on this thread, after the writer's.
  void WriteHere() {
    const auto used = static_cast<std::size_t>(next_ - buffer_.get());
    if (used != 0 && !failed_ && !file_->WriteAll(buffer_.get(), used)) {
      Fail(file_->LastFailure());
    }
    next_ = buffer_.get();
  }

  std::unique_ptr<RawFile> file_;  // nullptr once committed or discarded
  FileKind kind_;
  // Fixed blocks; the bytes before next_ wait, end_ is the buffer's end.
  // Only what was written is ever read from them.
  std::unique_ptr<char[]> buffer_;
  std::unique_ptr<char[]> spare_;        // the block the writer may be writing
  std::unique_ptr<BlockWriter> writer_;  // started with the first full block
  bool no_writer_ = false;               // the machine started no thread
  bool closed_ = false;
  bool failed_ = false;  // a write, the close or the commit failed
  std::string reason_;   // the system's words for that failure
};

}  // namespace

std::unique_ptr<InputFile> MakeBufferedInput(std::unique_ptr<RawFile> file) {
  return std::make_unique<BufferedInputFile>(std::move(file));
}

std::unique_ptr<OutputFile> MakeBufferedOutput(std::unique_ptr<RawFile> file,
                                               FileKind kind) {
  return std::make_unique<BufferedOutputFile>(std::move(file), kind);
}

}  // namespace vasko
