// The console and file layer: every module reaches the terminal and the disk
// only through these interfaces, so tests can script key presses, capture the
// console and work in a temporary folder with the code the program runs.
#ifndef VASKO_PLATFORM_PLATFORM_H_
#define VASKO_PLATFORM_PLATFORM_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vasko {

// A text read delivers CR LF, a lone CR and a lone LF as this one character.
inline constexpr char kEndOfLine = '\n';
// A ^Z in a text file ends it like the physical end.
inline constexpr char kEndOfFileByte = 26;
inline constexpr char kControlC = 3;
// The typed file name keeps at most this many characters.
inline constexpr std::size_t kFileNameLength = 15;

// The room after a ReadLine's capacity that the read may write.
inline constexpr std::size_t kReadLineSlack = 16;

// What one InputFile::ReadLine delivered: the count of characters stored,
// and whether the file ended with the line; one call says both (a second
// call for Eof costs about 8 instructions per source line).
struct LineRead {
  std::size_t length;
  bool ended;
};

class InputFile {
 public:
  virtual ~InputFile() = default;
  // Next character of a text file; at ^Z or the physical end returns 0 and
  // Eof() turns true.
  virtual char ReadChar() = 0;
  virtual bool Eof() const = 0;
  // One text line, exactly as successive ReadChar calls deliver it: the
  // characters before the end-of-line character, or before the 0 that comes
  // with the end of the file (Eof() is then true). The first capacity of
  // them go to line, the rest of the line is read and dropped; zero bytes
  // are characters like any other. Returns how many were stored and what
  // Eof() now says. A zero follows the stored characters. line has room
  // for capacity + kReadLineSlack bytes: a file may store whole blocks, so
  // the bytes after that zero may change.
  virtual LineRead ReadLine(char* line, std::size_t capacity) = 0;
  // Raw bytes; returns how many were read (fewer at the end or on an error).
  virtual std::size_t ReadBlock(void* data, std::size_t count) = 0;
  // Reports whether the file closed cleanly and every read succeeded; a
  // closed file reads nothing.
  virtual bool Close() = 0;
  // The system's words for the first failure of a read or the close ("Input/
  // output error"); empty when nothing failed.
  virtual std::string FailureReason() const = 0;
};

// ReadLine done with ReadChar and Eof: the reference every faster ReadLine
// must match.
LineRead ReadLineByChars(InputFile& file, char* line, std::size_t capacity);

enum class FileKind {
  kText,    // Close() appends the end-of-file byte 26.
  kBinary,  // written as is.
};

// Room for up to kMax bytes where the caller forms what it writes next:
// Reserve(count) gives it, Advance(n) then writes the first n of them, and
// nothing else is done with the output in between. Output, the class that
// derives from it, writes what was staged with its own WriteStaged, a plain
// call (a virtual one measured two instructions more per source line).
template <class Output, std::size_t kMax>
class ReservedRoom {
 public:
  // The most that one Reserve gives room for.
  static constexpr std::size_t kMaxReserve = kMax;

  char* Reserve(std::size_t count) {
    if (static_cast<std::size_t>(end_ - next_) >= count) return next_;
    return MakeRoom(count);
  }
  void Advance(std::size_t count) {
    if (staged_) {
      staged_ = false;
      static_cast<Output*>(this)->WriteStaged(stage_.data(), count);
      return;
    }
    next_ += count;
  }

 protected:
  ~ReservedRoom() = default;
  // Reserve's way when [next_, end_) is too small: a buffered output makes
  // room in its buffer and moves the window there. By default the bytes are
  // formed in a stage of the output's own and Advance hands them on.
  virtual char* MakeRoom(std::size_t /*count*/) {
    staged_ = true;
    return stage_.data();
  }
  // The free part of a buffered output's buffer; empty for other outputs.
  char* next_ = nullptr;
  char* end_ = nullptr;

 private:
  std::array<char, kMax> stage_{};
  bool staged_ = false;
};

