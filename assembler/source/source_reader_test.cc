#include "assembler/source/source_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/recording_errors.h"
#include "common/text.h"
#include "platform/native_platform.h"
#include "platform/test_platform.h"

namespace vasko {
namespace {

constexpr ErrorCode kTooLong = ErrorCode::kIdentifierTooLong;
constexpr ErrorCode kMissingEnd = ErrorCode::kMissingEnd;
constexpr ErrorCode kFormat = ErrorCode::kOperandFormat;

struct ReadResult {
  std::string text;
  std::string label, opcode, src, dst;
  bool end_of_source = false;
};

class SourceReaderTest : public ::testing::Test {
 protected:
  ReadResult Next(InputFile& file) {
    ReadResult r;
    SourceFields fields;
    r.end_of_source = reader_.GetLine(file, sink_, fields);
    r.text = std::string(TextView(reader_.Line().LineBuffer));
    r.label = std::string(TextView(fields.Label));
    r.opcode = std::string(TextView(fields.Opcode));
    r.src = std::string(TextView(fields.SrcOperand));
    r.dst = std::string(TextView(fields.DstOperand));
    return r;
  }
  // Every line of the file up to the end of the source.
  std::vector<ReadResult> ReadAll(std::string bytes) {
    MemoryInputFile file(std::move(bytes));
    std::vector<ReadResult> lines;
    do {
      lines.push_back(Next(file));
    } while (!lines.back().end_of_source && lines.size() < 1000);
    return lines;
  }
  std::vector<std::string> Texts(std::string bytes) {
    std::vector<std::string> texts;
    for (const ReadResult& r : ReadAll(std::move(bytes))) {
      texts.push_back(r.text);
    }
    return texts;
  }

