/*
 * Compares byte for byte what Listing writes to an in-memory file: title, source lines, page
 * headings, error summary and symbol table. The fixture owns the source line and the symbol table
 * that the listing reads by reference, so tests change those and call again. Clearing the file
 * drops its bytes but not the listing's line and page counters, which run on until ListingTitle
 * resets them. Symbols must be sorted before the table is written, and Sort also yields the count
 * it needs.
 */
#include "assembler/listing/listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "assembler/codegen/object_code_builder.h"
#include "common/text.h"
#include "platform/test_platform.h"

namespace vasko {
namespace {

// A comment or empty line: no address, no code.
const ObjectCode kNoCode = WithoutAddress(ObjectCodeOf(0, 0));

std::string Blanks(std::size_t n) { return std::string(n, ' '); }

const std::string kTitle = std::string("\f") +
                           "             68000 Cross Assembler.\r\n" +
                           std::string(kListingAttributionLine) + "\r\n\r\n";

// Right-aligns the number in six cells, so page 2 gets five blanks before its digit; a number of
// more than six digits would wrap the unsigned subtraction.
std::string PageHeading(int page) {
  std::string number = std::to_string(page);
  return "\f" + Blanks(60) + "Page " + Blanks(6 - number.size()) + number +
         "\r\n\r\n\r\n";
}

const std::string kTableHeading =
    "         * * * Symbolic Reference Table * * *\r\n\r\n\r\n";

class ListingTest : public ::testing::Test {
 protected:
  void List(std::string_view text, std::uint32_t address, ObjectCode code) {
    SetText(line_.LineBuffer, text);
    line_.LineLength = static_cast<std::uint16_t>(text.size());
    listing_.ListLine(file_, LongHex(address), code);
  }
  // A comment line with the given text.
  void ListComment(std::string_view text) { List(text, 0, kNoCode); }
  void Define(std::string_view name, std::uint32_t value) {
    SymbolName symbol{};
    SetText(symbol, name);
    // A failed ASSERT in a helper leaves just the helper; the test itself runs on with the symbol
    // missing.
    ASSERT_TRUE(symbols_.DefineSymbol(symbol, LongHex(value)));
  }
  std::uint16_t Sort() { return symbols_.SortSymbols(); }

