/*
 * Checks the symbol table's order, duplicate flags, limits and lookups, first on small hand-made
 * tables and then on random ones. Define fills a table, SortSymbols makes its entries searchable,
 * and Lookup and Contents flatten the answers into plain values that compare directly.
 * LiteralTable repeats the sort and the search without shortcuts, so agreement with it pins which
 * of several equal names is met. A lookup reflects the last sort only, so a test must sort before
 * it expects a name to be found.
 */
#include "assembler/symbols/symbol_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/text.h"

namespace vasko {
namespace {

SymbolName Name(std::string_view text) {
  SymbolName name{};
  SetText(name, text);
  return name;
}

// A fatal assertion leaves only the function it stands in, so after a refused definition the
// calling test still runs on.
void Define(SymbolTable& table, std::string_view name, std::uint32_t value) {
  ASSERT_TRUE(table.DefineSymbol(Name(name), LongHex(value))) << name;
}

struct Found {
  bool found;
  std::uint32_t value;
  bool duplicate;
};

// A miss becomes zeros rather than an empty optional, so tests can read value without checking
// found first.
Found Lookup(const SymbolTable& table, const char* name) {
  const std::optional<SymbolValue> hit = table.LookupSymbol(name);
  if (!hit) return {false, 0, false};
  return {true, hit->value.Value(), hit->duplicate};
}

std::vector<std::pair<std::string, std::uint32_t>> Contents(
    const SymbolTable& table) {
  std::vector<std::pair<std::string, std::uint32_t>> out;
  for (std::uint16_t p = 1; p <= table.DefinedCount(); ++p) {
    const std::optional<Symbol> symbol = table.GetSymbol(p);
    out.emplace_back(std::string(TextView(symbol->name)),
                     symbol->value.Value());
  }
  return out;
}

TEST(SymbolTableTest, SortsByCharacterCodeWithShorterNamesFirst) {
  SymbolTable table;
  // The character \xC4 is 196 when unsigned and belongs after Z at 90; as a signed char it would
  // be negative and come first.
  for (const char* n : {"B", "A1", "AB", "A", "LOOP1", "LOOP", "\xC4", "Z"}) {
    Define(table, n, 0);
  }
  const std::uint16_t n = table.SortSymbols();
  EXPECT_EQ(n, 8);
  std::vector<std::string> names;
  for (const auto& [name, value] : Contents(table)) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "A1", "AB", "B", "LOOP",
                                             "LOOP1", "Z", "\xC4"}));
}

TEST(SymbolTableTest, EmptyTableSortsToZero) {
  SymbolTable table;
  // A new table already counts as sorted, so this returns before BuildIndex; the lookup then meets
  // an unused slot at once.
  EXPECT_EQ(table.SortSymbols(), 0);
  EXPECT_FALSE(Lookup(table, "A").found);
}

TEST(SymbolTableTest, OnlyNamesSortedLastAreSearchable) {
  SymbolTable table;
  Define(table, "START", 0x1000);
  EXPECT_FALSE(Lookup(table, "START").found) << "before any sort";
  EXPECT_EQ(table.SortSymbols(), 1);
  Define(table, "LATER", 0x2000);
  EXPECT_EQ(Lookup(table, "START").value, 0x1000u);
  const Found later = Lookup(table, "LATER");
  EXPECT_FALSE(later.found) << "defined after the last sort";
  EXPECT_EQ(later.value, 0u);
  EXPECT_FALSE(later.duplicate);
  EXPECT_EQ(table.SortSymbols(), 2);
  const Found now = Lookup(table, "LATER");
  EXPECT_TRUE(now.found);
  EXPECT_EQ(now.value, 0x2000u);
  EXPECT_FALSE(now.duplicate);
}

TEST(SymbolTableTest, NameLongerThanEightIsNeverFound) {
  SymbolTable table;
  Define(table, "ABCDEFGH", 5);
  table.SortSymbols();
  EXPECT_TRUE(Lookup(table, "ABCDEFGH").found);
  EXPECT_FALSE(Lookup(table, "ABCDEFGHI").found);
  EXPECT_FALSE(Lookup(table, "ABCDEFGHIJKLMNOP").found);
  // Seven characters pack with a zero top byte, so the word differs from that of ABCDEFGH. The
  // empty name packs to 0, which only the used flag tells from an unfilled slot.
  EXPECT_FALSE(Lookup(table, "ABCDEFG").found);
  EXPECT_FALSE(Lookup(table, "").found);
}

