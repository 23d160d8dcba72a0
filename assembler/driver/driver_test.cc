#include "assembler/driver/driver.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/text.h"
#include "optable/opcode_file_bytes.h"
#include "optable/opcode_record.h"
#include "platform/posix_platform.h"
#include "platform/test_platform.h"

namespace vasko {
namespace {

struct NameCase {
  const char* typed;
  const char* source;
  const char* list;
  const char* srec;
};

class DeriveFileNamesTest : public testing::TestWithParam<NameCase> {};

TEST_P(DeriveFileNamesTest, DerivesAllThreeNames) {
  const NameCase& c = GetParam();
  FileName typed{};
  SetText(typed, c.typed);
  const FileNames names = DeriveFileNames(typed);
  EXPECT_EQ(TextView(names.SourceName), c.source);
  EXPECT_EQ(TextView(names.ListName), c.list);
  EXPECT_EQ(TextView(names.SrecName), c.srec);
}

INSTANTIATE_TEST_SUITE_P(
    Names, DeriveFileNamesTest,
    testing::Values(
        NameCase{"test", "TEST.ASM", "TEST.LST", "TEST.S"},
        NameCase{"prog.src", "PROG.SRC", "PROG.LST", "PROG.S"},
        NameCase{"MiXeD.AsM", "MIXED.ASM", "MIXED.LST", "MIXED.S"},
        // Only the last '.' starts the extension, also one in a folder.
        NameCase{"a.b.c", "A.B.C", "A.B.LST", "A.B.S"},
        NameCase{"dir.x/file", "DIR.X/FILE", "DIR.LST", "DIR.S"},
        NameCase{"prog.", "PROG.", "PROG.LST", "PROG.S"},
        // A blank cuts the name, also before its '.'.
        NameCase{"demo x", "DEMO.ASM", "DEMO.LST", "DEMO.S"},
        NameCase{"a b.c", "A.ASM", "A.LST", "A.S"},
        NameCase{" lead", ".ASM", ".LST", ".S"},
        NameCase{"", ".ASM", ".LST", ".S"},
        // A leading '.' is no extension.
        NameCase{".asm", ".ASM.ASM", ".ASM.LST", ".ASM.S"},
        NameCase{".a.b", ".A.B", ".A.LST", ".A.S"},
        // Every name is cut to 15 characters.
        NameCase{"abcdefghijkl", "ABCDEFGHIJKL.AS", "ABCDEFGHIJKL.LS",
                 "ABCDEFGHIJKL.S"},
        NameCase{"abcdefghijklm", "ABCDEFGHIJKLM.A", "ABCDEFGHIJKLM.L",
                 "ABCDEFGHIJKLM.S"},
        NameCase{"abcdefghijklmn", "ABCDEFGHIJKLMN.", "ABCDEFGHIJKLMN.",
                 "ABCDEFGHIJKLMN."},
        NameCase{"abcdefghijklmno", "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO",
                 "ABCDEFGHIJKLMNO"},
        NameCase{"abcdefghijklmn.", "ABCDEFGHIJKLMN.", "ABCDEFGHIJKLMN.",
                 "ABCDEFGHIJKLMN."},
        NameCase{"abcdefghijkl.xy", "ABCDEFGHIJKL.XY", "ABCDEFGHIJKL.LS",
                 "ABCDEFGHIJKL.S"},
        // An extension of .LST or .S gives an output name equal to the
        // source name; the run refuses to create it.
        NameCase{"prog.lst", "PROG.LST", "PROG.LST", "PROG.S"},
        NameCase{"prog.s", "PROG.S", "PROG.LST", "PROG.S"}),
    [](const testing::TestParamInfo<NameCase>& info) {
      return "Case" + std::to_string(info.index);
    });

TEST(DeriveFileNames, StopsAtAZeroInsideTheArray) {
  const FileName typed{'a', 'b', '\0', 'c', '.', 'd'};
  const FileNames names = DeriveFileNames(typed);
  EXPECT_EQ(TextView(names.SourceName), "AB.ASM");
  EXPECT_EQ(TextView(names.ListName), "AB.LST");
}

// Injects failures into the real file system: a source that cannot be
// reopened, an output that cannot be created, a close that fails. Every
// close of a TEST.* file is logged.
class FaultyFileSystem final : public FileSystem {
 public:
  FaultyFileSystem(const std::string& folder, const std::string& program)
      : real_(folder, program, "") {}

