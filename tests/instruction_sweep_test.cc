// Sweeps every mnemonic of the table with every suffix and every pair of a
// representative set of operand kinds through both passes, the register
// numbers varied from line to line. Every line, accepted or not, must keep
// the length pass 1 gave it. Every line vasko accepts without an error is
// then assembled by GNU as for the 68000 as well, which must accept the same
// statement and give the same bytes, except for the deliberate differences
// listed below. Lines vasko rejects are not compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/codegen/codegen_test_support.h"
#include "common/text.h"
#include "optable/opcode_record.h"
#include "optable/opcode_rows.h"
#include "platform/test_platform.h"
#include "tests/gnu_as_support.h"

namespace vasko {
namespace {

using codegen_test::Assemble;
using codegen_test::LineResult;

constexpr char kGnuSource[] = "sweep.s";
constexpr char kLinePrefix[] = "ln_";
constexpr char kEndLabel[] = "ln_end";
// Lines of the GNU source before the first statement.
constexpr int kGnuHeaderLines = 1;
constexpr std::size_t kFailuresShown = 60;
// Lines of each accepted form, each with other registers and values.
constexpr int kVariantsPerForm = 8;
// Enough to try every value of the longest table of values.
constexpr int kVariantsPerValueRefusedForm = 8;

// ---------------------------------------------------------------------------
// Operand kinds, each written in both syntaxes with the value vasko gives it.

enum class Kind : std::uint8_t {
  kNone,
  kDataReg,
  kAddrReg,
  kIndirect,
  kPostInc,
  kPreDec,
  kDisp,
  kIndex,
  kAbsShort,
  kAbsLong,
  kPcDisp,
  kPcIndex,
  kSmallImm,
  kLargeImm,
  kSr,
  kCcr,
  kUsp,
  kList,
  kTarget,  // an address relative to the line, for the branches
  kAny,     // in the table of differences: every kind
};
constexpr int kKindCount = static_cast<int>(Kind::kAny);

struct Operand {
  std::string vasko;
  std::string gnu;
  std::string gnuShort;  // an absolute long made short by JMP.S and JSR.S
};

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

std::string Hex(std::uint32_t value) {
  std::ostringstream out;
  out << std::hex << std::uppercase << value;
  return out.str();
}

// Register n of a kind letter; A7 is written as SP on every other use.
std::string Register(char letter, int n, int variant) {
  if (letter == 'A' && n == 7 && variant % 2 == 0) return "SP";
  return std::string(1, letter) + std::to_string(n);
}

// An index register with its size as vasko writes it and as GNU does (GNU
// wants the size spelled out).
Operand IndexRegister(int n, int variant) {
  switch (variant % 5) {
    case 0:
      return {"D" + std::to_string(n), "d" + std::to_string(n) + ".w", ""};
    case 1:
      return {"A" + std::to_string(n) + ".L", "a" + std::to_string(n) + ".l",
              ""};
    case 2:
      return {"D" + std::to_string(n) + ".L", "d" + std::to_string(n) + ".l",
              ""};
    case 3:
      return {"A" + std::to_string(n) + ".W", "a" + std::to_string(n) + ".w",
              ""};
    default: return {"SP", "a7.w", ""};
  }
}

struct Spelled {
  const char* vasko;
  std::int32_t value;
};

Operand MakeOperand(Kind kind, int variant) {
  const int reg = variant % 8;
  const int index = (variant * 5 + 3) % 8;
  const std::string an = Register('A', reg, variant / 8);
  const std::string gan = Lower(an);
  const std::string dn = "D" + std::to_string(reg);
  const std::string gdn = Lower(dn);
  const Operand xi = IndexRegister(index, variant / 3);
  static constexpr std::int32_t kDisplacements[] = {100,    -2, 32767,
                                                    -32768, 6,  1234};
  static constexpr std::int32_t kBriefDisplacements[] = {-4, 6, 127, -128, 50};
  // clang-format off
  static constexpr Spelled kShortAddresses[] = {
      {"$1234", 0x1234}, {"$FFF0", -16}, {"$7FFE", 0x7FFE}, {"$8000", -32768}};
  static constexpr std::uint32_t kLongAddresses[] = {0x12345678, 0x00020000,
                                                     0xFFFF0000, 0x00001234};
  static constexpr std::int32_t kPcDisplacements[] = {10, -6, 32766, -100};
  static constexpr std::int32_t kPcBriefDisplacements[] = {6, -8, 126, -128};
  static constexpr Spelled kLargeImmediates[] = {{"$1234", 0x1234},
                                                 {"$8000", -32768},
                                                 {"1000", 1000},
                                                 {"-300", -300},
                                                 {"$7FFF", 0x7FFF}};
  static constexpr const char* kLists[] = {"D0-D3/A6", "D1/A7", "A0-A2/D5",
                                           "D0-D7/A0-A6", "D2/D4/A1-A3"};
  static constexpr int kTargets[] = {4, 10, -2, 64, -100, 1000, 126, -128};
  auto pick = [variant](const auto& table) {
    return table[static_cast<std::size_t>(variant) % std::size(table)];
  };
  // clang-format on
  switch (kind) {
    case Kind::kNone:
    case Kind::kAny: return {};
    case Kind::kDataReg: return {dn, gdn, ""};
    case Kind::kAddrReg: return {an, gan, ""};
    case Kind::kIndirect: return {"(" + an + ")", "(" + gan + ")", ""};
    case Kind::kPostInc: return {"(" + an + ")+", "(" + gan + ")+", ""};
    case Kind::kPreDec: return {"-(" + an + ")", "-(" + gan + ")", ""};
    case Kind::kDisp: {
      const std::string d = std::to_string(pick(kDisplacements));
      return {d + "(" + an + ")", d + "(" + gan + ")", ""};
    }
    case Kind::kIndex: {
      const std::string d = std::to_string(pick(kBriefDisplacements));
      return {d + "(" + an + "," + xi.vasko + ")",
              d + "(" + gan + "," + xi.gnu + ")", ""};
    }
    case Kind::kAbsShort: {
      const Spelled a = pick(kShortAddresses);
      return {std::string(a.vasko) + ".W",
              "(" + std::to_string(a.value) + ").w", ""};
    }
    case Kind::kAbsLong: {
      const std::uint32_t a = pick(kLongAddresses);
      return {"$" + Hex(a), "(0x" + Hex(a) + ").l",
              "(" + std::to_string(static_cast<std::int32_t>(a)) + ").w"};
    }
    case Kind::kPcDisp: {
      const std::string d = std::to_string(pick(kPcDisplacements));
      return {d + "(PC)", d + "(pc)", ""};
    }
    case Kind::kPcIndex: {
      const std::string d = std::to_string(pick(kPcBriefDisplacements));
      return {d + "(PC," + xi.vasko + ")", d + "(pc," + xi.gnu + ")", ""};
    }
    case Kind::kSmallImm: {
      const std::string n = std::to_string(1 + variant % 8);
      return {"#" + n, "#" + n, ""};
    }
    case Kind::kLargeImm: {
      const Spelled i = pick(kLargeImmediates);
      return {std::string("#") + i.vasko, "#" + std::to_string(i.value), ""};
    }
    case Kind::kSr: return {"SR", "sr", ""};
    case Kind::kCcr: return {"CCR", "ccr", ""};
    case Kind::kUsp: return {"USP", "usp", ""};
    case Kind::kList: {
      const std::string list = pick(kLists);
      return {list, Lower(list), ""};
    }
    case Kind::kTarget: {
      const int n = pick(kTargets);
      const std::string offset = (n < 0 ? "" : "+") + std::to_string(n);
      return {"*" + offset, "." + offset, ""};
    }
  }
  return {};
}

constexpr std::string_view kSuffixes[] = {"", ".B", ".W", ".L", ".S"};

bool IsBranch(const OpcodeRecord& row) {
  return (row.FormatFlags & (kFmtBranch | kFmtDbcc)) != 0;
}

struct SweepLine {
  std::string mnemonic;
  std::string_view suffix;
  Kind src = Kind::kNone;
  Kind dst = Kind::kNone;
  std::string vasko;  // the source line, with the blank before the opcode
  std::string gnu;    // the same statement for GNU as
};

bool IsOneOf(std::string_view name, std::string_view list) {
  std::size_t at = 0;
  while (at <= list.size()) {
    const std::size_t end = std::min(list.find(' ', at), list.size());
    if (list.substr(at, end - at) == name) return true;
    at = end + 1;
  }
  return false;
}

// The GNU spelling of the opcode: branches name their form (.S and .B short,
// anything else the word form), and GNU knows EXG, ABCD, SBCD, DBcc, JMP
// and JSR only without a size.
std::string GnuOpcode(const OpcodeRecord& row, std::string_view mnemonic,
                      std::string_view suffix) {
  const std::string name = Lower(mnemonic);
  if ((row.FormatFlags & kFmtBranch) != 0) {
    return name + (suffix == ".S" || suffix == ".B" ? ".s" : ".w");
  }
  if ((row.FormatFlags & kFmtDbcc) != 0 ||
      IsOneOf(mnemonic, "EXG ABCD SBCD JMP JSR")) {
    return name;
  }
  if (suffix == ".S") return name + ".b";
  return name + Lower(suffix);
}

// One line of the entry with the suffix and operand kinds; variant picks the
// registers and values.
SweepLine MakeLine(const OpcodeRecord& row, std::string_view suffix, Kind src,
                   Kind dst, int variant) {
  const std::string mnemonic(TextView(row.Mnemonic));
  const Operand a = MakeOperand(src, variant);
  const Operand b = MakeOperand(dst, variant * 7 + 1);
  SweepLine line{mnemonic, suffix, src, dst, "", ""};
  line.vasko = " " + mnemonic + std::string(suffix);
  line.gnu = GnuOpcode(row, mnemonic, suffix);
  const bool short_jump = IsOneOf(mnemonic, "JMP JSR") &&
                          (suffix == ".S" || suffix == ".B") &&
                          src == Kind::kAbsLong;
  if (src != Kind::kNone || dst != Kind::kNone) {
    line.vasko += " " + a.vasko;
    line.gnu += " " + (short_jump ? a.gnuShort : a.gnu);
  }
  if (dst != Kind::kNone) {
    line.vasko += "," + b.vasko;
    line.gnu += "," + b.gnu;
  }
  return line;
}

// Every suffix and every pair of kinds, once each; the target kind only for
// the branches.
std::vector<SweepLine> LinesOf(const OpcodeRecord& row, int& variant) {
  const bool branch = IsBranch(row);
  std::vector<SweepLine> lines;
  for (std::string_view suffix : kSuffixes) {
    for (int s = 0; s < kKindCount; ++s) {
      for (int d = 0; d < kKindCount; ++d) {
        const Kind src = static_cast<Kind>(s);
        const Kind dst = static_cast<Kind>(d);
        if (!branch && (src == Kind::kTarget || dst == Kind::kTarget)) {
          continue;
        }
        lines.push_back(MakeLine(row, suffix, src, dst, variant++));
      }
    }
  }
  return lines;
}

// ---------------------------------------------------------------------------
// Lines vasko encodes on purpose unlike GNU as. vasko takes the mnemonic and
// its size as written; GNU as picks a shorter or more specific instruction.

constexpr std::string_view kDecrementBranches =
    "DBCC DBCS DBEQ DBF DBGE DBGT DBHI DBLE DBLS DBLT DBMI DBNE DBPL DBRA DBT "
    "DBVC DBVS";

struct Deliberate {
  std::string_view mnemonics;  // blank-separated
  std::string_view suffixes;   // blank-separated; empty: any
  Kind src;
  Kind dst;
  const char* reason;
};

// clang-format off
constexpr Deliberate kDeliberate[] = {
    {"MOVE", ".L", Kind::kSmallImm, Kind::kDataReg,
     "MOVE is MOVE; GNU as picks MOVEQ"},
    {"ADD SUB", "", Kind::kSmallImm, Kind::kAny,
     "ADD and SUB with an immediate stay themselves; GNU as picks ADDQ and "
     "SUBQ"},
    {"ADD SUB AND OR CMP", "", Kind::kLargeImm, Kind::kAny,
     "an immediate source keeps the instruction written; GNU as picks ADDI, "
     "SUBI, ANDI, ORI, CMPI"},
    {"AND OR CMP", "", Kind::kSmallImm, Kind::kAny,
     "an immediate source keeps the instruction written; GNU as picks ANDI, "
     "ORI, CMPI"},
    {kDecrementBranches, "", Kind::kDataReg, Kind::kAbsShort,
     "GNU as emits a zero displacement and no relocation for a DBcc to an "
     "absolute address"},
    {kDecrementBranches, "", Kind::kDataReg, Kind::kAbsLong,
     "GNU as emits a zero displacement and no relocation for a DBcc to an "
     "absolute address"},
};
// clang-format on

bool Matches(Kind want, Kind have) {
  return want == Kind::kAny || want == have;
}

const Deliberate* DeliberateFor(const SweepLine& line) {
  for (const Deliberate& d : kDeliberate) {
    if (IsOneOf(line.mnemonic, d.mnemonics) &&
        (d.suffixes.empty() || IsOneOf(line.suffix, d.suffixes)) &&
        Matches(d.src, line.src) && Matches(d.dst, line.dst)) {
      return &d;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Running GNU as.

struct GnuResult {
  std::string failure;                          // the tools could not be run
  std::map<std::size_t, std::string> rejected;  // line index -> message
  std::vector<std::uint32_t> starts;            // per line, then the end
  std::string image;
};

// One GNU as run over the statements; on errors the rejected lines are
// named and no image is made.
GnuResult RunGnu(const TempDir& dir,
                 const std::vector<const SweepLine*>& lines) {
  GnuResult result;
  std::string source = "\t.text\n";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    source += kLinePrefix + std::to_string(i) + ":\t" + lines[i]->gnu + "\n";
  }
  source += std::string(kEndLabel) + ":\n";
  // Linked at 0, where vasko starts, for the branches to absolute targets.
  const gnu::GnuBuild build = gnu::BuildWithGnu(dir, kGnuSource, source, 0);
  if (!build.missing.empty()) {
    result.failure = build.missing;
    return result;
  }
  if (build.as_status != 0) {
    const std::string tag = std::string(kGnuSource) + ":";
    std::istringstream out(build.as_output);
    std::string message;
    while (std::getline(out, message)) {
      if (message.rfind(tag, 0) != 0) continue;
      const std::size_t number =
          std::strtoul(message.c_str() + tag.size(), nullptr, 10);
      if (number > static_cast<std::size_t>(kGnuHeaderLines) &&
          number <= lines.size() + kGnuHeaderLines) {
        result.rejected.emplace(number - kGnuHeaderLines - 1, message);
      }
    }
    if (result.rejected.empty()) {
      result.failure = "GNU as failed:\n" + build.as_output.substr(0, 2000);
    }
    return result;
  }
  if (!build.failure.empty()) {
    result.failure = build.failure;
    return result;
  }
  result.image = build.image;
  result.starts.assign(lines.size() + 1, 0);
  std::size_t found = 0;
  for (std::size_t index = 0; index <= lines.size(); ++index) {
    const std::string name = index == lines.size()
                                 ? std::string(kEndLabel)
                                 : kLinePrefix + std::to_string(index);
    const auto at = build.symbols.find(name);
    if (at == build.symbols.end()) continue;
    result.starts[index] = at->second;
    ++found;
  }
  if (found != lines.size() + 1) {
    result.failure = "objdump did not list every line label";
  }
  return result;
}

// vasko's bytes of a line, from its listed digits.
std::string HexOfListing(const LineResult& r) {
  std::string text = r.Text();
  std::string out;
  for (char c : text) {
    if (c != ' ') out += c;
  }
  return out.empty() ? "(none)" : out;
}

// ---------------------------------------------------------------------------
// The sweep, run once for the tests below.

struct Sweep {
  std::vector<SweepLine> lines;           // the accepted ones
  std::vector<std::string> lengthFaults;  // pass 1 and pass 2 disagree
  std::vector<std::size_t> accepted;      // compared with GNU as
  std::vector<std::size_t> deliberate;    // accepted, not compared
  std::vector<int> deliberateUses;        // per table entry
  std::size_t rejected = 0;
  std::size_t swept = 0;
  std::set<std::string> mnemonics;
  // Every line swept, accepted or not, kept only for a dump.
  bool keepAll = false;
  std::vector<std::string> all;
};

enum class Verdict : std::uint8_t {
  kAccepted,
  kValueRefused,  // only a value out of range: other values may pass
  kRefused,
};

// Whether every error of the line is about a value at an operand.
bool OnlyValueErrors(const LineResult& r) {
  for (const ReportedError& e : r.errors) {
    const bool value = e.code == ErrorCode::kOperandSize ||
                       e.code == ErrorCode::kRelativeBranch;
    if (!value || e.column == r.columns.OpcodeColumn) return false;
  }
  return r.pass1Errors.empty();
}

// Assembles the lines through both passes, checks their lengths and keeps
// the accepted ones, apart or not as deliberately different.
std::vector<Verdict> AddLines(std::vector<SweepLine> lines, Sweep& sweep) {
  std::vector<std::string> texts;
  texts.reserve(lines.size());
  for (const SweepLine& line : lines) texts.push_back(line.vasko);
  const std::vector<LineResult> results = Assemble(texts);
  std::vector<Verdict> verdicts(lines.size(), Verdict::kRefused);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const LineResult& r = results[i];
    if (r.pass1Advance != r.pass2Advance ||
        r.EmittedBytes() != r.pass2Advance || r.pass1Address != r.address) {
      sweep.lengthFaults.push_back(
          "`" + lines[i].vasko + "`: pass 1 " + std::to_string(r.pass1Advance) +
          " bytes at " + Hex(r.pass1Address) + ", pass 2 " +
          std::to_string(r.pass2Advance) + " at " + Hex(r.address) +
          ", emitted " + std::to_string(r.EmittedBytes()));
    }
    ++sweep.swept;
    if (sweep.keepAll) sweep.all.push_back(lines[i].vasko);
    sweep.mnemonics.insert(lines[i].mnemonic);
    if (!r.errors.empty() || !r.pass1Errors.empty()) {
      ++sweep.rejected;
      if (OnlyValueErrors(r)) verdicts[i] = Verdict::kValueRefused;
      continue;
    }
    verdicts[i] = Verdict::kAccepted;
    const std::size_t index = sweep.lines.size();
    if (const Deliberate* d = DeliberateFor(lines[i])) {
      sweep.deliberate.push_back(index);
      ++sweep.deliberateUses[static_cast<std::size_t>(d - kDeliberate)];
    } else {
      sweep.accepted.push_back(index);
    }
    sweep.lines.push_back(std::move(lines[i]));
  }
  return verdicts;
}

// With VASKO_SWEEP_DUMP naming a folder, every sweep line, accepted or
// not, is written there as sources of kDumpLinesPerFile lines each, for
// comparing whole runs of two builds (a piped run stops after 500 errors).
constexpr char kDumpVariable[] = "VASKO_SWEEP_DUMP";
constexpr std::size_t kDumpLinesPerFile = 150;

Sweep RunSweep() {
  Sweep sweep;
  sweep.keepAll = std::getenv(kDumpVariable) != nullptr;
  sweep.deliberateUses.assign(std::size(kDeliberate), 0);
  int variant = 0;
  for (const OpcodeRecord& row : OpcodeRows()) {
    std::vector<SweepLine> lines = LinesOf(row, variant);
    std::vector<SweepLine> copies = lines;
    const std::vector<Verdict> verdicts = AddLines(std::move(copies), sweep);
    // Each accepted form again with other registers and values, so that
    // every register field sees every number; a form refused for its value
    // alone with the values it has not tried.
    std::vector<SweepLine> more;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      int variants = 1;
      if (verdicts[i] == Verdict::kAccepted) variants = kVariantsPerForm;
      if (verdicts[i] == Verdict::kValueRefused) {
        variants = kVariantsPerValueRefusedForm;
      }
      for (int k = 1; k < variants; ++k) {
        more.push_back(MakeLine(row, lines[i].suffix, lines[i].src,
                                lines[i].dst, variant++));
      }
    }
    AddLines(std::move(more), sweep);
  }
  return sweep;
}

void DumpLines(const std::string& dir, const Sweep& sweep) {
  for (std::size_t first = 0; first < sweep.all.size();
       first += kDumpLinesPerFile) {
    const std::string number = std::to_string(first / kDumpLinesPerFile);
    std::ofstream out(dir + "/sweep" + std::string(5 - number.size(), '0') +
                      number + ".asm");
    const std::size_t last =
        std::min(first + kDumpLinesPerFile, sweep.all.size());
    for (std::size_t i = first; i < last; ++i) out << sweep.all[i] << '\n';
    out << " END\n";
  }
}

class InstructionSweepTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sweep_ = new Sweep(RunSweep());
    if (const char* dir = std::getenv(kDumpVariable)) DumpLines(dir, *sweep_);
  }
  static void TearDownTestSuite() {
    delete sweep_;
    sweep_ = nullptr;
  }
  static const Sweep& Get() { return *sweep_; }

