// The real console (the standard handles; one key from the console input
// without echo) and the real file system of Windows, whose names match
// without regard to case.
#ifndef VASKO_PLATFORM_WINDOWS_PLATFORM_H_
#define VASKO_PLATFORM_WINDOWS_PLATFORM_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/buffered_console.h"
#include "platform/platform.h"

namespace vasko {

// The buffering is BufferedConsole's. A key wait on a console takes one key
// press with line input, echo and ^C processing switched off, so ^C arrives
// as a key, and always puts the console mode back, also when a console
// control event ends the program during the wait. On a pipe or a file it
// takes one byte, as on any other machine.
class WindowsConsole final : public BufferedConsole {
 public:
  WindowsConsole();  // the standard input and output handles
  // Other handles (HANDLE values, kept opaque so that no caller needs the
  // Windows headers); the console does not close them.
  WindowsConsole(void* in_handle, void* out_handle);
  ~WindowsConsole() override;  // flushes
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

 private:
  std::ptrdiff_t RawRead(char* data, std::size_t count) override;
  Shown RawWrite(const char* data, std::size_t count) override;
  int TerminalKey() override;

  void* in_;
  void* out_;
};

// Reads and writes are block buffered and binary: the CR LF and the byte 26
// of a text file are written by the callers and the buffered file, never by
// a runtime. Only "A:" and "B:" are mapped; any other name, with its drive
// if it has one, is a path as it stands. An output is written to a
// temporary file beside its final name, ".NAME.vasko-PID-N", that Commit
// moves over the final name (MoveFileEx, replacing it); a console control
// event that ends the program removes it.
class WindowsFileSystem final : public FileSystem {
 public:
  // Relative names are taken from base_dir ("" is the working folder);
  // "A:" maps to program_dir and "B:" to data_dir; a relative data_dir is
  // taken from program_dir. An empty folder makes its drive hold no files.
  WindowsFileSystem(std::string base_dir, std::string program_dir,
                    std::string data_dir);
  // The file system matches names in any case, so Open finds a case
  // variant by itself. Only disk files open: a folder, a device (CON, NUL,
  // COM1) or a pipe does not.
  std::unique_ptr<InputFile> Open(std::string_view name) override;
  // A file that exists under a name that differs from this one in case (or
  // that this name reaches by its short 8.3 alias) is another file by the
  // name it was given, and is left alone: nullptr. So is a file that may
  // not be written. A device is written directly.
  std::unique_ptr<OutputFile> Create(std::string_view name,
                                     FileKind kind) override;
  // Whether the two names reach one file (volume and file index), or, when
  // neither exists, one place, in whatever case they are written.
  bool SameFile(std::string_view a, std::string_view b) override;

 private:
  // The path a name stands for, the drive prefix mapped; false when the
  // name can name no file.
  bool MapName(std::string_view name, std::string& path) const;

  std::string base_dir_, program_dir_, data_dir_;
  unsigned temp_count_ = 0;  // temporary files created so far
};

// The folder that holds the running program ("" when it cannot be found).
std::string ProgramDirectory();

}  // namespace vasko

#endif  // VASKO_PLATFORM_WINDOWS_PLATFORM_H_
