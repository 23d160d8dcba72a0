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
constexpr std::uint16_t kMaxPartDigits = 8;
constexpr std::uint32_t kBoundaryMask = kMaxRecordBytes - 1;  // 16-byte blocks
constexpr std::uint16_t kHeaderOverhead = 3;  // count: address and checksum
constexpr std::uint16_t kDataOverhead = 4;    // count: address and checksum
constexpr int kWordBits = 32;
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
// A line that starts at a block's last byte, with four bytes stored past its
// end, stays in the block's two halves.
constexpr std::size_t kMaxLineBytes = 3 * kMaxPartDigits / 2;
static_assert(kBoundaryMask + kMaxLineBytes + sizeof(std::uint32_t) <=
              2 * kMaxRecordBytes);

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

// 0xFF for each of the first n bytes from kFirstBytes[16 - n], 0 after them.
constexpr std::array<std::uint8_t, 2 * kMaxRecordBytes> kFirstBytes = [] {
  std::array<std::uint8_t, 2 * kMaxRecordBytes> bytes{};
  for (std::size_t i = 0; i < kMaxRecordBytes; ++i) bytes[i] = 0xFF;
  return bytes;
}();

// The sum of the first count (at most 16) bytes at data, modulo 256, from
// sixteen bytes read at once and their 16-bit lanes added.
std::uint8_t ByteSum(const std::uint8_t* data, std::uint32_t count) {
  constexpr std::uint64_t kLowBytes = 0x00FF00FF00FF00FFu;
  constexpr std::uint64_t kLanes = 0x0001000100010001u;
  constexpr int kTopLaneShift = 48;
  std::array<std::uint64_t, 2> words;
  std::array<std::uint64_t, 2> masks;
  std::memcpy(words.data(), data, sizeof words);
  std::memcpy(masks.data(), &kFirstBytes[kMaxRecordBytes - count],
              sizeof masks);
  std::uint64_t lanes = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::uint64_t kept = words[i] & masks[i];
    lanes += (kept & kLowBytes) + ((kept >> kByteBits) & kLowBytes);
  }
  // Each lane is at most 4 * 255, so the top lane of the product is the sum
  // of the four without a carry.
  return static_cast<std::uint8_t>((lanes * kLanes) >> kTopLaneShift);
}

// The ones' complement of the low byte of the sum.
constexpr std::uint8_t Checksum(std::uint8_t sum) {
  return static_cast<std::uint8_t>(0xFF - sum);
}

// The word whose bytes lie in memory most significant first: one store
// instead of four.
constexpr std::uint32_t InMemoryOrder(std::uint32_t v) {
  if constexpr (std::endian::native == std::endian::big) return v;
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// Stores the bytes of the digits low digits of value (at most eight) at
// at, most significant first, and returns the end of them. Four bytes are
// always stored: those past the end are scratch. An odd count, which code
// generation never hands over, takes a zero low digit at the end.
std::uint8_t* PutCodeBytes(std::uint8_t* at, LongHex value,
                           std::uint16_t digits) {
  const unsigned count = std::min(digits, kMaxPartDigits);
  // The digits moved to the top of the word; the shift by 32 of count 0 is
  // done in 64 bits.
  const auto left = static_cast<std::uint32_t>(
      std::uint64_t{value.Value()} << (kWordBits - kDigitBits * count));
  const std::uint32_t in_order = InMemoryOrder(left);
  std::memcpy(at, &in_order, sizeof in_order);
  return at + (count + 1) / 2;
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
  const std::uint8_t* const data = &block_bytes_[address & kBoundaryMask];
  // All sixteen pairs are formed, those past the count as scratch, and the
  // checksum taken sixteen bytes at once: about 0.4% of a run's instructions
  // and one mispredicted branch in 25.
  for (std::uint32_t i = 0; i < kMaxRecordBytes; ++i) {
    PutHexPair(text + kDataDigitsStart + 2 * i, data[i]);
  }
  const auto sum = static_cast<std::uint8_t>(count_byte + high + middle + low +
                                             ByteSum(data, count));
  char* const digits = text + kDataDigitsStart + 2 * count;
  PutHexPair(digits, Checksum(sum));
  std::memcpy(digits + 2, kLineEnd.data(), kLineEnd.size());
  file.Advance(static_cast<std::size_t>(digits + 2 + kLineEnd.size() - text));
  record_address_ = LongHex(address + count);
}

// Bytes kept as bytes, their digits formed once in the file's room when the
// record goes out: about 3.5% of a run's instructions.
void SRecordWriter::AddLineToSRecords(OutputFile& file, LongHex line_address,
                                      const ObjectCode& code) {
  if (code.Shows != LineShows::kAddress) return;
  if (line_address != next_address_) {
    const std::uint32_t pending =
        next_address_.Value() - record_address_.Value();
    if (pending != 0) WriteDataRecord(file, pending);
    record_address_ = line_address;
    next_address_ = line_address;
  }
  // Most lines have one or two parts: an empty one is not stored.
  const std::uint32_t offset = next_address_.Value() & kBoundaryMask;
  std::uint8_t* const start = &block_bytes_[offset];
  std::uint8_t* at = PutCodeBytes(start, code.Code1, code.Digits1);
  if (code.Digits2 != 0) at = PutCodeBytes(at, code.Code2, code.Digits2);
  if (code.Digits3 != 0) at = PutCodeBytes(at, code.Code3, code.Digits3);
  const auto added = static_cast<std::uint32_t>(at - start);
  next_address_ = LongHex(next_address_.Value() + added);
  if (offset + added >= kMaxRecordBytes) {
    // The block is full: its record goes out, the bytes past it move down.
    WriteDataRecord(
        file, kMaxRecordBytes - (record_address_.Value() & kBoundaryMask));
    std::memcpy(&block_bytes_[0], &block_bytes_[kMaxRecordBytes],
                kMaxRecordBytes);
  }
}

void SRecordWriter::FinishSRecordFile(OutputFile& file) {
  const std::uint32_t pending = next_address_.Value() - record_address_.Value();
  if (pending != 0) WriteDataRecord(file, pending);
  file.WriteText(kEndRecord);
  file.WriteText(kLineEnd);
  file.WriteText(kLineEnd);
}

}  // namespace vasko
