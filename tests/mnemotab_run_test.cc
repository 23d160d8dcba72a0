// The real mnemotab in a folder of its own: the file it writes, its silence,
// and its messages and exit statuses when the file cannot be written.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "gtest/gtest.h"
#include "optable/opcode_file_bytes.h"
#include "optable/opcode_record.h"
#include "platform/test_platform.h"
#include "tests/e2e_support.h"

namespace vasko {
namespace {

TEST(MnemotabProgram, WritesTheSameTableTwiceAndPrintsNothing) {
  TempDir dir;
  for (int run = 0; run < 2; ++run) {
    const e2e::RunResult result = e2e::Run(e2e::MnemotabPath(), dir.Path(), "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "");
    const std::string table = dir.ReadFile("OPCODE.DAT");
    EXPECT_EQ(table.size(), kOpcodeFileBytes);
    EXPECT_EQ(table, OpcodeFileBytes());
  }
  // Nothing else is left in the folder.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST(MnemotabProgram, TheBuildLeavesItsTableBesideTheAssembler) {
  TempDir dir;
  const std::string built = e2e::BuildDir() + "/OPCODE.DAT";
  ASSERT_TRUE(std::filesystem::exists(built));
  EXPECT_EQ(std::filesystem::file_size(built), kOpcodeFileBytes);
  std::filesystem::copy_file(built, dir.PathOf("COPY.DAT"));
  EXPECT_EQ(dir.ReadFile("COPY.DAT"), OpcodeFileBytes());
}

TEST(MnemotabProgram, FileThatCannotBeCreatedStopsTheProgram) {
  TempDir dir;
  // A folder in the way cannot be replaced by a file, whoever runs the test.
  std::filesystem::create_directories(dir.PathOf("OPCODE.DAT"));
  const e2e::RunResult result = e2e::Run(e2e::MnemotabPath(), dir.Path(), "");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.output, "Unable To Create Opcode File.\n");
  EXPECT_TRUE(std::filesystem::is_directory(dir.PathOf("OPCODE.DAT")));
}

TEST(MnemotabProgram, FileThatCannotBeClosedIsReported) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  // Every write to this device fails for want of space.
  std::filesystem::create_symlink("/dev/full", dir.PathOf("OPCODE.DAT"));
  const e2e::RunResult result = e2e::Run(e2e::MnemotabPath(), dir.Path(), "");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "Unable to Close OpCode File.\n");
}

// The table as vasko meets it: one cut short is refused before the prompt.
TEST(OpcodeTableFile, IncompleteTableIsRefusedBeforeThePrompt) {
  TempDir dir;
  dir.WriteFile("OPCODE.DAT",
                OpcodeFileBytes().substr(0, kOpcodeFileBytes - 1));
  dir.WriteFile("TEST.ASM", "\tEND\n");
  const e2e::RunResult result =
      e2e::Run(e2e::VaskoPath(), dir.Path(), "test\n");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.output, "Can't Read 'OPCODE.DAT' -- File Incomplete.\n");
  EXPECT_FALSE(dir.Exists("TEST.LST"));
  EXPECT_FALSE(dir.Exists("TEST.S"));
}

TEST(OpcodeTableFile, InstalledVaskoFindsItsTableFromAnyFolder) {
  TempDir prefix;
  TempDir work;
  const e2e::RunResult install =
      e2e::Run("/bin/sh", work.Path(), "",
               {"-c", "cmake --install \"$0\" --prefix \"$1\" >/dev/null",
                e2e::BuildDir(), prefix.Path()});
  if (install.status == 127) GTEST_SKIP() << "no cmake on the path";
  ASSERT_EQ(install.status, 0) << install.output;
  EXPECT_TRUE(prefix.Exists("bin/vasko"));
  EXPECT_TRUE(prefix.Exists("bin/mnemotab"));
  EXPECT_EQ(prefix.ReadFile("share/vasko/OPCODE.DAT"), OpcodeFileBytes());

  work.WriteFile("TEST.ASM", "\tNOP\n\tEND\n");
  const e2e::RunResult run =
      e2e::Run(prefix.PathOf("bin/vasko"), work.Path(), "test\n");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("OPCODE.DAT"), std::string::npos);
  EXPECT_TRUE(work.Exists("TEST.LST"));
  EXPECT_TRUE(work.Exists("TEST.S"));
}

}  // namespace
}  // namespace vasko
