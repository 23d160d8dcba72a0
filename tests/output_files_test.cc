// The listing and the S-record file of one large generated program must tell
// the same story: every byte the listing shows at an address is in the
// S-record file at that address, and nothing else is; srecord's own reader
// accepts the file; the listing's pages, line layout and symbol table hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/srecord/srec_info_check.h"
#include "platform/test_platform.h"
#include "tests/e2e_support.h"

namespace vasko {
namespace {

// Number of source lines on a listing page, and also of rows on a symbol table page. A new heading
// comes before source index 54, 108 and so on, not before index 0.
constexpr std::size_t kLinesPerPage = 54;
// Width of the address and code field in front of the source text. Addresses take 8 columns, so 22
// hex digits (11 bytes) fit; longer code pushes the text to the right.
constexpr std::size_t kTextColumn = 30;
constexpr char kFormFeed = '\f';

// A deterministic program with many instruction kinds, data, gaps and
// labels. Labels are placed only where the location counter is even, so
// each label's value is the address its line lists.
class ProgramGenerator {
 public:
  // A defined name and where it stands, so that a test can look up the listing entry of the same
  // index. For an equ label the value is in the line's digits, not in its address.
  struct Label {
    std::string name;
    std::size_t line;  // index into Lines()
    bool equ;
  };

  // All the text is built here, so the references handed out below stay valid and unchanged for as
  // long as the object lives.
  ProgramGenerator() { Generate(); }

  const std::vector<std::string>& Lines() const { return lines_; }
  const std::vector<Label>& Labels() const { return labels_; }
  std::string Source() const {
    std::string text;
    for (const std::string& line : lines_) text += line + "\r\n";
    return text;
  }

 private:
  // A linear congruential step that wraps at 32 bits, giving 0 to n - 1. Only the upper 16 bits
  // are used, so n above 0x10000 adds no range, and n must not be 0. An added or removed call
  // changes everything generated after it.
  unsigned Random(unsigned n) {
    state_ = state_ * 1103515245u + 12345u;
    return (state_ >> 16) % n;
  }
  // Pads with zeros to at least the given number of digits and cuts nothing off: Hex(0xA, 4) gives
  // "$000A". Callers mask the value first if it must fit.
  std::string Hex(std::uint32_t value, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "$%0*X", digits, value);
    return buffer;
  }
  std::string Dreg() { return "D" + std::to_string(Random(8)); }
  // Gives A0 to A6; A7, the stack pointer, is left out.
  std::string Areg() { return "A" + std::to_string(Random(7)); }
  // Gives -100 to 99, which fits the signed 8-bit displacement of the indexed modes as well as the
  // 16-bit one. The cast comes before the subtraction because an unsigned result would wrap
  // instead of going negative.
  std::string Disp() { return std::to_string(int(Random(200)) - 100); }
  // Size is 1, 2 or 4 bytes and sets both the mask and the digit count: with v = 0x1234ABCD, size
  // 2 gives "#$ABCD" and size 1 gives "#$CD".
  std::string Imm(int size) {
    const std::uint32_t v = Random(0x10000) << 16 | Random(0x10000);
    return "#" + Hex(size == 1   ? v & 0xFF
                     : size == 2 ? v & 0xFFFF
                                 : v,
                     2 * size);
  }
  std::string Size() {
    static constexpr const char* kSizes[] = {".B", ".W", ".L"};
    return kSizes[Random(3)];
  }
  std::string EaData() {  // data-alterable, no immediate
    switch (Random(7)) {
      case 0: return Dreg();
      case 1: return "(" + Areg() + ")";
      case 2: return "(" + Areg() + ")+";
      case 3: return "-(" + Areg() + ")";
      case 4: return Disp() + "(" + Areg() + ")";
      case 5: return Disp() + "(" + Areg() + "," + Dreg() + ".W)";
      // Even addresses from $1000 to $6FFE. Staying below $8000 matters because a short absolute
      // address is sign-extended.
      default: return Hex(0x1000 + 2 * Random(0x3000), 4) + ".W";
    }
  }
  // Source operands only: it adds an immediate, which cannot be a destination, to what EaData
  // gives. The size matters just for that immediate.
  std::string EaAny(int size) {
    switch (Random(4)) {
      case 0: return Imm(size);
      // Even addresses from $10000 to $1FFFC, too high for the short absolute form.
      case 1: return Hex(0x10000 + 2 * Random(0x7FFF), 8);
      case 2: return Disp() + "(" + Areg() + "," + Areg() + ".L)";
      default: return EaData();
    }
  }
  // One counter serves all the kinds, so names stay unique whatever their letter: the seventh
  // label might be L0007, and no other kind then gets 0007.
  std::string LabelName(char kind) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%c%04u", kind, ++label_count_);
    return buffer;
  }

