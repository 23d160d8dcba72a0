#include "assembler/driver/driver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/text.h"
#include "optable/opcode_file_bytes.h"
#include "optable/opcode_record.h"
#include "platform/native_platform.h"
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

// What the folder holds before and after a run.
std::vector<std::string> AllNames() {
  return {kOpcodeFileName, "TEST.ASM", "TEST.LST", "TEST.S"};
}

constexpr const char* kPreviousListing = "the listing of an earlier run";
constexpr const char* kPreviousSrec = "the S-records of an earlier run";

// Every run starts with the outputs of an earlier run in place: a stop must
// leave them byte for byte, a finished run replaces them.
class DriverStopTest : public testing::Test {
 protected:
  DriverStopTest() : files_(folder_.Path(), folder_.Path()) {
    folder_.WriteFile(kOpcodeFileName, OpcodeFileBytes());
    folder_.WriteFile("TEST.ASM", "\tNOP\n\tEND\n");
    folder_.WriteFile("TEST.LST", kPreviousListing);
    folder_.WriteFile("TEST.S", kPreviousSrec);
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

  void ExpectPreviousOutputs() const {
    EXPECT_EQ(folder_.ReadFile("TEST.LST"), kPreviousListing);
    EXPECT_EQ(folder_.ReadFile("TEST.S"), kPreviousSrec);
    EXPECT_EQ(folder_.Names(), AllNames());
  }

  // The console's output ends with the close failure and these lines.
  void ExpectCloseFailure(std::string_view failures) const {
    const std::string tail =
        "Closing Files\nError Closing files ...\n" + std::string(failures);
    EXPECT_TRUE(console_.Output().ends_with(tail)) << console_.Output();
  }

  TempDir folder_;
  ScriptedConsole console_{"test\n"};
  FaultyFileSystem files_;
};

TEST_F(DriverStopTest, CompletesWithoutFaultsAndReplacesTheOutputs) {
  EXPECT_EQ(RunVasko(console_, files_), kStatusClean);
  EXPECT_EQ(files_.Closes(),
            (std::vector<std::string>{kOpcodeFileName, "TEST.ASM", "TEST.ASM",
                                      "TEST.LST", "TEST.S"}))
      << "the table, the source before pass 2, then all three in order";
  EXPECT_EQ(files_.Commits(), (std::vector<std::string>{"TEST.LST", "TEST.S"}));
  EXPECT_TRUE(folder_.ReadFile("TEST.LST").ends_with("\x1a"));
  EXPECT_TRUE(folder_.ReadFile("TEST.S").starts_with("S0"));
  EXPECT_EQ(folder_.Names(), AllNames());
}

// Errors are no stop: the run's outputs replace the earlier ones.
TEST_F(DriverStopTest, RunWithErrorsReplacesTheOutputs) {
  folder_.WriteFile("TEST.ASM", "\tFOO\n\tEND\n");
  ScriptedConsole console("test\n  ");
  EXPECT_EQ(RunVasko(console, files_), kStatusErrors);
  EXPECT_NE(folder_.ReadFile("TEST.LST").find("1 ASSEMBLY ERROR(S)."),
            std::string::npos);
  EXPECT_TRUE(folder_.ReadFile("TEST.S").starts_with("S0"));
  EXPECT_EQ(folder_.Names(), AllNames());
}

TEST_F(DriverStopTest, ControlCAtAKeyWaitKeepsThePreviousOutputs) {
  folder_.WriteFile("TEST.ASM", "\tFOO\n\tEND\n");
  ScriptedConsole console(std::string("test\n") + kControlC);
  try {
    RunVasko(console, files_);
    ADD_FAILURE() << "no stop";
  } catch (const ProgramStop& stop) {
    EXPECT_EQ(stop.status, kStopStatus);
  }
  EXPECT_TRUE(console.Output().ends_with("Assembly Terminated by Operator.\n"))
      << console.Output();
  ExpectPreviousOutputs();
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
  files_.FailCreate("TEST.LST");
  EXPECT_EQ(RunStopped(), kStopStatus);
  EXPECT_EQ(console_.Output(),
            std::string(kDialogue) + "\nCannot create disk files!\n");
  ExpectPreviousOutputs();
}

TEST_F(DriverStopTest, SRecordFileThatCannotBeCreated) {
  files_.FailCreate("TEST.S");
  EXPECT_EQ(RunStopped(), kStopStatus);
  EXPECT_EQ(console_.Output(),
            std::string(kDialogue) + "\nCannot create disk files!\n");
  ExpectPreviousOutputs();
}

constexpr const char* kPassOneEcho = "\tNOP\n\tEND\nPASS 2\n";
constexpr const char* kCannotReset =
    "Unable to 'Reset' Source file for 2nd pass.\n";

TEST_F(DriverStopTest, SourceThatCannotBeReopened) {
  files_.FailOpen("TEST.ASM", 2);
  EXPECT_EQ(RunStopped(), kStopStatus);
  EXPECT_EQ(console_.Output(),
            std::string(kDialogue) + kBanner + kPassOneEcho + kCannotReset);
  ExpectPreviousOutputs();
}

TEST_F(DriverStopTest, SourceThatCannotBeClosedBeforePassTwo) {
  files_.FailClose("TEST.ASM", 1);
  EXPECT_EQ(RunStopped(), kStopStatus);
  EXPECT_EQ(console_.Output(),
            std::string(kDialogue) + kBanner + kPassOneEcho + kCannotReset);
  ExpectPreviousOutputs();
}

struct CloseFault {
  const char* name;
  int occurrence;
};

class DriverCloseTest : public DriverStopTest,
                        public testing::WithParamInterface<CloseFault> {};

// A failed close is reported with the file's name and the reason once all
// three closes have been tried, and no output takes its name.
TEST_P(DriverCloseTest, FailedCloseStopsAfterTryingAll) {
  files_.FailClose(GetParam().name, GetParam().occurrence);
  EXPECT_EQ(RunStopped(), kStopStatus);
  ExpectCloseFailure(std::string(GetParam().name) + ": Input/output error\n");
  ASSERT_GE(files_.Closes().size(), 3u);
  EXPECT_EQ(std::vector<std::string>(files_.Closes().end() - 3,
                                     files_.Closes().end()),
            (std::vector<std::string>{"TEST.ASM", "TEST.LST", "TEST.S"}));
  EXPECT_TRUE(files_.Commits().empty());
  ExpectPreviousOutputs();
}

INSTANTIATE_TEST_SUITE_P(EachFile, DriverCloseTest,
                         testing::Values(CloseFault{"TEST.ASM", 2},
                                         CloseFault{"TEST.LST", 1},
                                         CloseFault{"TEST.S", 1}),
                         [](const auto& info) {
                           return std::string(info.param.name + 5);
                         });

// A full disk in pass 2: the run goes to its end, names each file that lost
// data and why, and keeps the earlier outputs.
TEST_F(DriverStopTest, WriteFailureInPassTwoKeepsThePreviousOutputs) {
  files_.FailWrite("TEST.S", 10);
  EXPECT_EQ(RunStopped(), kStopStatus);
  ExpectCloseFailure("TEST.S: No space left on device\n");
  ExpectPreviousOutputs();

  FaultyFileSystem both(folder_.Path(), folder_.Path());
  both.FailWrite("TEST.LST", 0);
  both.FailWrite("TEST.S", 0);
  ScriptedConsole console("test\n");
  EXPECT_THROW(RunVasko(console, both), ProgramStop);
  EXPECT_TRUE(
      console.Output().ends_with("Error Closing files ...\n"
                                 "TEST.LST: No space left on device\n"
                                 "TEST.S: No space left on device\n"))
      << console.Output();
  ExpectPreviousOutputs();
}

// The outputs take their names one after the other: a listing that cannot
// take its name leaves both earlier files; an S-record file that cannot
// leaves its own, beside the new listing.
TEST_F(DriverStopTest, FailedCommitIsReportedAndKeepsTheFileOfItsName) {
  files_.FailCommit("TEST.LST");
  EXPECT_EQ(RunStopped(), kStopStatus);
  ExpectCloseFailure("TEST.LST: Permission denied\n");
  ExpectPreviousOutputs();

  FaultyFileSystem files(folder_.Path(), folder_.Path());
  files.FailCommit("TEST.S");
  ScriptedConsole console("test\n");
  EXPECT_THROW(RunVasko(console, files), ProgramStop);
  EXPECT_TRUE(console.Output().ends_with(
      "Error Closing files ...\nTEST.S: Permission denied\n"));
  EXPECT_NE(folder_.ReadFile("TEST.LST"), kPreviousListing);
  EXPECT_EQ(folder_.ReadFile("TEST.S"), kPreviousSrec);
  EXPECT_EQ(folder_.Names(), AllNames());
}

}  // namespace
}  // namespace vasko