  ScriptedConsole console_;
  SourceReader reader_{console_};
  RecordingErrors sink_;
};

struct SplitCase {
  const char* line;
  const char* label;
  const char* opcode;
  const char* src;
  const char* dst;
  // Columns after the line; a line without the field leaves 0.
  std::uint16_t opcode_column, src_column, dst_column;
  std::vector<ReportedError> errors;
};

// clang-format off
const SplitCase kSplitCases[] = {
    {"LOOP:  MOVE.L  D0,D1  copy", "LOOP:", "MOVE.L", "D0", "D1", 7, 15, 18,
     {}},
    {"\tnop", "", "NOP", "", "", 1, 0, 0, {}},
    {"* LOOP MOVE D0,D1", "", "", "", "", 0, 0, 0, {}},
    {"*", "", "", "", "", 0, 0, 0, {}},
    {";LOOP MOVE D0,D1", "", "", "", "", 0, 0, 0, {}},
    {"   ; only a comment", "", "", "", "", 0, 0, 0, {}},
    {"", "", "", "", "", 0, 0, 0, {}},
    {"  \t  ", "", "", "", "", 0, 0, 0, {}},
    {"START", "START", "", "", "", 0, 0, 0, {}},
    {"L\tNOP ;x", "L", "NOP", "", "", 2, 0, 0, {}},
    {" DC.L *+4,*", "", "DC.L", "*+4", "*", 1, 6, 10, {}},
    {" LEA 4(A0,D1),D2", "", "LEA", "4(A0,D1)", "D2", 1, 5, 14, {}},
    {" MOVE.B #'a',d0", "", "MOVE.B", "#'a'", "D0", 1, 8, 13, {}},
    {" CMP.B #',',D1", "", "CMP.B", "#','", "D1", 1, 7, 12, {}},
    {" MOVE.B #' ',D1", "", "MOVE.B", "#' '", "D1", 1, 8, 13, {}},
    {" MOVE.B #'a b,D0", "", "MOVE.B", "#'a b,D0", "", 1, 8, 0, {}},
    // Parentheses between quotes do not hide a comma after them, and the
    // text after the closing quote is upper-cased again.
    {" MOVE.B #'(',D0", "", "MOVE.B", "#'('", "D0", 1, 8, 13, {}},
    {" MOVE.B #'a)b',d0", "", "MOVE.B", "#'a)b'", "D0", 1, 8, 15, {}},
    {" MOVE.B #'a'+b,D0", "", "MOVE.B", "#'a'+B", "D0", 1, 8, 15, {}},
    // Cut at the limit inside quotes: the comma after it is quoted too.
    {" DC.L #'abcdefghijklmnopqr,D0", "", "DC.L", "#'abcdefghijklmnopqr", "",
     1, 6, 0, {{26, kTooLong}}},
    {" MOVE D0,#'a'", "", "MOVE", "D0", "#'A'", 1, 6, 9, {}},
    {" MOVE (A0,D1", "", "MOVE", "(A0,D1", "", 1, 6, 0, {}},
    {" DC.B 'Hi there'", "", "DC.B", "'Hi there'", "", 1, 6, 0, {}},
    // A comma right after a string starts a second operand, which DC then
    // refuses rather than dropping it unseen.
    {" DC.B 'ab','cd'", "", "DC.B", "'ab'", "'CD'", 1, 6, 11, {}},
    {" DC.B 'ab',3", "", "DC.B", "'ab'", "3", 1, 6, 11, {}},
    {" MOVE.B 'a',D0", "", "MOVE.B", "'a'", "D0", 1, 8, 12, {}},
    {" DC.B 'ab' ,3", "", "DC.B", "'ab'", "", 1, 6, 0, {}},
    {" DC.B 'ab';x", "", "DC.B", "'ab'", "", 1, 6, 0, {}},
    // Anything else after the closing quote would be dropped unseen.
    {" DC.W 'A'+1", "", "DC.W", "'A'", "", 1, 6, 0, {{9, kFormat}}},
    {" DC.B 'IT''S'", "", "DC.B", "'IT'", "", 1, 6, 0, {{10, kFormat}}},
    {" DC.W 1,2,3", "", "DC.W", "1", "2,3", 1, 6, 8, {}},
    {" MOVE D0, D1", "", "MOVE", "D0", "", 1, 6, 9, {}},
    // A tab ends an operand as a blank does, after a run or a mark, but not
    // between quotes.
    {" MOVE D0\t,D1", "", "MOVE", "D0", "", 1, 6, 0, {}},
    {" MOVE (A0)+\t;", "", "MOVE", "(A0)+", "", 1, 6, 0, {}},
    {" MOVE D0,D1\tx", "", "MOVE", "D0", "D1", 1, 6, 9, {}},
    {" MOVE D0,(A1)\tx", "", "MOVE", "D0", "(A1)", 1, 6, 9, {}},
    {" MOVE.B #'\t',D0", "", "MOVE.B", "#'\t'", "D0", 1, 8, 13, {}},
    {" MOVE D0 ,D1", "", "MOVE", "D0", "", 1, 6, 0, {}},
    {"loop move.w (a0)+,-(a1) ; c", "LOOP", "MOVE.W", "(A0)+", "-(A1)", 5,
     12, 18, {}},
    {"ABCDEFGH NOP", "ABCDEFGH", "NOP", "", "", 9, 0, 0, {}},
    {"ABCDEFGHI NOP", "ABCDEFGH", "NOP", "", "", 10, 0, 0, {{8, kTooLong}}},
    {"ABCDEFGHIJKL\tNOP", "ABCDEFGH", "NOP", "", "", 13, 0, 0,
     {{8, kTooLong}}},
    // Blanks after a label or an opcode that run to the end of a scan
    // step, or past it.
    {"LABEL           NOP", "LABEL", "NOP", "", "", 16, 0, 0, {}},
    {"ABCDEFGH        NOP", "ABCDEFGH", "NOP", "", "", 16, 0, 0, {}},
    {" NOP    \t                      D0", "", "NOP", "D0", "", 1, 31, 0,
     {}},
    {" NOP            ;", "", "NOP", "", "", 1, 0, 0, {}},
    // The character after a blank that is one above a blank or a tab.
    {"L !1", "L", "!1", "", "", 2, 0, 0, {}},
    {" DC.B !1", "", "DC.B", "!1", "", 1, 6, 0, {}},
    {" abcdefgh D0", "", "ABCDEFGH", "D0", "", 1, 10, 0, {}},
    {" abcdefghi D0", "", "ABCDEFGH", "D0", "", 1, 11, 0, {{9, kTooLong}}},
    {" DC.L 12345678901234567890", "", "DC.L", "12345678901234567890", "", 1,
     6, 0, {}},
    {" DC.L 123456789012345678901,d1", "", "DC.L", "12345678901234567890",
     "D1", 1, 6, 28, {{26, kTooLong}}},
    {" DC.L 12345678901234567890,1", "", "DC.L", "12345678901234567890", "1",
     1, 6, 27, {}},
    {" MOVE D0,12345678901234567890", "", "MOVE", "D0",
     "12345678901234567890", 1, 6, 9, {}},
    {" MOVE D0,123456789012345678901 x", "", "MOVE", "D0",
     "12345678901234567890", 1, 6, 9, {{29, kTooLong}}},
    // A mark at the last kept position, and at the first one past it.
    {" DC.L 1234567890123456789,7", "", "DC.L", "1234567890123456789", "7",
     1, 6, 26, {}},
    {" DC.L 1234567890123456789(,D0", "", "DC.L", "1234567890123456789(", "",
     1, 6, 0, {{26, kTooLong}}},
    {" DC.L 1234567890123456789'ab", "", "DC.L", "1234567890123456789'", "",
     1, 6, 0, {{26, kTooLong}}},
    {" DC.L 12345678901234567890(", "", "DC.L", "12345678901234567890", "", 1,
     6, 0, {{26, kTooLong}}},
    // A quote or a parenthesis closed at the last kept position: the comma
    // after the limit is outside them.
    {" DC.L 12345678901234567'a',D1", "", "DC.L", "12345678901234567'a'", "D1",
     1, 6, 27, {}},
    {" DC.L 12345678901234567'a'b,D1", "", "DC.L", "12345678901234567'a'",
     "D1", 1, 6, 28, {{26, kTooLong}}},
    {" MOVE 1234567890123456(A0),D1", "", "MOVE", "1234567890123456(A0)", "D1",
     1, 6, 27, {}},
    {" MOVE D0,1234567890123456789)", "", "MOVE", "D0", "1234567890123456789)",
     1, 6, 9, {}},
    {" MOVE D0,12345678901234567890.W", "", "MOVE", "D0",
     "12345678901234567890", 1, 6, 9, {{29, kTooLong}}},
    {" DC.B 'abcdefghij' x", "", "DC.B", "'abcdefghij'", "", 1, 6, 0, {}},
    {" DC.B 'abcdefghijk'", "", "DC.B", "'abcdefghijk'", "", 1, 6, 0,
     {{19, kTooLong}}},
    {" DC.B 'abcdefghijkl'", "", "DC.B", "'abcdefghijkl", "", 1, 6, 0,
     {{19, kTooLong}}},
    // Without its closing quote the line's end is the thirteenth character.
    {" DC.B 'abcdefghijk", "", "DC.B", "'abcdefghijk", "", 1, 6, 0,
     {{19, kTooLong}}},
    {" DC.B 'abcdefghij", "", "DC.B", "'abcdefghij", "", 1, 6, 0, {}},
    {" DC.B 'AbC, dE'", "", "DC.B", "'AbC, dE'", "", 1, 6, 0, {}},
    {"ABCDEFGHI ABCDEFGHI 123456789012345678901,123456789012345678901",
     "ABCDEFGH", "ABCDEFGH", "12345678901234567890", "12345678901234567890",
     10, 20, 42,
     {{8, kTooLong}, {18, kTooLong}, {40, kTooLong}, {62, kTooLong}}},
};
// clang-format on

TEST_F(SourceReaderTest, SplitsEveryKindOfLine) {
  for (const SplitCase& c : kSplitCases) {
    SourceReader reader(console_);
    RecordingErrors sink;
    MemoryInputFile file(std::string(c.line) + "\n");
    SourceFields fields;
    const bool end = reader.GetLine(file, sink, fields);
    SCOPED_TRACE(c.line);
    EXPECT_FALSE(end);
    EXPECT_EQ(TextView(fields.Label), c.label);
    EXPECT_EQ(TextView(fields.Opcode), c.opcode);
    EXPECT_EQ(TextView(fields.SrcOperand), c.src);
    EXPECT_EQ(TextView(fields.DstOperand), c.dst);
    EXPECT_EQ(reader.Line().OpcodeColumn, c.opcode_column);
    EXPECT_EQ(reader.Line().SrcColumn, c.src_column);
    EXPECT_EQ(reader.Line().DstColumn, c.dst_column);
    EXPECT_EQ(sink.reports, c.errors);
    EXPECT_EQ(TextView(reader.Line().LineBuffer), c.line);
  }
}

// The echo and LineLength are the text before the first zero byte, which
// may sit anywhere in a copy step or be the line's own end.
TEST_F(SourceReaderTest, EchoIsTheTextBeforeTheFirstZero) {
  const std::string eighty(80, 'e');
  struct Case {
    std::string bytes;
    std::string text;
  };
  // clang-format off
  const Case cases[] = {
      {"", ""},
      {" NOP", " NOP"},
      {std::string(15, 'a'), std::string(15, 'a')},
      {std::string(16, 'b'), std::string(16, 'b')},
      {std::string(17, 'c'), std::string(17, 'c')},
      {std::string(" MOVE\0D0,D1", 11), " MOVE"},
      {std::string("\0 NOP", 5), ""},
      {std::string(15, 'd') + '\0' + "x", std::string(15, 'd')},
      {std::string(16, 'f') + '\0' + "x", std::string(16, 'f')},
      {std::string(79, 'g') + '\0', std::string(79, 'g')},
      {eighty, eighty},
      {eighty + "y", eighty},
      {eighty + std::string(1, '\0'), eighty},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    console_.ClearOutput();
    MemoryInputFile file(c.bytes + "\n");
    SourceFields fields;
    reader_.StartSource();
    reader_.GetLine(file, sink_, fields);
    EXPECT_EQ(console_.Output(), c.text + "\n");
    EXPECT_EQ(reader_.Line().LineLength, c.text.size());
    EXPECT_EQ(TextView(reader_.Line().LineBuffer), c.text);
  }
}

TEST_F(SourceReaderTest, ColumnsKeepTheirValuesUntilALineSetsThem) {
  MemoryInputFile file(" MOVE D0,D1\n* note\nL  NOP\nX\n  DC.B 7\n");
  std::vector<std::vector<std::uint16_t>> columns;
  for (int i = 0; i < 5; ++i) {
    Next(file);
    const SourceLine& line = reader_.Line();
    columns.push_back({line.OpcodeColumn, line.SrcColumn, line.DstColumn});
  }
  EXPECT_EQ(columns,
            (std::vector<std::vector<std::uint16_t>>{
                {1, 6, 9}, {1, 6, 9}, {3, 6, 9}, {3, 6, 9}, {2, 7, 9}}));
  // The start of pass 2 resets the count only. The first source was left
  // before its end, with its last line read ahead.
  reader_.SetLineNumber(0);
  reader_.StartSource();
  MemoryInputFile again("* first line of pass 2\n");
  EXPECT_EQ(Next(again).text, "* first line of pass 2");
  EXPECT_EQ(reader_.Line().LineNumber, 1);
  EXPECT_EQ(reader_.Line().OpcodeColumn, 2);
  EXPECT_EQ(reader_.Line().SrcColumn, 7);
  EXPECT_EQ(reader_.Line().DstColumn, 9);
}

// Each line is read while the one before it is split, but only while the
// pass goes on: nothing after an END line or the source's end is read, so
// the next pass starts on its own source. Meanwhile the current line is
// the one shown, counted and reported.
TEST_F(SourceReaderTest, TheNextLineIsReadAheadOnlyWhileThePassGoesOn) {
  // What an error report sees of the line: its text and number.
  struct LineSeen : ErrorSink {
    explicit LineSeen(const SourceLine& line) : line(line) {}
    void ReportError(std::uint16_t, ErrorCode) override {
      seen.push_back(std::string(TextView(line.LineBuffer)) + " @" +
                     std::to_string(line.LineNumber));
    }
    const SourceLine& line;
    std::vector<std::string> seen;
  } errors(reader_.Line());
  MemoryInputFile file("LABEL_TOO_LONG NOP\n\tend\n NEVER READ\n");
  SourceFields fields;
  EXPECT_FALSE(reader_.GetLine(file, errors, fields));
  EXPECT_EQ(errors.seen, std::vector<std::string>{"LABEL_TOO_LONG NOP @1"});
  EXPECT_EQ(TextView(reader_.Line().LineBuffer), "LABEL_TOO_LONG NOP");
  EXPECT_EQ(reader_.Line().LineLength, 18);
  EXPECT_EQ(reader_.Line().LineNumber, 1);
  EXPECT_EQ(console_.Output(), "LABEL_TOO_LONG NOP\n");
  EXPECT_FALSE(reader_.GetLine(file, sink_, fields));
  EXPECT_EQ(TextView(fields.Opcode), "END");
  EXPECT_EQ(reader_.Line().LineNumber, 2);
  EXPECT_EQ(file.ReadChar(), ' ');
  // Pass 2 reads a source of its own from its first line.
  reader_.SetLineNumber(0);
  MemoryInputFile pass_two("L2 NOP\n END\n");
  EXPECT_EQ(Next(pass_two).label, "L2");
  EXPECT_EQ(reader_.Line().LineNumber, 1);
  EXPECT_EQ(Next(pass_two).opcode, "END");
  // So does the pass after one that the source's end ended, whether its
  // last line has a line end or not.
  for (const char* bytes : {" NOP\n", " NOP"}) {
    MemoryInputFile ending(bytes);
    while (!Next(ending).end_of_source) {
    }
    MemoryInputFile next_pass("L3 END\n");
    EXPECT_EQ(Next(next_pass).label, "L3");
  }
  EXPECT_EQ(sink_.reports,
            (std::vector<ReportedError>{{0, kMissingEnd}, {0, kMissingEnd}}));
}

TEST_F(SourceReaderTest, EndOfLineVariantsReadAlike) {
  const std::vector<std::string> want = {"A", "", " NOP", ""};
  for (const char* bytes :
       {"A\n\n NOP\n", "A\r\r NOP\r", "A\r\n\r\n NOP\r\n", "A\r\n\n NOP\r"}) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    EXPECT_EQ(Texts(bytes), want);
  }
}

TEST_F(SourceReaderTest, EveryReadIsCountedAndTheFinalEmptyReadMissesEnd) {
  const std::vector<ReadResult> lines = ReadAll("* c\n\n NOP\n");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(reader_.Line().LineNumber, 4);
  EXPECT_TRUE(lines[3].end_of_source);
  EXPECT_EQ(lines[3].opcode, "");
  EXPECT_EQ(sink_.reports, (std::vector<ReportedError>{{0, kMissingEnd}}));
}

TEST_F(SourceReaderTest, ControlZEndsTheSource) {
  EXPECT_EQ(Texts("A\n\x1A NEVER\n"), (std::vector<std::string>{"A", ""}));
  EXPECT_EQ(Texts(" NOP\x1A END\n"), (std::vector<std::string>{" NOP"}));
}

TEST_F(SourceReaderTest, EmptyFileIsOneEmptyRead) {
  const std::vector<ReadResult> lines = ReadAll("");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].end_of_source);
  EXPECT_EQ(reader_.Line().LineNumber, 1);
  EXPECT_EQ(sink_.reports, (std::vector<ReportedError>{{0, kMissingEnd}}));
}

