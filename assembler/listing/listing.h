// The listing file, every byte of it: the title, one line per pass-2 source
// line with its address and object code (or an EQU's value), pages of 54
// counted lines, the error summary and the symbol reference table.
#ifndef VASKO_ASSEMBLER_LISTING_LISTING_H_
#define VASKO_ASSEMBLER_LISTING_LISTING_H_

#include <cstdint>
#include <string_view>

#include "assembler/codegen/object_code.h"
#include "assembler/errors/error_reporter.h"
#include "assembler/source/source_line.h"
#include "assembler/symbols/symbol_table.h"
#include "common/long_hex.h"
#include "platform/platform.h"

namespace vasko {

inline constexpr std::uint16_t kLinesPerPage = 54;

// The two title lines at the top of the first page.
inline constexpr std::string_view kListingTitleLine =
    "             68000 Cross Assembler.";
inline constexpr std::string_view kListingAttributionLine =
    "             vasko 68000 Cross Assembler for Linux";

class Listing {
 public:
  // Both are read at each call: the current line and the sorted table.
  Listing(const SourceLine& line, const SymbolTable& symbols);

  void ListingTitle(OutputFile& file);
  // The code by reference: a copy would be loaded whole right after code
  // generation stored it field by field, and wait for those stores (about
  // 1% of a run's instructions).
  void ListLine(OutputFile& file, LongHex location_counter,
                const ObjectCode& code);
  // The error count of pass 2 after the last line; ends the page.
  void ErrorSummary(OutputFile& file, std::uint16_t error_count);
  // Ends the file's last page with a form feed.
  void SymbolReferenceTable(OutputFile& file, std::uint16_t symbol_count);

 private:
  // Counts one written line; the 55th count starts the next page.
  void CountLine(OutputFile& file);

  const SourceLine& line_;
  const SymbolTable& symbols_;
  std::uint16_t page_line_ = 1;
  std::uint16_t page_number_ = 1;
};

}  // namespace vasko

#endif  // VASKO_ASSEMBLER_LISTING_LISTING_H_
