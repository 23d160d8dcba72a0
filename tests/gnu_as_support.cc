/*
 * Turns an assembly source into the bytes and symbol addresses GNU binutils give it, and converts
 * bytes to and from hex text for comparison. BuildWithGnu finds the four tools, then runs the
 * assembler, linker, objcopy and objdump in the test's folder through e2e::Run, each working on
 * files an earlier step left there. ReadBinary and ParseSymbols turn the last two results into the
 * image and the symbol map. A step that fails is reported in the returned GnuBuild, not thrown.
 */
#include "tests/gnu_as_support.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/e2e_support.h"

namespace vasko::gnu {

namespace {

constexpr char kObject[] = "gnu_object.o";
constexpr char kLinked[] = "gnu_linked.elf";
constexpr char kImage[] = "gnu_text.bin";
constexpr char kDigits[] = "0123456789ABCDEF";

// objdump -t: the address first, the name last on each symbol's row.
std::map<std::string, std::uint32_t> ParseSymbols(const std::string& table) {
  std::map<std::string, std::uint32_t> symbols;
  std::istringstream rows(table);
  std::string row;
  while (std::getline(rows, row)) {
    std::istringstream fields(row);
    std::string address;
    std::string word;
    std::string name;
    fields >> address;
    while (fields >> word) name = word;
    // Drops blank rows and headings such as "SYMBOL TABLE:", whose first letter is no hex digit. A
    // row starting with 00000004 and ending in ln_1 maps ln_1 to 4; if a name occurs twice, the
    // later row wins.
    if (address.empty() || name.empty() || !IsHex(address[0])) continue;
    symbols[name] =
        static_cast<std::uint32_t>(std::strtoul(address.c_str(), nullptr, 16));
  }
  return symbols;
}

}  // namespace

std::optional<std::string> FindTool(const char* name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path == nullptr ? "/usr/bin:/bin" : path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty entry in PATH stands for the current folder.
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

std::string ReadBinary(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  // A file that cannot be opened gives an empty string, just as an empty file does.
  out << in.rdbuf();
  return out.str();
}

// The cast matters: isxdigit is undefined for a negative char, which bytes from 0x80 up can be.
bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// The caller checks IsHex first, since other characters give meaningless values. For 'b' the
// result is 'B' - 'A' + 10 = 11.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
}

// "4e71" gives the two bytes 0x4E and 0x71. Empty text gives an empty vector, not nullopt.
std::optional<Bytes> HexBytes(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  Bytes out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    if (!IsHex(hex[i]) || !IsHex(hex[i + 1])) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(HexValue(hex[i]) * 16 +
                                            HexValue(hex[i + 1])));
  }
  return out;
}

std::string HexText(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    // Made unsigned before the shift, so that a byte from 0x80 up cannot give a negative index
    // into kDigits.
    const auto b = static_cast<unsigned char>(c);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out.empty() ? "(none)" : out;
}

std::string HexText(const Bytes& bytes) {
  return HexText(std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                  bytes.size()));
}

GnuBuild BuildWithGnu(const TempDir& dir, const std::string& file_name,
                      const std::string& source, std::uint32_t origin) {
  GnuBuild build;
  const std::optional<std::string> as = FindTool(kAs);
  const std::optional<std::string> ld = FindTool(kLd);
  const std::optional<std::string> objcopy = FindTool(kObjcopy);
  const std::optional<std::string> objdump = FindTool(kObjdump);
  // as_status is still -1 on this return, so callers must look at missing before they judge the
  // assembler's status.
  if (!as || !ld || !objcopy || !objdump) {
    build.missing = "GNU binutils for m68k are not installed";
    return build;
  }
  dir.WriteFile(file_name, source);
  // The tools run inside dir, so the bare file names resolve there. The names are fixed, so
  // another build in the same folder overwrites this one's files.
  const e2e::RunResult assembled = e2e::Run(
      *as, dir.Path(), "",
      {"-m68000", "--register-prefix-optional", "-o", kObject, file_name});
  build.as_status = assembled.status;
  build.as_output = assembled.output;
  if (assembled.status != 0) return build;

  std::ostringstream text_address;
  // An origin of 4096 becomes "-Ttext=0x1000".
  text_address << "-Ttext=0x" << std::hex << origin;
  const e2e::RunResult linked = e2e::Run(
      *ld, dir.Path(), "", {text_address.str(), "-o", kLinked, kObject});
  // Only .text is copied, so the image begins at the origin: the bytes of a label at address a
  // start at offset a - origin.
  const e2e::RunResult copied =
      e2e::Run(*objcopy, dir.Path(), "",
               {"-O", "binary", "-j", ".text", kLinked, kImage});
  const e2e::RunResult symbols =
      e2e::Run(*objdump, dir.Path(), "", {"-t", kLinked});
  // The three statuses are checked together, so a failed link also brings the errors of the tools
  // that missed its file. Only objdump's text is cut, as a symbol table can be long.
  if (linked.status != 0 || copied.status != 0 || symbols.status != 0) {
    build.failure = "ld/objcopy/objdump failed:\n" + linked.output +
                    copied.output + symbols.output.substr(0, 2000);
    return build;
  }
  build.image = ReadBinary(dir.PathOf(kImage));
  build.symbols = ParseSymbols(symbols.output);
  return build;
}

}  // namespace vasko::gnu
