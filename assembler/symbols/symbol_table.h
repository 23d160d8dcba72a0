// The symbol table: up to 500 labels with their values, appended in pass 1,
// put in name order by a Shell sort, searched by binary search over the part
// sorted last, and read by position for the listing.
#ifndef VASKO_ASSEMBLER_SYMBOLS_SYMBOL_TABLE_H_
#define VASKO_ASSEMBLER_SYMBOLS_SYMBOL_TABLE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/long_hex.h"

namespace vasko {

inline constexpr std::size_t kMaxSymbols = 500;
inline constexpr std::size_t kSymbolNameSize = 9;  // 8 characters and a zero

using SymbolName = std::array<char, kSymbolNameSize>;

// What a lookup finds: the value, and whether the name is defined twice.
struct SymbolValue {
  LongHex value;
  bool duplicate = false;
};

class SymbolTable {
 public:
  // Appends; false, and nothing stored, when 500 are defined.
  [[nodiscard]] bool DefineSymbol(const SymbolName& name, LongHex value);
  // Sorts the defined entries and makes them all searchable; returns their
  // count.
  std::uint16_t SortSymbols();
  // name is zero-terminated; one of more than eight characters is never
  // found.
  std::optional<SymbolValue> LookupSymbol(const char* name) const;
  // Position from 1; above the defined count the outputs are left alone.
  void GetSymbol(std::uint16_t position, SymbolName& name,
                 LongHex& value) const;

  std::uint16_t DefinedCount() const { return defined_; }

 private:
  struct SymbolEntry {
    SymbolName name{};
    LongHex value;
  };
  // Positions 1 to 500 are entries_[0] to entries_[499].
  std::array<SymbolEntry, kMaxSymbols> entries_{};
  std::uint16_t defined_ = 0;
  std::uint16_t searchable_ = 0;
  // True while nothing has been appended since the last sort.
  bool sorted_ = true;
};

}  // namespace vasko

#endif  // VASKO_ASSEMBLER_SYMBOLS_SYMBOL_TABLE_H_
