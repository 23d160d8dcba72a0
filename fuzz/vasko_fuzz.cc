// Whole-assembler fuzz harness: the input bytes are the source file of one
// in-process run. Besides surviving any input, a completed run must leave an
// S-record file with sound records whose bytes are exactly the object code
// that the listing shows at the same addresses, and a listing that ends with
// the end-of-file byte. Built as a libFuzzer target (clang) or, with
// VASKO_FUZZ_REPLAY, as a program that replays the files it is given.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assembler/driver/driver.h"
#include "optable/opcode_file_bytes.h"
#include "optable/opcode_record.h"
#include "platform/platform.h"
#include "platform/posix_platform.h"
#include "platform/test_platform.h"

namespace vasko {
namespace {

constexpr std::string_view kTypedName = "test\n";
constexpr std::string_view kSourceName = "TEST.ASM";
constexpr std::string_view kListName = "TEST.LST";
constexpr std::string_view kSrecName = "TEST.S";
// Every error waits for a key; a pass stops itself after 500 errors.
constexpr std::size_t kKeys = 1000;
constexpr char kPlainKey = ' ';

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kListTitle =
    "\f             68000 Cross Assembler.\r\n";
constexpr std::string_view kSummaryStart =
    "\r\n\r\n--->  END OF ASSEMBLY\r\n--->  ";
constexpr std::string_view kSummaryEnd = " ASSEMBLY ERROR(S).\r\n\f";
constexpr std::string_view kEndRecord = "S804000000FB";
constexpr std::size_t kAddressField = 8;  // six digits and two blanks
constexpr std::size_t kAddressDigits = 6;
constexpr std::size_t kSourceColumn = 30;  // where a listed text starts
constexpr std::size_t kMaxCodeDigits = 24;
constexpr std::size_t kMaxRecordBytes = 16;
constexpr std::uint32_t kAddressMask = 0xFFFFFF;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "invariant broken: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseHex(std::string_view text, std::uint32_t& value) {
  value = 0;
  for (const char c : text) {
    const int digit = HexValue(c);
    if (digit < 0) return false;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return true;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(kCrLf, start)) != text.npos;
       start = end + kCrLf.size()) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start != text.size()) Fail("text after the last line end");
  return lines;
}

// One object byte at its (24-bit) address.
struct PlacedByte {
  std::uint32_t address;
  unsigned value;
  bool operator==(const PlacedByte&) const = default;
};

// One listed line with an address: its code digits, and whether that count
// is certain. Up to 22 digits a blank follows the code; a longer code runs
// into the source text, which may itself start with hexadecimal digits.
struct ListedLine {
  std::uint32_t address;
  std::string_view digits;  // every hexadecimal digit there, at most 24
  bool exact;
  std::string_view text;
};

// The listed lines with an address, in listed order; sets errors to the
// count the summary shows.
std::vector<ListedLine> ListedLines(std::string_view listing, int& errors) {
  if (listing.empty() || listing.back() != kEndOfFileByte) {
    Fail("listing does not end with the end-of-file byte");
  }
  if (!listing.starts_with(kListTitle)) Fail("listing title");
  const std::size_t summary = listing.rfind(kSummaryStart);
  if (summary == listing.npos) Fail("listing has no summary");
  const std::string_view count =
      listing.substr(summary + kSummaryStart.size(), 6);
  if (listing.substr(summary + kSummaryStart.size() + 6, kSummaryEnd.size()) !=
      kSummaryEnd) {
    Fail("summary line");
  }
  errors = std::atoi(std::string(count).c_str());

  // The title is three lines; the listed lines follow up to the summary.
  std::string_view body = listing.substr(0, summary + kCrLf.size());
  for (int i = 0; i < 3; ++i) {
    const std::size_t end = body.find(kCrLf);
    if (end == body.npos) Fail("listing title lines");
    body.remove_prefix(end + kCrLf.size());
  }
  std::vector<ListedLine> lines;
  for (const std::string_view line : SplitLines(body)) {
    // Page headings start with a form feed and are followed by empty lines.
    if (line.empty() || line.front() == '\f') continue;
    if (line.size() <= kSourceColumn) Fail("listed line too short");
    if (line.substr(0, kAddressField) == "        ") continue;
    std::uint32_t address = 0;
    if (line.substr(kAddressDigits, 2) != "  " ||
        !ParseHex(line.substr(0, kAddressDigits), address)) {
      Fail("listed address field: " + std::string(line));
    }
    std::size_t digits = 0;
    while (digits < kMaxCodeDigits && kAddressField + digits < line.size() &&
           HexValue(line[kAddressField + digits]) >= 0) {
      ++digits;
    }
    const bool exact = kAddressField + digits < kSourceColumn;
    if (exact && line[kAddressField + digits] != ' ') {
      Fail("listed code not followed by a blank: " + std::string(line));
    }
    if (exact && digits % 2 != 0) {
      Fail("odd number of code digits: " + std::string(line));
    }
    lines.push_back({address, line.substr(kAddressField, digits), exact, line});
  }
  return lines;
}

