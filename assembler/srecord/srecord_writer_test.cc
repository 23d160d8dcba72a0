/*
 * Feeds lines of object code to SRecordWriter and compares the file's bytes with bytes made
 * another way. A run is StartSRecordFile, the lines in order, FinishSRecordFile and then Close.
 * Hand-written layouts give the exact records of boundary and gap cases, generated programs are
 * checked against a simple model that works byte by byte, and the same lines written to disk and
 * to memory must give equal files. Two tests also look at the file between lines, to pin down when
 * a record is written. Finished files from the fixture go to srec_info as a second judge.
 */
#include "assembler/srecord/srecord_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assembler/codegen/object_code_builder.h"
#include "assembler/srecord/srec_info_check.h"
#include "platform/test_platform.h"

namespace vasko {
namespace {

// A comment, EQU or ORG line: no address, whatever its code fields hold.
ObjectCode NoAddress() { return WithoutAddress(ObjectCodeOf(0x4E71, 4)); }

void AddLine(SRecordWriter& writer, OutputFile& file, std::uint32_t address,
             const ObjectCode& code) {
  writer.AddLineToSRecords(file, LongHex(address), code);
}

// The count 0B is the name's 8 characters plus two address bytes and the checksum. The bytes from
// the count on add up to 25A, and FF - 5A gives the checksum A5.
constexpr char kTestHeader[] = "S00B0000544553542E41534DA5\r\n";
// The writer's part ends with the two line ends; FinishSRecordFile does not write the 1A, which is
// in the bytes once the file is closed.
constexpr char kEnd[] = "S804000000FB\r\n\r\n\x1A";

// The records come without line ends, which are added here; an empty list gives a header followed
// directly by the end record.
std::string File(const std::vector<std::string>& data_records) {
  std::string bytes = kTestHeader;
  for (const std::string& record : data_records) bytes += record + "\r\n";
  return bytes + kEnd;
}

// No complaint but the notice that a file holds no data records.
void ExpectSrecInfoAccepts(const std::string& bytes) {
  const SrecInfoResult info = SrecInfo(bytes);
  if (!info.ran) return;  // the exact bytes are checked all the same
  EXPECT_EQ(info.status, 0) << info.output;
  EXPECT_EQ(SrecInfoComplaints(info), "");
}

// Tests that write to a file of their own must call ExpectSrecInfoAccepts themselves, because
// TearDown looks at file_ alone.
class SRecordWriterTest : public ::testing::Test {
 protected:
  void Line(std::uint32_t address, ObjectCode code) {
    AddLine(writer_, file_, address, code);
  }
  // Closes the file before its bytes are read, since the expected text includes the end-of-file
  // byte.
  const std::string& Finish() {
    writer_.FinishSRecordFile(file_);
    EXPECT_TRUE(file_.Close());
    finished_ = true;
    return file_.Bytes();
  }
  // Every file a test completes must satisfy srec_info.
  void TearDown() override {
    if (finished_) ExpectSrecInfoAccepts(file_.Bytes());
  }