  // One statement; label may be empty. Lines vary their layout.
  void Emit(const std::string& label, const std::string& opcode,
            const std::string& operands = "") {
    // Builds the text in one of several layouts, then records the label and appends the line. A
    // statement without a label still starts with a tab or blanks, which keeps its opcode out of
    // the label column.
    std::string line;
    const unsigned style = Random(10);
    if (style == 0) {
      line = label + "\t" + opcode + (operands.empty() ? "" : "\t" + operands);
    } else {
      line = label;
      // Opcodes start at column 8 and operands at column 16, or one blank after the preceding
      // field if that is too long. "L0007" is padded from 5 to 8 characters.
      line.resize(std::max<std::size_t>(line.size() + 1, 8), ' ');
      line += opcode;
      if (!operands.empty()) {
        line.resize(std::max<std::size_t>(line.size() + 1, 16), ' ');
        line += operands;
      }
    }
    if (style == 1 && !operands.empty()) line += "  ; note " + opcode;
    // Lower case changes the source text only; the Label keeps its upper-case name, which is what
    // the symbol table is compared with. A line with a quote is left alone, since its characters
    // are data.
    if (style == 2 && line.find('\'') == std::string::npos) {
      for (char& c : line) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
    }
    if (!label.empty()) {
      // This must come before the line is appended: lines_.size() is then the index that the line
      // is about to get.
      labels_.push_back({label, lines_.size(), opcode == "EQU"});
      // EQU names hold arbitrary values, so they are kept out of the list that NearLabel takes
      // branch targets from.
      if (opcode != "EQU") section_labels_.push_back(label);
    }
    lines_.push_back(line);
  }
  // Adds EVEN only if even_ says the location counter is odd. It has to run before a label is
  // placed, or the label could get an odd value.
  void Align() {
    if (!even_) Emit("", "EVEN");
    even_ = true;
  }
  // An instruction, with a label now and then.
  void Instruction(const std::string& opcode, const std::string& operands) {
    std::string label;
    // About one instruction in 24 gets a label. Without one, no EVEN is written even at an odd
    // address; the generator counts on the assembler to align the instruction, hence even_ = true
    // afterwards.
    if (Random(24) == 0) {
      Align();
      label = LabelName('L');
    }
    Emit(label, opcode, operands);
    even_ = true;
  }
  std::string NearLabel() {
    // Picks one of the last four labels of this section, or of as many as there are: with ten
    // labels, index 6 to 9. With none yet it gives the section's end, a forward reference.
    return section_labels_.empty()
               ? section_end_
               : section_labels_[section_labels_.size() - 1 -
                                 Random(std::min<unsigned>(
                                     4, section_labels_.size()))];
  }
  std::string AnyLabel() {
    // The empty check also keeps Random from being called with 0. An EQU name is replaced by the
    // section's end, so the operand refers to a place in the program; it may lie in an earlier
    // section.
    if (labels_.empty() || labels_.back().equ) return section_end_;
    const Label& l = labels_[Random(labels_.size())];
    return l.equ ? section_end_ : l.name;
  }

