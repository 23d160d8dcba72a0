#include "assembler/srecord/srecord_writer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "common/text.h"

namespace vasko {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kEndRecord = "S804000000FB";
constexpr std::uint16_t kMaxPartDigits = 8;
constexpr std::uint16_t kBoundaryMask = 0xF;  // 16-byte blocks
constexpr std::uint16_t kHeaderOverhead = 3;  // count: address and checksum
constexpr std::uint16_t kDataOverhead = 4;    // count: address and checksum
constexpr int kDataAddressBytes = 3;          // 24-bit addresses
constexpr int kWordBits = 32;
constexpr int kDigitBits = 4;
constexpr int kByteBits = 8;
constexpr int kTopByteShift = kWordBits - kByteBits;

static_assert(kDataRecordDigitsStart == 2 + 2 * (1 + kDataAddressBytes));
static_assert(kMaxRecordText == kDataRecordDigitsStart +
                                    2 * (kMaxRecordBytes + 1) +
                                    kLineEnd.size());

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
  record_checksum_ = 0;
  record_byte_count_ = 0;
  carry_count_ = 0;
  at_boundary_ = false;
}

void SRecordWriter::AppendByte(std::uint8_t byte) {
  PutHexPair(&record_text_[kDataRecordDigitsStart + 2 * record_byte_count_],
             byte);
  ++record_byte_count_;
  record_checksum_ = static_cast<std::uint8_t>(record_checksum_ + byte);
  next_address_ = LongHex(next_address_.Value() + 1);
}

void SRecordWriter::AppendDigits(LongHex value, std::uint16_t digits) {
  const int count = std::min(digits, kMaxPartDigits);
  if (count > 0) {
    // The digits moved to the top of the word: each byte is its top eight
    // bits. An odd count, which code generation never hands over, takes a
    // zero low digit at the end.
    std::uint32_t left = value.Value() << (kWordBits - kDigitBits * count);
    int bytes = (count + 1) / 2;
    if (!at_boundary_) {
      // How many fit is decided once, not byte by byte: the per-byte boundary
      // test mispredicted about 0.6 times a line.
      const int to_boundary =
          kBoundaryMask + 1 -
          static_cast<int>(next_address_.Value() & kBoundaryMask);
      const int taken = std::min(
          {bytes, to_boundary, kMaxRecordBytes - int{record_byte_count_}});
      char* digits_at =
          &record_text_[kDataRecordDigitsStart + 2 * record_byte_count_];
      std::uint8_t sum = record_checksum_;
      for (int i = 0; i < taken; ++i, left <<= kByteBits) {
        const auto byte = static_cast<std::uint8_t>(left >> kTopByteShift);
        PutHexPair(digits_at + 2 * i, byte);
        sum = static_cast<std::uint8_t>(sum + byte);
      }
      record_checksum_ = sum;
      record_byte_count_ =
          static_cast<std::uint16_t>(record_byte_count_ + taken);
      next_address_ =
          LongHex(next_address_.Value() + static_cast<std::uint32_t>(taken));
      if (taken == to_boundary) at_boundary_ = true;
      bytes -= taken;
    }
    for (; bytes > 0 && carry_count_ < kMaxRecordBytes;
         --bytes, left <<= kByteBits) {
      carry_bytes_[carry_count_++] =
          static_cast<std::uint8_t>(left >> kTopByteShift);
    }
  }
}

void SRecordWriter::WriteDataRecord(OutputFile& file) {
  if (record_byte_count_ == 0) return;
  // The data digits are in place; the count, the address, the checksum and
  // the line end go around them.
  char* text = record_text_.data();
  text[0] = 'S';
  text[1] = '2';
  const auto count =
      static_cast<std::uint8_t>(record_byte_count_ + kDataOverhead);
  PutHexPair(text + 2, count);
  const std::uint32_t address = record_address_.Value();
  const auto high = static_cast<std::uint8_t>(address >> 16);
  const auto middle = static_cast<std::uint8_t>(address >> 8);
  const auto low = static_cast<std::uint8_t>(address);
  PutHexPair(text + 4, high);
  PutHexPair(text + 6, middle);
  PutHexPair(text + 8, low);
  const auto sum =
      static_cast<std::uint8_t>(record_checksum_ + count + high + middle + low);
  const std::size_t end = kDataRecordDigitsStart + 2 * record_byte_count_;
  PutHexPair(text + end, Checksum(sum));
  std::memcpy(text + end + 2, kLineEnd.data(), kLineEnd.size());
  file.WriteBlock(text, end + 2 + kLineEnd.size());

  record_address_ = LongHex(address + record_byte_count_);
  record_byte_count_ = 0;
  at_boundary_ = false;
  record_checksum_ = 0;
}

void SRecordWriter::TakeCarryOver() {
  // The carried bytes follow a record that ended on a boundary and are
  // fewer than a record holds, so they need no boundary test.
  for (std::uint16_t i = 0;
       i < carry_count_ && record_byte_count_ < kMaxRecordBytes; ++i) {
    AppendByte(carry_bytes_[i]);
  }
  carry_count_ = 0;
}

void SRecordWriter::AddLineToSRecords(OutputFile& file, LongHex line_address,
                                      const ObjectCode& code) {
  if (code.Shows != LineShows::kAddress) return;
  if (carry_count_ > 0) TakeCarryOver();
  if (line_address != next_address_) WriteDataRecord(file);
  if (record_byte_count_ == 0) {
    record_address_ = line_address;
    next_address_ = line_address;
  }
  // Most lines fill one or two parts: an empty one costs no call.
  AppendDigits(code.Code1, code.Digits1);
  if (code.Digits2 != 0) AppendDigits(code.Code2, code.Digits2);
  if (code.Digits3 != 0) AppendDigits(code.Code3, code.Digits3);
  if (record_byte_count_ >= kMaxRecordBytes || at_boundary_) {
    WriteDataRecord(file);
  }
}

void SRecordWriter::FinishSRecordFile(OutputFile& file) {
  if (carry_count_ > 0) TakeCarryOver();
  WriteDataRecord(file);
  file.WriteText(kEndRecord);
  file.WriteText(kLineEnd);
  file.WriteText(kLineEnd);
}

}  // namespace vasko