// Which of several equal names is met follows from the exact exchanges of
// the sort and the path of the binary search.
TEST(SymbolTableTest, DuplicatesAreFlaggedAndTheSortDecidesWhichIsMet) {
  struct Case {
    std::vector<std::pair<std::string, std::uint32_t>> defined;
    const char* name;
    std::uint32_t value;
  };
  // clang-format off
  const Case cases[] = {
      {{{"LOOP", 1}, {"LOOP", 2}}, "LOOP", 1},
      {{{"X", 1}, {"X", 2}, {"X", 3}}, "X", 2},
      {{{"A", 0}, {"B", 1}, {"B", 2}}, "B", 1},
      // The gap-2 exchange moves the first B behind the second.
      {{{"B", 1}, {"B", 2}, {"A", 0}}, "B", 2},
      {{{"C", 0}, {"D", 1}, {"A", 0}, {"D", 2}, {"B", 0}}, "D", 2},
  };
  // clang-format on
  for (const Case& c : cases) {
    // In the last case the first gap is (5 + 1) / 2 = 3, which exchanges D 1 at position 2 with B
    // at position 5, so D 2 ends at 4 and D 1 at 5. The search tries position 3, finds C, then
    // tries (4 + 5) / 2 = 4 and meets D 2.
    SymbolTable table;
    for (const auto& [name, value] : c.defined) Define(table, name, value);
    table.SortSymbols();
    const Found f = Lookup(table, c.name);
    EXPECT_TRUE(f.found);
    EXPECT_TRUE(f.duplicate);
    EXPECT_EQ(f.value, c.value) << "first case value " << c.defined[0].second;
  }
}

TEST(SymbolTableTest, FiveHundredFitAndTheNextIsRefused) {
  SymbolTable table;
  for (int i = 0; i < 500; ++i) {
    Define(table, "L" + std::to_string(i), static_cast<std::uint32_t>(i));
  }
  EXPECT_FALSE(table.DefineSymbol(Name("EXTRA"), LongHex(7)));
  EXPECT_EQ(table.DefinedCount(), 500);
  const std::uint16_t n = table.SortSymbols();
  EXPECT_EQ(n, 500);
  EXPECT_FALSE(Lookup(table, "EXTRA").found);
  // By character code L10 sorts before L2, so entries do move; a right value for each shows that
  // it travels with its name.
  for (int i = 0; i < 500; ++i) {
    const Found f = Lookup(table, ("L" + std::to_string(i)).c_str());
    ASSERT_TRUE(f.found) << i;
    EXPECT_EQ(f.value, static_cast<std::uint32_t>(i));
    EXPECT_FALSE(f.duplicate);
  }
}

TEST(SymbolTableTest, GetSymbolOutsideTheTableGivesNothing) {
  SymbolTable table;
  Define(table, "ONE", 1);
  // 0 would index before the first entry, 2 is the first position past the single entry, and 65535
  // is the largest value the parameter can hold.
  for (std::uint16_t position : {0, 2, 500, 65535}) {
    EXPECT_FALSE(table.GetSymbol(position)) << position;
  }
  const std::optional<Symbol> one = table.GetSymbol(1);
  ASSERT_TRUE(one);
  EXPECT_EQ(TextView(one->name), "ONE");
  EXPECT_EQ(one->value.Value(), 1u);
}

// The procedure exactly as written: every inner walk continues down to
// position 1, and the search compares the key against the middle entry.
class LiteralTable {
 public:
  void Define(const std::string& name, std::uint32_t value) {
    entries_.emplace_back(name, value);
  }
  void Sort() {
    const int n = static_cast<int>(entries_.size());
    searchable_ = n;
    int gap = (n + 1) / 2;
    while (gap > 0) {
      for (int i = gap; i <= n; ++i) {
        int j = i - gap;
        while (j >= 1) {
          // Strictly greater, so equal names are not exchanged, as in SortSymbols; exchanging them
          // would change which duplicate a lookup meets.
          if (entries_[j - 1].first > entries_[j + gap - 1].first) {
            std::swap(entries_[j - 1], entries_[j + gap - 1]);
          }
          j -= gap;
        }
      }
      gap /= 2;
    }
  }
  Found Lookup(const std::string& key) const {
    int low = 1, high = searchable_, mid = 0;
    bool found = false;
    do {
      mid = (low + high) / 2;
      // With no entries the range is 1 to 0 and mid is 0, so there is no entry to read. The key
      // counts as greater, and the loop ends because high is still below low.
      const int order = mid == 0 ? 1 : key.compare(entries_[mid - 1].first);
      if (order < 0)
        high = mid - 1;
      else if (order > 0)
        low = mid + 1;
      else
        found = true;
    } while (!found && high >= low);
    if (!found) return {false, 0, false};
    const std::string& hit = entries_[mid - 1].first;
    const bool dup = (mid > 1 && entries_[mid - 2].first == hit) ||
                     (mid < searchable_ && entries_[mid].first == hit);
    return {true, entries_[mid - 1].second, dup};
  }
  const std::vector<std::pair<std::string, std::uint32_t>>& Entries() const {
    return entries_;
  }