  void RandomInstruction() {
    // Drawn for each instruction, even those without a size. The number sizes immediates in Imm
    // and EaAny, and sz is the matching opcode suffix, so the two must agree.
    const int size = 1 << Random(3);  // 1, 2, 4
    const std::string sz = size == 1 ? ".B" : size == 2 ? ".W" : ".L";
    switch (Random(40)) {
      case 0: Instruction("NOP", ""); break;
      case 1: Instruction("RTS", ""); break;
      case 2: Instruction("MOVE" + sz, EaAny(size) + "," + EaData()); break;
      case 3: Instruction("MOVE" + sz, Dreg() + "," + Dreg()); break;
      case 4:
        // Covers -128 to 127, the full range of the signed 8-bit value that MOVEQ holds.
        Instruction("MOVEQ", "#" + std::to_string(int(Random(256)) - 128) +
                                 "," + Dreg());
        break;
      case 5: Instruction("ADD" + sz, EaAny(size) + "," + Dreg()); break;
      case 6: Instruction("SUB" + sz, Dreg() + "," + EaData()); break;
      case 7: Instruction("CMP" + sz, EaAny(size) + "," + Dreg()); break;
      case 8: Instruction("AND" + sz, Dreg() + "," + Dreg()); break;
      case 9: Instruction("OR" + sz, EaData() + "," + Dreg()); break;
      case 10: Instruction("EOR" + sz, Dreg() + "," + EaData()); break;
      case 11:
        // The quick forms take 1 to 8, so the draw of 0 to 7 is raised by one.
        Instruction("ADDQ" + sz,
                    "#" + std::to_string(1 + Random(8)) + "," + EaData());
        break;
      case 12:
        Instruction("SUBQ" + sz,
                    "#" + std::to_string(1 + Random(8)) + "," + Dreg());
        break;
      case 13: Instruction("LEA", Disp() + "(" + Areg() + ")," + Areg()); break;
      case 14: Instruction("LEA", AnyLabel() + "," + Areg()); break;
      case 15: Instruction("JSR", AnyLabel()); break;
      case 16: Instruction("JMP", "(" + Areg() + ")"); break;
      case 17: Instruction("CLR" + sz, EaData()); break;
      case 18: Instruction("TST" + sz, EaData()); break;
      case 19:
        Instruction(Random(2) ? "NEG" + sz : "NOT" + sz, EaData());
        break;
      case 20: {
        static constexpr const char* kShifts[] = {"ASL", "ASR", "LSL",  "LSR",
                                                  "ROL", "ROR", "ROXL", "ROXR"};
        const std::string op = kShifts[Random(8)];
        // The 68000 shifts memory by one bit and in words only, so this form has a fixed .W and no
        // count. The register form takes a count of 1 to 8 or a data register.
        if (Random(3) == 0) {
          Instruction(op + ".W", "(" + Areg() + ")");
        } else {
          Instruction(op + sz, (Random(2) ? "#" + std::to_string(1 + Random(8))
                                          : Dreg()) +
                                   "," + Dreg());
        }
        break;
      }
      case 21: Instruction("MOVEM.L", "D0-D3/A0-A2,-(SP)"); break;
      case 22: Instruction("MOVEM.W", "(SP)+,D1/D5/A3"); break;
      case 23:
        Instruction("EXG", Dreg() + "," + (Random(2) ? Dreg() : Areg()));
        break;
      case 24: Instruction("SWAP", Dreg()); break;
      case 25: Instruction(Random(2) ? "EXT.W" : "EXT.L", Dreg()); break;
      case 26:
        Instruction(Random(2) ? "MULU" : "DIVS", EaAny(2) + "," + Dreg());
        break;
      case 27:
        // Bit numbers stay within 0 to 7 because a memory operand of these instructions is a byte.
        Instruction(Random(2) ? "BTST" : "BSET",
                    (Random(2) ? "#" + std::to_string(Random(8)) : Dreg()) +
                        "," + EaData());
        break;
      case 28: Instruction("TRAP", "#" + std::to_string(Random(16))); break;
      case 29:
        Instruction("LINK", "A6,#-" + std::to_string(2 * Random(50)));
        Instruction("UNLK", "A6");
        break;
      case 30: {
        static constexpr const char* kImm[] = {"ORI",  "ANDI", "SUBI",
                                               "ADDI", "EORI", "CMPI"};
        Instruction(kImm[Random(6)] + sz, Imm(size) + "," + EaData());
        break;
      }
      case 31:
        // MOVEA has no byte size, so size 1 becomes a word, in the suffix and in the immediate
        // alike.
        Instruction("MOVEA" + std::string(size == 4 ? ".L" : ".W"),
                    EaAny(size == 4 ? 4 : 2) + "," + Areg());
        break;
      case 32: Instruction("ADDA.L", Imm(4) + "," + Areg()); break;
      case 33:  // the displacement is taken as written
        Instruction("MOVE.W",
                    Disp() + (Random(2) ? "(PC)," : "(PC,D1.W),") + Dreg());
        break;
      case 34: Instruction("BRA", section_end_); break;
      case 35: Instruction("BEQ", NearLabel()); break;
      case 36: Instruction("DBNE", Dreg() + "," + section_end_); break;
      case 37: Instruction("PEA", "(" + Areg() + ")"); break;
      case 38: Instruction("SEQ", EaData()); break;
      default: Instruction("CHK", Disp() + "(" + Areg() + ")," + Dreg()); break;
    }
  }

