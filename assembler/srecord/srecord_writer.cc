#include "assembler/srecord/srecord_writer.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "common/text.h"

namespace vasko {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kEndRecord = "S804000000FB";
constexpr std::uint32_t kBoundaryMask = kMaxRecordBytes - 1;  // 16-byte blocks
constexpr std::uint16_t kHeaderOverhead = 3;  // count: address and checksum
constexpr std::uint16_t kDataOverhead = 4;    // count: address and checksum
constexpr int kDigitBits = 4;
constexpr int kByteBits = 8;
constexpr std::size_t kDataAddressBytes = 3;  // 24-bit addresses
// "S2", the count and the address before the data digits; the checksum and
// the line end after them.
constexpr std::size_t kDataDigitsStart = 2 + 2 * (1 + kDataAddressBytes);
constexpr std::size_t kMaxRecordText =
    kDataDigitsStart + 2 * (kMaxRecordBytes + 1) + kLineEnd.size();
static_assert((kMaxRecordBytes & kBoundaryMask) == 0);
static_assert(kMaxRecordText <= OutputFile::kMaxReserve);
// The digits of a block of bytes.
constexpr std::size_t kBlockDigits = 2 * kMaxRecordBytes;
// A line that starts at a block's last byte, with its last part's eight
// digits stored and the zero after its digits, stays in the block's two
// halves, as does a record's copy of a block's digits, which its text has
// room for.
static_assert(2 * kBoundaryMask + kMaxLineDigits <= 2 * kBlockDigits);
static_assert(2 * kBoundaryMask + kBlockDigits <= 2 * kBlockDigits);
static_assert(kDataDigitsStart + kBlockDigits <= kMaxRecordText);

// The header record's text, formed in one piece.
class RecordText {
 public:
  void Text(std::string_view text) {
    std::memcpy(&out_[size_], text.data(), text.size());
    size_ += text.size();
  }
  void Byte(std::uint8_t byte) {
    PutHexPair(&out_[size_], byte);
    size_ += 2;
  }
  void WriteTo(OutputFile& file) const { file.WriteBlock(out_.data(), size_); }

 private:
  std::array<char, 2 + 2 * (1 + 2 + kFileNameLength + 1) + kLineEnd.size()>
      out_{};
  std::size_t size_ = 0;
};

// 0xFF for each of the first n characters from kFirstChars[32 - n], 0 after
// them.
constexpr std::array<std::uint8_t, 2 * kBlockDigits> kFirstChars = [] {
  std::array<std::uint8_t, 2 * kBlockDigits> chars{};
  for (std::size_t i = 0; i < kBlockDigits; ++i) chars[i] = 0xFF;
  return chars;
}();

// The sum modulo 256 of the first count (at most 16) bytes whose digits
// start at digits, from their 32 characters read at once: a digit's value is
// its low four bits, and nine more for 'A' to 'F', which alone have bit 6.
// A loop over the digits costs about 3% more of a run's instructions.
std::uint8_t ByteSum(const char* digits, std::uint32_t count) {
  constexpr std::uint64_t kLowNibbles = 0x0F0F0F0F0F0F0F0Fu;
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr int kLetterBit = 6;
  constexpr std::uint64_t kLetterValue = 9;
  constexpr std::uint64_t kLowBytes = 0x00FF00FF00FF00FFu;
  constexpr std::uint64_t kLanes = 0x0001000100010001u;
  constexpr int kTopLaneShift = 48;
  const std::uint8_t* const mask = &kFirstChars[kBlockDigits - 2 * count];
  // Each byte the sum of four characters' low bits, and their count of
  // letters.
  std::uint64_t low_bits = 0;
  std::uint64_t letters = 0;
  for (std::size_t i = 0; i < kBlockDigits; i += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::uint64_t kept;
    std::memcpy(&word, digits + i, sizeof word);
    std::memcpy(&kept, mask + i, sizeof kept);
    kept &= word;
    low_bits += kept & kLowNibbles;
    letters += (kept >> kLetterBit) & kOnes;
  }
  // Each byte the sum of four digits, at most 60.
  const std::uint64_t values = low_bits + kLetterValue * letters;
  // A byte's high digit comes first in memory: in the low byte of a 16-bit
  // lane on a little-endian machine.
  constexpr int kHighShift = std::endian::native == std::endian::little ? 0 : 8;
  const std::uint64_t high = (values >> kHighShift) & kLowBytes;
  const std::uint64_t low = (values >> (kByteBits - kHighShift)) & kLowBytes;
  // Each lane is at most 4 * 255, so the top lane of the product is the sum
  // of the four without a carry.
  const std::uint64_t lanes = (high << kDigitBits) + low;
  return static_cast<std::uint8_t>((lanes * kLanes) >> kTopLaneShift);
}

// The ones' complement of the low byte of the sum.
constexpr std::uint8_t Checksum(std::uint8_t sum) {
  return static_cast<std::uint8_t>(0xFF - sum);
}

}  // namespace

