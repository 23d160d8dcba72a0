// The assembly error kinds, their fixed messages, and the narrow interface
// through which every module reports an error at a column of the current line.
#ifndef VASKO_COMMON_ERROR_CODE_H_
#define VASKO_COMMON_ERROR_CODE_H_

#include <cstdint>
#include <string_view>

namespace vasko {

enum class ErrorCode : std::uint16_t {
  kUnspecified = 0,
  kIdentifierTooLong = 1,
  kNoSuchOpcode = 2,
  kDuplicateSymbol = 3,
  kUndefinedSymbol = 4,
  kSymbolTableFull = 5,
  kAddressMismatch = 6,
  kModeNotAllowed = 7,
  kOperandFormat = 8,
  kRelativeBranch = 9,
  kAddressMode = 10,
  kOperandSize = 11,
  kMissingEnd = 12,
  kPassValueMismatch = 13,
};

// The message of a code; 0 and every value above 13 give "Unknown Error.".
std::string_view ErrorMessage(ErrorCode code);

class ErrorSink {
 public:
  // column indexes the current line from 0; 0 shows no caret.
  virtual void ReportError(std::uint16_t column, ErrorCode code) = 0;

 protected:
  ~ErrorSink() = default;
};

}  // namespace vasko

#endif  // VASKO_COMMON_ERROR_CODE_H_
