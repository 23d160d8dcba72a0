// An anonymous pipe of the machine for the console tests: the test writes
// what a console reads, or reads what it wrote. Both ends block; Drain takes
// only what is waiting.
#ifndef VASKO_PLATFORM_TEST_PIPE_H_
#define VASKO_PLATFORM_TEST_PIPE_H_

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>

namespace vasko {

// Owns both ends and closes in its destructor what is still open. The public methods are written
// once over Close, Transfer, Receive and Waiting, which each system defines in its own way.
class TestPipe {
 public:
#if defined(_WIN32)
  using End = HANDLE;
  static constexpr End kClosed = nullptr;
#else
  using End = int;
  // Zero is a valid descriptor, so it cannot mark a closed end.
  static constexpr End kClosed = -1;
#endif

  TestPipe() {
#if defined(_WIN32)
    // FALSE keeps child processes from inheriting the handles; an inherited write end would keep
    // the reader from seeing the end of the data.
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
    if (!::CreatePipe(&read_, &write_, &attributes, 0)) std::abort();
#else
    int fds[2];
    if (::pipe(fds) != 0) std::abort();
    read_ = fds[0];
    write_ = fds[1];
#endif
  }
  ~TestPipe() {
    CloseWrite();
    Close(read_);
  }
  // A copy would close the same ends a second time.
  TestPipe(const TestPipe&) = delete;
  TestPipe& operator=(const TestPipe&) = delete;

  // The ends stay owned by the pipe; whoever borrows one must not close it.
  End ReadEnd() const { return read_; }
  End WriteEnd() const { return write_; }
  // All of bytes, or false.
  bool Put(std::string_view bytes) {
    while (!bytes.empty()) {
      // One write may take fewer bytes than asked, so the loop goes on with the rest.
      const std::ptrdiff_t n = Transfer(write_, bytes.data(), bytes.size());
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  // Once the last writer is gone and the pipe is empty, a reader gets the end instead of blocking.
  void CloseWrite() { Close(write_); }
  // Whatever is in the pipe now.
  std::string Drain() {
    std::string got;
    // Asked before each read, because Receive would block on an empty pipe whose writer is still
    // open.
    while (Waiting()) {
      char block[4096];
      const std::ptrdiff_t n = Receive(block, sizeof block);
      if (n <= 0) break;
      got.append(block, static_cast<std::size_t>(n));
    }
    return got;
  }
  // Reads until count bytes came or the writer went.
  std::string Take(std::size_t count) {
    std::string got;
    // A read takes up to a whole block, so the result can be longer than count: Take(3) with
    // "hello" waiting returns all five bytes.
    while (got.size() < count) {
      char block[4096];
      const std::ptrdiff_t n = Receive(block, sizeof block);
      if (n <= 0) break;
      got.append(block, static_cast<std::size_t>(n));
    }
    return got;
  }

 private:
#if defined(_WIN32)
  static void Close(End& end) {
    if (end != kClosed) ::CloseHandle(end);
    end = kClosed;
  }
  static std::ptrdiff_t Transfer(End end, const char* data, std::size_t n) {
    DWORD done = 0;
    if (!::WriteFile(end, data, static_cast<DWORD>(n), &done, nullptr)) {
      return -1;
    }
    return static_cast<std::ptrdiff_t>(done);
  }
  std::ptrdiff_t Receive(char* data, std::size_t n) {
    DWORD done = 0;
    if (!::ReadFile(read_, data, static_cast<DWORD>(n), &done, nullptr)) {
      // A broken pipe, which is how Windows reports that the writer went, also lands here; callers
      // treat -1 like the 0 that read gives on POSIX.
      return -1;
    }
    return static_cast<std::ptrdiff_t>(done);
  }
  bool Waiting() {
    DWORD waiting = 0;
    // Peeking with no buffer reports the byte count and takes nothing out.
    return ::PeekNamedPipe(read_, nullptr, 0, nullptr, &waiting, nullptr) &&
           waiting > 0;
  }
#else
  static void Close(End& end) {
    if (end != kClosed) ::close(end);
    end = kClosed;
  }
  static std::ptrdiff_t Transfer(End end, const char* data, std::size_t n) {
    return ::write(end, data, n);
  }
  std::ptrdiff_t Receive(char* data, std::size_t n) {
    return ::read(read_, data, n);
  }
  bool Waiting() {
    // The timeout of 0 makes poll answer at once.
    pollfd ready{read_, POLLIN, 0};
    return ::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0;
  }
#endif

  End read_ = kClosed;
  End write_ = kClosed;
};

}  // namespace vasko

#endif  // VASKO_PLATFORM_TEST_PIPE_H_