 private:
  std::vector<std::pair<std::string, std::uint32_t>> entries_;
  int searchable_ = 0;
};

// Names of one to three letters out of three give 3 + 9 + 27 = 39 possibilities, so a round of 40
// or more definitions must repeat one.
TEST(SymbolTableTest, MatchesTheLiteralProcedureOnManyDuplicates) {
  std::mt19937 random(20261222);
  const std::string letters = "ABC";
  for (int round = 0; round < 30; ++round) {
    SymbolTable table;
    LiteralTable literal;
    const int count = 1 + static_cast<int>(random() % 500);
    std::uint32_t value = 0;
    for (int k = 0; k < count; ++k) {
      std::string name;
      const int length = 1 + static_cast<int>(random() % 3);
      for (int c = 0; c < length; ++c) name += letters[random() % 3];
      // Each definition in a round gets its own value, so comparing values shows which of several
      // equal names was met.
      Define(table, name, ++value);
      literal.Define(name, value);
      // Sort now and then, as the evaluator does during pass 1.
      if (random() % 40 == 0 || k == count - 1) {
        table.SortSymbols();
        literal.Sort();
        // The whole arrangement is compared, equal names included, since the next sort starts from
        // it and a difference could carry on.
        ASSERT_EQ(Contents(table), literal.Entries()) << "round " << round;
        for (const auto& [probe, v] : literal.Entries()) {
          const Found want = literal.Lookup(probe);
          const Found got = Lookup(table, probe.c_str());
          ASSERT_EQ(got.found, want.found) << probe;
          ASSERT_EQ(got.value, want.value) << probe;
          ASSERT_EQ(got.duplicate, want.duplicate) << probe;
        }
        // The index gives the search's answer for names it lacks too.
        for (const char* absent : {"", "D", "AAAA", "ABCABCABC", "AB\xC4"}) {
          ASSERT_FALSE(table.LookupSymbol(absent)) << absent;
        }
      }
    }
  }
}

// The index answers exactly as the search it was built with, for names of
// every length up to the limit and past it, present or not, after sorts at
// any point, whether the name ends at a zero or with its view (the view
// taken from a longer text, as an expression's term is).
TEST(SymbolTableTest, IndexGivesTheAnswerOfTheSearch) {
  std::mt19937 random(20261225);
  const std::string letters = "AB\xC4";
  auto random_name = [&](int shortest, int longest) {
    std::string name;
    const int length =
        shortest + static_cast<int>(random() % (longest - shortest + 1));
    for (int c = 0; c < length; ++c) name += letters[random() % 3];
    return name;
  };
  for (int round = 0; round < 20; ++round) {
    SymbolTable table;
    const int count = 1 + static_cast<int>(random() % 500);
    for (int k = 0; k < count; ++k) {
      Define(table, random_name(1, 8), static_cast<std::uint32_t>(k));
      if (random() % 25 != 0 && k != count - 1) continue;
      table.SortSymbols();
      for (int probe = 0; probe < 200; ++probe) {
        // Lengths 0 and 9 are never defined and must miss. On a little-endian machine the lengths
        // between take the one, two and four character paths of the packing.
        const std::string name = random_name(0, 9);
        const std::optional<SymbolValue> want =
            table.SearchSymbol(name.c_str());
        const std::optional<SymbolValue> got = table.LookupSymbol(name.c_str());
        // Text goes on after the name, so a lookup that read past the view would pack the + as
        // well: for AB the view is the first two characters of AB+AB.
        const std::string text = name + "+AB";
        const std::optional<SymbolValue> in_view =
            table.LookupSymbol(std::string_view(text).substr(0, name.size()));
        ASSERT_EQ(got.has_value(), want.has_value()) << name;
        ASSERT_EQ(in_view.has_value(), want.has_value()) << name;
        if (!want) continue;
        ASSERT_EQ(got->value, want->value) << name;
        ASSERT_EQ(got->duplicate, want->duplicate) << name;
        ASSERT_EQ(in_view->value, want->value) << name;
        ASSERT_EQ(in_view->duplicate, want->duplicate) << name;
      }
    }
  }
}

// A stored name with a ninth character is never met, by either way.
TEST(SymbolTableTest, StoredNameWithANinthCharacterIsNeverFound) {
  SymbolTable table;
  SymbolName long_name{};
  // Fills all nine places, leaving no zero: BuildIndex skips the name, and the binary search
  // compares N with the key's zero in the ninth place.
  for (char& c : long_name) c = 'N';
  ASSERT_TRUE(table.DefineSymbol(long_name, LongHex(1)));
  table.SortSymbols();
  EXPECT_FALSE(table.SearchSymbol("NNNNNNNN"));
  EXPECT_FALSE(table.LookupSymbol("NNNNNNNN"));
}

}  // namespace
}  // namespace vasko
