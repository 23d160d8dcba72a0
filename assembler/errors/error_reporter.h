// Error reporting: the console display of each error with its line, caret and
// message, the operator's pause and ^C, the error count with its runaway
// stop, the full-symbol-table stop, and the closing summary.
#ifndef VASKO_ASSEMBLER_ERRORS_ERROR_REPORTER_H_
#define VASKO_ASSEMBLER_ERRORS_ERROR_REPORTER_H_

#include <cstdint>
#include <string_view>

#include "assembler/source/source_line.h"
#include "common/error_code.h"
#include "platform/platform.h"

namespace vasko {

// More errors than this in one pass stop the assembly.
inline constexpr std::uint16_t kMaxErrors = 500;

// The summary, on the console and in the listing: the first line, then the
// count between these two.
inline constexpr std::string_view kEndOfAssembly = "--->  END OF ASSEMBLY";
inline constexpr std::string_view kErrorCountLead = "--->  ";
inline constexpr std::string_view kErrorCountTail = " ASSEMBLY ERROR(S).";

class ErrorReporter final : public ErrorSink {
 public:
  ErrorReporter(Console& console, const SourceLine& line);

  void ReportError(std::uint16_t column, ErrorCode code) override;
  // The totals on the console; the listing writes its own copy.
  void ErrorSummary();

  std::uint16_t ErrorCount() const { return error_count_; }
  void SetErrorCount(std::uint16_t count) { error_count_ = count; }

 private:
  Console& console_;
  const SourceLine& line_;
  std::uint16_t error_count_ = 0;
  bool first_error_ = true;
};

}  // namespace vasko

#endif  // VASKO_ASSEMBLER_ERRORS_ERROR_REPORTER_H_