void SRecordWriter::StartSRecordFile(OutputFile& file,
                                     std::string_view source_name) {
  const std::size_t length = TextLength(
      source_name.data(), std::min(source_name.size(), kFileNameLength));
  RecordText text;
  text.Text("S0");
  const auto count = static_cast<std::uint8_t>(length + kHeaderOverhead);
  std::uint8_t sum = count;
  text.Byte(count);
  text.Text("0000");
  for (std::size_t i = 0; i < length; ++i) {
    const auto c = static_cast<std::uint8_t>(source_name[i]);
    text.Byte(c);
    sum = static_cast<std::uint8_t>(sum + c);
  }
  text.Byte(Checksum(sum));
  text.Text(kLineEnd);
  text.WriteTo(file);

  record_address_ = LongHex();
  next_address_ = LongHex();
}

void SRecordWriter::WriteDataRecord(OutputFile& file, std::uint32_t count) {
  char* const text = file.Reserve(kMaxRecordText);
  text[0] = 'S';
  text[1] = '2';
  const auto count_byte = static_cast<std::uint8_t>(count + kDataOverhead);
  PutHexPair(text + 2, count_byte);
  const std::uint32_t address = record_address_.Value();
  const auto high = static_cast<std::uint8_t>(address >> (2 * kByteBits));
  const auto middle = static_cast<std::uint8_t>(address >> kByteBits);
  const auto low = static_cast<std::uint8_t>(address);
  PutHexPair(text + 4, high);
  PutHexPair(text + 6, middle);
  PutHexPair(text + 8, low);
  const char* const data = &block_digits_[2 * (address & kBoundaryMask)];
  // All 32 digits are copied, those past the count as scratch, and the
  // checksum taken from them at once: a copy of the count's digits costs
  // about 0.2% more of a run's instructions.
  std::memcpy(text + kDataDigitsStart, data, kBlockDigits);
  const auto sum = static_cast<std::uint8_t>(count_byte + high + middle + low +
                                             ByteSum(data, count));
  char* const digits = text + kDataDigitsStart + 2 * count;
  PutHexPair(digits, Checksum(sum));
  std::memcpy(digits + 2, kLineEnd.data(), kLineEnd.size());
  file.Advance(static_cast<std::size_t>(digits + 2 + kLineEnd.size() - text));
  record_address_ = LongHex(address + count);
}

void SRecordWriter::WriteFullBlock(OutputFile& file) {
  const std::uint32_t first = record_address_.Value() & kBoundaryMask;
  const std::uint32_t pending = next_address_.Value() - record_address_.Value();
  if (first + pending < kMaxRecordBytes) return;
  WriteDataRecord(file, kMaxRecordBytes - first);
  std::memcpy(&block_digits_[0], &block_digits_[kBlockDigits], kBlockDigits);
}

void SRecordWriter::AddLineToSRecords(OutputFile& file, LongHex line_address,
                                      const ObjectCode& code) {
  if (code.Shows != LineShows::kAddress) return;
  WriteFullBlock(file);
  if (line_address != next_address_) {
    const std::uint32_t pending =
        next_address_.Value() - record_address_.Value();
    if (pending != 0) WriteDataRecord(file, pending);
    record_address_ = line_address;
    next_address_ = line_address;
  }
  const std::uint32_t offset = next_address_.Value() & kBoundaryMask;
  char* const start = &block_digits_[2 * offset];
  char* at = start;
  // Formed here, not copied from the listing's line, whose loads right after
  // the listing stored the digits waited for those stores (about 2% of a
  // run's time, for about 45 instructions a line more). Most lines have one
  // part of code or none.
  if (code.Digits1 != 0) at += PutHexDigits(at, code.Code1, code.Digits1);
  if (code.Digits2 != 0) at += PutHexDigits(at, code.Code2, code.Digits2);
  if (code.Digits3 != 0) at += PutHexDigits(at, code.Code3, code.Digits3);
  // The low digit of an odd last one; after an even count, scratch that the
  // next line overwrites.
  *at = '0';
  const auto added = static_cast<std::uint32_t>((at - start + 1) / 2);
  next_address_ = LongHex(next_address_.Value() + added);
}

void SRecordWriter::FinishSRecordFile(OutputFile& file) {
  WriteFullBlock(file);
  const std::uint32_t pending = next_address_.Value() - record_address_.Value();
  if (pending != 0) WriteDataRecord(file, pending);
  file.WriteText(kEndRecord);
  file.WriteText(kLineEnd);
  file.WriteText(kLineEnd);
}

}  // namespace vasko
