// The source reader: reads the source one line at a time (at most 80
// characters kept), echoes it, and splits it into label, opcode and two
// operands, recording where each field began and what the split saw of
// them (lengths, the opcode's packed key, the operands' shapes), so that
// no later step reads a field's text again to measure it.
#ifndef VASKO_ASSEMBLER_SOURCE_SOURCE_READER_H_
#define VASKO_ASSEMBLER_SOURCE_SOURCE_READER_H_

#include <array>
#include <cstdint>

#include "assembler/source/source_line.h"
#include "common/error_code.h"
#include "platform/platform.h"

namespace vasko {

class SourceReader {
 public:
  explicit SourceReader(Console& console);

  // Reads, echoes and splits the next line; true once the source has ended.
  // A last line without a line end is still split, and "Missing END
  // Pseudo-Op." is reported unless that line is an END. Unless the line
  // ends the pass (an END, or the source's end), the source's next line is
  // read now, for the next call: nothing after an END line is ever read.
  bool GetLine(InputFile& source, ErrorSink& errors, SourceFields& fields);
  // Forgets a line read ahead, so that the next GetLine starts on the source
  // it is given; needed only when a source is left before its pass ended.
  void StartSource();

  const SourceLine& Line() const { return line_; }
  void SetLineNumber(std::uint16_t number) { line_.LineNumber = number; }

 private:
  // One line into next_line_, at most kMaxLineLength characters; the rest
  // of a longer physical line is discarded.
  void ReadLine(InputFile& source);
  // Shows the line's text, the characters before its first zero, copies it
  // to LineBuffer and records its length.
  void Echo();
  // Cuts the line into the fields and records where each began.
  void SplitLine(ErrorSink& errors, SourceFields& fields);

  Console& console_;
  SourceLine line_;
  // The line read for the next GetLine, which splits it here: read one line
  // ahead, its stores have reached the cache by then, and the split's loads
  // across them do not wait (about 20% of a run's time).
  std::array<char, kLineBufferSize> next_line_{};
  bool next_read_ = false;  // next_line_ holds the next line
  bool next_ends_ = false;  // and the source ended with it
};

}  // namespace vasko

#endif  // VASKO_ASSEMBLER_SOURCE_SOURCE_READER_H_
