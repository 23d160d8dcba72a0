#include "assembler/source/source_reader.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/text.h"

namespace vasko {

namespace {

// A string operand is cut after this many characters, quotes included: ten
// between the quotes is the longest accepted without an error.
constexpr std::size_t kStringCopyLimit = 13;
constexpr char kQuote = '\'';

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// What a character may mean to the split outside quotes: a field end (the
// line end, a blank or a tab), or one of the characters that an operand
// treats specially (comma, quote, parentheses, the "." of a size suffix).
// Any other character is simply copied.
enum CharClass : std::uint8_t { kPlain = 0, kOperandMark = 1, kEndsField = 2 };

constexpr std::array<std::uint8_t, 256> kCharClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  for (const char c : {'\0', ' ', '\t'}) {
    classes[static_cast<unsigned char>(c)] = kEndsField;
  }
  for (const char c : {',', kQuote, '(', ')', '.'}) {
    classes[static_cast<unsigned char>(c)] = kOperandMark;
  }
  return classes;
}();

constexpr std::uint8_t ClassOf(char c) {
  return kCharClasses[static_cast<unsigned char>(c)];
}

// A character as the operand copies store it, upper-cased when it is plain,
// with its class above it: one load per character both upper-cases it and
// tells whether it ends a run (against a class table and an upper-case
// one, about 2% of a run's instructions).
constexpr std::array<std::uint16_t, 256> kOperandChars = [] {
  std::array<std::uint16_t, 256> chars{};
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const auto c = static_cast<char>(i);
    const char stored = ClassOf(c) == kPlain ? UpperCase(c) : c;
    chars[i] = static_cast<std::uint16_t>(ClassOf(c) << 8 |
                                          static_cast<unsigned char>(stored));
  }
  return chars;
}();

constexpr std::uint16_t OperandChar(char c) {
  return kOperandChars[static_cast<unsigned char>(c)];
}
constexpr char Stored(std::uint16_t info) { return static_cast<char>(info); }
// Whether the class is kPlain or kEndsField, the least and the greatest
// class, each in one compare.
constexpr bool IsPlain(std::uint16_t info) { return info <= 0xFF; }
constexpr bool EndsField(std::uint16_t info) { return info >= kEndsField << 8; }
static_assert(kPlain < kOperandMark && kOperandMark < kEndsField);

// Between quotes only the line's end, the closing quote and the marks of an
// operand's shape (parentheses, ".") stop a run.
constexpr std::array<std::uint8_t, 256> kQuotedClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  classes[0] = kEndsField;
  for (const char c : {kQuote, '(', ')', '.'}) {
    classes[static_cast<unsigned char>(c)] = kOperandMark;
  }
  return classes;
}();

constexpr std::uint8_t QuotedClassOf(char c) {
  return kQuotedClasses[static_cast<unsigned char>(c)];
}

// Copies a text that is known to end with a zero within its array, at least
// sixteen bytes before the array's end, to two places with room for all of
// that array's blocks up to the zero; many bytes at a time. Returns the
// length of the text: the copies are the echo and LineBuffer, measured as
// they are made.
std::size_t CopyToZero(char* to, char* kept, const char* text) {
#if defined(__SSE2__)
  // Sixteen bytes per step where the processor has SSE2 (every x86-64).
  // Bit i of the mask is byte i.
  const __m128i zeros = _mm_setzero_si128();
  for (std::size_t i = 0;; i += sizeof(__m128i)) {
    const __m128i bytes =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), bytes);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(kept + i), bytes);
    const auto mask =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zeros)));
    if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask));
  }
#else
  for (std::size_t i = 0;; i += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, text + i, sizeof word);
    std::memcpy(to + i, &word, sizeof word);
    std::memcpy(kept + i, &word, sizeof word);
    const std::uint64_t flags = ZeroByteFlags(word);
    if (flags == 0) continue;
    if constexpr (std::endian::native == std::endian::little) {
      return i + FirstFlaggedByte(flags);
    }
    while (text[i] != '\0') ++i;
    return i;
  }
