#include "platform/platform.h"

namespace vasko {

LineRead ReadLineByChars(InputFile& file, char* line, std::size_t capacity) {
  std::size_t n = 0;
  while (!file.Eof()) {
    const char c = file.ReadChar();
    // The 0 that comes with the end of the file is no character of the line.
    if (c == kEndOfLine || file.Eof()) break;
    if (n < capacity) line[n++] = c;
  }
  line[n] = '\0';
  return {n, file.Eof()};
}

}  // namespace vasko
