#include "builder/mnemotab.h"

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "optable/opcode_file_bytes.h"
#include "optable/opcode_record.h"
#include "platform/posix_platform.h"
#include "platform/test_platform.h"

namespace vasko {
namespace {

TEST(Mnemotab, WritesTheRowsSilentlyAndTheSameFileEveryRun) {
  TempDir dir;
  PosixFileSystem files(dir.Path(), "", "");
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
  PosixFileSystem files(dir.Path(), "", "");
  ScriptedConsole console;
  EXPECT_EQ(Mnemotab(console, files), 0);
  EXPECT_EQ(dir.ReadFile("OPCODE.DAT"), OpcodeFileBytes());
  EXPECT_EQ(dir.ReadFile("opcode.dat"), other);
}

// A file system whose files cannot be created, or whose files fail to close.
class FailingFiles final : public FileSystem {
 public:
  explicit FailingFiles(bool create) : create_(create) {}
  std::unique_ptr<InputFile> Open(std::string_view) override { return nullptr; }
  std::unique_ptr<OutputFile> Create(std::string_view name,
                                     FileKind kind) override {
    created_name = std::string(name);
    created_kind = kind;
    if (!create_) return nullptr;
    return std::make_unique<Unclosable>(written);
  }
  bool SameFile(std::string_view, std::string_view) override { return false; }

  std::string created_name;
  FileKind created_kind = FileKind::kText;
  std::string written;

 private:
  class Unclosable final : public OutputFile {
   public:
    explicit Unclosable(std::string& bytes) : bytes_(bytes) {}
    void WriteChar(char c) override { bytes_.push_back(c); }
    void WriteBlock(const void* data, std::size_t count) override {
      bytes_.append(static_cast<const char*>(data), count);
    }
    bool Close() override { return false; }

   private:
    std::string& bytes_;
  };

  bool create_;
};

TEST(Mnemotab, StopsWhenTheFileCannotBeCreated) {
  FailingFiles files(false);
  ScriptedConsole console;
  try {
    Mnemotab(console, files);
    ADD_FAILURE() << "no stop";
  } catch (const ProgramStop& stop) {
    EXPECT_EQ(stop.status, kStopStatus);
  }
  EXPECT_EQ(files.created_name, "OPCODE.DAT");
  EXPECT_EQ(console.Output(), "Unable To Create Opcode File.\n");
}

TEST(Mnemotab, ReportsAFailedCloseAndEndsWithoutStopping) {
  FailingFiles files(true);
  ScriptedConsole console;
  EXPECT_EQ(Mnemotab(console, files), 1);
  EXPECT_EQ(console.Output(), "Unable to Close OpCode File.\n");
  // A binary file: no end-of-file byte is added on the way.
  EXPECT_EQ(files.created_kind, FileKind::kBinary);
  EXPECT_EQ(files.written, OpcodeFileBytes());
}

}  // namespace
}  // namespace vasko