TEST_F(SourceReaderTest, LastLineWithoutLineEndIsAssembled) {
  struct Case {
    const char* bytes;
    const char* opcode;
    const char* src;
    std::vector<ReportedError> errors;
  };
  // clang-format off
  const Case cases[] = {
      {" NOP\n MOVE D0,D1", "MOVE", "D0", {{0, kMissingEnd}}},
      {" NOP\n END", "END", "", {}},
      {" NOP\nFIN end start", "END", "START", {}},
      {" NOP\n ENDX", "ENDX", "", {{0, kMissingEnd}}},
      {" NOP\nEND", "", "", {{0, kMissingEnd}}},  // a label, not the opcode
      {" NOP\n END\x1Agarbage", "END", "", {}},
      {" NOP\n abcdefghi", "ABCDEFGH", "", {{9, kTooLong}, {0, kMissingEnd}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    sink_.reports.clear();
    reader_.SetLineNumber(0);
    const std::vector<ReadResult> lines = ReadAll(c.bytes);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[1].end_of_source);
    EXPECT_EQ(lines[1].opcode, c.opcode);
    EXPECT_EQ(lines[1].src, c.src);
    EXPECT_EQ(sink_.reports, c.errors);
    EXPECT_EQ(reader_.Line().LineNumber, 2);
  }
}

TEST_F(SourceReaderTest, LongLinesKeepEightyAndLineNumbersMatchTheFile) {
  const std::string eighty(80, 'x');
  EXPECT_EQ(Texts(eighty + "\nB\n"),
            (std::vector<std::string>{eighty, "B", ""}));
  EXPECT_EQ(Texts(eighty + "y\nB\n"),
            (std::vector<std::string>{eighty, "B", ""}));
  EXPECT_EQ(Texts(eighty + std::string(300, 'y') + "\r\nB\r\n"),
            (std::vector<std::string>{eighty, "B", ""}));
  EXPECT_EQ(reader_.Line().LineNumber, 9);
  // The last line, long and without a line end, still comes with the end.
  for (const std::string& tail : {std::string(), std::string("yz")}) {
    const std::vector<ReadResult> lines = ReadAll("A\n" + eighty + tail);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].text, eighty);
    EXPECT_TRUE(lines[1].end_of_source);
  }
}

