#include "assembler/listing/listing.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "common/text.h"

namespace vasko {
namespace {

constexpr char kFormFeed = 12;
constexpr std::string_view kLineEnd = "\r\n";
// Address (6 digits) and two blanks, or eight blanks.
constexpr std::uint16_t kAddressDigits = 6;
constexpr std::size_t kAddressField = 8;
// An EQU's value, where the code would stand.
constexpr std::uint16_t kValueDigits = 8;
constexpr std::uint16_t kMaxPartDigits = 8;
constexpr std::size_t kMaxCodeDigits = 3 * kMaxPartDigits;
// The source text starts in column 31 unless the code runs past it.
constexpr std::size_t kTextColumn = 30;
constexpr std::size_t kPageIndent = 60;
constexpr std::string_view kPageWord = "Page ";
constexpr std::string_view kTableHeading =
    "         * * * Symbolic Reference Table * * *";
constexpr std::size_t kNameField = 9;  // name and its blank padding
constexpr std::string_view kNameValueSeparator = " : ";
constexpr std::string_view kEntrySeparator = " | ";
constexpr int kEntriesPerLine = 3;

// Blanks to copy from: the fill before the source text is one fixed copy.
constexpr std::size_t kBlankRun = 32;
constexpr std::array<char, kBlankRun> kBlanks = [] {
  std::array<char, kBlankRun> blanks{};
  blanks.fill(' ');
  return blanks;
}();
static_assert(kTextColumn - kAddressField <= kBlankRun);
static_assert(kAddressField <= kBlankRun);
// The source text is copied this many characters at a time.
constexpr std::size_t kTextRun = 32;
static_assert(kLineBufferSize % kTextRun == 0);

std::size_t PutText(char* out, std::string_view text) {
  std::copy(text.begin(), text.end(), out);
  return text.size();
}

}  // namespace

Listing::Listing(const SourceLine& line, const SymbolTable& symbols)
    : line_(line), symbols_(symbols) {}

void Listing::ListingTitle(OutputFile& file) {
  file.WriteChar(kFormFeed);
  file.WriteText(kListingTitleLine);
  file.WriteText(kLineEnd);
  file.WriteText(kListingAttributionLine);
  file.WriteText(kLineEnd);
  file.WriteText(kLineEnd);
  page_line_ = 1;
  page_number_ = 1;
}

void Listing::ListLine(OutputFile& file, LongHex location_counter,
                       const ObjectCode& code) {
  // The whole line is formed in the file's buffer, where it is written, not
  // built and copied: about 2% of a run's instructions.
  // Digits are stored eight at a time and blanks a run at a time; what lies
  // past the wanted characters is scratch that the next store overwrites,
  // so the room has space for one digit store past the longest code.
  constexpr std::size_t kRoom = kTextColumn + kMaxCodeDigits + kLongHexCells +
                                kLineBufferSize + kLineEnd.size();
  static_assert(kRoom <= OutputFile::kMaxReserve);
  char* const line = file.Reserve(kRoom);
  char* p = line + kAddressField;
  if (code.Shows == LineShows::kAddress) {
    PutHexDigits(line, location_counter, kAddressDigits);
    std::memcpy(line + kAddressDigits, kBlanks.data(),
                kAddressField - kAddressDigits);
    // Most lines have one part of code or none.
    if (code.Digits1 != 0) p += PutHexDigits(p, code.Code1, code.Digits1);
    if (code.Digits2 != 0) p += PutHexDigits(p, code.Code2, code.Digits2);
    if (code.Digits3 != 0) p += PutHexDigits(p, code.Code3, code.Digits3);
  } else {
    std::memcpy(line, kBlanks.data(), kAddressField);
    if (code.Shows == LineShows::kValue) {
      p += PutHexDigits(p, code.Value, kValueDigits);
    }
  }
  // Fill to the text column; a code that runs past it is followed by the
  // text directly, which overwrites these blanks.
  std::memcpy(p, kBlanks.data(), kTextColumn - kAddressField);
  p = std::max(p, line + kTextColumn);

  // The text goes in fixed runs, the first unconditionally, not in one copy
  // of its length, a call into the C library: about 0.5% of a run's
  // instructions and one mispredicted branch in 20.
  const std::size_t length = line_.LineLength;
  const char* const text = line_.LineBuffer.data();
  std::memcpy(p, text, kTextRun);
  for (std::size_t i = kTextRun; i < length; i += kTextRun) {
    std::memcpy(p + i, text + i, kTextRun);
  }
  // An empty text is shown as one blank.
  p[length] = ' ';
  p += length + (length == 0 ? 1 : 0);
  std::memcpy(p, kLineEnd.data(), kLineEnd.size());
  p += kLineEnd.size();
  file.Advance(static_cast<std::size_t>(p - line));
  CountLine(file);
}

void Listing::CountLine(OutputFile& file) {
  ++page_line_;
  if (page_line_ <= kLinesPerPage) return;
  page_line_ = 1;
  ++page_number_;
  std::array<char, 1 + kPageIndent + kPageWord.size() + kDecimalField +
                       3 * kLineEnd.size()>
      out;
  std::size_t n = 0;
  out[n++] = kFormFeed;
  for (std::size_t i = 0; i < kPageIndent; ++i) out[n++] = ' ';
  n += PutText(&out[n], kPageWord);
  n += PutText(&out[n], FieldView(Decimal6(page_number_)));
  for (int i = 0; i < 3; ++i) n += PutText(&out[n], kLineEnd);
  file.WriteBlock(out.data(), n);
}

void Listing::ErrorSummary(OutputFile& file, std::uint16_t error_count) {
  std::array<char, 2 * kLineEnd.size() + kEndOfAssembly.size() +
                       kErrorCountLead.size() + kDecimalField +
                       kErrorCountTail.size() + 2 * kLineEnd.size() + 1>
      out;
  std::size_t n = 0;
  n += PutText(&out[n], kLineEnd);
  n += PutText(&out[n], kLineEnd);
  n += PutText(&out[n], kEndOfAssembly);
  n += PutText(&out[n], kLineEnd);
  n += PutText(&out[n], kErrorCountLead);
  n += PutText(&out[n], FieldView(Decimal6(error_count)));
  n += PutText(&out[n], kErrorCountTail);
  n += PutText(&out[n], kLineEnd);
  // The symbol reference table that follows starts on a fresh page.
  out[n++] = kFormFeed;
  file.WriteBlock(out.data(), n);
}

void Listing::SymbolReferenceTable(OutputFile& file,
                                   std::uint16_t symbol_count) {
  // The error summary before the table has ended its page.
  page_line_ = 1;
  ++page_number_;
  file.WriteText(kTableHeading);
  for (int i = 0; i < 3; ++i) file.WriteText(kLineEnd);

  int entry = 1;
  for (std::uint32_t k = 1; k <= symbol_count; ++k) {
    const std::optional<Symbol> symbol =
        symbols_.GetSymbol(static_cast<std::uint16_t>(k));
    const SymbolName name = symbol ? symbol->name : SymbolName{};
    const LongHex value = symbol ? symbol->value : LongHex();
    std::array<char, kNameField + kNameValueSeparator.size() + kValueDigits +
                         kEntrySeparator.size()>
        out;
    const std::size_t length = TextLength(name.data(), kSymbolNameSize - 1);
    std::size_t n = PutText(&out[0], std::string_view(name.data(), length));
    while (n < kNameField) out[n++] = ' ';
    n += PutText(&out[n], kNameValueSeparator);
    n += PutHexDigits(&out[n], value, kValueDigits);
    if (++entry > kEntriesPerLine) {
      entry = 1;
      n += PutText(&out[n], kLineEnd);
      file.WriteBlock(out.data(), n);
      CountLine(file);
    } else {
      n += PutText(&out[n], kEntrySeparator);
      file.WriteBlock(out.data(), n);
    }
  }
  file.WriteText(kLineEnd);
  file.WriteChar(kFormFeed);
}

}  // namespace vasko
