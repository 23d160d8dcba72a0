// Block-buffered files over a raw handle of the machine: the text reading
// (CR LF, CR and LF as one line end, ^Z as the end) and the buffered writing
// that a file system implementation builds its files from.
#ifndef VASKO_PLATFORM_BUFFERED_FILE_H_
#define VASKO_PLATFORM_BUFFERED_FILE_H_

#include <cstddef>
#include <memory>

#include "platform/platform.h"

namespace vasko {

// One open file of the machine. The buffered file calls Close at most once;
// the handle closes itself when it goes unclosed.
class RawFile {
 public:
  virtual ~RawFile() = default;
  // Up to count bytes; 0 at the end, -1 on an error.
  virtual std::ptrdiff_t ReadSome(void* data, std::size_t count) = 0;
  // All of count bytes; false when the file refuses any of them.
  virtual bool WriteAll(const char* data, std::size_t count) = 0;
  // False when the close failed.
  virtual bool Close() = 0;
};

std::unique_ptr<InputFile> MakeBufferedInput(std::unique_ptr<RawFile> file);
std::unique_ptr<OutputFile> MakeBufferedOutput(std::unique_ptr<RawFile> file,
                                               FileKind kind);

}  // namespace vasko

#endif  // VASKO_PLATFORM_BUFFERED_FILE_H_
