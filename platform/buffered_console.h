// The console's buffering over the raw input and output of the machine: the
// output buffer and its best-effort showing, the typed-ahead input, the typed
// file name, and the key wait's use of a byte already typed; a platform gives
// only its raw read, its raw write and the key wait on a real terminal.
#ifndef VASKO_PLATFORM_BUFFERED_CONSOLE_H_
#define VASKO_PLATFORM_BUFFERED_CONSOLE_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace vasko {

// Output is buffered and flushed before every read. A platform's console
// flushes in its own destructor, while its raw write is still there.
class BufferedConsole : public Console {
 public:
  BufferedConsole() {
    next_ = output_.data();
    end_ = output_.data() + output_.size();
  }
  BufferedConsole(const BufferedConsole&) = delete;
  BufferedConsole& operator=(const BufferedConsole&) = delete;

  void Write(std::string_view text) final;
  void WriteChar(char c) final;
  void WriteLine(std::string_view text) final;
  std::string ReadFileName() final;
  char WaitKey() final;
  void Flush() final;

 protected:
  // Large enough that the echo of a source line never costs more than one
  // system call per buffer.
  static constexpr std::size_t kOutputBytes = 16 * 1024;
  static_assert(kOutputBytes >= kMaxReserve);
  static constexpr std::size_t kInputBytes = 4 * 1024;
  // What a key wait gives when there is no more input, and for a key that
  // has no character: any key but ^C continues.
  static constexpr char kContinueKey = ' ';
  // What TerminalKey gives besides a key's byte.
  static constexpr int kNoTerminal = -1;  // the input is no terminal
  static constexpr int kKeysEnded = -2;   // the terminal gives no more keys

  // How far a raw write got: a full or closed console loses those bytes,
  // one whose reader has gone (a broken pipe) loses the rest of the echo.
  enum class Shown { kAll, kLost, kGone };

  // Up to count bytes of the input; 0 at its end, below 0 on an error.
  virtual std::ptrdiff_t RawRead(char* data, std::size_t count) = 0;
  virtual Shown RawWrite(const char* data, std::size_t count) = 0;
  // One key press without echo, as a byte (0..255), when the input is a
  // real terminal; kNoTerminal or kKeysEnded otherwise.
  virtual int TerminalKey() = 0;

 private:
  // Next byte of the input through the buffer; -1 at the end of input.
  int NextByte();
  // A byte typed ahead and already buffered, or -1 when there is none.
  int BufferedByte();
  // Shows the bytes as far as the console takes them; the run goes on
  // either way.
  void Show(const char* data, std::size_t count);
  char* MakeRoom(std::size_t count) final;
  std::size_t Free() const { return static_cast<std::size_t>(end_ - next_); }

  // The console's reader went away: nothing more is shown.
  bool output_gone_ = false;
  std::size_t input_position_ = 0;
  std::size_t input_length_ = 0;
  bool input_ended_ = false;
  // A line ended by CR: an LF right behind it belongs to the same line end.
  bool skip_line_feed_ = false;
  // The bytes before next_ wait to be shown; end_ is the buffer's end.
  // Neither buffer is cleared: only what was stored in it is read.
  std::array<char, kOutputBytes> output_;
  std::array<char, kInputBytes> input_;
};

}  // namespace vasko

#endif  // VASKO_PLATFORM_BUFFERED_CONSOLE_H_
