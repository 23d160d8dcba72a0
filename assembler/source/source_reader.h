// The source reader: reads the source one line at a time (at most 80
// characters kept), echoes it, and splits it into label, opcode and two
// operands, recording where each field began and what the split saw of
// them (lengths, the opcode's packed key, the operands' shapes), so that
// no later step reads a field's text again to measure it.
#ifndef VASKO_ASSEMBLER_SOURCE_SOURCE_READER_H_
#define VASKO_ASSEMBLER_SOURCE_SOURCE_READER_H_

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
  // Pseudo-Op." is reported unless that line is an END.
  bool GetLine(InputFile& source, ErrorSink& errors, SourceFields& fields);

  const SourceLine& Line() const { return line_; }
  void SetLineNumber(std::uint16_t number) { line_.LineNumber = number; }

 private:
  // One line into LineBuffer, at most kMaxLineLength characters; the rest of
  // a longer physical line is discarded. Counts the line; true when the
  // source ended with it.
  bool ReadLine(InputFile& source);
  // Shows the line's text, the characters before its first zero, and
  // records its length.
  void Echo();
  // Cuts LineBuffer into the fields and records where each began.
  void SplitLine(ErrorSink& errors, SourceFields& fields);

  Console& console_;
  SourceLine line_;
};

}  // namespace vasko

#endif  // VASKO_ASSEMBLER_SOURCE_SOURCE_READER_H_
