// Test double for the operand tests: an error sink that records every report
// with its column, in order.
#ifndef VASKO_ASSEMBLER_OPERANDS_OPERANDS_TEST_SUPPORT_H_
#define VASKO_ASSEMBLER_OPERANDS_OPERANDS_TEST_SUPPORT_H_

#include <cstdint>
#include <ostream>
#include <vector>

#include "assembler/errors/error_code.h"

namespace vasko {

struct ReportedError {
  std::uint16_t column = 0;
  ErrorCode code = ErrorCode::kUnspecified;
  friend bool operator==(const ReportedError&, const ReportedError&) = default;
  friend std::ostream& operator<<(std::ostream& os, const ReportedError& e) {
    return os << "{column " << e.column << ", code "
              << static_cast<int>(e.code) << "}";
  }
};

class RecordingSink final : public ErrorSink {
 public:
  void ReportError(std::uint16_t column, ErrorCode code) override {
    reports.push_back({column, code});
  }
  std::vector<ReportedError> reports;
};

}  // namespace vasko

#endif  // VASKO_ASSEMBLER_OPERANDS_OPERANDS_TEST_SUPPORT_H_