  MemoryOutputFile file_{FileKind::kText};
  SRecordWriter writer_;
  // Set by Finish, so that TearDown passes over a file that has no end record yet.
  bool finished_ = false;
};

TEST_F(SRecordWriterTest, ProgramWithoutCodeIsThreeLinesAndEndOfFileByte) {
  writer_.StartSRecordFile(file_, "TEST.ASM");
  Line(0, NoAddress());              // a comment
  Line(0x1000, NoAddress());         // ORG
  // Shows an address, so the writer does not skip it, but with no digits it adds (0 + 1) / 2 = 0
  // bytes and leaves nothing pending.
  Line(0x1000, ObjectCodeOf(0, 0));  // END: an address but no code
  EXPECT_EQ(Finish(), "S00B0000544553542E41534DA5\r\nS804000000FB\r\n\r\n\x1A");
}

TEST_F(SRecordWriterTest, HeaderCarriesTheNameUpToItsZeroOrFifteenChars) {
  struct Case {
    // A view with its own length, so that a case can hold characters after a zero: 13 for
    // TEST.ASM, the zero and JUNK.
    std::string_view name;
    const char* header;
  };
  // clang-format off
  const Case cases[] = {
      {"TEST.ASM", "S00B0000544553542E41534DA5"},
      {"ABCDEFGHIJK.ASM", "S01200004142434445464748494A4B2E41534DDC"},
      // The driver's field beyond 15 characters, and after its zero, is not
      // part of the name.
      {"ABCDEFGHIJK.ASMXYZ", "S01200004142434445464748494A4B2E41534DDC"},
      {std::string_view("TEST.ASM\0JUNK", 13), "S00B0000544553542E41534DA5"},
      {"", "S0030000FC"},
  };
  // clang-format on
  for (const Case& c : cases) {
    MemoryOutputFile file{FileKind::kText};
    SRecordWriter writer;
    writer.StartSRecordFile(file, c.name);
    writer.FinishSRecordFile(file);
    file.Close();
    EXPECT_EQ(file.Bytes(),
              std::string(c.header) + "\r\nS804000000FB\r\n\r\n\x1A")
        << c.name;
    // The file is local to the loop, out of TearDown's reach.
    ExpectSrecInfoAccepts(file.Bytes());
  }
}

// One case: the lines in the order they are added, and the S2 records expected from them, without
// line ends. The name becomes part of the test's name, so it must be unique and made of letters
// and digits.
struct Layout {
  const char* name;
  std::vector<std::pair<std::uint32_t, ObjectCode>> lines;
  std::vector<std::string> records;
};

class SRecordLayoutTest : public SRecordWriterTest,
                          public ::testing::WithParamInterface<Layout> {};

TEST_P(SRecordLayoutTest, RecordsAreExact) {
  writer_.StartSRecordFile(file_, "TEST.ASM");
  for (const auto& [address, code] : GetParam().lines) Line(address, code);
  EXPECT_EQ(Finish(), File(GetParam().records));
}

// Lines of four bytes each, in which a byte's value is its offset from the start, so a misplaced
// byte shows. The second line from 0x1000 is 04050607 at 0x1004. The count must not exceed 64:
// beyond that b + 1 no longer fits a byte and spills into its neighbour.
std::vector<std::pair<std::uint32_t, ObjectCode>> FourByteLines(
    std::uint32_t from, int count) {
  std::vector<std::pair<std::uint32_t, ObjectCode>> lines;
  for (int i = 0; i < count; ++i) {
    const auto b = static_cast<std::uint32_t>(4 * i);
    const std::uint32_t word = b << 24 | (b + 1) << 16 | (b + 2) << 8 | (b + 3);
    lines.push_back({from + b, ObjectCodeOf(word, 8)});
  }
  return lines;
}

// In the first case the count 08 is four data bytes, three address bytes and the checksum; the sum
// is 19A, and FF - 9A gives 65. A line of six bytes at 0x100C has room for four before 0x1010, so
// 5678 is carried and opens the next record. In the 32-bit case 0x01000002 follows an end at
// 0x00000002: the 24 bits shown agree, but the full addresses differ, so a new record starts. DS
// gives its zero byte to the open record, and the gap appears with the next code line.
INSTANTIATE_TEST_SUITE_P(
    Records, SRecordLayoutTest,
    ::testing::Values(
        Layout{"TwoWordsAt1000",
               {{0x1000, ObjectCodeOf(0x4E71, 4)},
                {0x1002, ObjectCodeOf(0x4E75, 4)}},
               {"S2080010004E714E7565"}},
        Layout{"TwentyBytesAre16Then4",
               FourByteLines(0x1000, 5),
               {"S214001000000102030405060708090A0B0C0D0E0F63",
                "S2080010101011121391"}},
        Layout{"EightBytesFrom100CSplitAtTheBoundary",
               {{0x100C, ObjectCodeOf(0x203C1234, 8)},
                {0x1010, ObjectCodeOf(0x4E714E75, 8)}},
               {"S20800100C203C123439", "S2080010104E714E7555"}},
        Layout{"SixByteInstructionAt100CCarriesItsTail",
               {{0x100C, ObjectCodeOf(0x33FC, 4, 0x12345678, 8)},
                {0x1012, ObjectCodeOf(0x4E75, 4)}},
               {"S20800100C33FC123466", "S20800101056784E7546"}},
        Layout{"CarriedTailWaitsOverLinesWithoutAddress",
               {{0x100C, ObjectCodeOf(0x33FC, 4, 0x12345678, 8)},
                {0x1012, NoAddress()},
                {0x1012, ObjectCodeOf(0x4E75, 4)}},
               {"S20800100C33FC123466", "S20800101056784E7546"}},
        Layout{"CarriedTailAloneIsWrittenAtTheEnd",
               {{0x100C, ObjectCodeOf(0x33FC, 4, 0x12345678, 8)}},
               {"S20800100C33FC123466", "S20600101056780B"}},
        Layout{"TwelveByteLineAt100A",
               {{0x100A,
                 ObjectCodeOf(0x203C1122, 8, 0x33445566, 8, 0x778899AA, 8)},
                {0x1016, ObjectCodeOf(0x4E71, 4)}},
               {"S20A00100A203C11223344D5", "S20C0010105566778899AA4E7117"}},
        Layout{"OrgGapClosesTheRecord",
               {{0x1000, ObjectCodeOf(0x4E71, 4)},
                {0x2000, NoAddress()},
                {0x2000, ObjectCodeOf(0x4E75, 4)}},
               {"S2060010004E712A", "S2060020004E7516"}},
        Layout{"DsGivesOneZeroByteThenAGap",
               {{0x1000, ObjectCodeOf(0x4E71, 4)},
                {0x1002, ObjectCodeOf(0, 0, 0, 2)},  // DS 10
                {0x100C, ObjectCodeOf(0x4E75, 4)}},
               {"S2070010004E710029", "S20600100C4E751A"}},
        Layout{"AddressesCompareIn32BitsAndShow24",
               {{0x00000000, ObjectCodeOf(0x4E71, 4)},
                {0x01000002, ObjectCodeOf(0x4E75, 4)},
                {0x01FF0000, ObjectCodeOf(0x4E71, 4)}},
               {"S2060000004E713A", "S2060000024E7534", "S206FF00004E713B"}},
        Layout{"BlockFilledByItsLastLineLeavesNothingPending",
               {{0x100C, ObjectCodeOf(0x4E714E75, 8)},
                {0x1010, ObjectCodeOf(0x4E71, 4)}},
               {"S20800100C4E714E7559", "S2060010104E711A"}},
        Layout{"TwelveByteLineAtTheBlocksLastByteCarriesEleven",
               {{0x100F,
                 ObjectCodeOf(0x203C1122, 8, 0x33445566, 8, 0x778899AA, 8)},
                {0x101B, ObjectCodeOf(0x4E71, 4)}},
               {"S20500100F20BB", "S2110010103C112233445566778899AA4E712C"}},
        Layout{"OddDigitCountTakesAZeroLowDigit",
               {{0x1000, ObjectCodeOf(0xA, 1)}},
               {"S205001000A04A"}},
        Layout{"DigitsAboveTheCountAreNotWritten",
               {{0x1000, ObjectCodeOf(0x12345, 3)}},
               {"S206001000345065"}}),
    [](const ::testing::TestParamInfo<Layout>& info) {
      return std::string(info.param.name);
    });

// The records of a byte stream, made byte by byte from each line's digits
// (two a byte, an odd last one with a zero low digit): a record ends at a
// 16-byte boundary, before a code line whose address is not the next one,
// and at the end.
class RecordModel {
 public:
  void Line(std::uint32_t address, const ObjectCode& code) {
    if (code.Shows != LineShows::kAddress) return;
    // With nothing collected Flush does nothing, so a jump right after a full block makes no empty
    // record.
    if (address != next_) Flush();
    next_ = address;
    std::string digits;
    const std::pair<LongHex, std::uint16_t> parts[] = {
        {code.Code1, code.Digits1},
        {code.Code2, code.Digits2},
        {code.Code3, code.Digits3}};
    for (const auto& [value, count] : parts) {
      // Starts at the highest digit the count covers and drops those above: 0x12345 with count 3
      // gives 345, which the padding below turns into the bytes 34 and 50.
      for (int k = std::min<int>(count, 8) - 1; k >= 0; --k) {
        digits += "0123456789ABCDEF"[(value.Value() >> (4 * k)) & 0xF];
      }
    }
    if (digits.size() % 2 != 0) digits += '0';
    for (std::size_t i = 0; i < digits.size(); i += 2) {
      // The start is taken at the first byte after a flush, so a line that crosses a boundary
      // starts its second record at the boundary itself.
      if (bytes_.empty()) start_ = next_;
      bytes_.push_back(static_cast<std::uint8_t>(
          std::stoi(digits.substr(i, 2), nullptr, 16)));
      ++next_;
      // The model flushes at once where the writer waits for the next code line or the end. The
      // order of records is the same, so the finished files still compare equal. After 0xFFFFFFFF
      // next_ wraps to 0, which is a boundary too.
      if (next_ % 16 == 0) Flush();
    }
  }
  std::vector<std::string> Finish() {
    Flush();
    return records_;
  }

