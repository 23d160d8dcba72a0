// vasko: the 68000 cross assembler.
#include "assembler/driver/driver.h"
#include "platform/native_platform.h"

// Runs the assembler on the native console and files; a thrown ProgramStop becomes the exit status
// after a flush.
int main() {
  vasko::NativeConsole console;
  vasko::NativeFileSystem files("", vasko::ProgramDirectory(), VASKO_DATA_DIR);
  try {
    return vasko::RunVasko(console, files);
  } catch (const vasko::ProgramStop& stop) {
    console.Flush();
    return stop.status;
  }
}