  std::string failCreate;       // this name cannot be created
  int failOpenOfSource = 0;     // this open of TEST.ASM fails (from 1)
  std::string failCloseName;    // this file's close ...
  int failCloseOccurrence = 0;  // ... at this occurrence reports a failure
  std::vector<std::string> closes;

  std::unique_ptr<InputFile> Open(std::string_view name) override {
    if (name == "TEST.ASM" && ++source_opens_ == failOpenOfSource) {
      return nullptr;
    }
    auto file = real_.Open(name);
    if (!file || !name.starts_with("TEST.")) return file;
    return std::make_unique<LoggedInput>(*this, std::string(name),
                                         std::move(file));
  }

  std::unique_ptr<OutputFile> Create(std::string_view name,
                                     FileKind kind) override {
    if (name == failCreate) return nullptr;
    auto file = real_.Create(name, kind);
    if (!file) return nullptr;
    return std::make_unique<LoggedOutput>(*this, std::string(name),
                                          std::move(file));
  }

  bool SameFile(std::string_view a, std::string_view b) override {
    return real_.SameFile(a, b);
  }

 private:
  bool LogClose(const std::string& name, bool closed) {
    closes.push_back(name);
    const int occurrence = ++close_counts_[name];
    return closed &&
           !(name == failCloseName && occurrence == failCloseOccurrence);
  }

  class LoggedInput final : public InputFile {
   public:
    LoggedInput(FaultyFileSystem& owner, std::string name,
                std::unique_ptr<InputFile> file)
        : owner_(owner), name_(std::move(name)), file_(std::move(file)) {}
    char ReadChar() override { return file_->ReadChar(); }
    bool Eof() const override { return file_->Eof(); }
    std::size_t ReadLine(char* line, std::size_t capacity) override {
      return file_->ReadLine(line, capacity);
    }
    std::size_t ReadBlock(void* data, std::size_t count) override {
      return file_->ReadBlock(data, count);
    }
    bool Close() override { return owner_.LogClose(name_, file_->Close()); }

   private:
    FaultyFileSystem& owner_;
    std::string name_;
    std::unique_ptr<InputFile> file_;
  };

  class LoggedOutput final : public OutputFile {
   public:
    LoggedOutput(FaultyFileSystem& owner, std::string name,
                 std::unique_ptr<OutputFile> file)
        : owner_(owner), name_(std::move(name)), file_(std::move(file)) {}
    void WriteChar(char c) override { file_->WriteChar(c); }
    void WriteBlock(const void* data, std::size_t count) override {
      file_->WriteBlock(data, count);
    }
    bool Close() override { return owner_.LogClose(name_, file_->Close()); }

   private:
    FaultyFileSystem& owner_;
    std::string name_;
    std::unique_ptr<OutputFile> file_;
  };

  PosixFileSystem real_;
  int source_opens_ = 0;
  std::map<std::string, int> close_counts_;
};

constexpr const char* kDialogue =
    "\nEnter Source Filename: \n"
    "\nSource File : TEST.ASM\n"
    "List File : TEST.LST\n"
    "Srec File : TEST.S\n";

constexpr const char* kBanner =
    "\n         68000 Cross Assembler\n"
    "         vasko: a two-pass cross assembler for the Motorola 68000\n"
    "         Copyright (c) 2026 the vasko developers\n"
    "\nAssembling TEST.ASM\n\n\nPASS 1\n";

class DriverStopTest : public testing::Test {
 protected:
  DriverStopTest() : files_(folder_.Path(), folder_.Path()) {
    folder_.WriteFile(kOpcodeFileName, OpcodeFileBytes());
    folder_.WriteFile("TEST.ASM", "\tNOP\n\tEND\n");
  }

  // Runs one assembly of TEST.ASM; the stop status, or -1 when none.
  int RunStopped() {
    try {
      RunVasko(console_, files_);
    } catch (const ProgramStop& stop) {
      return stop.status;
    }
    return -1;
  }