TEST_F(SourceReaderTest, ReadingPastTheEndGivesEmptyEndReads) {
  MemoryInputFile file("A");
  EXPECT_TRUE(Next(file).end_of_source);
  const ReadResult again = Next(file);
  EXPECT_TRUE(again.end_of_source);
  EXPECT_EQ(again.text, "");
}

// What the split reports of an operand, measured afresh from its text: the
// first "." outside parentheses (counted whether quoted or not) and the
// first "(" before it.
FieldShape MeasuredShape(const OperandText& text) {
  const std::size_t length = TextLength(text.data(), text.size());
  std::size_t cut = length;
  std::size_t paren = length;
  int depth = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] == '(') {
      ++depth;
      if (paren == length) paren = i;
    } else if (text[i] == ')') {
      --depth;
    } else if (text[i] == '.' && depth == 0) {
      cut = i;
      break;
    }
  }
  if (paren > cut) paren = cut;
  return {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(cut),
          static_cast<std::uint8_t>(paren)};
}

void ExpectSameShape(const FieldShape& got, const FieldShape& want,
                     const std::string& line) {
  EXPECT_EQ(got.length, want.length) << line;
  EXPECT_EQ(got.cut, want.cut) << line;
  EXPECT_EQ(got.paren, want.paren) << line;
}