  // A backward branch short enough for the one-byte form. The two instructions before it take 2
  // bytes each, so the branch stands at label + 4 and its displacement is -6; a DBRA after it gets
  // -8.
  void Loop() {
    Align();
    const std::string label = LabelName('L');
    Emit(label, "MOVE.W", Dreg() + "," + Dreg());
    Emit("", "SUBQ.W", "#1," + Dreg());
    Emit("", Random(2) ? "BNE.S" : "BCC.B", label);
    if (Random(2)) Emit("", "DBRA", Dreg() + "," + label);
  }

  // Each case must keep even_ in step with the bytes it lays down: an odd byte count flips it,
  // words and longs align first, and EQU leaves it alone.
  void Data() {
    switch (Random(6)) {
      case 0:
        Emit("", "DC.B", Hex(Random(256), 2));
        even_ = !even_;
        break;
      case 1: {
        const unsigned n = 1 + Random(10);
        std::string text;
        for (unsigned i = 0; i < n; ++i) {
          // The 13 characters include a blank but no quote, so the string needs no escaping.
          text += "AbCdEfGhIj Kl"[Random(13)];
        }
        Emit("", "DC.B", "'" + text + "'");
        if (n % 2 == 1) even_ = !even_;
        break;
      }
      case 2:
        Align();
        Emit(Random(6) ? "" : LabelName('W'), "DC.W", Hex(Random(0x10000), 4));
        break;
      case 3:
        Align();
        Emit(Random(6) ? "" : LabelName('W'), "DC.L", AnyLabel());
        break;
      case 4: {
        const unsigned n = 1 + Random(40);
        // A label is given only at an even address, without forcing alignment. The count is in
        // bytes, so an odd one flips the parity.
        Emit(even_ && Random(4) == 0 ? LabelName('S') : "", "DS",
             std::to_string(n));
        if (n % 2 == 1) even_ = !even_;
        break;
      }
      // The value has up to 24 bits with a zero low byte, such as $00ABCD00, and has nothing to do
      // with the location counter.
      default: Emit(LabelName('K'), "EQU", Hex(Random(0x10000) << 8, 8)); break;
    }
  }