#endif
}

// Eight characters as one word, the first lowest; a label or an opcode is
// copied, upper-cased and packed in one step of each, and the opcode's key
// comes with it (with the reads of the key that it replaced, about 4% of a
// run's instructions).
constexpr std::size_t kWordChars = sizeof(std::uint64_t);
static_assert(kIdentifierLength == kWordChars);

void StoreWord(char* to, std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(to, &word, sizeof word);
  } else {
    for (std::size_t i = 0; i < kWordChars; ++i) {
      to[i] = static_cast<char>(word >> (8 * i));
    }
  }
}

// The first n characters of a word (n at most eight), zeros behind; by
// table, as a shift by 64 is no shift at all.
constexpr std::array<std::uint64_t, kWordChars + 1> kFirstCharsMasks = [] {
  std::array<std::uint64_t, kWordChars + 1> masks{};
  for (std::size_t n = 1; n <= kWordChars; ++n) {
    masks[n] = (masks[n - 1] << 8) | 0xFF;
  }
  return masks;
}();

constexpr std::uint64_t FirstChars(std::uint64_t word, std::size_t n) {
  return word & kFirstCharsMasks[n];
}

#if !defined(__SSE2__)
std::uint64_t LoadWord(const char* from) {
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, from, sizeof word);
  } else {
    for (std::size_t i = 0; i < kWordChars; ++i) {
      word |= std::uint64_t{static_cast<unsigned char>(from[i])} << (8 * i);
    }
  }
  return word;
}

// UpperCase on each character of a word: the bytes from 'a' to 'z' (seven
// low bits in range, the high bit clear) lose their 0x20.
constexpr std::uint64_t UpperWord(std::uint64_t word) {
  const std::uint64_t low7 = word & EveryByte(0x7F);
  const std::uint64_t from_a = low7 + EveryByte(0x80 - 'a');
  const std::uint64_t past_z = low7 + EveryByte(0x80 - 'z' - 1);
  const std::uint64_t lower =
      from_a & ~past_z & ~word & EveryByte(static_cast<char>(0x80));
  return word ^ (lower >> 2);
}
#endif

// The characters that one scan step of the split sees.
#if defined(__SSE2__)
constexpr std::size_t kScanChars = sizeof(__m128i);
#else
constexpr std::size_t kScanChars = kWordChars;
#endif
static_assert(kMaxLineLength + kScanChars <= kLineBufferSize);

#if !defined(__SSE2__)
// The high bit of each byte of word that is a blank or a tab, exactly (see
// ZeroByteFlags for the flags that may run on).
constexpr std::uint64_t BlankFlags(std::uint64_t word) {
  constexpr std::uint64_t kLow7 = EveryByte(0x7F);
  auto zeros = [](std::uint64_t w) {
    return ~(((w & kLow7) + kLow7) | w) & EveryByte(static_cast<char>(0x80));
  };
  return zeros(word ^ EveryByte(' ')) | zeros(word ^ EveryByte('\t'));
}

// The first byte at or after from_byte that is no blank, kWordChars when
// blanks fill the rest of the word.
constexpr std::size_t FirstNonBlank(std::uint64_t blank_flags,
                                    std::size_t from_byte) {
  const std::uint64_t others = ~blank_flags &
                               EveryByte(static_cast<char>(0x80)) &
                               ~kFirstCharsMasks[from_byte];
  return others == 0 ? kWordChars : FirstFlaggedByte(others);
}
#endif

// A label or an opcode as its first eight characters show it: upper-cased
// up to the first field end (zeros behind), its length, where its first "."
// is (the length without one), and where the blanks after it end within the
// scan (kScanChars when they fill the rest of it).
struct Identifier {
  std::uint64_t word;
  std::size_t length;
  std::size_t cut;
  std::size_t next;
};