// An output is written whole or not at all: what is written goes to a new
// file that takes the output's name only at Commit, in one step, in place of
// the file that had the name. An OutputFile destroyed without a Commit that
// succeeded is discarded, and the file of its name stays as it was, byte for
// byte; so does it when the program ends by a terminating signal. A name that
// is a device or a FIFO is written directly, and Commit has nothing to do.
class OutputFile : public ReservedRoom<OutputFile, 512> {
 public:
  virtual ~OutputFile() = default;
  virtual void WriteChar(char c) = 0;
  virtual void WriteBlock(const void* data, std::size_t count) = 0;
  void WriteText(std::string_view text) {
    WriteBlock(text.data(), text.size());
  }
  // Reserve and Advance (ReservedRoom): a buffered file hands out its own
  // buffer, so that a listing line or a record is formed where it is
  // written, not built and copied.

  // Flushes, adds the byte 26 to a text file and closes; false when any of
  // the data could not be written or the close failed. The file does not
  // have its name yet.
  virtual bool Close() = 0;
  // After a Close that succeeded, gives the file its name, replacing the
  // file that had it; false when it cannot (or Close did not succeed), and
  // then the file of that name stays as it was.
  virtual bool Commit() = 0;
  // The system's words for the first failure of a write, the close or the
  // commit ("No space left on device"); empty when nothing failed.
  virtual std::string FailureReason() const = 0;

 private:
  friend class ReservedRoom;
  // A file that takes no more bytes stages them too, and WriteBlock drops
  // them.
  void WriteStaged(const char* data, std::size_t count) {
    WriteBlock(data, count);
  }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing file: the exact name first, then a case-insensitive
  // match of each part of the path. "A:" names the folder of the running
  // program, "B:" the installed data folder. Only a regular file is opened:
  // a folder, a device or a FIFO gives nullptr at once, as does a file that
  // cannot be opened.
  virtual std::unique_ptr<InputFile> Open(std::string_view name) = 0;
  // Starts the file that Commit puts under exactly its name; its folders are
  // matched as Open does. A file whose name differs only in case is left
  // alone. A name that is a link keeps the link: the file it leads to is the
  // one replaced, also when it does not exist yet. An existing file that may
  // not be written is not replaced. nullptr when it cannot be created.
  // Creating changes nothing under the name before the Commit.
  virtual std::unique_ptr<OutputFile> Create(std::string_view name,
                                             FileKind kind) = 0;
  // True when Create(b) would replace the file that Open(a) reads, or, when
  // no file a exists, the file that Create(a) would replace: b may be a link
  // to a (or a to b) or a reach b through a link or a case variant of its
  // name, and a link that leads to no file yet leads to the name it holds.
  virtual bool SameFile(std::string_view a, std::string_view b) = 0;
};

class Console : public ReservedRoom<Console, 128> {
 public:
  virtual ~Console() = default;
  virtual void Write(std::string_view text) = 0;
  virtual void WriteChar(char c) = 0;
  void EndLine() { WriteChar('\n'); }
  // The text and a line end; the same as Write then EndLine, which a
  // console may do in one step.
  virtual void WriteLine(std::string_view text) {
    Write(text);
    EndLine();
  }
  // One typed line: the first kFileNameLength characters are kept, the rest
  // of the line is discarded. End of input gives what was typed so far.
  virtual std::string ReadFileName() = 0;
  // One key press without echo; ^C arrives as kControlC. With no more input
  // it returns a key that continues.
  virtual char WaitKey() = 0;
  virtual void Flush() = 0;
  // Reserve and Advance (ReservedRoom): a buffered console hands out its
  // own buffer, so that the echo of a source line is formed where it is
  // shown.

 private:
  friend class ReservedRoom;
  void WriteStaged(const char* data, std::size_t count) {
    Write(std::string_view(data, count));
  }
};

// Thrown by StopProgram; main() catches it and exits with the status.
// The output files it destroys are discarded, uncommitted.
struct ProgramStop {
  int status;
};

// Every stop of the program exits with this status.
inline constexpr int kStopStatus = 2;

// Flushes the console and ends the program at once.
[[noreturn]] void StopProgram(Console& console);

}  // namespace vasko

#endif  // VASKO_PLATFORM_PLATFORM_H_
