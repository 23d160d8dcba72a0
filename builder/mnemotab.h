// The opcode table builder: writes OPCODE.DAT from the rows defined in
// optable/.
#ifndef VASKO_BUILDER_MNEMOTAB_H_
#define VASKO_BUILDER_MNEMOTAB_H_

#include "platform/platform.h"

namespace vasko {

// Writes OPCODE.DAT in the current folder. Prints nothing on success;
// returns the program's exit status.
int Mnemotab(Console& console, FileSystem& files);

}  // namespace vasko

#endif  // VASKO_BUILDER_MNEMOTAB_H_
