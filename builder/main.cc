// mnemotab: writes the assembler's opcode table file OPCODE.DAT.
#include "builder/mnemotab.h"
#include "platform/posix_platform.h"

int main() {
  vasko::PosixConsole console;
  vasko::PosixFileSystem files("", vasko::ProgramDirectory(), "");
  try {
    const int status = vasko::Mnemotab(console, files);
    console.Flush();
    return status;
  } catch (const vasko::ProgramStop& stop) {
    console.Flush();
    return stop.status;
  }
}