Identifier ScanIdentifier(const char* from) {
#if defined(__SSE2__)
  // Sixteen characters in an SSE2 register; masks, not flags, find the end
  // and the "." (about 3% of a run's instructions), and the blanks after it
  // (against a loop over them, about 0.6%). Bit i is character i.
  const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  const __m128i blanks =
      _mm_or_si128(_mm_cmpeq_epi8(text, _mm_set1_epi8(' ')),
                   _mm_cmpeq_epi8(text, _mm_set1_epi8('\t')));
  const auto blank_bits = static_cast<unsigned>(_mm_movemask_epi8(blanks));
  // The ninth character ends it at the latest.
  const auto end_bits = static_cast<unsigned>(_mm_movemask_epi8(
                            _mm_cmpeq_epi8(text, _mm_setzero_si128()))) |
                        blank_bits | (1u << kIdentifierLength);
  const auto dot_bits = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(text, _mm_set1_epi8('.'))));
  const auto n = static_cast<std::size_t>(std::countr_zero(end_bits));
  const auto cut =
      static_cast<std::size_t>(std::countr_zero(dot_bits | end_bits));
  // The blanks after it end within the scan or at its end, whose bit the
  // complement sets; the bit past the scan shows the compiler that the mask
  // is never zero (without it, 5 instructions more per line).
  const auto next = n + static_cast<std::size_t>(std::countr_zero(
                            (~blank_bits >> n) | (1u << kScanChars)));
  // The bytes from 'a' to 'z' are those at most 'z' - 'a' above 'a'.
  const __m128i lower =
      _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(text, _mm_set1_epi8('a')),
                                   _mm_set1_epi8('z' - 'a')),
                     _mm_setzero_si128());
  const __m128i upper =
      _mm_sub_epi8(text, _mm_and_si128(lower, _mm_set1_epi8('a' - 'A')));
  std::uint64_t word;
  _mm_storel_epi64(reinterpret_cast<__m128i*>(&word), upper);
  return {FirstChars(word, n), n, cut, next};
#else
  const std::uint64_t text = LoadWord(from);
  const std::uint64_t blanks = BlankFlags(text);
  const std::uint64_t ends = ZeroByteFlags(text) | blanks;
  const std::size_t n = ends == 0 ? kWordChars : FirstFlaggedByte(ends);
  const std::uint64_t word = FirstChars(UpperWord(text), n);
  const std::uint64_t dots = ZeroByteFlags(word ^ EveryByte('.'));
  // No flag at all without a ".": past the field the word holds zeros.
  const std::size_t cut = dots == 0 ? n : FirstFlaggedByte(dots);
  return {word, n, cut, FirstNonBlank(blanks, n)};
#endif
}

// An operand's first kOperandLength characters and zeros: the copy loops
// stop at the limit as at the line's end, without counting (about 1% of a
// run's instructions). Sixteen characters are copied as a block, the last
// four as a word widened with the zeros (against two blocks and a zero,
// about 0.5%).
constexpr std::size_t kWindowHead = 16;
using OperandWindow = std::array<char, kWindowHead + sizeof(std::uint64_t)>;
static_assert(kOperandLength == kWindowHead + sizeof(std::uint32_t));
static_assert(kMaxLineLength + kOperandLength <= kLineBufferSize);

OperandWindow WindowAt(const char* from) {
  OperandWindow window;
  std::memcpy(window.data(), from, kWindowHead);
  std::uint32_t last;
  std::memcpy(&last, from + kWindowHead, sizeof last);
  // The last four characters first in memory, then the zeros.
  const std::uint64_t tail = std::endian::native == std::endian::little
                                 ? std::uint64_t{last}
                                 : std::uint64_t{last} << 32;
  std::memcpy(window.data() + kWindowHead, &tail, sizeof tail);
  return window;
}

// All zeros is the record of a line without fields: its bytes cleared a
// block per store, the last block ending at the record's end (assigning a
// new record becomes a slow string store, member by member takes twice the
// stores; about 1% of a run's instructions).
void ClearFields(SourceFields& fields) {
  static_assert(std::is_trivially_copyable_v<SourceFields>);
  auto* const bytes = reinterpret_cast<char*>(&fields);
#if defined(__SSE2__)
  constexpr std::size_t kBlock = sizeof(__m128i);
  auto clear = [bytes](std::size_t at) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + at),
                     _mm_setzero_si128());
  };