  void Generate() {
    lines_.push_back("* Generated program: every kind of line, with gaps");
    constexpr int kSections = 13;
    constexpr int kItemsPerSection = 280;
    for (int s = 0; s < kSections; ++s) {
      // Sections start about 0x2000 bytes apart and must not outgrow that room, or the byte test
      // finds addresses listed twice. Keep this in mind when raising kItemsPerSection. The last
      // one sits near the top of the 24-bit address space.
      const std::uint32_t base =
          s == kSections - 1 ? 0xFF0000 : 0x1000 + 0x2000 * s + 2 * Random(64);
      // The name is fixed before the section is generated, so that its instructions can refer to
      // it; the label itself is placed by the NOP after the loop.
      section_end_ = LabelName('E');
      // Near branches must not reach back into the section before.
      section_labels_.clear();
      lines_.push_back("");
      Emit("", "ORG", Hex(base + Random(2), 8));  // ORG aligns to a word
      even_ = true;
      for (int i = 0; i < kItemsPerSection; ++i) {
        // Out of 100: 66 instructions, 3 loops, 17 data items, 5 comments, 4 blank lines, 2 gaps
        // and 3 EVENs.
        const unsigned pick = Random(100);
        if (pick < 66) {
          RandomInstruction();
        } else if (pick < 69) {
          Loop();
        } else if (pick < 86) {
          Data();
        } else if (pick < 91) {
          lines_.push_back(Random(2) ? "* comment " + std::to_string(i)
                                     : "; another comment");
        } else if (pick < 95) {
          lines_.push_back(Random(2) ? "" : "   ");
        } else if (pick < 97) {
          // Skips 2 to 200 bytes, leaving a gap that the S-record file must leave out as well.
          Emit("", "ORG", "*+" + std::to_string(2 * (1 + Random(100))));
          even_ = true;
        } else {
          Emit("", "EVEN");
          even_ = true;
        }
      }
      Align();
      Emit(section_end_, "NOP");
    }
    Emit("", "END");
  }

  std::uint32_t state_ = 20261222;
  int label_count_ = 0;
  // Whether the location counter is even at the next line, as far as the generator can tell.
  bool even_ = true;
  std::string section_end_;
  std::vector<std::string> section_labels_;
  std::vector<std::string> lines_;
  std::vector<Label> labels_;
};

// Takes upper-case digits only, so lower-case hex in the output files fails the checks built on
// this.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// On a bad digit, value is left holding what came before it; on empty text it is untouched. Beyond
// eight digits the upper ones are shifted out, which does no harm where only the form is being
// checked.
bool ParseHex(std::string_view text, std::uint32_t& value) {
  if (text.empty()) return false;
  value = 0;
  for (char c : text) {
    const int digit = HexValue(c);
    if (digit < 0) return false;
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return true;
}

// What follows the last line end is kept as a piece, even if empty: "a\r\nb\r\n" gives "a", "b"
// and "". A lone CR or LF does not split.
std::vector<std::string> SplitCrLf(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      return lines;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 2;
  }
}

// What one listing line shows in front of the source text. The address means something only if
// has_address is set; digits is empty if the line shows no code or value.
struct ListedLine {
  bool has_address = false;
  std::uint32_t address = 0;
  std::string digits;
};

