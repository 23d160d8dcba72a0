// Test harness for code generation: assembles a few source lines through
// both passes with the real table, classifier, evaluator and symbol table,
// and keeps per line what each pass gave it.
#ifndef VASKO_ASSEMBLER_CODEGEN_CODEGEN_TEST_SUPPORT_H_
#define VASKO_ASSEMBLER_CODEGEN_CODEGEN_TEST_SUPPORT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/codegen/object_code.h"
#include "assembler/source/source_line.h"
#include "common/error_code.h"
#include "common/recording_errors.h"
#include "optable/opcode_table.h"

namespace vasko::codegen_test {

// Where an expected error stands: a field of the line plus an offset, or
// column 0.
enum class Field { kNone, kOpcode, kSrc, kDst };

struct Expected {
  Field field = Field::kNone;
  ErrorCode code = ErrorCode::kUnspecified;
  int offset = 0;
};

struct LineResult {
  std::uint32_t pass1Advance = 0;
  std::uint32_t pass2Advance = 0;
  std::uint32_t pass1Address = 0;  // after the line's own ORG or alignment
  std::uint32_t address = 0;       // pass 2, as listed
  ObjectCode code;
  std::vector<ReportedError> pass1Errors;
  std::vector<ReportedError> errors;  // pass 2
  SourceLine columns;                 // the line as split in pass 2

  // The listed code: each part's counted digits, parts blank-separated.
  std::string Text() const;
  // Bytes that reach the object file.
  std::uint32_t EmittedBytes() const {
    return (code.Digits1 + code.Digits2 + code.Digits3) / 2u;
  }
  std::vector<ReportedError> Resolve(
      const std::vector<Expected>& expected) const;
};

// The table built from the rows, written as OPCODE.DAT and loaded as the
// assembler loads it; loaded once.
const OpcodeTable& TestOpcodeTable();

// Both passes over the lines; pass 2 starts at address 0 again.
std::vector<LineResult> Assemble(const std::vector<std::string>& lines);
// The same with another table.
std::vector<LineResult> Assemble(const std::vector<std::string>& lines,
                                 const OpcodeTable& table);

// One instruction line (a blank is put before it) at address 1000.
LineResult AssembleAt1000(std::string_view line);

}  // namespace vasko::codegen_test

#endif  // VASKO_ASSEMBLER_CODEGEN_CODEGEN_TEST_SUPPORT_H_