// The lengths, the opcode's key and cut and the operands' shapes agree with
// the fields' texts.
void ExpectFieldsAgree(const SourceFields& fields, const std::string& line) {
  const std::string_view opcode = TextView(fields.Opcode);
  EXPECT_EQ(fields.OpcodeLength, opcode.size()) << line;
  const std::size_t dot = opcode.find('.');
  const std::size_t cut = dot == std::string_view::npos ? opcode.size() : dot;
  EXPECT_EQ(fields.OpcodeCut, cut) << line;
  EXPECT_EQ(fields.OpcodeKey, PackMnemonic(opcode.substr(0, cut))) << line;
  ExpectSameShape(fields.Src, MeasuredShape(fields.SrcOperand), line);
  ExpectSameShape(fields.Dst, MeasuredShape(fields.DstOperand), line);
  for (const LabelText* field : {&fields.Label, &fields.Opcode}) {
    const std::size_t length = TextLength(field->data(), field->size());
    for (std::size_t i = length; i < field->size(); ++i) {
      EXPECT_EQ((*field)[i], '\0') << line;
    }
  }
}

TEST_F(SourceReaderTest, WhatTheSplitSawAgreesWithTheFields) {
  // clang-format off
  const char* const lines[] = {
      " MOVE.W 4(A0),D2", " move.l $1234.w,(a0)+", " LEA 4(A0,D1.L),A2",
      " DC.B 'a.b(c'", " DC.B 'ab'", " MOVE.B #'.',D0", " X.Y.Z (A0).W,)(.L",
      " ABCDEFGH.L D0", " abcdefghij.b d0", "LABEL", " NOP", " .W D0",
      " MOVE ((A0).W),D0", " MOVE D0,((1).L)", " DC.B 'ab.", "\tbra.s\tx",
      "l`{@[z\xE1 m`{@[z\xE1 a`z,b{@", " MOVE.B #'x(y'.w,d0", " DC.W #'.'.L",
  };
  // clang-format on
  for (const char* line : lines) {
    MemoryInputFile file(std::string(line) + '\n');
    SourceFields fields;
    reader_.StartSource();
    reader_.GetLine(file, sink_, fields);
    ExpectFieldsAgree(fields, line);
  }
  MemoryInputFile file(" MOVE.W 4(A0),D2\n");
  SourceFields fields;
  reader_.StartSource();
  reader_.GetLine(file, sink_, fields);
  EXPECT_EQ(fields.OpcodeKey, PackMnemonic("MOVE"));
  EXPECT_EQ(fields.OpcodeCut, 4);
  EXPECT_EQ(fields.Src.length, 5);
  EXPECT_EQ(fields.Src.paren, 1);
  EXPECT_EQ(fields.Src.cut, 5);
}