#else
  constexpr std::size_t kBlock = sizeof(std::uint64_t);
  auto clear = [bytes](std::size_t at) {
    constexpr std::uint64_t kZero = 0;
    std::memcpy(bytes + at, &kZero, sizeof kZero);
  };
#endif
  static_assert(sizeof fields >= kBlock);
  for (std::size_t at = 0; at + kBlock <= sizeof fields; at += kBlock) {
    clear(at);
  }
  clear(sizeof fields - kBlock);
}

// Walks the line as read (the same text as LineBuffer) for one split. Every
// scan stops at the zero that ends the line, so no position ever passes it. The
// copy loops keep their position and count in locals: a store into a field is a
// char store, which the compiler must assume may change any member, so members
// would be read again after every character. The fields' record is cleared
// before the split, so the zeros behind each operand's text are there already
// and are not stored again (about 0.3% of a run's instructions).
class Splitter {
 public:
  Splitter(SourceLine& line, const char* text, ErrorSink& errors)
      : line_(line), text_(text), errors_(errors) {}

  void Split(SourceFields& fields) {
    const char first = text_[0];
    if (first == ';' || first == '\0' || first == '*') return;
    if (IsBlank(first)) {
      // After the blank just seen (about 0.6% of a run's instructions).
      pos_ = 1;
      SkipBlanks();
    } else {
      CopyIdentifier(fields.Label);
    }
    if (EndsFields(Next())) return;
    line_.OpcodeColumn = Column();
    const Identifier opcode = CopyIdentifier(fields.Opcode);
    const char next = Next();
    fields.OpcodeLength = static_cast<std::uint8_t>(opcode.length);
    fields.OpcodeCut = static_cast<std::uint8_t>(opcode.cut);
    fields.OpcodeKey.head = FirstChars(opcode.word, opcode.cut);

    if (EndsFields(next)) return;
    line_.SrcColumn = Column();
    if (next == kQuote) {
      const bool closed = CopyString(fields.SrcOperand, fields.Src);
      if (!closed) return;
      // A comma right after the closing quote starts a second operand, so
      // that the line's user can tell it is not taken; anything else but
      // the end of the operands would be lost unseen ('A'+1, 'IT''S').
      if (Next() != ',') {
        if (!FieldEnd(Next()) && Next() != ';') {
          errors_.ReportError(Column(), ErrorCode::kOperandFormat);
        }
        return;
      }
    } else {
      if (!CopyFirstOperand(fields.SrcOperand, fields.Src)) return;
    }

    ++pos_;
    line_.DstColumn = Column();
    CopySecondOperand(fields.DstOperand, fields.Dst);
  }

 private:
  char Next() const { return text_[pos_]; }
  bool FieldEnd(char c) const { return c == '\0' || (!quoted_ && IsBlank(c)); }
  bool OperandComma(char c) const {
    return c == ',' && !quoted_ && depth_ == 0;
  }
  // The comment or the line's end: no more fields.
  static bool EndsFields(char c) { return c == ';' || c == '\0'; }
  // Returns the character after the blanks.
  char SkipBlanks() {
    char c;
    while (IsBlank(c = Next())) ++pos_;
    return c;
  }
  // Positions stay below the buffer's size, so every one is a column.
  static_assert(kLineBufferSize <= UINT16_MAX);
  std::uint16_t Column() const { return static_cast<std::uint16_t>(pos_); }
  void TooLong() {
    errors_.ReportError(Column(), ErrorCode::kIdentifierTooLong);
  }

