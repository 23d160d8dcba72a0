// The symbol table: up to 500 labels with their values, appended in pass 1,
// put in name order by a Shell sort, searched by binary search over the part
// sorted last (answered through an index built from that search after each
// sort), and read by position for the listing.
#ifndef VASKO_ASSEMBLER_SYMBOLS_SYMBOL_TABLE_H_
#define VASKO_ASSEMBLER_SYMBOLS_SYMBOL_TABLE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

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

// One entry as the listing reads it.
struct Symbol {
  SymbolName name{};
  LongHex value;
};

class SymbolTable {
 public:
  // Appends; false, and nothing stored, when 500 are defined.
  [[nodiscard]] bool DefineSymbol(const SymbolName& name, LongHex value);
  // Sorts the defined entries and makes them all searchable; returns their
  // count.
  std::uint16_t SortSymbols();
  // name is zero-terminated; one of more than eight characters is never
  // found. The answer of SearchSymbol, taken from the index.
  std::optional<SymbolValue> LookupSymbol(const char* name) const;
  // The same for the name that is the whole view, which holds no zero.
  std::optional<SymbolValue> LookupSymbol(std::string_view name) const;
  // The binary search itself over the entries sorted last, halving over
  // positions 1 to the searchable count: the entry it meets and whether a
  // neighbour has the same name. The index is built with it.
  std::optional<SymbolValue> SearchSymbol(const char* name) const;
  // Position from 1; nothing above the defined count.
  std::optional<Symbol> GetSymbol(std::uint16_t position) const;

  std::uint16_t DefinedCount() const { return defined_; }

 private:
  void BuildIndex();
  static std::size_t SlotOf(std::uint64_t key);
  // The index's answer for a name packed as it packs them.
  std::optional<SymbolValue> LookupKey(std::uint64_t key) const;

  // Positions 1 to 500 are entries_[0] to entries_[499].
  std::array<Symbol, kMaxSymbols> entries_{};
  std::uint16_t defined_ = 0;
  std::uint16_t searchable_ = 0;
  // True while nothing has been appended since the last sort.
  bool sorted_ = true;

  // Open addressing over every searchable name (its first eight characters
  // packed into a word, zeros behind its end), each with the search's
  // answer; a name not held meets an empty slot. One hashed probe instead
  // of nine compares on every operand that names a label: about 1% of a
  // run's instructions.
  struct Slot {
    std::uint64_t name = 0;
    LongHex value;
    bool used = false;
    bool duplicate = false;
  };
  static constexpr std::size_t kIndexSlots = 1024;  // a power of two
  static_assert(kIndexSlots >= 2 * kMaxSymbols);
  std::array<Slot, kIndexSlots> index_{};
};

}  // namespace vasko

#endif  // VASKO_ASSEMBLER_SYMBOLS_SYMBOL_TABLE_H_