 private:
  void Flush() {
    if (bytes_.empty()) return;
    // The count covers the data, three address bytes and the checksum, so it is at most 20. The
    // casts keep the low 24 bits of the start address.
    std::vector<std::uint8_t> all = {
        static_cast<std::uint8_t>(bytes_.size() + 4),
        static_cast<std::uint8_t>(start_ >> 16),
        static_cast<std::uint8_t>(start_ >> 8),
        static_cast<std::uint8_t>(start_)};
    all.insert(all.end(), bytes_.begin(), bytes_.end());
    std::string record = "S2";
    unsigned sum = 0;
    char pair[3];
    for (const std::uint8_t b : all) {
      std::snprintf(pair, sizeof pair, "%02X", b);
      record += pair;
      sum += b;
    }
    // The mask must come before the subtraction: a sum of 19A would otherwise give FFFFFF65, and
    // the three-character buffer would keep its first two digits, FF, instead of 65.
    std::snprintf(pair, sizeof pair, "%02X", 0xFF - (sum & 0xFF));
    records_.push_back(record + pair);
    bytes_.clear();
  }

  std::uint32_t next_ = 0;
  std::uint32_t start_ = 0;
  std::vector<std::uint8_t> bytes_;
  std::vector<std::string> records_;
};

// A generated program: code lines of every length at every offset in a
// block, lines without an address, jumps forward and back and past the top
// of the 32-bit address space.
std::vector<std::pair<std::uint32_t, ObjectCode>> GeneratedLines(
    std::uint32_t seed, int count) {
  // The same seed gives the same program, so a failure can be repeated from its program number.
  // The shift drops the low bits, which repeat after short periods in a generator modulo a power
  // of two. The range must not be zero.
  auto next = [&seed](std::uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % range;
  };
  // Counts above eight take eight digits.
  constexpr std::uint16_t kDigitChoices[] = {0, 2, 4, 4, 8, 8, 6, 1, 3, 12};
  auto digits = [&] { return kDigitChoices[next(std::size(kDigitChoices))]; };
  std::vector<std::pair<std::uint32_t, ObjectCode>> lines;
  // Half the choices start 256 bytes below the top of the address space, so that a run of code
  // soon wraps to address 0.
  std::uint32_t address = next(2) == 0 ? 0x1000 : 0xFFFFFF00u;
  for (int i = 0; i < count; ++i) {
    // Kinds 0 to 3 each come about once in 40 lines; any other kind leaves the line right after
    // the one before it. A drawn distance of 0 also makes no gap.
    const std::uint32_t kind = next(40);
    if (kind == 0) address += next(40);               // DS, ORG forward
    if (kind == 1) address -= next(40);               // ORG back
    if (kind == 2) address = 0xFFFFFFF0u + next(16);  // near the top
    const std::uint16_t d1 = digits();
    const std::uint16_t d2 = next(2) == 0 ? 0 : digits();
    const std::uint16_t d3 = next(8) == 0 ? 8 : 0;
    // The values usually have more digits than their counts ask for, so digits the writer failed
    // to cut off would show.
    ObjectCode code = ObjectCodeOf(seed, d1, seed * 7, d2, seed * 13, d3);
    if (kind == 3) code = WithoutAddress(code);
    lines.push_back({address, code});
    // A line without an address takes no room, so the next one keeps its address.
    if (code.Shows == LineShows::kAddress) {
      int digit_count = 0;
      // Must come to the bytes the writer adds, or the lines meant to follow on would all open new
      // records. Counts 3, 12 and 0 give 3 + 8 = 11 digits, rounded up to 6 bytes.
      for (const int d : {d1, d2, d3}) digit_count += std::min(d, 8);
      address += static_cast<std::uint32_t>(digit_count + 1) / 2;
    }
  }
  return lines;
}

TEST(SRecordWriterGeneratedTest, RecordsMatchTheByteByByteModel) {
  for (std::uint32_t program = 1; program <= 20; ++program) {
    MemoryOutputFile file{FileKind::kText};
    SRecordWriter writer;
    RecordModel model;
    writer.StartSRecordFile(file, "TEST.ASM");
    for (const auto& [address, code] : GeneratedLines(program, 2000)) {
      AddLine(writer, file, address, code);
      model.Line(address, code);
    }
    writer.FinishSRecordFile(file);
    file.Close();
    EXPECT_EQ(file.Bytes(), File(model.Finish())) << "program " << program;
  }
}

// The bytes of the lines' records written to a real file and to one
// without a buffer.
struct RecordFiles {
  std::string on_disk;
  std::string in_memory;
};
// Each file has its own writer, because a writer holds the pending record and moves its address on
// when it writes one.
RecordFiles WrittenBothWays(
    std::string_view file_name, std::string_view source_name,
    const std::vector<std::pair<std::uint32_t, ObjectCode>>& lines) {
  const TempDir dir;
  FaultyFileSystem files(dir.Path());
  auto disk = files.Create(file_name, FileKind::kText);
  if (disk == nullptr) {
    // Without this failure the two empty strings returned would compare equal and a test could
    // pass with nothing written.
    ADD_FAILURE() << "cannot create " << file_name;
    return {};
  }
  MemoryOutputFile memory{FileKind::kText};
  SRecordWriter on_disk;
  SRecordWriter in_memory;
  on_disk.StartSRecordFile(*disk, source_name);
  in_memory.StartSRecordFile(memory, source_name);
  for (const auto& [address, code] : lines) {
    AddLine(on_disk, *disk, address, code);
    AddLine(in_memory, memory, address, code);
  }
  on_disk.FinishSRecordFile(*disk);
  in_memory.FinishSRecordFile(memory);
  EXPECT_TRUE(disk->Close());
  EXPECT_TRUE(disk->Commit());
  memory.Close();
  // The disk file is read only after Close and Commit, and while dir still exists.
  return {dir.ReadFile(file_name), memory.Bytes()};
}

// Records formed in the room of a real file's buffer, ending at every place
// in it, arrive as those staged for a file without a buffer.
TEST(SRecordWriterGeneratedTest, RecordsCrossTheFileBufferIntact) {
  const RecordFiles files =
      WrittenBothWays("BIG.S", "BIG.ASM", GeneratedLines(99, 60000));
  // Guards against a pass on too little output: the file must be longer than 524288 bytes.
  EXPECT_GT(files.in_memory.size(), 8u * 64 * 1024);
  // EXPECT_EQ would print both long strings on a mismatch; this prints neither.
  EXPECT_TRUE(files.on_disk == files.in_memory);
}

// Full records after a header of every length: in one of them a record
// ends exactly at the end of the file's buffer.
TEST(SRecordWriterGeneratedTest, FullRecordsEndAtEveryPlaceOfTheBuffer) {
  std::vector<std::pair<std::uint32_t, ObjectCode>> lines;
  // These 48000 bytes from address 0 make 3000 full records of 46 characters each, line end
  // included.
  for (std::uint32_t address = 0; address < 4 * 12000; address += 4) {
    // The factor is odd, so modulo 2^32 no two addresses give the same word, and a lost or swapped
    // line shows.
    lines.push_back({address, ObjectCodeOf(address * 0x01010101u, 8)});
  }
  for (std::size_t length = 1; length <= kFileNameLength; ++length) {
    // The name serves as file name and source name. A header takes 12 characters plus two for each
    // one in the name, so each step moves the records two places along the buffer.
    const std::string name = std::string(length - 1, 'N') + "S";
    const RecordFiles files = WrittenBothWays(name, name, lines);
    EXPECT_TRUE(files.on_disk == files.in_memory) << name;
  }
}

// A record that its line filled waits for the next code line or the end.
TEST_F(SRecordWriterTest, FullRecordIsWrittenWhenTheNextCodeLineComes) {
  writer_.StartSRecordFile(file_, "TEST.ASM");
  Line(0x100C, ObjectCodeOf(0x33FC, 4, 0x12345678, 8));
  // Returns before the writer looks for a full block, so the filled record stays pending.
  Line(0x1012, NoAddress());
  EXPECT_EQ(file_.Bytes(), kTestHeader);
  // The full block goes out first; then 4E71 is placed behind the carried 5678 in the block at
  // 0x1010.
  Line(0x1012, ObjectCodeOf(0x4E71, 4));
  EXPECT_EQ(file_.Bytes(),
            std::string(kTestHeader) + "S20800100C33FC123466\r\n");
  EXPECT_EQ(Finish(), File({"S20800100C33FC123466", "S20800101056784E714A"}));
}

TEST_F(SRecordWriterTest, GapRecordIsWrittenOnlyWhenTheNextCodeLineComes) {
  writer_.StartSRecordFile(file_, "TEST.ASM");
  Line(0x1000, ObjectCodeOf(0x4E71, 4));
  // An ORG line writes nothing itself; the writer finds the gap when the next code line's address
  // differs from the one it expects.
  Line(0x2000, NoAddress());
  EXPECT_EQ(file_.Bytes(), kTestHeader);
  Line(0x2000, ObjectCodeOf(0x4E75, 4));
  EXPECT_EQ(file_.Bytes(), std::string(kTestHeader) + "S2060010004E712A\r\n");
  // Its bytes are not compared here, but finishing lets TearDown run srec_info over the file.
  Finish();
}

TEST_F(SRecordWriterTest, StartResetsThePendingState) {
  // A second run on the same writer starts from nothing.
  MemoryOutputFile first{FileKind::kText};
  writer_.StartSRecordFile(first, "TEST.ASM");
  AddLine(writer_, first, 0x100C, ObjectCodeOf(0x33FC, 4, 0x12345678, 8));
  // Leaves 56784E71 pending from 0x1010 up to 0x1014, exactly where the second run begins. If
  // StartSRecordFile did not reset both addresses, 4E75 would seem to follow on, and the old bytes
  // would come out in the new file's record.
  AddLine(writer_, first, 0x1012, ObjectCodeOf(0x4E71, 4));
  writer_.StartSRecordFile(file_, "TEST.ASM");
  Line(0x1014, ObjectCodeOf(0x4E75, 4));
  EXPECT_EQ(Finish(), File({"S2060010144E7512"}));
}

}  // namespace
}  // namespace vasko
