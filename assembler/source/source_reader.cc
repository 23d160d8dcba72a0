#include "assembler/source/source_reader.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/text.h"

namespace vasko {

namespace {

// A string operand is cut after this many characters, quotes included: ten
// between the quotes is the longest accepted without an error.
constexpr std::size_t kStringCopyLimit = 13;
constexpr char kQuote = '\'';
constexpr std::string_view kEndOpcode = "END";

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The length of a text that is known to end with a zero within its array,
// at least eight bytes before the array's end; eight bytes at a time.
std::size_t TerminatedLength(const char* text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  std::size_t i = 0;
  for (;; i += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, text + i, sizeof word);
    // The high bit of each zero byte, and perhaps of bytes after one: the
    // borrow runs towards the later bytes only, so the first flag is exact.
    const std::uint64_t flags = (word - kOnes) & ~word & kHighs;
    if (flags == 0) continue;
    // Memory order is significance order only on a little-endian machine.
    if constexpr (std::endian::native == std::endian::little) {
      return i + static_cast<std::size_t>(std::countr_zero(flags)) / 8;
    }
    while (text[i] != '\0') ++i;
    return i;
  }
}

// Walks LineBuffer for one split. Every scan stops at the zero that ends the
// line, so no position ever passes it.
class Splitter {
 public:
  Splitter(SourceLine& line, ErrorSink& errors)
      : line_(line), text_(line.LineBuffer.data()), errors_(errors) {}

  void Split(SourceFields& fields) {
    const char first = text_[0];
    if (first == ';' || first == '\0' || first == '*') return;
    if (IsBlank(first)) {
      SkipBlanks();
    } else {
      CopyIdentifier(fields.Label);
    }

    SkipBlanks();
    if (AtFieldsEnd()) return;
    line_.OpcodeColumn = pos_;
    CopyIdentifier(fields.Opcode);

    SkipBlanks();
    if (AtFieldsEnd()) return;
    line_.SrcColumn = pos_;
    depth_ = 0;
    if (Next() == kQuote) {
      CopyString(fields.SrcOperand);
      return;  // a string operand never has a second operand
    }
    CopyFirstOperand(fields.SrcOperand);
    if (!OperandComma(Next())) return;

    ++pos_;
    line_.DstColumn = pos_;
    CopySecondOperand(fields.DstOperand);
  }

 private:
  char Next() const { return text_[pos_]; }
  bool FieldEnd(char c) const { return c == '\0' || (!quoted_ && IsBlank(c)); }
  bool OperandComma(char c) const {
    return c == ',' && !quoted_ && depth_ == 0;
  }
  bool AtFieldsEnd() const { return Next() == ';' || Next() == '\0'; }
  void SkipBlanks() {
    while (IsBlank(Next())) ++pos_;
  }
  void TooLong() { errors_.ReportError(pos_, ErrorCode::kIdentifierTooLong); }

  // Label or opcode: upper-cased, the first kIdentifierLength kept.
  void CopyIdentifier(LabelText& field) {
    std::size_t n = 0;
    while (n < kIdentifierLength && !FieldEnd(Next())) {
      field[n++] = UpperCase(text_[pos_++]);
    }
    field[n] = '\0';
    if (n == kIdentifierLength && !FieldEnd(Next())) {
      TooLong();
      while (!FieldEnd(Next())) ++pos_;
    }
  }

  // Kept as typed, blanks and commas included, up to the closing quote.
  void CopyString(OperandText& field) {
    std::size_t n = 0;
    field[n++] = text_[pos_++];  // the opening quote
    char c;
    do {
      c = text_[pos_++];
      field[n++] = c;
    } while (c != kQuote && c != '\0' && n < kStringCopyLimit);
    field[n] = '\0';
    if (n == kStringCopyLimit) TooLong();
  }

  // Ends at a blank or comma outside quotes and parentheses; the case of
  // quoted text is kept.
  void CopyFirstOperand(OperandText& field) {
    std::size_t n = 0;
    while (n < kOperandLength && !FieldEnd(Next()) && !OperandComma(Next())) {
      const char c = text_[pos_++];
      if (c == kQuote) quoted_ = !quoted_;
      if (quoted_) {
        field[n++] = c;
      } else {
        field[n++] = UpperCase(c);
        if (c == '(') ++depth_;
        if (c == ')') --depth_;
      }
    }
    field[n] = '\0';
    if (n == kOperandLength && !FieldEnd(Next()) && !OperandComma(Next())) {
      TooLong();
      while (!FieldEnd(Next()) && !OperandComma(Next())) ++pos_;
    }
  }

  // Runs to the next blank, commas, quotes and parentheses included.
  void CopySecondOperand(OperandText& field) {
    std::size_t n = 0;
    while (n < kOperandLength && !FieldEnd(Next())) {
      field[n++] = UpperCase(text_[pos_++]);
    }
    field[n] = '\0';
    if (n == kOperandLength && !FieldEnd(Next())) TooLong();
  }

  SourceLine& line_;
  const char* text_;
  ErrorSink& errors_;
  std::uint16_t pos_ = 0;
  bool quoted_ = false;
  int depth_ = 0;
};

}  // namespace

SourceReader::SourceReader(Console& console) : console_(console) {}

void SourceReader::GetLine(InputFile& source, ErrorSink& errors,
                           bool& endOfSource, SourceFields& fields) {
  const std::size_t length = ReadLine(source, endOfSource);
  console_.Write(std::string_view(line_.LineBuffer.data(), length));
  console_.EndLine();
  fields = SourceFields{};
  // A last line without a line end comes with the end of the source and is
  // assembled like any other; the read after a final line end is empty.
  SplitLine(errors, fields);
  if (endOfSource && TextView(fields.Opcode) != kEndOpcode) {
    errors.ReportError(0, ErrorCode::kMissingEnd);
  }
}

std::size_t SourceReader::ReadLine(InputFile& source, bool& endOfSource) {
  // Keeps the first 80 and drops the rest of a longer physical line, so that
  // line numbers go on matching the lines of the file.
  const std::size_t n = source.ReadLine(line_.LineBuffer.data(), kMaxLineLength);
  line_.LineBuffer[n] = '\0';
  if (source.Eof()) endOfSource = true;
  ++line_.LineNumber;
  // A zero byte read from the file ends the text there.
  static_assert(kMaxLineLength + sizeof(std::uint64_t) < kLineBufferSize);
  return TerminatedLength(line_.LineBuffer.data());
}

void SourceReader::SplitLine(ErrorSink& errors, SourceFields& fields) {
  Splitter(line_, errors).Split(fields);
}

}  // namespace vasko
