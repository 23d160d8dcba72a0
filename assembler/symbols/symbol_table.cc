#include "assembler/symbols/symbol_table.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "common/text.h"

namespace vasko {

namespace {

// Character by character by code, the zero below every character, so a name
// sorts before every longer name that begins with it.
int CompareNames(const SymbolName& a, const SymbolName& b) {
  // The same, the first eight characters as one word each: the first byte
  // that differs or is a zero in a decides. Memory order is significance
  // order only on a little-endian machine.
  if constexpr (std::endian::native == std::endian::little) {
    static_assert(kSymbolNameSize == sizeof(std::uint64_t) + 1);
    std::uint64_t wa;
    std::uint64_t wb;
    std::memcpy(&wa, a.data(), sizeof wa);
    std::memcpy(&wb, b.data(), sizeof wb);
    // A zero of a or a difference stops the compare.
    const std::uint64_t stops = ZeroByteFlags(wa) | (wa ^ wb);
    const std::size_t i = stops == 0 ? sizeof wa : FirstFlaggedByte(stops);
    // At i the names differ, or both hold a zero, or i is the last byte.
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
    return 0;
  }
  for (std::size_t i = 0; i < kSymbolNameSize; ++i) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
  return 0;
}

// The characters of a zero-terminated name before its zero, packed with the
// first lowest and zeros behind; nothing for more than eight characters.
std::optional<std::uint64_t> PackName(const char* name) {
  std::uint64_t packed = 0;
  for (std::size_t i = 0; i < kSymbolNameSize; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c == 0) return packed;
    if (i == kSymbolNameSize - 1) break;
    packed |= std::uint64_t{c} << (8 * i);
  }
  return std::nullopt;
}

// The characters at text, as a word of the machine's order.
template <typename Word>
std::uint64_t Block(const char* text) {
  Word word;
  std::memcpy(&word, text, sizeof word);
  return word;
}

// The same for a name of at most eight characters that is the whole view:
// two blocks of four (or two) characters, which overlap for a shorter name,
// in place of a character at a time and its zero test; with an expression's
// term looked up where it stands, about 5 instructions a line.
std::uint64_t PackName(std::string_view name) {
  const char* const text = name.data();
  const std::size_t n = name.size();
  if constexpr (std::endian::native == std::endian::little) {
    if (n >= 4) {
      return Block<std::uint32_t>(text) | Block<std::uint32_t>(text + n - 4)
                                              << (8 * (n - 4));
    }
    if (n >= 2) {
      return Block<std::uint16_t>(text) | Block<std::uint16_t>(text + n - 2)
                                              << (8 * (n - 2));
    }
  }
  std::uint64_t packed = 0;
  for (std::size_t i = 0; i < n; ++i) {
    packed |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
  }
  return packed;
}

}  // namespace

bool SymbolTable::DefineSymbol(const SymbolName& name, LongHex value) {
  if (defined_ >= kMaxSymbols) return false;
  entries_[defined_] = Symbol{name, value};
  ++defined_;
  sorted_ = false;
  return true;
}

std::uint16_t SymbolTable::SortSymbols() {
  // Nothing appended since the last sort: the sort would exchange nothing.
  if (sorted_) return defined_;
  searchable_ = defined_;
  sorted_ = true;

  // Shell sort over positions 1..n with gaps halving from (n + 1) / 2. Which
  // of several equal names a lookup meets depends on this exact order of
  // exchanges. Each i inserts position i into its gap chain, whose lower
  // part is already in order, so once a comparison exchanges nothing the
  // rest of the walk down to position 1 would exchange nothing either and
  // is skipped.
  const int count = defined_;
  auto at = [this](int position) -> Symbol& {
    return entries_[static_cast<std::size_t>(position - 1)];
  };
  for (int gap = (count + 1) / 2; gap > 0; gap /= 2) {
    for (int i = gap; i <= count; ++i) {
      for (int j = i - gap; j >= 1; j -= gap) {
        if (CompareNames(at(j).name, at(j + gap).name) <= 0) break;
        std::swap(at(j), at(j + gap));
      }
    }
  }
  BuildIndex();
  return defined_;
}

std::optional<SymbolValue> SymbolTable::SearchSymbol(const char* name) const {
  if (name == nullptr) return std::nullopt;

  SymbolName key{};
  std::size_t length = 0;
  while (length < kSymbolNameSize && name[length] != '\0') {
    key[length] = name[length];
    ++length;
  }
  // More than eight characters.
  if (length == kSymbolNameSize) return std::nullopt;

  int low = 1;
  int high = searchable_;
  int mid = 0;
  bool found = false;
  do {
    mid = (low + high) / 2;
    // An empty range gives mid 0, which counts as the key being greater.
    const int order = mid == 0 ? 1 : CompareNames(key, entries_[mid - 1].name);
    if (order < 0) {
      high = mid - 1;
    } else if (order > 0) {
      low = mid + 1;
    } else {
      found = true;
    }
  } while (!found && high >= low);
  if (!found) return std::nullopt;

  const SymbolName& hit = entries_[mid - 1].name;
  const bool duplicate =
      (mid > 1 && CompareNames(entries_[mid - 2].name, hit) == 0) ||
      (mid < searchable_ && CompareNames(entries_[mid].name, hit) == 0);
  return SymbolValue{entries_[mid - 1].value, duplicate};
}

// Fibonacci hashing: the top bits of the product.
std::size_t SymbolTable::SlotOf(std::uint64_t key) {
  constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15u;
  constexpr int kSlotBits = std::countr_zero(kIndexSlots);
  return static_cast<std::size_t>((key * kGolden) >> (64 - kSlotBits));
}

void SymbolTable::BuildIndex() {
  index_.fill(Slot{});
  for (std::size_t p = 0; p < searchable_; ++p) {
    const SymbolName& name = entries_[p].name;
    // A ninth character that is not a zero: the name is never found.
    const std::optional<std::uint64_t> key = PackName(name.data());
    if (!key) continue;
    std::size_t slot = SlotOf(*key);
    while (index_[slot].used && index_[slot].name != *key) {
      slot = (slot + 1) % kIndexSlots;
    }
    if (index_[slot].used) continue;  // an earlier equal name
    const std::optional<SymbolValue> met = SearchSymbol(name.data());
    // The table is in order after a sort, so the search meets every name
    // it holds.
    if (!met) continue;
    index_[slot] = Slot{*key, met->value, true, met->duplicate};
  }
}

// Out of line: in line in the label check of pass 2 it costs about 10
// instructions a line of register traffic there.
[[gnu::noinline]] std::optional<SymbolValue> SymbolTable::LookupSymbol(
    const char* name) const {
  if (name == nullptr) return std::nullopt;
  const std::optional<std::uint64_t> key = PackName(name);
  if (!key) return std::nullopt;
  return LookupKey(*key);
}

std::optional<SymbolValue> SymbolTable::LookupSymbol(
    std::string_view name) const {
  // More than eight characters.
  if (name.size() >= kSymbolNameSize) return std::nullopt;
  return LookupKey(PackName(name));
}

std::optional<SymbolValue> SymbolTable::LookupKey(std::uint64_t key) const {
  for (std::size_t slot = SlotOf(key);; slot = (slot + 1) % kIndexSlots) {
    const Slot& s = index_[slot];
    if (!s.used) return std::nullopt;
    if (s.name == key) return SymbolValue{s.value, s.duplicate};
  }
}

std::optional<Symbol> SymbolTable::GetSymbol(std::uint16_t position) const {
  // Position 0 names no entry.
  if (position < 1 || position > defined_) return std::nullopt;
  return entries_[position - 1];
}

}  // namespace vasko