 private:
  static Sweep* sweep_;
};

Sweep* InstructionSweepTest::sweep_ = nullptr;

TEST_F(InstructionSweepTest, EveryLineKeepsItsPassOneLength) {
  const Sweep& sweep = Get();
  for (std::size_t i = 0; i < sweep.lengthFaults.size() && i < kFailuresShown;
       ++i) {
    ADD_FAILURE() << sweep.lengthFaults[i];
  }
  EXPECT_EQ(sweep.lengthFaults.size(), 0u) << "of " << sweep.swept;
}

TEST_F(InstructionSweepTest, CoversEveryMnemonicAndSomeOfEachAreAccepted) {
  const Sweep& sweep = Get();
  std::map<std::string, int> accepted;
  for (const std::string& mnemonic : sweep.mnemonics) accepted[mnemonic] = 0;
  for (std::size_t i : sweep.accepted) ++accepted[sweep.lines[i].mnemonic];
  EXPECT_EQ(accepted.size(), kOpcodeCount);
  for (const auto& [mnemonic, count] : accepted) {
    EXPECT_GT(count, 0) << mnemonic << ": no line compared with GNU as";
  }
  // Every difference in the table stands for lines that exist.
  for (std::size_t k = 0; k < std::size(kDeliberate); ++k) {
    EXPECT_GT(sweep.deliberateUses[k], 0)
        << "unused difference: " << kDeliberate[k].reason;
  }
}