  TempDir folder_;
  ScriptedConsole console_{"test\n"};
  FaultyFileSystem files_;
};

TEST_F(DriverStopTest, CompletesWithoutFaults) {
  EXPECT_EQ(RunVasko(console_, files_), kStatusClean);
  EXPECT_EQ(files_.closes, (std::vector<std::string>{"TEST.ASM", "TEST.ASM",
                                                     "TEST.LST", "TEST.S"}))
      << "the source before pass 2, then all three in order";
}

TEST_F(DriverStopTest, MissingSourceStopsBeforeCreatingAnything) {
  folder_.WriteFile("OTHER.ASM", "");
  ScriptedConsole console("other.x\n");
  EXPECT_THROW(RunVasko(console, files_), ProgramStop);
  EXPECT_EQ(console.Output(),
            "\nEnter Source Filename: \n"
            "\nSource File : OTHER.X\n"
            "List File : OTHER.LST\n"
            "Srec File : OTHER.S\n"
            "\nNo Source File : OTHER.X\n");
  EXPECT_FALSE(folder_.Exists("OTHER.LST"));
  EXPECT_FALSE(folder_.Exists("OTHER.S"));
}

TEST_F(DriverStopTest, ListingThatCannotBeCreated) {
  files_.failCreate = "TEST.LST";
  EXPECT_EQ(RunStopped(), kStopStatus);
  EXPECT_EQ(console_.Output(),
            std::string(kDialogue) + "\nCannot create disk files!\n");
  EXPECT_FALSE(folder_.Exists("TEST.S"));
}

TEST_F(DriverStopTest, SRecordFileThatCannotBeCreated) {
  files_.failCreate = "TEST.S";
  EXPECT_EQ(RunStopped(), kStopStatus);
  EXPECT_EQ(console_.Output(),
            std::string(kDialogue) + "\nCannot create disk files!\n");
  EXPECT_TRUE(folder_.Exists("TEST.LST"));
}

constexpr const char* kPassOneEcho = "\tNOP\n\tEND\nPASS 2\n";
constexpr const char* kCannotReset =
    "Unable to 'Reset' Source file for 2nd pass.\n";

TEST_F(DriverStopTest, SourceThatCannotBeReopened) {
  files_.failOpenOfSource = 2;
  EXPECT_EQ(RunStopped(), kStopStatus);
  EXPECT_EQ(console_.Output(),
            std::string(kDialogue) + kBanner + kPassOneEcho + kCannotReset);
}

TEST_F(DriverStopTest, SourceThatCannotBeClosedBeforePassTwo) {
  files_.failCloseName = "TEST.ASM";
  files_.failCloseOccurrence = 1;
  EXPECT_EQ(RunStopped(), kStopStatus);
  EXPECT_EQ(console_.Output(),
            std::string(kDialogue) + kBanner + kPassOneEcho + kCannotReset);
}

class DriverCloseTest
    : public DriverStopTest,
      public testing::WithParamInterface<std::pair<const char*, int>> {};

// A failed close is reported once all three closes have been tried.
TEST_P(DriverCloseTest, FailedCloseStopsAfterTryingAll) {
  files_.failCloseName = GetParam().first;
  files_.failCloseOccurrence = GetParam().second;
  EXPECT_EQ(RunStopped(), kStopStatus);
  const std::string& out = console_.Output();
  const std::string tail = "Closing Files\nError Closing files ...\n";
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  ASSERT_GE(files_.closes.size(), 3u);
  EXPECT_EQ(
      std::vector<std::string>(files_.closes.end() - 3, files_.closes.end()),
      (std::vector<std::string>{"TEST.ASM", "TEST.LST", "TEST.S"}));
  // The closes that worked completed their files.
  EXPECT_TRUE(folder_.ReadFile("TEST.S").ends_with('\x1a'));
}

INSTANTIATE_TEST_SUITE_P(EachFile, DriverCloseTest,
                         testing::Values(std::pair{"TEST.ASM", 2},
                                         std::pair{"TEST.LST", 1}),
                         [](const auto& info) {
                           return info.param.first[5] == 'A' ? "Source"
                                                             : "Listing";
                         });

TEST_F(DriverStopTest, FailedCloseOfTheLastFile) {
  files_.failCloseName = "TEST.S";
  files_.failCloseOccurrence = 1;
  EXPECT_EQ(RunStopped(), kStopStatus);
  ASSERT_FALSE(files_.closes.empty());
  EXPECT_EQ(files_.closes.back(), "TEST.S");
  EXPECT_TRUE(folder_.ReadFile("TEST.LST").ends_with('\x1a'));
}

}  // namespace
}  // namespace vasko
