// GNU binutils for m68k as the oracle of the end-to-end tests: finding the
// tools, assembling a source with GNU as for the 68000 and linking it at an
// origin, the linked image and symbol table, and the hex text both sides
// are compared in.
#ifndef VASKO_TESTS_GNU_AS_SUPPORT_H_
#define VASKO_TESTS_GNU_AS_SUPPORT_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/test_platform.h"

namespace vasko::gnu {

inline constexpr char kAs[] = "m68k-linux-gnu-as";
inline constexpr char kLd[] = "m68k-linux-gnu-ld";
inline constexpr char kObjcopy[] = "m68k-linux-gnu-objcopy";
inline constexpr char kObjdump[] = "m68k-linux-gnu-objdump";

// An executable of that name on the PATH.
std::optional<std::string> FindTool(const char* name);
std::string ReadBinary(const std::string& path);

using Bytes = std::vector<std::uint8_t>;

bool IsHex(char c);
// The value of a hexadecimal digit in either case.
int HexValue(char c);
// Pairs of hexadecimal digits; none for an odd count or another character.
std::optional<Bytes> HexBytes(std::string_view hex);
// Capital digits, "(none)" for no bytes.
std::string HexText(std::string_view bytes);
std::string HexText(const Bytes& bytes);

struct GnuBuild {
  std::string missing;  // the tools are not installed: the test skips
  int as_status = -1;   // GNU as's exit status, and what it printed
  std::string as_output;
  std::string failure;  // ld, objcopy or objdump failed
  std::string image;    // .text, from the origin on
  std::map<std::string, std::uint32_t> symbols;  // every symbol, linked
};

// Writes source as file_name in dir, assembles it with
// "-m68000 --register-prefix-optional", links .text at origin, and reads
// the image and the symbol table (objdump -t). After an assembly error only
// as_status and as_output are set.
GnuBuild BuildWithGnu(const TempDir& dir, const std::string& file_name,
                      const std::string& source, std::uint32_t origin);

}  // namespace vasko::gnu

#endif  // VASKO_TESTS_GNU_AS_SUPPORT_H_