// The program is generated and assembled once for the suite, and the tests only read the results.
// ParseListing turns the listing into one entry per source line, which the byte test compares with
// the S-records and the symbol test with the table.
class OutputFilesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    program_ = new ProgramGenerator;
    dir_ = new TempDir;
    // The source must be in the directory before the run, and both output files can be read only
    // after it.
    dir_->WriteFile("NAME.ASM", program_->Source());
    run_ = new e2e::RunResult(
        e2e::Run(e2e::VaskoPath(), dir_->Path(), "NAME\n", {}));
    listing_ = new std::string(dir_->ReadFile("NAME.LST"));
    srecords_ = new std::string(dir_->ReadFile("NAME.S"));
  }
  static void TearDownTestSuite() {
    delete srecords_;
    delete listing_;
    delete run_;
    delete dir_;
    delete program_;
  }

  // The listing's line for each source line, checked for its layout and
  // with the page headings checked and passed over.
  static std::vector<ListedLine> ParseListing(std::size_t& after) {
    // Walks the source and the listing in step: i counts source lines, at counts listing lines,
    // and headings move only at. Most lookups use at(), so a listing that ends early throws and
    // fails the test.
    std::vector<ListedLine> listed;
    const std::vector<std::string> lines = SplitCrLf(*listing_);
    EXPECT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "\f             68000 Cross Assembler.");
    EXPECT_EQ(lines[2], "");
    std::size_t at = 3;
    int page = 1;
    const std::vector<std::string>& source = program_->Lines();
    for (std::size_t i = 0; i < source.size(); ++i) {
      if (i > 0 && i % kLinesPerPage == 0) {
        ++page;
        char heading[80];
        std::snprintf(heading, sizeof heading, "\f%60sPage %6d", "", page);
        EXPECT_EQ(lines.at(at), heading) << "before source line " << i + 1;
        EXPECT_EQ(lines.at(at + 1), "");
        EXPECT_EQ(lines.at(at + 2), "");
        at += 3;
      }
      const std::string& line = lines.at(at++);
      // An empty source line is listed as a single blank.
      const std::string text = source[i].empty() ? " " : source[i];
      ListedLine entry;
      // The source text is matched from the end of the line, because its starting column depends
      // on how many digits stand before it.
      if (line.size() < text.size() ||
          line.compare(line.size() - text.size(), text.size(), text) != 0) {
        ADD_FAILURE() << "line " << i + 1 << " lists as \"" << line << "\"";
        // An empty entry still goes in, so that listed[i] keeps belonging to source line i.
        listed.push_back(entry);
        continue;
      }
      const std::string prefix = line.substr(0, line.size() - text.size());
      std::string digits = prefix.size() > 8 ? prefix.substr(8) : "";
      while (!digits.empty() && digits.back() == ' ') digits.pop_back();
      std::uint32_t ignored;
      EXPECT_TRUE(digits.empty() || ParseHex(digits, ignored))
          << "line " << i + 1 << ": " << line;
      // Four digits leave the text at column 30, while 24 digits move it to 8 + 24 = 32, with no
      // blank between.
      EXPECT_EQ(prefix.size(), std::max(kTextColumn, 8 + digits.size()))
          << "line " << i + 1 << ": " << line;
      EXPECT_EQ(digits.size() % 2, 0u) << "line " << i + 1;
      if (prefix.compare(0, 8, "        ") != 0) {
        // An address is six hex digits and two blanks; eight blanks mean that the line has none.
        entry.has_address = ParseHex(prefix.substr(0, 6), entry.address) &&
                            prefix.compare(6, 2, "  ") == 0;
        EXPECT_TRUE(entry.has_address) << "line " << i + 1 << ": " << line;
      }
      entry.digits = digits;
      listed.push_back(entry);
    }
    // Tells the caller where the rest of the listing starts.
    after = at;
    return listed;
  }

  static ProgramGenerator* program_;
  static TempDir* dir_;
  static e2e::RunResult* run_;
  static std::string* listing_;
  static std::string* srecords_;
};

ProgramGenerator* OutputFilesTest::program_ = nullptr;
TempDir* OutputFilesTest::dir_ = nullptr;
e2e::RunResult* OutputFilesTest::run_ = nullptr;
std::string* OutputFilesTest::listing_ = nullptr;
std::string* OutputFilesTest::srecords_ = nullptr;

TEST_F(OutputFilesTest, ProgramIsLargeAndAssemblesCleanly) {
  // 13 sections of 280 items, each adding at least one line, give 3640 lines or more.
  EXPECT_GT(program_->Lines().size(), 3000u);
  EXPECT_EQ(run_->status, 0) << run_->output.substr(0, 4000);
  EXPECT_NE(run_->output.find("     0 ASSEMBLY ERROR(S)."), std::string::npos);
}

