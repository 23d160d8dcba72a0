// Test double for every error sink: records each report with its column, in
// order, for the tests of any layer that reports errors.
#ifndef VASKO_COMMON_RECORDING_ERRORS_H_
#define VASKO_COMMON_RECORDING_ERRORS_H_

#include <cstdint>
#include <ostream>
#include <vector>

#include "common/error_code.h"

namespace vasko {

struct ReportedError {
  std::uint16_t column = 0;
  ErrorCode code = ErrorCode::kUnspecified;
  friend bool operator==(const ReportedError&, const ReportedError&) = default;
  friend std::ostream& operator<<(std::ostream& os, const ReportedError& e) {
    return os << "{column " << e.column << ", \"" << ErrorMessage(e.code)
              << "\"}";
  }
};

class RecordingErrors final : public ErrorSink {
 public:
  void ReportError(std::uint16_t column, ErrorCode code) override {
    reports.push_back({column, code});
  }
  std::vector<ReportedError> reports;
};

}  // namespace vasko

#endif  // VASKO_COMMON_RECORDING_ERRORS_H_
