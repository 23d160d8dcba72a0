// The assembler's run end to end: the real vasko on real files with a
// scripted stdin, compared with the exact console text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/test_platform.h"
#include "tests/e2e_support.h"

namespace vasko {
namespace {

// These tests run the assembler as a program in a temporary folder, once per case or several
// times, and check its console text, its exit status and the files it leaves. The expected text is
// put together in the order of a run: Opening() gives all up to pass 1, the echoed source lines
// and ErrorDisplay() follow for both passes, and Summary() closes it. A run that stops early never
// reaches Summary(). The statuses expected are 0 for no counted error, 1 for counted errors and 2
// for a run that stopped. A change of one blank or line end in the program's output shows up here.
const std::string kPrompt = "\nEnter Source Filename: \n";
// Printed after the three file names, and only once the source and the outputs are open: the runs
// that stop on a missing source, a name clash or an output that cannot be created end without it.
const std::string kBanner =
    "\n         68000 Cross Assembler\n"
    "         vasko: a two-pass cross assembler for the Motorola 68000\n"
    "         Copyright (c) 2026 the vasko developers\n"
    "\n";
// Shown after the first error of a run. Most tests here type only the file name, so the input is
// already at its end when the wait comes; the run then goes on as if a key had been hit.
const std::string kFirstPrompt =
    "Hit Any key to continue (^C to Terminate) ...\n";

// The leading line end follows the one that closes kPrompt, so a blank line stands between the
// prompt and the names. The names are shown before the source is looked for, so failing runs show
// them too.
std::string Names(const std::string& source, const std::string& list,
                  const std::string& srec) {
  return "\nSource File : " + source + "\nList File : " + list +
         "\nSrec File : " + srec + "\n";
}

// Everything up to "PASS 1" for a source that opens.
std::string Opening(const std::string& source, const std::string& list,
                    const std::string& srec) {
  // The source name comes twice, in the list of names and after "Assembling", both times as the
  // program derived it and not as it was typed.
  return kPrompt + Names(source, list, srec) + kBanner + "Assembling " +
         source + "\n\n\nPASS 1\n";
}

// The caller passes the count already right-aligned to six characters, such as "     0" or "
// 500". It is the count of pass 2 alone; errors shown in pass 1 do not enter it.
std::string Summary(const std::string& count) {
  return "Ending S record.\n\n\n--->  END OF ASSEMBLY\n--->  " + count +
         " ASSEMBLY ERROR(S).\nClosing Files\n";
}

// The display of one error: its line, the caret (none for column 0) and
// the message.
std::string ErrorDisplay(const std::string& number, const std::string& line,
                         int column, const std::string& message) {
  // The number must come padded to six characters. With the three blanks after it the source line
  // starts at position 9, and the nine blanks of the next line bring the caret under the same
  // text.
  std::string shown = "\n" + number + "   " + line + "\n         ";
  // Columns count characters from 0, a tab as one. For "  FOO" and column 2 the second line is 9 +
  // 2 blanks and "^", under the F, and the message starts a line of its own. With column 0 the
  // message follows the nine blanks directly.
  if (column > 0) {
    shown += std::string(static_cast<std::size_t>(column), ' ') + "^\n";
  }
  return shown + message + "\n";
}

class VaskoRun : public testing::Test {
 protected:
  // The typed text is the whole input of the run and has to bring its own line ends; what it does
  // not hold, the program meets as end of input.
  e2e::RunResult Run(const std::string& typed) {
    return e2e::Run(e2e::VaskoPath(), folder_.Path(), typed);
  }
  // Names in the folder, to show that nothing else was created.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(folder_.Path())) {
      names.push_back(entry.path().filename().string());
    }
    // A directory is read in no fixed order, so the names are sorted to be comparable. The order
    // is by character code, capitals first: "BIG.S", "Big.Lst", "big.s".
    std::sort(names.begin(), names.end());
    return names;
  }

  // GoogleTest builds a new fixture for each test, so every test and every parameter starts with
  // an empty folder of its own.
  TempDir folder_;
};