  // A label or an opcode and its length: upper-cased up to the first field
  // end, the first kIdentifierLength kept (zeros behind), the rest of a
  // longer one skipped and reported. A field end always ends it, as no
  // quote can be open before the operands. The blanks after it are skipped
  // too.
  Identifier CopyIdentifier(LabelText& field) {
    const Identifier identifier = ScanIdentifier(text_ + pos_);
    // The last character stays the zero.
    StoreWord(field.data(), identifier.word);
    if (identifier.length == kIdentifierLength &&
        !FieldEnd(text_[pos_ + kIdentifierLength])) {
      pos_ += kIdentifierLength;
      TooLong();
      while (!FieldEnd(Next())) ++pos_;
      SkipBlanks();
      return identifier;
    }
    pos_ += identifier.next;
    if (identifier.next == kScanChars) SkipBlanks();
    return identifier;
  }

  // Kept as typed, blanks and commas included, up to the closing quote;
  // true when that quote ended it.
  bool CopyString(OperandText& field, FieldShape& shape) {
    std::size_t n = 0;
    field[n++] = text_[pos_++];  // the opening quote
    char c;
    do {
      c = text_[pos_++];
      field[n++] = c;
    } while (c != kQuote && c != '\0' && n < kStringCopyLimit);
    if (n == kStringCopyLimit) TooLong();
    shape = MeasureShape(std::string_view(field.data(), n));
    return c == kQuote;
  }

  // The run of plain characters from n on, upper-cased; returns where it
  // ends.
  static std::size_t CopyRun(const OperandWindow& from, OperandText& field,
                             std::size_t n) {
    std::uint16_t info;
    while (IsPlain(info = OperandChar(from[n]))) {
      field[n] = Stored(info);
      ++n;
    }
    return n;
  }

  // Ends at a blank or comma outside quotes and parentheses, and returns
  // whether such a comma follows; the case of quoted text is kept. Runs of
  // plain characters take CopyRun's loop (about 3% of a run's
  // instructions); quoted text takes its own, so that the unquoted one
  // never asks whether it is quoted (about 1.5%).
  bool CopyFirstOperand(OperandText& field, FieldShape& shape) {
    const OperandWindow from = WindowAt(text_ + pos_);
    int depth = 0;
    std::size_t n = CopyRun(from, field, 0);
    std::uint16_t info = OperandChar(from[n]);
    char c = Stored(info);
    shape = ShapeTracker().Shape(n);  // as no mark was seen
    if (c != ',' && !EndsField(info)) {
      // The shape is followed from the first mark on, so that an operand
      // without one skips the tracker (with the second operand's, and the
      // shapes stored where they are kept, about 1.4% of a run's
      // instructions).
      ShapeTracker tracker;
      for (;;) {
        // No mark has a lower-case form, so it is stored as it stands.
        field[n] = c;
        if (c == '(') {
          ++depth;
          tracker.Open(n);
        } else if (c == ')') {
          --depth;
          tracker.Close();
        } else if (c == '.') {
          tracker.Dot(n);
        } else if (c == kQuote && !CopyQuoted(from, field, ++n, tracker)) {
          break;  // inside the quotes
        }
        // n is past a closing quote already.
        if (c != kQuote) ++n;
        n = CopyRun(from, field, n);
        info = OperandChar(from[n]);
        c = Stored(info);
        if (c == ',' ? depth == 0 : EndsField(info)) break;
      }
      shape = tracker.Shape(n);
    }
    pos_ += n;
    // Only a comma outside quotes and parentheses ends the loop at a comma,
    // so Split need not look again (about 0.4% of a run's instructions); the
    // window's zero at the limit hides what follows.
    if (n == kOperandLength) {
      // Only a quote left open ends the copy at a quote: told so, no flag
      // is kept through the loop (about 0.7% of a run's instructions).
      quoted_ = c == kQuote;
      depth_ = depth;
      if (!FieldEnd(Next()) && !OperandComma(Next())) {
        TooLong();
        while (!FieldEnd(Next()) && !OperandComma(Next())) ++pos_;
      }
      return OperandComma(Next());
    }
    return c == ',';
  }

