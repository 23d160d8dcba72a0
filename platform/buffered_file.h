// Block-buffered files over a raw handle of the machine: the text reading
// (CR LF, CR and LF as one line end, ^Z as the end) and the buffered writing
// that a file system implementation builds its files from.
#ifndef VASKO_PLATFORM_BUFFERED_FILE_H_
#define VASKO_PLATFORM_BUFFERED_FILE_H_

#include <cstddef>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace vasko {

// One open file of the machine. The buffered file calls Close at most once
// and Commit only after a Close that succeeded; a handle destroyed unclosed
// closes itself, and one destroyed uncommitted discards what it wrote.
class RawFile {
 public:
  virtual ~RawFile() = default;
  // Up to count bytes; 0 at the end, -1 on an error.
  virtual std::ptrdiff_t ReadSome(void* data, std::size_t count) = 0;
  // All of count bytes; false when the file refuses any of them.
  virtual bool WriteAll(const char* data, std::size_t count) = 0;
  // False when the close failed.
  virtual bool Close() = 0;
  // Gives an output its name (see OutputFile::Commit); false when it cannot.
  virtual bool Commit() = 0;
  // The system's words for the failure of the call that just failed.
  virtual std::string LastFailure() const = 0;
  // A device written directly: what was written stays, closed or not.
  virtual bool Direct() const { return false; }
};

std::unique_ptr<InputFile> MakeBufferedInput(std::unique_ptr<RawFile> file);
std::unique_ptr<OutputFile> MakeBufferedOutput(std::unique_ptr<RawFile> file,
                                               FileKind kind);

}  // namespace vasko

#endif  // VASKO_PLATFORM_BUFFERED_FILE_H_
