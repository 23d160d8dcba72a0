// The assembler's run: the console dialogue, the three files, the two passes
// and the closing sequence. Composes every other module.
#ifndef VASKO_ASSEMBLER_DRIVER_DRIVER_H_
#define VASKO_ASSEMBLER_DRIVER_DRIVER_H_

#include <array>

#include "platform/platform.h"

namespace vasko {

// Exit status of a completed run.
inline constexpr int kStatusClean = 0;
inline constexpr int kStatusErrors = 1;

// A file name: zero-terminated when shorter than the array, none when full.
using FileName = std::array<char, kFileNameLength>;

// The three files of one assembly.
struct FileNames {
  FileName SourceName{};
  FileName ListName{};
  FileName SrecName{};
};

// The typed name upper-cased up to its first blank (where it is cut) and
// completed with ".ASM" when it has no extension of its own, and the
// listing (".LST") and S-record (".S") names derived from it; every name
// keeps at most kFileNameLength characters.
FileNames DeriveFileNames(const FileName& typed);

// One whole assembly. Returns kStatusClean or kStatusErrors; every stop
// throws ProgramStop (status kStopStatus) after its message.
int RunVasko(Console& console, FileSystem& files);

}  // namespace vasko

#endif  // VASKO_ASSEMBLER_DRIVER_DRIVER_H_
