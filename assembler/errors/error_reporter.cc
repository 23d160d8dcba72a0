#include "assembler/errors/error_reporter.h"

#include <string_view>

#include "common/text.h"

namespace vasko {

namespace {

// Six for the line-number field and three blanks: the source text starts here.
constexpr std::string_view kTextIndent = "         ";
constexpr std::string_view kNumberGap = "   ";
constexpr std::string_view kFirstPrompt =
    "Hit Any key to continue (^C to Terminate) ...";
constexpr std::string_view kOperatorStop = "Assembly Terminated by Operator.";
constexpr std::string_view kTooMany = "Too many errors!";
constexpr std::string_view kTerminated = "Assembly Terminated.";

}  // namespace

ErrorReporter::ErrorReporter(Console& console, const SourceLine& line)
    : console_(console), line_(line) {}

void ErrorReporter::ReportError(std::uint16_t column, ErrorCode code) {
  console_.EndLine();
  console_.Write(FieldView(Decimal6(line_.LineNumber)));
  console_.Write(kNumberGap);
  console_.Write(std::string_view(line_.LineBuffer.data(), line_.LineLength));
  console_.EndLine();

  console_.Write(kTextIndent);
  if (column > 0) {
    for (std::uint16_t i = 0; i < column; ++i) console_.WriteChar(' ');
    console_.WriteChar('^');
    console_.EndLine();
  }
  console_.Write(ErrorMessage(code));

  if (code == ErrorCode::kSymbolTableFull) {
    // Nothing more can be assembled: stop without a wait or a count.
    console_.EndLine();
    console_.Write(kTerminated);
    console_.EndLine();
    StopProgram(console_);
  }
  console_.EndLine();

  char key;
  if (first_error_) {
    console_.Write(kFirstPrompt);
    key = console_.WaitKey();
    console_.EndLine();
    first_error_ = false;
  } else {
    key = console_.WaitKey();
  }
  if (key == kControlC) {
    console_.Write(kOperatorStop);
    console_.EndLine();
    StopProgram(console_);
  }

  // Saturates rather than wraps, so a count set from outside cannot roll
  // over to 0 and hide the runaway stop.
  if (error_count_ < UINT16_MAX) ++error_count_;
  if (error_count_ > kMaxErrors) {
    console_.Write(kTooMany);
    console_.EndLine();
    console_.Write(kTerminated);
    console_.EndLine();
    StopProgram(console_);
  }
}

void ErrorReporter::ErrorSummary() {
  console_.EndLine();
  console_.EndLine();
  console_.Write(kEndOfAssembly);
  console_.EndLine();
  console_.Write(kErrorCountLead);
  console_.Write(FieldView(Decimal6(error_count_)));
  console_.Write(kErrorCountTail);
  console_.EndLine();
}

}  // namespace vasko