// Object bytes of the S-record file in file order, every record checked.
std::vector<PlacedByte> RecordBytes(std::string_view file) {
  if (file.empty() || file.back() != kEndOfFileByte) {
    Fail("S-record file does not end with the end-of-file byte");
  }
  file.remove_suffix(1);
  const std::vector<std::string_view> lines = SplitLines(file);
  if (lines.size() < 3 || lines[lines.size() - 2] != kEndRecord ||
      !lines.back().empty()) {
    Fail("S-record file does not end with the end record and an empty line");
  }
  std::vector<PlacedByte> bytes;
  for (std::size_t n = 0; n + 2 < lines.size(); ++n) {
    const std::string_view record = lines[n];
    const std::string where = "record " + std::string(record);
    std::uint32_t count = 0;
    if (record.size() < 4 || record[0] != 'S' ||
        !ParseHex(record.substr(2, 2), count) ||
        record.size() != 4 + 2 * count) {
      Fail(where + ": length");
    }
    std::vector<unsigned> fields;
    unsigned sum = count;
    for (std::size_t i = 4; i < record.size(); i += 2) {
      std::uint32_t value = 0;
      if (!ParseHex(record.substr(i, 2), value)) Fail(where + ": digits");
      fields.push_back(value);
      sum += value;
    }
    if (sum % 256 != 255) Fail(where + ": checksum");
    const char type = record[1];
    if (n == 0) {
      const std::string header = "S00B0000544553542E41534DA5";
      if (record != header) Fail(where + ": header");
      continue;
    }
    if (type != '2' || count < 5 || count > kMaxRecordBytes + 4) {
      Fail(where + ": not a data record of 1 to 16 bytes");
    }
    const std::uint32_t address = fields[0] << 16 | fields[1] << 8 | fields[2];
    const std::uint32_t size = count - 4;
    if (address % kMaxRecordBytes + size > kMaxRecordBytes) {
      Fail(where + ": crosses a 16-byte block");
    }
    for (std::uint32_t i = 0; i < size; ++i) {
      bytes.push_back({(address + i) & kAddressMask, fields[3 + i]});
    }
  }
  return bytes;
}

// Whether the listed lines from line on show exactly the recorded bytes
// from byte on. A line whose digit count is uncertain tries 24, 22, ...
// digits down to the first blank column.
class CodeMatcher {
 public:
  CodeMatcher(const std::vector<ListedLine>& lines,
              const std::vector<PlacedByte>& recorded)
      : lines_(lines), recorded_(recorded) {}

  bool Match(std::size_t line, std::size_t byte) {
    for (; line < lines_.size(); ++line) {
      const ListedLine& listed = lines_[line];
      if (!listed.exact) {
        const std::size_t fewest = kSourceColumn - kAddressField;
        for (std::size_t n = listed.digits.size() & ~std::size_t{1};
             n >= fewest; n -= 2) {
          if (Agrees(listed, n, byte) && Match(line + 1, byte + n / 2)) {
            return true;
          }
        }
        return false;
      }
      if (!Agrees(listed, listed.digits.size(), byte)) return false;
      byte += listed.digits.size() / 2;
    }
    if (byte != recorded_.size()) {
      Note(byte, "the S-records hold bytes that no line lists");
      return false;
    }
    return true;
  }