TEST_F(SourceReaderTest, AnyBytesGiveBoundedFieldsAndColumns) {
  std::mt19937 random(80);
  const std::string alphabet =
      " \t\t'''(()),,,;;*abcxyzXYZ`{@[09...#$%-+\x7F\x80\xE1\xFF";
  std::string bytes;
  for (int line = 0; line < 3000; ++line) {
    const int length = static_cast<int>(random() % 120);
    for (int i = 0; i < length; ++i) {
      bytes += random() % 8 == 0 ? static_cast<char>(random() % 256)
                                 : alphabet[random() % alphabet.size()];
    }
    bytes += '\n';
  }
  MemoryInputFile file(bytes);
  bool end = false;
  while (!end) {
    SourceFields fields;
    end = reader_.GetLine(file, sink_, fields);
    const SourceLine& line = reader_.Line();
    ASSERT_LE(TextLength(line.LineBuffer.data(), kLineBufferSize),
              kMaxLineLength);
    ASSERT_LT(TextLength(fields.Label.data(), fields.Label.size()),
              fields.Label.size());
    ASSERT_LT(TextLength(fields.Opcode.data(), fields.Opcode.size()),
              fields.Opcode.size());
    ASSERT_LT(TextLength(fields.SrcOperand.data(), fields.SrcOperand.size()),
              fields.SrcOperand.size());
    ASSERT_LT(TextLength(fields.DstOperand.data(), fields.DstOperand.size()),
              fields.DstOperand.size());
    for (std::uint16_t column :
         {line.OpcodeColumn, line.SrcColumn, line.DstColumn}) {
      ASSERT_LE(column, kMaxLineLength);
    }
    const std::string text(TextView(line.LineBuffer));
    ExpectFieldsAgree(fields, text);
    // The opcode is its text upper-cased, character by character.
    if (fields.OpcodeLength > 0) {
      std::string upper = text.substr(line.OpcodeColumn, fields.OpcodeLength);
      for (char& c : upper) c = UpperCase(c);
      ASSERT_EQ(TextView(fields.Opcode), upper) << text;
    }
  }
  for (const ReportedError& r : sink_.reports) {
    ASSERT_LE(r.column, kMaxLineLength + 1);
  }
}