TEST_F(VaskoRun, CleanRunShowsTheWholeDialogue) {
  folder_.WriteFile("TEST.ASM", "\tNOP\n\tEND\n");
  const e2e::RunResult r = Run("test\n");
  EXPECT_EQ(r.output, Opening("TEST.ASM", "TEST.LST", "TEST.S") +
                          "\tNOP\n\tEND\nPASS 2\n\tNOP\n\tEND\n" +
                          Summary("     0"));
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(folder_.ReadFile("TEST.S").starts_with("S0"));
  // The listing closes with a form feed and a Ctrl-Z (0x1A), the old end-of-file mark of text
  // files.
  EXPECT_TRUE(folder_.ReadFile("TEST.LST").ends_with("\x0c\x1a"));
}

// The typed name and the name on disk may differ from the source name shown, which is always in
// capitals; the last three fields are the expected names, letter for letter.
struct NameCase {
  const char* typed;
  const char* onDisk;  // the source file as it lies in the folder
  const char* source;
  const char* list;
  const char* srec;
};

class FileNameRun : public VaskoRun,
                    public testing::WithParamInterface<NameCase> {};

TEST_P(FileNameRun, ShowsAndWritesTheDerivedNames) {
  const NameCase& c = GetParam();
  folder_.WriteFile(c.onDisk, "\tNOP\n\tEND\n");
  const e2e::RunResult r = Run(std::string(c.typed) + "\n");
  EXPECT_EQ(r.output, Opening(c.source, c.list, c.srec) +
                          "\tNOP\n\tEND\nPASS 2\n\tNOP\n\tEND\n" +
                          Summary("     0"));
  EXPECT_EQ(r.status, 0);
  // The console text only names the outputs; these two checks show that files of exactly those
  // names were made.
  EXPECT_TRUE(folder_.Exists(c.list));
  EXPECT_TRUE(folder_.Exists(c.srec));
}

// The typed name ends at a blank and is put in capitals; without an extension it gets ".ASM". The
// outputs replace what follows the last '.', so A.B.C gives A.B.LST. A '.' in first place starts
// no extension, hence .ASM.ASM. Names are cut to 15 characters: twelve letters and ".ASM" make 16,
// which leaves "ABCDEFGHIJKL.AS", and the listing becomes "ABCDEFGHIJKL.LS" in the same way.
INSTANTIATE_TEST_SUITE_P(
    Names, FileNameRun,
    testing::Values(
        NameCase{"test", "TEST.ASM", "TEST.ASM", "TEST.LST", "TEST.S"},
        // The typed name finds the file whatever its case on disk.
        NameCase{"test", "test.asm", "TEST.ASM", "TEST.LST", "TEST.S"},
        NameCase{"prog.src", "PROG.SRC", "PROG.SRC", "PROG.LST", "PROG.S"},
        NameCase{"a.b.c", "A.B.C", "A.B.C", "A.B.LST", "A.B.S"},
        NameCase{"demo x", "DEMO.ASM", "DEMO.ASM", "DEMO.LST", "DEMO.S"},
        NameCase{".asm", ".ASM.ASM", ".ASM.ASM", ".ASM.LST", ".ASM.S"},
        NameCase{"abcdefghijkl", "ABCDEFGHIJKL.AS", "ABCDEFGHIJKL.AS",
                 "ABCDEFGHIJKL.LS", "ABCDEFGHIJKL.S"}),
    [](const testing::TestParamInfo<NameCase>& info) {
      // GoogleTest allows only letters, digits and underscores in these names, and the typed names
      // hold dots and a blank, so the index serves instead.
      return "Case" + std::to_string(info.index);
    });

