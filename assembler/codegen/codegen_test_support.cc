#include "assembler/codegen/codegen_test_support.h"

#include <memory>

#include "assembler/codegen/code_generator.h"
#include "assembler/location/pass_state.h"
#include "assembler/operands/classify.h"
#include "assembler/operands/expression.h"
#include "assembler/symbols/symbol_table.h"
#include "common/text.h"
#include "optable/opcode_file_bytes.h"
#include "platform/posix_platform.h"
#include "platform/test_platform.h"

namespace vasko::codegen_test {

namespace {

constexpr char kQuote = '\'';
constexpr std::size_t kStringLimit = 13;

void AppendDigits(std::string& out, LongHex part, std::uint16_t digits) {
  if (digits == 0) return;
  if (!out.empty()) out += ' ';
  for (int k = digits; k >= 1; --k) out += HexDigitChar(part.Cell(k));
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

template <std::size_t N>
std::size_t CopyField(std::string_view text, std::size_t pos,
                      std::array<char, N>& field, bool operand) {
  std::size_t n = 0;
  bool quoted = false;
  int depth = 0;
  while (pos < text.size() && n + 1 < N) {
    const char c = text[pos];
    if (!quoted && IsBlank(c)) break;
    if (operand && !quoted && depth == 0 && c == ',') break;
    if (c == kQuote) quoted = !quoted;
    if (!quoted && c == '(') ++depth;
    if (!quoted && c == ')') --depth;
    field[n++] = c;
    ++pos;
  }
  return pos;
}

struct Assembly {
  explicit Assembly(const OpcodeTable& table)
      : evaluator(symbols, pass, line, errors),
        classifier(evaluator, pass, errors),
        codegen(table, symbols, evaluator, classifier, line, pass, errors) {}

  SymbolTable symbols;
  PassState pass;
  SourceLine line;
  RecordingErrors errors;
  Evaluator evaluator;
  OperandClassifier classifier;
  CodeGenerator codegen;
};

}  // namespace

std::string LineResult::Text() const {
  std::string out;
  AppendDigits(out, code.Code1, code.Digits1);
  AppendDigits(out, code.Code2, code.Digits2);
  AppendDigits(out, code.Code3, code.Digits3);
  return out;
}

std::vector<ReportedError> LineResult::Resolve(
    const std::vector<Expected>& expected) const {
  std::vector<ReportedError> out;
  for (const Expected& e : expected) {
    int column = 0;
    switch (e.field) {
      case Field::kNone:
        break;
      case Field::kOpcode:
        column = columns.OpcodeColumn;
        break;
      case Field::kSrc:
        column = columns.SrcColumn;
        break;
      case Field::kDst:
        column = columns.DstColumn;
        break;
    }
    out.push_back({static_cast<std::uint16_t>(column + e.offset), e.code});
  }
  return out;
}

const OpcodeTable& TestOpcodeTable() {
  static const std::unique_ptr<OpcodeTable> table = [] {
    TempDir dir;
    dir.WriteFile(kOpcodeFileName, OpcodeFileBytes());
    PosixFileSystem files(dir.Path(), dir.Path(), dir.Path());
    ScriptedConsole console;
    auto loaded = std::make_unique<OpcodeTable>();
    loaded->LoadOpcodeTable(files, console);
    return loaded;
  }();
  return *table;
}

void SplitTestLine(std::string_view text, SourceLine& line,
                   SourceFields& fields) {
  fields = SourceFields{};
  line.LineBuffer.fill('\0');
  for (std::size_t i = 0; i < text.size() && i + 1 < line.LineBuffer.size();
       ++i) {
    line.LineBuffer[i] = text[i];
  }
  ++line.LineNumber;
  if (text.empty() || text[0] == ';' || text[0] == '*') return;
  std::size_t pos = 0;
  if (!IsBlank(text[0])) pos = CopyField(text, pos, fields.Label, false);
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  if (pos >= text.size() || text[pos] == ';') return;
  line.OpcodeColumn = static_cast<std::uint16_t>(pos);
  pos = CopyField(text, pos, fields.Opcode, false);
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  if (pos >= text.size() || text[pos] == ';') return;
  line.SrcColumn = static_cast<std::uint16_t>(pos);
  if (text[pos] == kQuote) {
    // The opening quote, then up to the closing one or 13 characters.
    std::size_t n = 0;
    fields.SrcOperand[n++] = text[pos++];
    while (pos < text.size() && n < kStringLimit) {
      const char c = text[pos++];
      fields.SrcOperand[n++] = c;
      if (c == kQuote) break;
    }
    return;
  }
  pos = CopyField(text, pos, fields.SrcOperand, true);
  if (pos >= text.size() || text[pos] != ',') return;
  ++pos;
  line.DstColumn = static_cast<std::uint16_t>(pos);
  CopyField(text, pos, fields.DstOperand, false);
}

std::vector<LineResult> Assemble(const std::vector<std::string>& lines) {
  auto a = std::make_unique<Assembly>(TestOpcodeTable());
  std::vector<LineResult> results(lines.size());
  SourceFields fields;
  ZeroLongHex(a->pass.Zero);
  a->pass.LocationCounter = a->pass.Zero;
  a->pass.PassTwo = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SplitTestLine(lines[i], a->line, fields);
    a->errors.reports.clear();
    a->codegen.PassOneLine(a->pass.LocationCounter, fields);
    results[i].pass1Advance = a->pass.Advance.Value();
    results[i].pass1Address = a->pass.LocationCounter.Value();
    results[i].pass1Errors = a->errors.reports;
    AdvanceLocation(a->pass, a->pass.LocationCounter);
  }
  a->pass.PassTwo = true;
  a->pass.LocationCounter = a->pass.Zero;
  a->line.LineNumber = 0;
  std::uint16_t count = 0;
  a->symbols.SortSymbols(count);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SplitTestLine(lines[i], a->line, fields);
    a->errors.reports.clear();
    ObjectCode& code = results[i].code;
    a->codegen.PassTwoLine(fields, a->pass.LocationCounter, code);
    results[i].pass2Advance = a->pass.Advance.Value();
    results[i].address = a->pass.LocationCounter.Value();
    results[i].errors = a->errors.reports;
    results[i].columns = a->line;
    AdvanceLocation(a->pass, a->pass.LocationCounter);
  }
  return results;
}

LineResult AssembleAt1000(std::string_view line) {
  return Assemble({" ORG $1000", " " + std::string(line)})[1];
}

}  // namespace vasko::codegen_test