TEST_F(OutputFilesTest, SRecordBytesAreTheListedObjectCode) {
  std::size_t after = 0;
  const std::vector<ListedLine> listed = ParseListing(after);

  // The listing, laid out by address.
  std::map<std::uint32_t, std::uint8_t> from_listing;
  std::size_t code_lines = 0;
  for (const ListedLine& line : listed) {
    // An EQU line shows its value as digits, so the missing address is what keeps that value from
    // being counted as object code.
    if (!line.has_address || line.digits.empty()) continue;
    ++code_lines;
    for (std::size_t k = 0; k + 1 < line.digits.size(); k += 2) {
      std::uint32_t byte = 0;
      ParseHex(line.digits.substr(k, 2), byte);
      // Addresses wrap at 24 bits, the width an S2 record can hold.
      const std::uint32_t address =
          (line.address + static_cast<std::uint32_t>(k / 2)) & 0xFFFFFF;
      EXPECT_EQ(from_listing.count(address), 0u) << std::hex << address;
      from_listing[address] = static_cast<std::uint8_t>(byte);
    }
  }
  EXPECT_GT(code_lines, 2000u);

  // The S-record file, laid out by address.
  ASSERT_TRUE(srecords_->ends_with("S804000000FB\r\n\r\n\x1A"));
  const std::vector<std::string> records =
      SplitCrLf(std::string_view(*srecords_).substr(0, srecords_->size() - 1));
  // The header, the data, the end record, an empty line; the split leaves
  // one more empty piece after the last line end.
  ASSERT_GE(records.size(), 4u);
  // The count 0B covers two address bytes, eight name bytes and the checksum. The bytes before the
  // checksum add up to 0x23B, and 0xFF - 0x3B is C4.
  EXPECT_EQ(records[0], "S00B00004E414D452E41534DC4");  // NAME.ASM
  EXPECT_EQ(records[records.size() - 3], "S804000000FB");
  std::map<std::uint32_t, std::uint8_t> from_srecords;
  for (std::size_t r = 1; r + 3 < records.size(); ++r) {
    const std::string& record = records[r];
    std::uint32_t count = 0, address = 0;
    // The count is parsed before the length test that uses it. It covers three address bytes, the
    // data and the checksum, so a record with 16 data bytes has count 0x14 and 44 characters.
    ASSERT_TRUE(record.size() >= 12 && record.compare(0, 2, "S2") == 0 &&
                ParseHex(record.substr(2, 2), count) &&
                record.size() == 4 + 2 * count &&
                ParseHex(record.substr(4, 6), address))
        << record;
    const std::uint32_t data_bytes = count - 4;
    EXPECT_GE(data_bytes, 1u) << record;
    EXPECT_LE(data_bytes, 16u) << record;
    // No record holds bytes on both sides of a multiple of 16.
    EXPECT_EQ(address / 16, (address + data_bytes - 1) / 16) << record;
    std::uint32_t sum = 0;
    // Byte 0 is the count, 1 to 3 are the address and the data starts at 4. The checksum is at
    // index count, just past the loop, so it stays out of the sum.
    for (std::uint32_t k = 0; k < count; ++k) {
      std::uint32_t byte = 0;
      ParseHex(record.substr(2 + 2 * k, 2), byte);
      sum += byte;
      if (k >= 4) {
        const std::uint32_t at = address + k - 4;
        EXPECT_EQ(from_srecords.count(at), 0u) << record;
        from_srecords[at] = static_cast<std::uint8_t>(byte);
      }
    }
    std::uint32_t checksum = 0;
    ParseHex(record.substr(record.size() - 2), checksum);
    EXPECT_EQ(checksum, 0xFF - (sum & 0xFF)) << record;
  }
  EXPECT_EQ(from_srecords.size(), from_listing.size());
  EXPECT_TRUE(from_srecords == from_listing);
  // Shows at most five differing pairs. The maps are walked by position, so a single missing byte
  // puts all later pairs out of step.
  auto l = from_listing.begin();
  auto s = from_srecords.begin();
  for (int shown = 0;
       l != from_listing.end() && s != from_srecords.end() && shown < 5;
       ++l, ++s) {
    if (*l != *s) {
      ++shown;
      ADD_FAILURE() << std::hex << "listing " << l->first << ":"
                    << int(l->second) << " S-records " << s->first << ":"
                    << int(s->second);
    }
  }
}

