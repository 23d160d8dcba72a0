#include "builder/mnemotab.h"

#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "optable/opcode_file_bytes.h"
#include "optable/opcode_record.h"
#include "platform/native_platform.h"
#include "platform/test_platform.h"

namespace vasko {
namespace {

TEST(Mnemotab, WritesTheRowsSilentlyAndTheSameFileEveryRun) {
  TempDir dir;
  NativeFileSystem files(dir.Path(), "", "");
  const std::string expected = OpcodeFileBytes();
  ASSERT_EQ(expected.size(), kOpcodeFileBytes);
  for (int run = 0; run < 2; ++run) {
    ScriptedConsole console;
    EXPECT_EQ(Mnemotab(console, files), 0);
    EXPECT_EQ(console.Output(), "");
    EXPECT_EQ(dir.ReadFile("OPCODE.DAT"), expected);
  }
  // The file ends with the last byte of UNLK's record.
  EXPECT_EQ(expected.substr(kOpcodeFileBytes - kRecordBytes),
            std::string("UNLK\0\0\0\0\0\x58\x4E\x02\0\0\0", 15));
}

// The table is written under exactly its name; a file named like it in
// another case is another file here and stays, and the assembler's search,
// exact name first, finds the new table.
TEST(Mnemotab, WritesItsOwnNameBesideACaseVariant) {
  TempDir dir;
  const std::string other(5000, 'x');
  dir.WriteFile("opcode.dat", other);
  if (dir.Exists("OPCODE.DAT")) {
    GTEST_SKIP() << "this file system holds one file for both names";
  }
  NativeFileSystem files(dir.Path(), "", "");
  ScriptedConsole console;
  EXPECT_EQ(Mnemotab(console, files), 0);
  EXPECT_EQ(dir.ReadFile("OPCODE.DAT"), OpcodeFileBytes());
  EXPECT_EQ(dir.ReadFile("opcode.dat"), other);
}

TEST(Mnemotab, StopsWhenTheFileCannotBeCreated) {
  TempDir dir;
  FaultyFileSystem files(dir.Path());
  files.FailCreate("OPCODE.DAT");
  ScriptedConsole console;
  try {
    Mnemotab(console, files);
    ADD_FAILURE() << "no stop";
  } catch (const ProgramStop& stop) {
    EXPECT_EQ(stop.status, kStopStatus);
  }
  EXPECT_EQ(console.Output(), "Unable To Create Opcode File.\n");
  EXPECT_FALSE(dir.Exists("OPCODE.DAT"));
}

// A table that could not be written whole is not put in place: the one
// there before stays, byte for byte.
TEST(Mnemotab, ReportsAFailedCloseOrCommitAndKeepsThePreviousTable) {
  for (const bool at_commit : {false, true}) {
    TempDir dir;
    dir.WriteFile("OPCODE.DAT", "the previous table");
    FaultyFileSystem files(dir.Path());
    if (at_commit) {
      files.FailCommit("OPCODE.DAT");
    } else {
      files.FailWrite("OPCODE.DAT", 100);
    }
    ScriptedConsole console;
    EXPECT_EQ(Mnemotab(console, files), 1);
    EXPECT_EQ(console.Output(), "Unable to Close OpCode File.\n");
    EXPECT_EQ(dir.ReadFile("OPCODE.DAT"), "the previous table");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left";
  }
}

}  // namespace
}  // namespace vasko