// An empty name still gets its extension, so the program looks for ".ASM". The empty folder
// afterwards shows that no output is created before the source has been found.
TEST_F(VaskoRun, NothingTypedLooksForDotAsm) {
  const e2e::RunResult r = Run("\n");
  EXPECT_EQ(r.output, kPrompt + Names(".ASM", ".LST", ".S") +
                          "\nNo Source File : .ASM\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(Files().empty());
}

TEST_F(VaskoRun, NothingTypedAssemblesAnExistingDotAsm) {
  folder_.WriteFile(".ASM", "\tEND\n");
  // The input ends before any line end here, which counts as an empty line did in the test before.
  const e2e::RunResult r = Run("");
  EXPECT_EQ(r.output, Opening(".ASM", ".LST", ".S") + "\tEND\nPASS 2\n\tEND\n" +
                          Summary("     0"));
  EXPECT_EQ(r.status, 0);
}

// An output name that is the source itself stops the run before any file
// is created, and the source stays as it was.
struct ClashCase {
  const char* name;
  const char* typed;
  const char* onDisk;  // the source
  const char* link;    // another name for the source, or ""
  // Read only when link is not empty.
  bool symbolic;
  const char* shown;  // the three names shown
  const char* message;
};

class ClashRun : public VaskoRun,
                 public testing::WithParamInterface<ClashCase> {};

TEST_P(ClashRun, StopsBeforeCreatingAnyFile) {
  const ClashCase& c = GetParam();
  const std::string source = "\tNOP\n\tEND\n";
  folder_.WriteFile(c.onDisk, source);
  if (*c.link != '\0') {
    // A symbolic link's target is resolved from the link's own folder, so the bare name is right
    // there. A hard link is made at once from an existing file, and a bare name would be sought in
    // the working directory of the test.
    if (c.symbolic) {
      std::filesystem::create_symlink(c.onDisk, folder_.PathOf(c.link));
    } else {
      std::filesystem::create_hard_link(folder_.PathOf(c.onDisk),
                                        folder_.PathOf(c.link));
    }
  }
  // Taken after the link is made, so that the link counts as present and only files created by the
  // run would make a difference.
  const std::vector<std::string> before = Files();
  const e2e::RunResult r = Run(std::string(c.typed) + "\n");
  EXPECT_EQ(r.output, kPrompt + c.shown + "\n" + c.message + "\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(Files(), before);
  // The list of names would stay the same if the source had been emptied or overwritten, so its
  // content is compared as well.
  EXPECT_EQ(folder_.ReadFile(c.onDisk), source);
}

// TEST.S already a link to TEST.LST: writing both would mix the listing
// and the S-records in one file.
TEST_F(VaskoRun, StopsWhenBothOutputsAreOneFile) {
  const std::string source = "\tNOP\n\tEND\n";
  folder_.WriteFile("TEST.ASM", source);
  folder_.WriteFile("TEST.LST", "old listing");
  std::filesystem::create_symlink("TEST.LST", folder_.PathOf("TEST.S"));
  const std::vector<std::string> before = Files();
  const e2e::RunResult r = Run("test\n");
  EXPECT_EQ(r.output, kPrompt +
                          std::string("\nSource File : TEST.ASM\n"
                                      "List File : TEST.LST\n"
                                      "Srec File : TEST.S\n") +
                          "\nSrec File would overwrite List File : TEST.S\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(Files(), before);
  // The old text shows that neither output was opened for writing: opening TEST.S would have
  // reached this file through the link.
  EXPECT_EQ(folder_.ReadFile("TEST.LST"), "old listing");
}

// The clashes come about in three ways: the typed extension is that of an output, the cut to 15
// characters leaves no room for a new extension, or an output name is a link to the source. When
// both outputs clash, as with the long names, the list file is the one reported. In CaseVariant no
// file called PROG.LST exists, yet the run must stop, since the source is shown under that name.
INSTANTIATE_TEST_SUITE_P(
    Clashes, ClashRun,
    testing::Values(
        ClashCase{"ListExtension", "prog.lst", "PROG.LST", "", false,
                  "\nSource File : PROG.LST\nList File : PROG.LST\n"
                  "Srec File : PROG.S\n",
                  "List File would overwrite Source File : PROG.LST"},
        ClashCase{"SrecExtension", "prog.s", "PROG.S", "", false,
                  "\nSource File : PROG.S\nList File : PROG.LST\n"
                  "Srec File : PROG.S\n",
                  "Srec File would overwrite Source File : PROG.S"},
        // The case of the file on disk does not matter.
        ClashCase{"CaseVariant", "Prog.Lst", "prog.lst", "", false,
                  "\nSource File : PROG.LST\nList File : PROG.LST\n"
                  "Srec File : PROG.S\n",
                  "List File would overwrite Source File : PROG.LST"},
        // 14 and 15 characters without a '.': the cut removes the
        // extension.
        ClashCase{"FourteenLetters", "abcdefghijklmn", "ABCDEFGHIJKLMN.", "",
                  false,
                  "\nSource File : ABCDEFGHIJKLMN.\n"
                  "List File : ABCDEFGHIJKLMN.\nSrec File : ABCDEFGHIJKLMN.\n",
                  "List File would overwrite Source File : ABCDEFGHIJKLMN."},
        ClashCase{"FifteenLetters", "abcdefghijklmno", "ABCDEFGHIJKLMNO", "",
                  false,
                  "\nSource File : ABCDEFGHIJKLMNO\n"
                  "List File : ABCDEFGHIJKLMNO\nSrec File : ABCDEFGHIJKLMNO\n",
                  "List File would overwrite Source File : ABCDEFGHIJKLMNO"},
        ClashCase{"HardLink", "test", "TEST.ASM", "TEST.LST", false,
                  "\nSource File : TEST.ASM\nList File : TEST.LST\n"
                  "Srec File : TEST.S\n",
                  "List File would overwrite Source File : TEST.LST"},
        ClashCase{"SymbolicLink", "test", "TEST.ASM", "TEST.S", true,
                  "\nSource File : TEST.ASM\nList File : TEST.LST\n"
                  "Srec File : TEST.S\n",
                  "Srec File would overwrite Source File : TEST.S"}),
    [](const testing::TestParamInfo<ClashCase>& info) {
      // The name becomes part of the test's name, so it has to be unique in this list and made of
      // letters and digits.
      return std::string(info.param.name);
    });

// Files whose names match the outputs only ignoring case are other files
// here (a GNU as source big.s beside BIG.ASM): they stay as they were, and
// the outputs are written beside them.
TEST_F(VaskoRun, CaseVariantsOfTheOutputNamesAreLeftAlone) {
  const std::string gnu_source = "\t.text\n\tnop\n";
  const std::string old_listing = "an old listing in mixed case";
  folder_.WriteFile("BIG.ASM", "\tNOP\n\tEND\n");
  folder_.WriteFile("big.s", gnu_source);
  folder_.WriteFile("Big.Lst", old_listing);
  const e2e::RunResult r = Run("big\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, Opening("BIG.ASM", "BIG.LST", "BIG.S") +
                          "\tNOP\n\tEND\nPASS 2\n\tNOP\n\tEND\n" +
                          Summary("     0"));
  EXPECT_EQ(folder_.ReadFile("big.s"), gnu_source);
  EXPECT_EQ(folder_.ReadFile("Big.Lst"), old_listing);
  EXPECT_TRUE(folder_.ReadFile("BIG.S").starts_with("S0"));
  EXPECT_NE(folder_.ReadFile("BIG.LST").find("NOP"), std::string::npos);
  // Five files, not three: this needs a file system that tells capitals from small letters, as
  // BIG.S and big.s lie side by side.
  EXPECT_EQ(Files(), (std::vector<std::string>{"BIG.ASM", "BIG.LST", "BIG.S",
                                               "Big.Lst", "big.s"}));
}

// A link named like an output in another case is not the output: the
// source behind it stays untouched.
TEST_F(VaskoRun, ALinkToTheSourceInAnotherCaseIsNotAnOutput) {
  const std::string source = "\tNOP\n\tEND\n";
  folder_.WriteFile("test.asm", source);
  std::filesystem::create_symlink("test.asm", folder_.PathOf("test.lst"));
  const e2e::RunResult r = Run("test\n");
  EXPECT_EQ(r.status, 0);
  // The source is found whatever its case, but the outputs are not matched that way. If TEST.LST
  // were taken for test.lst, the listing would go through the link and replace the source.
  EXPECT_EQ(folder_.ReadFile("test.asm"), source);
  EXPECT_TRUE(std::filesystem::is_symlink(folder_.PathOf("test.lst")));
  EXPECT_NE(folder_.ReadFile("TEST.LST").find("NOP"), std::string::npos);
}

TEST_F(VaskoRun, OutputNamesThatCannotBeCreated) {
  folder_.WriteFile("TEST.ASM", "\tEND\n");
  // A directory of the output's name cannot be opened as a file, which makes the creation fail
  // whatever rights the test runs with.
  std::filesystem::create_directory(folder_.PathOf("TEST.S"));
  const e2e::RunResult r = Run("test\n");
  EXPECT_EQ(r.output, kPrompt + Names("TEST.ASM", "TEST.LST", "TEST.S") +
                          "\nCannot create disk files!\n");
  EXPECT_EQ(r.status, 2);
}

TEST_F(VaskoRun, SourceWithoutEndIsReadToItsEndInBothPasses) {
  folder_.WriteFile("TEST.ASM", "\tNOP\n");
  const e2e::RunResult r = Run("test\n");
  const std::string missing =
      ErrorDisplay("     2", "", 0, "Missing END Pseudo-Op.");
  // Only the first error of the run says that it waits.
  EXPECT_EQ(r.output, Opening("TEST.ASM", "TEST.LST", "TEST.S") + "\tNOP\n\n" +
                          missing + kFirstPrompt + "PASS 2\n\tNOP\n\n" +
                          missing + Summary("     1"));
  EXPECT_EQ(r.status, 1);
  const std::string listing = folder_.ReadFile("TEST.LST");
  EXPECT_TRUE(listing.ends_with("\x0c\x1a"));
  EXPECT_TRUE(folder_.ReadFile("TEST.S").ends_with("\r\n\x1a"));
  // The empty read at the file's end is listed as one more line.
  const std::size_t nop = listing.find("\tNOP\r\n");
  const std::size_t summary = listing.find("\r\n\r\n--->  END OF ASSEMBLY");
  ASSERT_NE(nop, std::string::npos);
  ASSERT_NE(summary, std::string::npos);
  // "\tNOP\r\n" is six characters long, so this cuts out what stands between the NOP line and the
  // summary. It must be one line of nothing but blanks: the first other character is the "\r" of
  // its line end, two before the end.
  const std::string last = listing.substr(nop + 6, summary - (nop + 6));
  EXPECT_TRUE(last.ends_with("\r\n")) << last;
  EXPECT_GT(last.size(), 2u);
  EXPECT_EQ(last.find_first_not_of(' '), last.size() - 2) << last;
}

TEST_F(VaskoRun, LastLineWithoutLineEndIsAssembled) {
  folder_.WriteFile("TEST.ASM", "\tNOP\n\tEND");
  const e2e::RunResult r = Run("test\n");
  EXPECT_EQ(r.output, Opening("TEST.ASM", "TEST.LST", "TEST.S") +
                          "\tNOP\n\tEND\nPASS 2\n\tNOP\n\tEND\n" +
                          Summary("     0"));
  EXPECT_EQ(r.status, 0);
}

// The three runs share one folder, so the second and third also show that outputs of an earlier
// run are replaced. END is known in any case, and the line is echoed as it was written.
TEST_F(VaskoRun, TextAfterEndIsNeverRead) {
  for (const char* end : {"\tEND", "\tend", "\tEnD"}) {
    SCOPED_TRACE(end);
    folder_.WriteFile("TEST.ASM",
                      std::string("\tNOP\n") + end + "\n\tBOGUS\n@#!garbage\n");
    const e2e::RunResult r = Run("test\n");
    EXPECT_EQ(r.output, Opening("TEST.ASM", "TEST.LST", "TEST.S") + "\tNOP\n" +
                            end + "\nPASS 2\n\tNOP\n" + end + "\n" +
                            Summary("     0"));
    EXPECT_EQ(r.status, 0);
    const std::string listing = folder_.ReadFile("TEST.LST");
    EXPECT_EQ(listing.find("BOGUS"), std::string::npos);
    EXPECT_EQ(listing.find("garbage"), std::string::npos);
  }
}

TEST_F(VaskoRun, EndMustBeTheWholeOpcode) {
  // ENDX is no END: the pass reads on to the file's end.
  folder_.WriteFile("TEST.ASM", "\tENDX\n");
  const e2e::RunResult r = Run("test\n");
  EXPECT_NE(r.output.find("Missing END Pseudo-Op."), std::string::npos);
  EXPECT_EQ(r.status, 1);
}

// RTS in column 1 would be a label that defines nothing, and the program
// would run into what follows; END there ends nothing, so the source is
// read on to its END (or its end, with "Missing END Pseudo-Op.").
TEST_F(VaskoRun, AnOperationInColumnOneIsRefused) {
  // LOOP alone in column 1 is an ordinary label and gives no error, unlike RTS and END, which are
  // names of operations.
  folder_.WriteFile("TEST.ASM", "\tNOP\nRTS\nEND\nLOOP\n\tEND\n");
  const e2e::RunResult r = Run("test\n");
  const std::string rts = ErrorDisplay("     2", "RTS", 0, "No such op-code");
  const std::string end = ErrorDisplay("     3", "END", 0, "No such op-code");
  EXPECT_EQ(r.output, Opening("TEST.ASM", "TEST.LST", "TEST.S") +
                          "\tNOP\nRTS\n" + rts + kFirstPrompt + "END\n" + end +
                          "LOOP\n\tEND\nPASS 2\n\tNOP\nRTS\n" + rts + "END\n" +
                          end + "LOOP\n\tEND\n" + Summary("     2"));
  EXPECT_EQ(r.status, 1);
  // Listed as the lines they are, without an address or code.
  const std::string listing = folder_.ReadFile("TEST.LST");
  // A line without address or code has 30 blanks before its text. The address after LOOP is 000002
  // because NOP took two bytes and the three lines after it took none.
  EXPECT_NE(listing.find("\r\n" + std::string(30, ' ') + "RTS\r\n" +
                         std::string(30, ' ') + "END\r\n" +
                         std::string(30, ' ') + "LOOP\r\n000002  "),
            std::string::npos)
      << listing;
}

// The data of an immediate has the instruction's size; "#'.'" is still cut
// to "#'" and no size error.
TEST_F(VaskoRun, AnImmediateTakesNoSuffix) {
  // The caret column is 8, the '#': a tab, six characters of "MOVE.L" and another tab stand before
  // it. The third line has the same operand without a suffix and must pass.
  const std::string word = "\tMOVE.L\t#5.W,D0";
  const std::string other = "\tMOVE.W\t#5.X,D0";
  folder_.WriteFile("TEST.ASM",
                    word + "\n" + other + "\n\tMOVE.W\t#5,D0\n" + "\tEND\n");
  const e2e::RunResult r = Run("test\n");
  const std::string errors =
      ErrorDisplay("     1", word, 8, "Operand Size error.");
  const std::string other_errors =
      ErrorDisplay("     2", other, 8, "Operand Size error.");
  EXPECT_EQ(r.output, Opening("TEST.ASM", "TEST.LST", "TEST.S") + word + "\n" +
                          errors + kFirstPrompt + other + "\n" + other_errors +
                          "\tMOVE.W\t#5,D0\n\tEND\nPASS 2\n" + word + "\n" +
                          errors + other + "\n" + other_errors +
                          "\tMOVE.W\t#5,D0\n\tEND\n" + Summary("     2"));
  EXPECT_EQ(r.status, 1);
}

// Both errors wait in pass 1, but only the first says so; in pass 2 the same displays come without
// the prompt.
TEST_F(VaskoRun, ErrorWithCaretThenSilentWaits) {
  folder_.WriteFile("TEST.ASM", "  FOO\n\tNOP\n\tBAR\n\tEND\n");
  const e2e::RunResult r = Run("test\n");
  const std::string foo = ErrorDisplay("     1", "  FOO", 2, "No such op-code");
  const std::string bar = ErrorDisplay("     3", "\tBAR", 1, "No such op-code");
  EXPECT_EQ(r.output, Opening("TEST.ASM", "TEST.LST", "TEST.S") + "  FOO\n" +
                          foo + kFirstPrompt + "\tNOP\n\tBAR\n" + bar +
                          "\tEND\nPASS 2\n  FOO\n" + foo + "\tNOP\n\tBAR\n" +
                          bar + "\tEND\n" + Summary("     2"));
  EXPECT_EQ(r.status, 1);
}

TEST_F(VaskoRun, TwoErrorsOnOneLineShowTheLineTwice) {
  // The label has ten characters and eight are kept, so the first caret stands at column 8, under
  // the first one dropped. FOO starts at column 11. Each error repeats the number and the line,
  // and in pass 1 the prompt comes between the two.
  const std::string line = "LONGLABEL1 FOO";
  folder_.WriteFile("TEST.ASM", line + "\n\tEND\n");
  const e2e::RunResult r = Run("test\n");
  const std::string errors =
      ErrorDisplay("     1", line, 8, "Identifier too long -- Truncated!") +
      ErrorDisplay("     1", line, 11, "No such op-code");
  const std::string first_errors =
      ErrorDisplay("     1", line, 8, "Identifier too long -- Truncated!") +
      kFirstPrompt + ErrorDisplay("     1", line, 11, "No such op-code");
  EXPECT_EQ(r.output, Opening("TEST.ASM", "TEST.LST", "TEST.S") + line + "\n" +
                          first_errors + "\tEND\nPASS 2\n" + line + "\n" +
                          errors + "\tEND\n" + Summary("     2"));
  EXPECT_EQ(r.status, 1);
}

TEST_F(VaskoRun, ErrorsOfPassOneAreNotCounted) {
  // The forward reference is undefined in pass 1 only, and its value is the
  // same in both passes.
  folder_.WriteFile("TEST.ASM", "X\tEQU\tY-Y\nY\tEQU\t1\n\tEND\n");
  const e2e::RunResult r = Run("test\n");
  EXPECT_EQ(r.output,
            Opening("TEST.ASM", "TEST.LST", "TEST.S") + "X\tEQU\tY-Y\n" +
                ErrorDisplay("     1", "X\tEQU\tY-Y", 6, "Undefined Symbol") +
                kFirstPrompt +
                ErrorDisplay("     1", "X\tEQU\tY-Y", 6, "Undefined Symbol") +
                "Y\tEQU\t1\n\tEND\nPASS 2\n" +
                "X\tEQU\tY-Y\nY\tEQU\t1\n\tEND\n" + Summary("     0"));
  EXPECT_EQ(r.status, 0);
}

// X was defined as 0 in pass 1, so every use of it is 0: the line that
// would list it as 1 is an error, and the run ends with errors.
TEST_F(VaskoRun, AnEquWhoseValueChangesInPassTwoIsAnError) {
  folder_.WriteFile("TEST.ASM", "X\tEQU\tY\nY\tEQU\t1\n\tEND\n");
  const e2e::RunResult r = Run("test\n");
  EXPECT_EQ(r.output,
            Opening("TEST.ASM", "TEST.LST", "TEST.S") + "X\tEQU\tY\n" +
                ErrorDisplay("     1", "X\tEQU\tY", 6, "Undefined Symbol") +
                kFirstPrompt + "Y\tEQU\t1\n\tEND\nPASS 2\n" + "X\tEQU\tY\n" +
                ErrorDisplay("     1", "X\tEQU\tY", 6,
                             "Pass 1/Pass 2 Value Mis-Match -- Forward "
                             "Reference.") +
                "Y\tEQU\t1\n\tEND\n" + Summary("     1"));
  EXPECT_EQ(r.status, 1);
}

TEST_F(VaskoRun, ControlCAtThePromptStops) {
  folder_.WriteFile("TEST.ASM", "\tFOO\n\tEND\n");
  // The byte 3 is what ^C gives when read as a key. The run ends at the wait in pass 1, with
  // neither a summary nor "Closing Files".
  const e2e::RunResult r = Run("test\n\x03");
  EXPECT_EQ(r.output,
            Opening("TEST.ASM", "TEST.LST", "TEST.S") + "\tFOO\n" +
                ErrorDisplay("     1", "\tFOO", 1, "No such op-code") +
                kFirstPrompt + "Assembly Terminated by Operator.\n");
  EXPECT_EQ(r.status, 2);
}

std::string Repeat(const std::string& line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line;
  return text;
}

// The limit holds for each pass by itself: 500 errors are shown in pass 1 and 500 more in pass 2,
// and the run still reaches its summary.
TEST_F(VaskoRun, FiveHundredErrorsInAPassGoOn) {
  folder_.WriteFile("TEST.ASM", Repeat("\tFOO\n", 500) + "\tEND\n");
  const e2e::RunResult r = Run("test\n");
  EXPECT_TRUE(r.output.ends_with("\tEND\n" + Summary("   500")));
  EXPECT_EQ(r.status, 1);
}

// The error over the limit is still displayed in full before the run stops, and pass 2 is never
// begun.
TEST_F(VaskoRun, TheFiveHundredAndFirstErrorStops) {
  folder_.WriteFile("TEST.ASM", Repeat("\tFOO\n", 501) + "\tEND\n");
  const e2e::RunResult r = Run("test\n");
  EXPECT_TRUE(r.output.ends_with(
      "\tFOO\n" + ErrorDisplay("   501", "\tFOO", 1, "No such op-code") +
      "Too many errors!\nAssembly Terminated.\n"));
  EXPECT_EQ(r.output.find("PASS 2"), std::string::npos);
  EXPECT_EQ(r.status, 2);
}

// Gives L1, L2 and so on, each a new symbol. The longest, L501, is well within the eight
// characters kept, so no two labels become one by being cut.
std::string Labels(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "L" + std::to_string(i) + "\tNOP\n";
  return text + "\tEND\n";
}

TEST_F(VaskoRun, FiveHundredLabelsFit) {
  folder_.WriteFile("TEST.ASM", Labels(500));
  const e2e::RunResult r = Run("test\n");
  EXPECT_TRUE(r.output.ends_with("\tEND\n" + Summary("     0")));
  EXPECT_EQ(r.status, 0);
}

TEST_F(VaskoRun, TheFiveHundredAndFirstLabelStops) {
  folder_.WriteFile("TEST.ASM", Labels(501));
  const e2e::RunResult r = Run("test\n");
  // No key is awaited, not even the first prompt.
  EXPECT_TRUE(
      r.output.ends_with("L500\tNOP\nL501\tNOP\n\n   501   L501\tNOP\n"
                         "         Symbol Table Full -- Maximum = 500!\n"
                         "Assembly Terminated.\n"));
  EXPECT_EQ(r.output.find("Hit Any key"), std::string::npos);
  EXPECT_EQ(r.status, 2);
}

// Uses no fixture, since it runs a copy of the program from a folder that holds no OPCODE.DAT.
TEST(VaskoStartUp, MissingOpcodeTableStopsBeforeThePrompt) {
  TempDir folder;
  const std::string copy = folder.PathOf("vasko");
  std::filesystem::copy_file(e2e::VaskoPath(), copy);
  folder.WriteFile("TEST.ASM", "\tEND\n");
  const e2e::RunResult r = e2e::Run(copy, folder.Path(), "test\n");
  // A prompt at the start means that the table was found in some other place on this machine. The
  // case cannot be tried there, so the test is skipped and does not fail.
  if (r.output.starts_with(kPrompt)) {
    GTEST_SKIP() << "an installed OPCODE.DAT was found";
  }
  EXPECT_EQ(r.output, "Can't Find 'OPCODE.DAT'\n");
  EXPECT_EQ(r.status, 2);
  // The source is there and the name is typed, so missing outputs show that the run stopped before
  // using either.
  EXPECT_FALSE(folder.Exists("TEST.LST"));
  EXPECT_FALSE(folder.Exists("TEST.S"));
}

}  // namespace
}  // namespace vasko