// A zero byte ends the line's fields wherever it stands, and the 80th
// character ends a longer line's, though the bytes after either stay in
// the buffer where a field's scan or copy reads past them.
TEST_F(SourceReaderTest, FieldsEndAtAZeroByteAndAtTheLineLimit) {
  struct Case {
    std::string bytes;
    const char* label;
    const char* opcode;
    const char* src;
    const char* dst;
  };
  const std::string to_70 = " DC.L" + std::string(65, ' ');
  // clang-format off
  const Case cases[] = {
      {std::string("AB\0CD NOP", 9), "AB", "", "", ""},
      {std::string(" MOVE\0D0,D1", 11), "", "MOVE", "", ""},
      {std::string(" MOVE D0\0,D1", 12), "", "MOVE", "D0", ""},
      {std::string(" MOVE (A0\0),D1", 14), "", "MOVE", "(A0", ""},
      {std::string(" MOVE.B #'a\0',D0", 16), "", "MOVE.B", "#'a", ""},
      {std::string(" MOVE D0,D1\0X", 13), "", "MOVE", "D0", "D1"},
      {std::string(" MOVE D0,-(A\0)", 14), "", "MOVE", "D0", "-(A"},
      {std::string(76, ' ') + "ABCDEFGH D0", "", "ABCD", "", ""},
      {to_70 + "12345678901234567890,D1", "", "DC.L", "1234567890", ""},
      {to_70 + "123(A0,D1),D2", "", "DC.L", "123(A0,D1)", ""},
      {to_70 + "1,3456789012345", "", "DC.L", "1", "34567890"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    sink_.reports.clear();
    MemoryInputFile file(c.bytes + "\n");
    SourceFields fields;
    reader_.StartSource();
    reader_.GetLine(file, sink_, fields);
    EXPECT_EQ(TextView(fields.Label), c.label);
    EXPECT_EQ(TextView(fields.Opcode), c.opcode);
    EXPECT_EQ(TextView(fields.SrcOperand), c.src);
    EXPECT_EQ(TextView(fields.DstOperand), c.dst);
    EXPECT_EQ(sink_.reports, std::vector<ReportedError>{});
    ExpectFieldsAgree(fields, c.bytes);
  }
}

// The driver keeps one record for every line: whatever an earlier line
// left in it, a line's split gives the same bytes as into a cleared one.
TEST_F(SourceReaderTest, ARecordKeptAcrossLinesHoldsOnlyTheLastLine) {
  SourceFields kept;
  for (const SplitCase& c : kSplitCases) {
    SCOPED_TRACE(c.line);
    std::memset(static_cast<void*>(&kept), 'Z', sizeof kept);
    SourceFields cleared;
    std::memset(static_cast<void*>(&cleared), 0, sizeof cleared);
    for (SourceFields* fields : {&kept, &cleared}) {
      MemoryInputFile file(std::string(c.line) + "\n");
      SourceReader reader(console_);
      RecordingErrors sink;
      reader.GetLine(file, sink, *fields);
    }
    EXPECT_EQ(std::memcmp(&kept, &cleared, sizeof kept), 0);
    EXPECT_EQ(TextView(kept.SrcOperand), c.src);
  }
}

// The same reads through the real file layer.
class SourceFileTest : public SourceReaderTest {
 protected:
  std::vector<std::string> FileTexts(std::string_view bytes) {
    dir_.WriteFile("SRC.ASM", bytes);
    NativeFileSystem files(dir_.Path(), "", "");
    std::unique_ptr<InputFile> file = files.Open("src.asm");
    EXPECT_NE(file, nullptr);
    std::vector<std::string> texts;
    if (file == nullptr) return texts;
    ReadResult r;
    do {
      r = Next(*file);
      texts.push_back(r.text);
    } while (!r.end_of_source && texts.size() < 100000);
    return texts;
  }
  TempDir dir_;
};

TEST_F(SourceFileTest, LineEndsControlZAndLongLinesFromADiskFile) {
  const std::string eighty(80, 'x');
  struct Case {
    std::string bytes;
    std::vector<std::string> texts;
  };
  // clang-format off
  const Case cases[] = {
      {"A\n\n NOP\n", {"A", "", " NOP", ""}},
      {"A\r\r NOP\r", {"A", "", " NOP", ""}},
      {"A\r\n\r\n NOP\r\n", {"A", "", " NOP", ""}},
      {"A\r\n\n NOP\r", {"A", "", " NOP", ""}},
      {"A\r\n NOP", {"A", " NOP"}},
      {"A\r\n\x1A\r\nB\r\n", {"A", ""}},
      {eighty + "yyy\r\nB\r\n", {eighty, "B", ""}},
      {"A\n" + eighty + "yyy", {"A", eighty}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(FileTexts(c.bytes), c.texts);
  }
}

TEST_F(SourceFileTest, LargeFileKeepsEveryLine) {
  std::string bytes;
  constexpr int kLines = 20000;
  for (int i = 0; i < kLines; ++i) {
    const char* line_end = i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\r" : "\n";
    bytes += " DC.W " + std::to_string(i) + line_end;
  }
  const std::vector<std::string> texts = FileTexts(bytes);
  ASSERT_EQ(texts.size(), static_cast<std::size_t>(kLines + 1));
  for (int i = 0; i < kLines; ++i) {
    ASSERT_EQ(texts[static_cast<std::size_t>(i)], " DC.W " + std::to_string(i));
  }
  EXPECT_EQ(reader_.Line().LineNumber, kLines + 1);
}

}  // namespace
}  // namespace vasko
