/*
 * Drives source lines through two passes of a single assembler state and records, line by line,
 * what each pass left behind. Each line is read into fields, handed to the code generator, and its
 * advance, address and errors are copied out before the location counter moves on. Symbols and the
 * counter carry over from line to line, while the error list is emptied for each one. Pass one has
 * to see every line before the symbols are sorted and pass two starts.
 */
#include "assembler/codegen/codegen_test_support.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "assembler/codegen/code_generator.h"
#include "assembler/location/pass_state.h"
#include "assembler/operands/classify.h"
#include "assembler/operands/expression.h"
#include "assembler/source/source_reader.h"
#include "assembler/symbols/symbol_table.h"
#include "common/text.h"
#include "optable/opcode_file_bytes.h"
#include "platform/native_platform.h"
#include "platform/test_platform.h"

namespace vasko::codegen_test {

namespace {

// A part of zero digits adds neither text nor a blank, so counts of 4, 0 and 8 give two groups
// with one blank between them.
void AppendDigits(std::string& out, LongHex part, std::uint16_t digits) {
  if (digits == 0) return;
  if (!out.empty()) out += ' ';
  std::array<char, kLongHexCells> text;
  out.append(text.data(), PutHexDigits(text.data(), part, digits));
}

struct Assembly {
  explicit Assembly(const OpcodeTable& table)
      : reader(echo),
        evaluator(symbols, pass, reader.Line(), errors),
        classifier(evaluator, pass, errors),
        codegen(table, symbols, evaluator, classifier, reader.Line(), pass,
                errors) {}

  // Reads one line as the assembler reads it from its source; the columns
  // stay from earlier lines.
  void ReadLine(std::string_view text, SourceFields& fields) {
    MemoryInputFile file(std::string(text) + '\n');
    reader.StartSource();
    reader.GetLine(file, errors, fields);
    echo.ClearOutput();
  }

  // Members are initialised in this order, whatever the constructor's list says: the reader needs
  // the console, and the last three need those above them.
  ScriptedConsole echo;
  SourceReader reader;
  SymbolTable symbols;
  PassState pass;
  RecordingErrors errors;
  Evaluator evaluator;
  OperandClassifier classifier;
  CodeGenerator codegen;
};

}  // namespace

std::string LineResult::Text() const {
  std::string out;
  // The listing shows an EQU's value in eight digits where code would be.
  if (code.Shows == LineShows::kValue) {
    AppendDigits(out, code.Value, 8);
    return out;
  }
  AppendDigits(out, code.Code1, code.Digits1);
  AppendDigits(out, code.Code2, code.Digits2);
  AppendDigits(out, code.Code3, code.Digits3);
  return out;
}

// Turns fields into the columns of pass two, in the order given, for comparison with the errors: a
// source field at column 10 with offset 2 gives 12.
std::vector<ReportedError> LineResult::Resolve(
    const std::vector<Expected>& expected) const {
  std::vector<ReportedError> out;
  for (const Expected& e : expected) {
    int column = 0;
    switch (e.field) {
      case Field::kNone: break;
      case Field::kOpcode: column = columns.OpcodeColumn; break;
      case Field::kSrc: column = columns.SrcColumn; break;
      case Field::kDst: column = columns.DstColumn; break;
    }
    out.push_back({static_cast<std::uint16_t>(column + e.offset), e.code});
  }
  return out;
}

const OpcodeTable& TestOpcodeTable() {
  static const std::unique_ptr<OpcodeTable> kTable = [] {
    // The directory lasts only until the lambda returns, so the table is loaded within it.
    TempDir dir;
    dir.WriteFile(kOpcodeFileName, OpcodeFileBytes());
    NativeFileSystem files(dir.Path(), dir.Path(), dir.Path());
    ScriptedConsole console;
    auto loaded = std::make_unique<OpcodeTable>();
    loaded->LoadOpcodeTable(files, console);
    return loaded;
  }();
  return *kTable;
}

std::vector<LineResult> Assemble(const std::vector<std::string>& lines) {
  return Assemble(lines, TestOpcodeTable());
}

std::vector<LineResult> Assemble(const std::vector<std::string>& lines,
                                 const OpcodeTable& table) {
  auto a = std::make_unique<Assembly>(table);
  std::vector<LineResult> results(lines.size());
  SourceFields fields;
  a->pass.LocationCounter = LongHex();
  a->pass.PassTwo = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Cleared before the read, so that errors found while splitting the line count as its own.
    a->errors.reports.clear();
    a->ReadLine(lines[i], fields);
    a->codegen.PassOneLine(fields);
    results[i].pass1Advance = a->pass.Advance.Value();
    results[i].pass1Address = a->pass.LocationCounter.Value();
    results[i].pass1Errors = a->errors.reports;
    // Moves past the line only after its address is recorded.
    AdvanceLocation(a->pass, a->pass.LocationCounter);
  }
  a->pass.PassTwo = true;
  a->pass.LocationCounter = LongHex();
  a->reader.SetLineNumber(0);
  // Sorted once pass one has met every line, ahead of pass two's use of the symbols.
  a->symbols.SortSymbols();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    a->errors.reports.clear();
    a->ReadLine(lines[i], fields);
    ObjectCode& code = results[i].code;
    a->codegen.PassTwoLine(fields, code);
    results[i].pass2Advance = a->pass.Advance.Value();
    results[i].address = a->pass.LocationCounter.Value();
    results[i].errors = a->errors.reports;
    // A copy, since the reader's line changes with the next read.
    results[i].columns = a->reader.Line();
    AdvanceLocation(a->pass, a->pass.LocationCounter);
  }
  return results;
}

LineResult AssembleAt1000(std::string_view line) {
  // Result 0 belongs to the ORG line, result 1 to the instruction.
  return Assemble({" ORG $1000", " " + std::string(line)})[1];
}

}  // namespace vasko::codegen_test