  // The text after an opening quote, as typed; true when the closing quote
  // ended it, false at the line's end or the window's.
  static bool CopyQuoted(const OperandWindow& from, OperandText& field,
                         std::size_t& n, ShapeTracker& tracker) {
    for (;;) {
      char c;
      while (QuotedClassOf(c = from[n]) == kPlain) {
        field[n] = c;
        ++n;
      }
      if (c == '\0') return false;
      tracker.Note(c, n);
      field[n] = c;
      ++n;
      if (c == kQuote) return true;
    }
  }

  // Runs to the next blank, commas, quotes and parentheses included, upper-
  // cased. Only a comma outside quotes leads here, so a blank always ends
  // the field.
  void CopySecondOperand(OperandText& field, FieldShape& shape) {
    const OperandWindow from = WindowAt(text_ + pos_);
    std::size_t n = CopyRun(from, field, 0);
    shape = ShapeTracker().Shape(n);  // as no mark was seen
    if (!EndsField(OperandChar(from[n]))) {
      // From the first mark on, as in the first operand.
      ShapeTracker tracker;
      std::uint16_t info;
      while (!EndsField(info = OperandChar(from[n]))) {
        tracker.Note(Stored(info), n);
        field[n] = Stored(info);
        n = CopyRun(from, field, n + 1);
      }
      shape = tracker.Shape(n);
    }
    pos_ += n;
    if (n == kOperandLength && !FieldEnd(Next())) TooLong();
  }

  SourceLine& line_;
  const char* text_;
  ErrorSink& errors_;
  std::size_t pos_ = 0;
  bool quoted_ = false;
  int depth_ = 0;
};

}  // namespace

SourceReader::SourceReader(Console& console) : console_(console) {}

bool SourceReader::GetLine(InputFile& source, ErrorSink& errors,
                           SourceFields& fields) {
  if (!next_read_) ReadLine(source);
  next_read_ = false;
  const bool end_of_source = next_ends_;
  ++line_.LineNumber;
  Echo();
  ClearFields(fields);
  // A last line without a line end comes with the end of the source and is
  // assembled like any other; the read after a final line end is empty.
  SplitLine(errors, fields);
  const bool end_line = IsEndOpcode(fields.Opcode);
  if (end_of_source && !end_line) {
    errors.ReportError(0, ErrorCode::kMissingEnd);
  }
  // The pass goes on after this line: the next one is read now.
  if (!end_of_source && !end_line) ReadLine(source);
  return end_of_source;
}

void SourceReader::StartSource() { next_read_ = false; }

void SourceReader::ReadLine(InputFile& source) {
  // Keeps the first 80 and drops the rest of a longer physical line, so that
  // line numbers go on matching the lines of the file.
  static_assert(kMaxLineLength + kReadLineSlack < kLineBufferSize);
  // The read stores the zero after the line itself, in its last block.
  next_ends_ = source.ReadLine(next_line_.data(), kMaxLineLength).ended;
  next_read_ = true;
}

void SourceReader::Echo() {
  // Formed in the console's own buffer and measured as it is copied: a zero
  // byte read from the file ends the text there (with the call and the scan
  // that it replaced, about 3% of a run's instructions).
  constexpr std::size_t kBlock = 16;
  constexpr std::size_t kEchoRoom = (kMaxLineLength / kBlock + 1) * kBlock;
  static_assert(kEchoRoom <= Console::kMaxReserve);
  static_assert(kEchoRoom <= kLineBufferSize);
  // A local, so that the copy's stores do not make the member be read again
  // (about 0.1% of a run's instructions).
  Console& console = console_;
  char* const echo = console.Reserve(kEchoRoom);
  const std::size_t length =
      CopyToZero(echo, line_.LineBuffer.data(), next_line_.data());
  echo[length] = '\n';
  console.Advance(length + 1);
  line_.LineLength = static_cast<std::uint16_t>(length);
}

void SourceReader::SplitLine(ErrorSink& errors, SourceFields& fields) {
  Splitter(line_, next_line_.data(), errors).Split(fields);
}

}  // namespace vasko
