// mnemotab: writes the assembler's opcode table file OPCODE.DAT.
#include "builder/mnemotab.h"
#include "platform/native_platform.h"

int main() {
  vasko::NativeConsole console;
  vasko::NativeFileSystem files("", vasko::ProgramDirectory(), "");
  try {
    const int status = vasko::Mnemotab(console, files);
    console.Flush();
    return status;
  } catch (const vasko::ProgramStop& stop) {
    console.Flush();
    return stop.status;
  }
}