TEST_F(InstructionSweepTest, AcceptedLinesMatchGnuAs) {
  const Sweep& sweep = Get();
  TempDir dir;
  std::vector<const SweepLine*> compared;
  for (std::size_t i : sweep.accepted) compared.push_back(&sweep.lines[i]);

  GnuResult gnu = RunGnu(dir, compared);
  if (gnu.failure.rfind("GNU binutils", 0) == 0) GTEST_SKIP() << gnu.failure;
  if (!gnu.rejected.empty()) {
    // Named as faults, then left out so that the rest is still compared.
    std::size_t shown = 0;
    for (const auto& [index, message] : gnu.rejected) {
      if (++shown <= kFailuresShown) {
        ADD_FAILURE() << "vasko accepts `" << compared[index]->vasko
                      << "`, GNU as rejects `" << compared[index]->gnu
                      << "`: " << message;
      }
    }
    std::vector<const SweepLine*> kept;
    for (std::size_t i = 0; i < compared.size(); ++i) {
      if (gnu.rejected.count(i) == 0) kept.push_back(compared[i]);
    }
    compared = std::move(kept);
    gnu = RunGnu(dir, compared);
  }
  ASSERT_TRUE(gnu.failure.empty()) << gnu.failure;
  ASSERT_TRUE(gnu.rejected.empty());

  // vasko again over exactly these lines, so that addresses agree.
  std::vector<std::string> texts;
  texts.reserve(compared.size());
  for (const SweepLine* line : compared) texts.push_back(line->vasko);
  const std::vector<LineResult> results = Assemble(texts);
  std::size_t mismatches = 0;
  for (std::size_t i = 0; i < compared.size(); ++i) {
    const LineResult& r = results[i];
    const std::uint32_t begin = gnu.starts[i];
    const std::uint32_t end = gnu.starts[i + 1];
    ASSERT_TRUE(begin <= end && end <= gnu.image.size());
    const std::string gnu_hex =
        gnu::HexText(std::string_view(gnu.image).substr(begin, end - begin));
    const std::string vasko_hex = HexOfListing(r);
    if (!r.errors.empty() || vasko_hex != gnu_hex || r.address != begin) {
      if (++mismatches <= kFailuresShown) {
        ADD_FAILURE() << "`" << compared[i]->vasko << "` (GNU as: `"
                      << compared[i]->gnu << "`): vasko " << vasko_hex << " at "
                      << Hex(r.address) << ", GNU as " << gnu_hex << " at "
                      << Hex(begin)
                      << (r.errors.empty() ? "" : ", now with errors");
      }
    }
  }
  EXPECT_EQ(mismatches, 0u) << "of " << compared.size() << " lines";
  RecordProperty("compared", static_cast<int>(compared.size()));
  RecordProperty("deliberate", static_cast<int>(sweep.deliberate.size()));
  RecordProperty("refused", static_cast<int>(sweep.rejected));
}

}  // namespace
}  // namespace vasko
