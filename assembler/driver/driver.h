// The assembler's run: the console dialogue, the three files, the two passes
// and the closing sequence. Composes every other module.
#ifndef VASKO_ASSEMBLER_DRIVER_DRIVER_H_
#define VASKO_ASSEMBLER_DRIVER_DRIVER_H_

#include "platform/platform.h"

namespace vasko {

// Exit status of a completed run.
inline constexpr int kStatusClean = 0;
inline constexpr int kStatusErrors = 1;

// One whole assembly. Returns kStatusClean or kStatusErrors; every stop
// throws ProgramStop (status kStopStatus) after its message.
int RunVasko(Console& console, FileSystem& files);

}  // namespace vasko

#endif  // VASKO_ASSEMBLER_DRIVER_DRIVER_H_