  const std::string& Failure() const { return failure_; }

 private:
  // Whether the first digits of the line agree with the records at byte.
  bool Agrees(const ListedLine& listed, std::size_t digits, std::size_t byte) {
    for (std::size_t i = 0; i < digits; i += 2, ++byte) {
      std::uint32_t value = 0;
      ParseHex(listed.digits.substr(i, 2), value);
      const PlacedByte expected{
          (listed.address + static_cast<std::uint32_t>(i / 2)) & kAddressMask,
          value};
      if (byte >= recorded_.size()) {
        Note(byte, "not in the S-records: " + std::string(listed.text));
        return false;
      }
      if (!(recorded_[byte] == expected)) {
        char text[64];
        std::snprintf(text, sizeof text, "recorded %06X:%02X for ",
                      recorded_[byte].address, recorded_[byte].value);
        Note(byte, text + std::string(listed.text));
        return false;
      }
    }
    return true;
  }

  // Keeps the mismatch that got furthest.
  void Note(std::size_t byte, std::string what) {
    if (failure_.empty() || byte >= failure_byte_) {
      failure_byte_ = byte;
      failure_ = "object byte " + std::to_string(byte) + ": " + std::move(what);
    }
  }

  const std::vector<ListedLine>& lines_;
  const std::vector<PlacedByte>& recorded_;
  std::string failure_;
  std::size_t failure_byte_ = 0;
};

class Harness {
 public:
  Harness() : files_(folder_.Path(), folder_.Path(), "") {
    folder_.WriteFile(kOpcodeFileName, OpcodeFileBytes());
    script_.append(kTypedName);
    script_.append(kKeys, kPlainKey);
  }

  // The number of object bytes checked, or -1 when the run stopped.
  long Run(const std::uint8_t* data, std::size_t size) {
    folder_.WriteFile(
        kSourceName,
        std::string_view(reinterpret_cast<const char*>(data), size));
    ScriptedConsole console(script_);
    int status = 0;
    try {
      status = RunVasko(console, files_);
    } catch (const ProgramStop&) {
      return -1;  // runaway errors or a full symbol table: a normal outcome
    }
    int errors = -1;
    const std::string listing = folder_.ReadFile(kListName);
    const std::vector<ListedLine> listed = ListedLines(listing, errors);
    const std::vector<PlacedByte> recorded =
        RecordBytes(folder_.ReadFile(kSrecName));
    if (status != (errors == 0 ? kStatusClean : kStatusErrors)) {
      Fail("exit status " + std::to_string(status) + " with " +
           std::to_string(errors) + " errors listed");
    }
    CodeMatcher matcher(listed, recorded);
    if (!matcher.Match(0, 0)) Fail(matcher.Failure());
    return static_cast<long>(recorded.size());
  }

 private:
  TempDir folder_;
  PosixFileSystem files_;
  std::string script_;
};

Harness& TheHarness() {
  static Harness harness;
  return harness;
}

}  // namespace
}  // namespace vasko

#ifdef VASKO_FUZZ_REPLAY

namespace {

void ReplayFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  const long checked = vasko::TheHarness().Run(
      reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  if (checked < 0) {
    std::fprintf(stderr, "%s: stopped\n", path.c_str());
  } else {
    std::fprintf(stderr, "%s: %ld object bytes agree\n", path.c_str(), checked);
  }
}

}  // namespace

// Runs every file named, and every file in every folder named.
int main(int argc, char** argv) {
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path path(argv[i]);
    if (std::filesystem::is_directory(path)) {
      for (const auto& entry : std::filesystem::directory_iterator(path)) {
        if (!entry.is_regular_file()) continue;
        ReplayFile(entry.path());
        ++count;
      }
    } else {
      ReplayFile(path);
      ++count;
    }
  }
  std::printf("%d inputs replayed, every invariant held\n", count);
  return 0;
}

#else

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  vasko::TheHarness().Run(data, size);
  return 0;
}

#endif
