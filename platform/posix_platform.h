// The real console (stdin/stdout, raw mode for one key on a terminal) and the
// real file system with DOS-style case-insensitive names.
#ifndef VASKO_PLATFORM_POSIX_PLATFORM_H_
#define VASKO_PLATFORM_POSIX_PLATFORM_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/buffered_console.h"
#include "platform/platform.h"

namespace vasko {

// The buffering is BufferedConsole's; a key wait on a terminal takes that one
// key in raw mode (no echo, ^C as a byte) and always restores the terminal,
// also when a terminating signal arrives during the wait.
class PosixConsole final : public BufferedConsole {
 public:
  PosixConsole(int in_fd = 0, int out_fd = 1);
  ~PosixConsole() override;  // flushes
  PosixConsole(const PosixConsole&) = delete;
  PosixConsole& operator=(const PosixConsole&) = delete;

 private:
  std::ptrdiff_t RawRead(char* data, std::size_t count) override;
  Shown RawWrite(const char* data, std::size_t count) override;
  int TerminalKey() override;

  int in_fd_;
  int out_fd_;
};

// Reads and writes are block buffered. Only "A:" and "B:" are drives; any
// other name is a path as it stands. An output is written to a temporary
// file beside its final name, ".NAME.vasko-PID-N", that Commit renames over
// the final name; a terminating signal removes it.
class PosixFileSystem final : public FileSystem {
 public:
  // Relative names are taken from base_dir ("" is the working folder);
  // "A:" maps to program_dir and "B:" to data_dir; a relative data_dir is
  // taken from program_dir. An empty folder makes its drive hold no files.
  PosixFileSystem(std::string base_dir, std::string program_dir,
                  std::string data_dir);
  std::unique_ptr<InputFile> Open(std::string_view name) override;
  std::unique_ptr<OutputFile> Create(std::string_view name,
                                     FileKind kind) override;
  bool SameFile(std::string_view a, std::string_view b) override;

 private:
  // The path a name stands for, the drive prefix mapped; false when the
  // name can name no file.
  bool MapName(std::string_view name, std::string& path) const;
  // How the last part of a name is found: in any case for a file to read,
  // exactly as written for a file to create.
  enum class LastPart { kAnyCase, kExact };
  // MapName, then each folder of the path matched in any case where the
  // exact name does not exist, and the last part as `last` says; false when
  // a folder (or, with must_exist, the file) is missing.
  bool Resolve(std::string_view name, bool must_exist, LastPart last,
               std::string& path) const;

  std::string base_dir_, program_dir_, data_dir_;
  unsigned temp_count_ = 0;  // temporary files created so far
};

// The folder that holds the running program ("" when it cannot be found).
std::string ProgramDirectory();

}  // namespace vasko

#endif  // VASKO_PLATFORM_POSIX_PLATFORM_H_
