/*
 * Console output goes out before the exception ends the run with kStopStatus.
 */
#include "platform/platform.h"

namespace vasko {

void StopProgram(Console& console) {
  console.Flush();
  throw ProgramStop{kStopStatus};
}

}  // namespace vasko
