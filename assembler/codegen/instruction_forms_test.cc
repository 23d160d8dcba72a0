/*
 * Checks the instruction form table from two sides: against its own matching rule, and against the
 * instruction table in the guide. The matching tests try each source and destination mode pair,
 * absent operands included, and look at which row MatchLine returns. For the guide, the README
 * text is cut into table rows, and FromGuide turns each row into the same Accepted value that
 * FromRows builds from the matched forms. The last test compares the two for each opcode entry, so
 * a change to the forms or to the guide's table has to be made in both.
 */
#include "assembler/codegen/instruction_forms.h"

#include <gtest/gtest.h>

#include <bitset>
#include <fstream>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "optable/opcode_rows.h"

namespace vasko {
namespace {

using Mode = OperandMode;
// Mode numbers run from 0 to kNoOperand, so a loop below kModes also covers the operand that is
// absent.
constexpr int kModes = ModeNumber(Mode::kNoOperand) + 1;

// Which (source, destination) mode pairs an instruction accepts: bit
// s * kModes + d.
using Pairs = std::bitset<kModes * kModes>;

struct Accepted {
  Pairs pairs;
  std::uint8_t sizes = kUnsized;
};

// Only the operation word, the family and the two modes are set; the rest, the operation size
// among them, keeps LineState's defaults.
LineState StateOf(const OpcodeRecord& row, int s, int d) {
  LineState state;
  state.OpWord = row.BaseWord;
  state.FormFamily = FamilyOf(row.BaseWord, row.FormatFlags, row.OperandFlags);
  state.Src.mode = static_cast<Mode>(s);
  state.Dst.mode = static_cast<Mode>(d);
  return state;
}

// A refused mode counts as taken too: the row claims the line so that its slot can report the
// error.
bool Takes(const Slot& slot, Mode mode) {
  return Contains(slot.accepts | slot.refuses, mode);
}

// What the rows say of an entry: every pair of modes whose matching form
// places both operands, and the sizes of those forms.
Accepted FromRows(const OpcodeRecord& row) {
  Accepted a;
  for (int s = 0; s < kModes; ++s) {
    for (int d = 0; d < kModes; ++d) {
      const LineState state = StateOf(row, s, d);
      const Form& form = *MatchLine(state).form;
      // Matching is not enough here, because a row also matches through modes it refuses. Both
      // slots must accept before the pair counts as legal.
      if (Contains(form.src.accepts, state.Src.mode) &&
          Contains(form.dst.accepts, state.Dst.mode)) {
        a.pairs.set(static_cast<std::size_t>(s * kModes + d));
        // Sizes are merged over all accepting forms, so a size that only some of an entry's rows
        // allow is not told apart by mode pair.
        a.sizes |= form.sizes;
      }
    }
  }
  return a;
}

// No opcode entry may depend on the last-row fallback: even a wrong operand pair needs a row that
// refuses it and so can report it.
TEST(InstructionForms, EveryLineMatchesARowThatTakesBothOperands) {
  for (const OpcodeRecord& row : OpcodeRows()) {
    for (int s = 0; s < kModes; ++s) {
      for (int d = 0; d < kModes; ++d) {
        const LineState state = StateOf(row, s, d);
        const Form& form = *MatchLine(state).form;
        EXPECT_TRUE(Takes(form.src, state.Src.mode) &&
                    Takes(form.dst, state.Dst.mode))
            << TextView(row.Mnemonic) << " modes " << s << "," << d;
      }
    }
  }
}

// The match is the first row of the family, in table order, whose slots
// take both operands, and the family's last row when none does.
TEST(InstructionForms, TheMatchIsTheFirstRowOfTheFamilyThatTakesBoth) {
  for (std::size_t f = 0; f < static_cast<std::size_t>(Family::kCount); ++f) {
    const std::span<const Form> forms = FormsOf(static_cast<Family>(f));
    for (int s = 0; s < kModes; ++s) {
      for (int d = 0; d < kModes; ++d) {
        // The fallback when no row takes the pair; back() requires each family to have at least
        // one row.
        const Form* first = &forms.back();
        for (const Form& form : forms) {
          if (Takes(form.src, static_cast<Mode>(s)) &&
              Takes(form.dst, static_cast<Mode>(d))) {
            first = &form;
            break;
          }
        }
        // The operation word is left at its default, so the match has to follow from the family
        // and the modes alone.
        LineState state;
        state.FormFamily = static_cast<Family>(f);
        state.Src.mode = static_cast<Mode>(s);
        state.Dst.mode = static_cast<Mode>(d);
        EXPECT_EQ(MatchLine(state).form, first)
            << "family " << f << " modes " << s << "," << d;
      }
    }
  }
}

// Finds dead rows, such as one whose mode pairs are all taken by earlier rows of its family.
TEST(InstructionForms, EveryRowIsReachedBySomeEntry) {
  // Keyed by address, which works only while MatchLine returns pointers into the same array that
  // AllForms spans.
  std::map<const Form*, int> used;
  for (const OpcodeRecord& row : OpcodeRows()) {
    for (int s = 0; s < kModes; ++s) {
      for (int d = 0; d < kModes; ++d)
        ++used[MatchLine(StateOf(row, s, d)).form];
    }
  }
  for (const Form& form : AllForms()) {
    EXPECT_GT(used[&form], 0) << "row " << (&form - AllForms().data());
  }
}

// ---------------------------------------------------------------------------
// The guide's table of the 118 instructions says what the rows say.

std::string ReadReadme() {
  // If the file can't be opened the result is an empty string; InstructionTable then finds no
  // heading and the row count check fails.
  std::ifstream in(VASKO_README);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The operand classes of the guide, as mode sets.
ModeSet ClassOf(std::string_view name) {
  using namespace modes;  // NOLINT(google-build-using-namespace)
  static const std::map<std::string_view, ModeSet> kClasses = {
      {"<ea>", kAll},
      {"<data>", kData},
      {"<alt>", kAlterable},
      {"<data alt>", kDataAlterable},
      {"<mem alt>", kMemoryAlterable},
      {"<data but #>", kData & ~kImmediate},
      {"<control>", kControl},
      {"<control alt>", kControlAlterable},
      {"label", kAbsolute},
      {"list", kList},
      {"Dn", kDn},
      {"Dx", kDn},
      {"Dy", kDn},
      {"An", kAn},
      {"Ax", kAn},
      {"Ay", kAn},
      {"Rx", kDn | kAn},
      {"Ry", kDn | kAn},
      {"-(An)", kPreDecrement},
      {"-(Ax)", kPreDecrement},
      {"-(Ay)", kPreDecrement},
      {"(An)+", kPostIncrement},
      {"(Ax)+", kPostIncrement},
      {"(Ay)+", kPostIncrement},
      {"d(An)", kDisplacement},
      {"CCR", kCcr},
      {"SR", kSr},
      {"USP", kUsp},
  };
  // Any text after # gives the same class, so a range the guide states for an immediate is not
  // compared.
  if (!name.empty() && name[0] == '#') return kImmediate;
  const auto it = kClasses.find(name);
  // kNone marks a name that is not in the map. It differs from kAbsent, which is a real mode bit.
  return it == kClasses.end() ? kNone : it->second;
}

// The text without its parenthesized remarks (parentheses inside
// backquotes are operands).
std::string WithoutRemarks(std::string_view text) {
  std::string out;
  bool quoted = false;
  int depth = 0;
  // The depth rises before the copy and falls after it, so both parentheses of a remark are
  // dropped with its text: "`d(An)` (word)" becomes "`d(An)` ".
  for (char c : text) {
    if (c == '`') quoted = !quoted;
    if (!quoted && c == '(') ++depth;
    if (depth == 0) out += c;
    if (!quoted && c == ')' && depth > 0) --depth;
  }
  return out;
}

struct TableRow {
  std::string mnemonic, sizes, operands;
};

std::vector<TableRow> InstructionTable(const std::string& readme) {
  std::vector<TableRow> rows;
  const std::size_t start = readme.find("## The 118 instructions");
  if (start == std::string::npos) return rows;
  std::istringstream in(readme.substr(start));
  std::string line;
  bool in_table = false;
  while (std::getline(in, line)) {
    if (line.rfind("| Mnemonic |", 0) == 0) {
      in_table = true;
      continue;
    }
    if (!in_table || line.rfind("|---", 0) == 0) continue;
    // The first line that is not a row ends the table, so later tables in the guide are not read.
    if (line.rfind("| ", 0) != 0) break;
    std::vector<std::string> cells;
    std::size_t at = 2;
    while (at < line.size()) {
      // Cells are split at " | ", and the last one loses the closing " |". In "| NOP | none | none
      // |", 21 characters long, the last cell starts at 15 and takes 21 - 15 - 2 = 4 characters.
      const std::size_t end = line.find(" | ", at);
      cells.push_back(line.substr(
          at, end == std::string::npos ? line.size() - at - 2 : end - at));
      if (end == std::string::npos) break;
      at = end + 3;
    }
    if (cells.size() >= 3) rows.push_back({cells[0], cells[1], cells[2]});
  }
  return rows;
}

// What the guide says of one instruction.
Accepted FromGuide(const TableRow& row, std::string& unknown) {
  Accepted a;
  const std::string operands = WithoutRemarks(row.operands);
  std::vector<std::string> forms;
  for (std::size_t at = operands.find('`'); at != std::string::npos;) {
    const std::size_t end = operands.find('`', at + 1);
    forms.push_back(operands.substr(at + 1, end - at - 1));
    at = operands.find('`', end + 1);
  }
  // A row without backquoted operands still needs one form: the empty one gives the pair absent,
  // absent.
  if (forms.empty()) forms.push_back("");  // none
  for (const std::string& form : forms) {
    // A form without a comma is a source with an absent destination, so single-operand
    // instructions agree only if their rows hold the operand in src.
    const std::size_t comma = form.find(',');
    const std::string first = form.substr(0, comma);
    const std::string second =
        comma == std::string::npos ? "" : form.substr(comma + 1);
    const ModeSet src = first.empty() ? modes::kAbsent : ClassOf(first);
    const ModeSet dst = second.empty() ? modes::kAbsent : ClassOf(second);
    if (src == modes::kNone) unknown += " " + first;
    if (dst == modes::kNone) unknown += " " + second;
    // Each source mode is paired with each destination mode: `<data>,Dn` sets 11 x 1 pairs.
    for (int s = 0; s < kModes; ++s) {
      for (int d = 0; d < kModes; ++d) {
        if (Contains(src, static_cast<Mode>(s)) &&
            Contains(dst, static_cast<Mode>(d))) {
          a.pairs.set(static_cast<std::size_t>(s * kModes + d));
        }
      }
    }
  }
  // The size letters standing alone; .S is .B.
  std::string word;
  // The added space ends the last word. A run of capitals counts only if it is a single size
  // letter: "B, W, L" gives 1 | 2 | 4 = 7, and "none" leaves kUnsized.
  for (char c : WithoutRemarks(row.sizes) + " ") {
    if (c >= 'A' && c <= 'Z') {
      word += c;
      continue;
    }
    if (word == "B" || word == "S") a.sizes |= kSizeByte;
    if (word == "W") a.sizes |= kSizeWord;
    if (word == "L") a.sizes |= kSizeLong;
    word.clear();
  }
  return a;
}

std::string Describe(const Pairs& pairs) {
  std::string out;
  for (int s = 0; s < kModes; ++s) {
    for (int d = 0; d < kModes; ++d) {
      if (pairs.test(static_cast<std::size_t>(s * kModes + d))) {
        out += " " + std::to_string(s) + "," + std::to_string(d);
      }
    }
  }
  return out;
}

TEST(InstructionForms, TheGuidesTableSaysWhatTheRowsSay) {
  const std::vector<TableRow> table = InstructionTable(ReadReadme());
  ASSERT_EQ(table.size(), kOpcodeCount) << "README.md not found or changed";
  // The pointers refer into table, which must not change while they are used. A mnemonic listed
  // twice keeps its last row.
  std::map<std::string, const TableRow*> by_name;
  for (const TableRow& row : table) by_name[row.mnemonic] = &row;
  for (const OpcodeRecord& entry : OpcodeRows()) {
    const std::string name(TextView(entry.Mnemonic));
    SCOPED_TRACE(name);
    const auto it = by_name.find(name);
    // This must stop the test, since the iterator is dereferenced below.
    ASSERT_NE(it, by_name.end()) << "missing from the table";
    std::string unknown;
    const Accepted guide = FromGuide(*it->second, unknown);
    const Accepted rows = FromRows(entry);
    EXPECT_EQ(unknown, "") << "operand classes the guide does not define";
    // Widened to int so that a failure prints numbers, not characters.
    EXPECT_EQ(int{guide.sizes}, int{rows.sizes}) << "sizes (1 B, 2 W, 4 L)";
    EXPECT_TRUE(guide.pairs == rows.pairs)
        << "modes (source,destination) only in the guide:"
        << Describe(guide.pairs & ~rows.pairs)
        << "; only in the rows:" << Describe(rows.pairs & ~guide.pairs);
  }
}

}  // namespace
}  // namespace vasko