TEST_F(OutputFilesTest, SrecInfoAcceptsTheFile) {
  const SrecInfoResult info = SrecInfo(*srecords_);
  EXPECT_EQ(info.status, 0) << info.output;
  // A message that carries the tool's name fails the test even if the status is 0.
  EXPECT_EQ(info.output.find("srec_info:"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Header: \"NAME.ASM\""), std::string::npos)
      << info.output;
}

TEST_F(OutputFilesTest, SymbolTableGivesEachLabelItsListedValue) {
  std::size_t after = 0;
  const std::vector<ListedLine> listed = ParseListing(after);
  const std::vector<std::string> lines = SplitCrLf(*listing_);

  // Every label, sorted, with the address or EQU value its line lists.
  std::map<std::string, std::uint32_t> expected;
  for (const ProgramGenerator::Label& label : program_->Labels()) {
    // Works because ParseListing returns entries in source order, one for each source line.
    const ListedLine& line = listed.at(label.line);
    std::uint32_t value = line.address;
    if (label.equ) ParseHex(line.digits, value);
    expected[label.name] = value;
  }
  EXPECT_GT(expected.size(), 300u);

  // After the summary, the table: heading, entries three to a line, page
  // headings every 54 lines, a final line end and a form feed.
  std::size_t at = after;
  while (at < lines.size() &&
         !lines[at].ends_with("* * * Symbolic Reference Table * * *")) {
    ++at;
  }
  // Stops the test here if the heading was not found, since the next lines index with at.
  ASSERT_LT(at, lines.size());
  EXPECT_EQ(lines[at], "\f         * * * Symbolic Reference Table * * *");
  at += 3;
  std::map<std::string, std::uint32_t> table;
  std::vector<std::string> order;
  std::size_t table_lines = 0;
  // The table ends at an empty line, or at a form feed that the page heading check below has not
  // passed over.
  while (at < lines.size() && !lines[at].empty() && lines[at][0] != kFormFeed) {
    std::string_view rest = lines[at];
    // An entry is 20 characters: nine for the name, " : " and eight hex digits. With " | " between
    // them, three entries fill 66. Text left over at the end of a row is reported.
    while (rest.size() >= 20) {
      const std::string name(rest.substr(0, 9));
      EXPECT_EQ(rest.substr(9, 3), " : ") << lines[at];
      std::uint32_t value = 0;
      EXPECT_TRUE(ParseHex(rest.substr(12, 8), value)) << lines[at];
      std::string trimmed = name;
      while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
      table[trimmed] = value;
      order.push_back(trimmed);
      rest.remove_prefix(20);
      if (rest.starts_with(" | ")) rest.remove_prefix(3);
    }
    EXPECT_TRUE(rest.empty()) << lines[at];
    ++at;
    // The blank after the form feed marks a page heading; the form feed that closes the listing is
    // followed by 0x1A and is not mistaken for one.
    if (++table_lines % kLinesPerPage == 0 && at < lines.size() &&
        lines[at].starts_with("\f ")) {
      EXPECT_EQ(lines[at].substr(0, 66), "\f" + std::string(60, ' ') + "Page ");
      at += 3;
    }
  }
  // The map would hide the order of the entries, so they are also kept in the sequence in which
  // the table lists them, across each row and then down.
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  EXPECT_TRUE(table == expected);
  EXPECT_TRUE(listing_->ends_with("\r\n\f\x1A"));
}

}  // namespace
}  // namespace vasko
