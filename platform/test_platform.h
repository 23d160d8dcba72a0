// Test doubles for the console layer and a temporary folder: tests script
// typed lines and key presses and read back exactly what was shown.
#ifndef VASKO_PLATFORM_TEST_PLATFORM_H_
#define VASKO_PLATFORM_TEST_PLATFORM_H_

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/buffered_file.h"
#include "platform/platform.h"

namespace vasko {

// Reads typed lines and keys from one scripted byte stream, as a piped stdin
// would deliver them, and records every character written.
class ScriptedConsole final : public Console {
 public:
  explicit ScriptedConsole(std::string input = "");
  void Write(std::string_view text) override;
  void WriteChar(char c) override;
  std::string ReadFileName() override;
  char WaitKey() override;
  void Flush() override;

  const std::string& Output() const { return output_; }
  void ClearOutput() { output_.clear(); }
  int KeysWaited() const { return keys_waited_; }

 private:
  std::string input_;
  std::size_t position_ = 0;
  std::string output_;
  int keys_waited_ = 0;
};

// A text file read from memory the way the platform reads one from disk:
// CR LF, CR and LF each give one end-of-line character; ^Z or the end gives
// 0 and Eof.
class MemoryInputFile final : public InputFile {
 public:
  explicit MemoryInputFile(std::string bytes) : bytes_(std::move(bytes)) {}
  char ReadChar() override;
  bool Eof() const override { return eof_; }
  LineRead ReadLine(char* line, std::size_t capacity) override;
  std::size_t ReadBlock(void* data, std::size_t count) override;
  bool Close() override {
    pos_ = bytes_.size();
    eof_ = true;
    return true;
  }
  std::string FailureReason() const override { return ""; }

 private:
  std::string bytes_;
  std::size_t pos_ = 0;
  bool eof_ = false;
};

// A file written to memory. A text file's Close adds the end-of-file byte,
// as the real one does on disk.
class MemoryOutputFile final : public OutputFile {
 public:
  explicit MemoryOutputFile(FileKind kind = FileKind::kBinary) : kind_(kind) {}
  void WriteChar(char c) override { bytes_ += c; }
  void WriteBlock(const void* data, std::size_t count) override {
    bytes_.append(static_cast<const char*>(data), count);
  }
  bool Close() override {
    if (kind_ == FileKind::kText) bytes_ += kEndOfFileByte;
    return true;
  }
  bool Commit() override { return true; }
  std::string FailureReason() const override { return ""; }
  const std::string& Bytes() const { return bytes_; }
  void Clear() { bytes_.clear(); }

 private:
  FileKind kind_;
  std::string bytes_;
};

// What a MemoryRawFile did and the faults it injects, kept apart from it,
// since the buffered file that owns the handle destroys it.
struct RawFileLog {
  struct Call {
    std::string what;        // "write", "close", "commit" or "destroy"
    std::size_t count;       // a write's bytes
    std::thread::id thread;  // the thread that made the call
  };
  std::string bytes;  // what the writes delivered
  std::vector<Call> calls;
  int failing_write = 0;  // that write, counted from 1, refuses its bytes
  bool failing_close = false;
  bool direct = false;  // a device (see RawFile::Direct)
  // Runs on the writing thread before each write, with its number.
  std::function<void(int)> before_write;
};

// A raw handle in memory for the buffered files (an empty file when read).
// A failed call's reason, "No space left on device" for a write and
// "Input/output error" for a close, is kept per thread, as the system's
// error number is, so it must be taken on the thread that made the call.
class MemoryRawFile final : public RawFile {
 public:
  // Clears the calling thread's last failure.
  explicit MemoryRawFile(RawFileLog& log);
  ~MemoryRawFile() override;
  MemoryRawFile(const MemoryRawFile&) = delete;
  MemoryRawFile& operator=(const MemoryRawFile&) = delete;

  std::ptrdiff_t ReadSome(void* data, std::size_t count) override;
  bool WriteAll(const char* data, std::size_t count) override;
  bool Close() override;
  bool Commit() override;
  std::string LastFailure() const override;
  bool Direct() const override { return log_.direct; }

 private:
  void Log(std::string what, std::size_t count = 0);

  RawFileLog& log_;
  int writes_ = 0;
};

// The one file system with faults, shared by every test: the real files of
// a folder, as the program sees them, and faults injected into the files of
// given names (exactly as the program passes them). Occurrences count the
// operations on that name from 1. Every close is logged by name.
class FaultyFileSystem final : public FileSystem {
 public:
  explicit FaultyFileSystem(const std::string& folder,
                            const std::string& program_dir = "",
                            const std::string& data_dir = "");
  ~FaultyFileSystem() override;

  // That open of the file gives nullptr.
  void FailOpen(std::string name, int occurrence = 1);
  // The file cannot be created.
  void FailCreate(std::string name);
  // A full disk: what is written after the first kept bytes is lost, and
  // the close reports it.
  void FailWrite(std::string name, std::size_t kept);
  // That close of the file reports a failure after closing it.
  void FailClose(std::string name, int occurrence = 1);
  // The file's commit fails: the file of its name stays as it was.
  void FailCommit(std::string name);

  const std::vector<std::string>& Closes() const { return closes_; }
  // Commits that succeeded, by name.
  const std::vector<std::string>& Commits() const { return commits_; }

  std::unique_ptr<InputFile> Open(std::string_view name) override;
  std::unique_ptr<OutputFile> Create(std::string_view name,
                                     FileKind kind) override;
  bool SameFile(std::string_view a, std::string_view b) override;

 private:
  class Input;
  class Output;
  // True when this operation on the name is the one a fault strikes.
  static bool Strikes(std::map<std::string, int>& faults,
                      std::map<std::string, int>& counts,
                      const std::string& name);

  std::unique_ptr<FileSystem> real_;
  std::map<std::string, int> open_faults_, open_counts_;
  std::map<std::string, int> close_faults_, close_counts_;
  std::vector<std::string> create_faults_, commit_faults_;
  std::map<std::string, std::size_t> write_faults_;
  std::vector<std::string> closes_;
  std::vector<std::string> commits_;
};

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string PathOf(std::string_view name) const;
  void WriteFile(std::string_view name, std::string_view bytes) const;
  std::string ReadFile(std::string_view name) const;  // "" when missing
  bool Exists(std::string_view name) const;
  // The names in the folder itself, sorted: a file left behind shows.
  std::vector<std::string> Names() const;

 private:
  std::string path_;
};

}  // namespace vasko

#endif  // VASKO_PLATFORM_TEST_PLATFORM_H_