  SourceLine line_;
  SymbolTable symbols_;
  Listing listing_{line_, symbols_};
  MemoryOutputFile file_{FileKind::kText};
};

TEST_F(ListingTest, FirstPageHasTheTitleAndNoPageNumber) {
  listing_.ListingTitle(file_);
  EXPECT_EQ(file_.Bytes(), kTitle);
  EXPECT_EQ(kListingAttributionLine.substr(0, 13), Blanks(13));
  EXPECT_EQ(file_.Bytes().find("Page"), std::string::npos);
}

struct LineCase {
  const char* what;
  std::uint32_t address;
  ObjectCode code;
  const char* text;
  std::string expected;
};

// The text starts at offset 30: 8 for the address field, then 4 digits and 18 blanks, or 8 digits
// and 14. Twenty digits leave 2 blanks, 22 end exactly at 30, and 24 push the text to 32.
TEST_F(ListingTest, LineLayout) {
  // clang-format off
  const LineCase cases[] = {
      {"four digits", 0x1000, ObjectCodeOf(0x4E75, 4), "       RTS",
       "001000  4E75" + Blanks(18) + "       RTS\r\n"},
      {"eight digits", 0x1000, ObjectCodeOf(0x32280004, 8),
       "LOOP    MOVE.W  4(A0),D1",
       "001000  32280004" + Blanks(14) + "LOOP    MOVE.W  4(A0),D1\r\n"},
      {"comment", 0, kNoCode, "* a comment",
       Blanks(30) + "* a comment\r\n"},
      {"empty line", 0x1234, kNoCode, "", Blanks(30) + " \r\n"},
      {"equ value without address", 0, ValueOf(5),
       "X       EQU     5",
       Blanks(8) + "00000005" + Blanks(14) + "X       EQU     5\r\n"},
      {"ds zero byte", 0x2000, ObjectCodeOf(0, 0, 0, 2), "        DS      10",
       "002000  00" + Blanks(20) + "        DS      10\r\n"},
      {"end: address, no code", 0x2F00, ObjectCodeOf(0, 0), "        END",
       "002F00  " + Blanks(22) + "        END\r\n"},
      {"twenty digits keep two blanks", 0x10,
       ObjectCodeOf(0x23FC, 4, 0x12345678, 8, 0x00ABCDEF, 8), "X",
       "000010  23FC1234567800ABCDEF  X\r\n"},
      {"22 digits: no fill", 0x10,
       ObjectCodeOf(0x123456, 6, 0x789ABCDE, 8, 0xF0123456, 8), "X",
       "000010  123456789ABCDEF0123456X\r\n"},
      {"24 digits: no fill", 0xFEDCBA,
       ObjectCodeOf(0x11111111, 8, 0x22222222, 8, 0x33333333, 8), " DC.L 1,2,3",
       "FEDCBA  111111112222222233333333 DC.L 1,2,3\r\n"},
      {"address shows its low six digits", 0x12ABCDEF, ObjectCodeOf(0x4E71, 4),
       " NOP", "ABCDEF  4E71" + Blanks(18) + " NOP\r\n"},
      {"tabs as read", 0x1000, ObjectCodeOf(0x4E71, 4), "\tNOP\t; pause",
       "001000  4E71" + Blanks(18) + "\tNOP\t; pause\r\n"},
      {"digit counts above eight are clamped", 0x1000,
       ObjectCodeOf(0x4E71, 40), " X",
       "001000  00004E71" + Blanks(14) + " X\r\n"},
  };
  // clang-format on
  listing_.ListingTitle(file_);
  // The 13 cases share one page count, which stays below 54, so no heading gets between them.
  for (const LineCase& c : cases) {
    file_.Clear();
    List(c.text, c.address, c.code);
    EXPECT_EQ(file_.Bytes(), c.expected) << c.what;
  }
}

TEST_F(ListingTest, LineOfEightyCharactersIsListedWhole) {
  // 80 characters take three copy runs, with 16 characters of the last one used, and nothing wraps
  // or cuts them.
  const std::string text(80, 'X');
  listing_.ListingTitle(file_);
  file_.Clear();
  List(text, 0, kNoCode);
  EXPECT_EQ(file_.Bytes(), Blanks(30) + text + "\r\n");
}

// The text is copied in runs of 32: every length around a run's end, after
// the text column and after a code that runs past it, with whatever an
// earlier, longer line left in the buffer after the text.
TEST_F(ListingTest, TextOfEveryLengthAroundItsCopyRunsIsListedExactly) {
  // 31, 32 and 33 lie around the end of the first run, 63 to 65 around the second. 255 needs eight
  // runs, the last one reading buffer positions 224 to 255.
  const std::size_t lengths[] = {1, 2, 31, 32, 33, 63, 64, 65, 200, 255};
  const ObjectCode codes[] = {
      kNoCode, ObjectCodeOf(0x11111111, 8, 0x22222222, 8, 0x33333333, 8)};
  listing_.ListingTitle(file_);
  for (const ObjectCode& code : codes) {
    for (const std::size_t length : lengths) {
      std::string text;
      for (std::size_t i = 0; i < length; ++i) {
        // The alphabet repeats every 26 characters and a run is 32 long, so a run copied to the
        // wrong place shows up as shifted letters.
        text += static_cast<char>('A' + i % 26);
      }
      // Marks the rest of the buffer: with a length of 31 the run also copies one #, which the
      // line end must overwrite.
      line_.LineBuffer.fill('#');
      std::copy(text.begin(), text.end(), line_.LineBuffer.begin());
      line_.LineLength = static_cast<std::uint16_t>(length);
      file_.Clear();
      listing_.ListLine(file_, LongHex(0x1000), code);
      const std::string lead = code.Shows == LineShows::kAddress
                                   ? "001000  111111112222222233333333"
                                   : Blanks(30);
      EXPECT_EQ(file_.Bytes(), lead + text + "\r\n") << length;
    }
  }
}

TEST_F(ListingTest, FiftyFourthLineCompletesThePageAndWritesTheNextHeading) {
  listing_.ListingTitle(file_);
  std::string expected = kTitle;
  for (int i = 1; i <= 53; ++i) {
    ListComment("* line");
    expected += Blanks(30) + "* line\r\n";
  }
  EXPECT_EQ(file_.Bytes(), expected);
  // After 53 lines the counter stands at 54, not yet over the limit. The 54th line takes it to 55
  // and writes heading 2 at once, without waiting for another line.
  ListComment("* line 54");
  expected += Blanks(30) + "* line 54\r\n" + PageHeading(2);
  EXPECT_EQ(file_.Bytes(), expected);
  ListComment("* line 55");
  expected += Blanks(30) + "* line 55\r\n";
  EXPECT_EQ(file_.Bytes(), expected);
  EXPECT_EQ(PageHeading(2), "\f" + Blanks(60) + "Page      2\r\n\r\n\r\n");

  // Later pages hold 54 lines below their heading, too.
  for (int i = 56; i <= 107; ++i) ListComment("*");
  EXPECT_EQ(file_.Bytes().find("Page      3"), std::string::npos);
  ListComment("*");
  EXPECT_TRUE(file_.Bytes().ends_with(PageHeading(3)));
}

// The summary ends with a bare form feed and leaves the counters alone: the symbol table that
// follows moves the page number.
TEST_F(ListingTest, ErrorSummaryEndsItsPage) {
  const struct {
    std::uint16_t count;
    const char* field;
  } cases[] = {{0, "     0"}, {17, "    17"}, {65535, " 65535"}};
  for (const auto& c : cases) {
    file_.Clear();
    listing_.ErrorSummary(file_, c.count);
    EXPECT_EQ(file_.Bytes(), std::string("\r\n\r\n"
                                         "--->  END OF ASSEMBLY\r\n"
                                         "--->  ") +
                                 c.field + " ASSEMBLY ERROR(S).\r\n\f");
  }
}

TEST_F(ListingTest, EmptySymbolTable) {
  listing_.ListingTitle(file_);
  file_.Clear();
  listing_.SymbolReferenceTable(file_, Sort());
  EXPECT_EQ(file_.Bytes(), kTableHeading + "\r\n\f");
}

TEST_F(ListingTest, SymbolTableOfThreeFillsOneLine) {
  Define("START", 0x1000);
  Define("LOOP", 0x1004);
  Define("COUNT", 0x0A);
  listing_.ListingTitle(file_);
  file_.Clear();
  listing_.SymbolReferenceTable(file_, Sort());
  // The third entry ends its line itself, so the final line end leaves an empty line.
  EXPECT_EQ(file_.Bytes(), kTableHeading +
                               "COUNT     : 0000000A | "
                               "LOOP      : 00001004 | "
                               "START     : 00001000\r\n"
                               "\r\n\f");
}

TEST_F(ListingTest, SymbolTableOfFourEndsItsLastLineWithASeparator) {
  Define("ZETA", 0xFFFFFFFE);
  Define("ABCDEFGH", 0x00FF00FF);
  Define("B", 1);
  Define("MIDDLE", 0x12345678);
  listing_.ListingTitle(file_);
  file_.Clear();
  listing_.SymbolReferenceTable(file_, Sort());
  // The fourth entry ends in a separator and has no line end of its own, so the final one closes
  // it and no empty line follows. An eight-character name still gets one blank from the nine-cell
  // field.
  EXPECT_EQ(file_.Bytes(), kTableHeading +
                               "ABCDEFGH  : 00FF00FF | "
                               "B         : 00000001 | "
                               "MIDDLE    : 12345678\r\n"
                               "ZETA      : FFFFFFFE | \r\n\f");
}

TEST_F(ListingTest, LongSymbolTableGetsPageHeadingsAndKeepsCountingPages) {
  // 163 symbols: 54 full lines fill the table's first page.
  for (int i = 0; i < 163; ++i) {
    // Three digits with leading zeros make the sorted order the numeric order: S009 comes before
    // S010.
    char name[] = "S000";
    name[1] = static_cast<char>('0' + i / 100);
    name[2] = static_cast<char>('0' + i / 10 % 10);
    name[3] = static_cast<char>('0' + i % 10);
    Define(name, static_cast<std::uint32_t>(i));
  }
  listing_.ListingTitle(file_);
  for (int i = 0; i < 54; ++i) ListComment("*");  // page 1, heading of 2
  file_.Clear();
  // The call raises the page number from 2 to 3 without printing it, so the first heading inside
  // the table is that of page 4.
  listing_.SymbolReferenceTable(file_, Sort());  // the table is page 3
  const std::string& bytes = file_.Bytes();
  ASSERT_TRUE(bytes.starts_with(kTableHeading));
  const std::string last_full_line =
      "S159      : 0000009F | S160      : 000000A0 | "
      "S161      : 000000A1\r\n";
  const std::string tail =
      last_full_line + PageHeading(4) + "S162      : 000000A2 | \r\n\f";
  EXPECT_TRUE(bytes.ends_with(tail)) << bytes.substr(bytes.size() - 200);
  // An entry has 9 + 3 + 8 = 20 characters; a full line adds two separators of 3 and a line end of
  // 2. The last entry is 20 + 3, then line end and form feed make 3.
  EXPECT_EQ(bytes.size(), kTableHeading.size() + 54 * (3 * 20 + 2 * 3 + 2) +
                              PageHeading(4).size() + 23 + 3);
}

}  // namespace
}  // namespace vasko
