// The outputs of the real program under faults: each run leaves either its
// whole listing and S-record file or the files that were there before, byte
// for byte; inputs that are no files are refused at once; a console that
// goes away changes neither the files nor the exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/test_platform.h"
#include "tests/e2e_support.h"

namespace vasko {
namespace {

using e2e::kKeyPrompt;

constexpr const char* kPreviousListing = "the listing of an earlier run";
constexpr const char* kPreviousSrec = "the S-records of an earlier run";

// The end of a long console output, for a failure message.
std::string Tail(const std::string& shown) {
  constexpr std::size_t kTailBytes = 300;
  return shown.substr(shown.size() - std::min(shown.size(), kTailBytes));
}

// How the child's console is set up.
enum class ConsoleKind {
  kCaptured,  // a pipe the test reads
  kQuiet,     // /dev/null
  kBroken,    // a pipe whose reader has gone
};

// vasko running in a folder, its stdin a pipe the test types into and
// closes when it likes.
class Child {
 public:
  Child(const std::string& program, const std::string& cwd,
        ConsoleKind console = ConsoleKind::kCaptured,
        rlim_t file_size_limit = RLIM_INFINITY) {
    std::signal(SIGPIPE, SIG_IGN);
    int to_child[2];
    int from_child[2];
    // No other child may hold these ends, or a closed input never ends.
    if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0) {
      std::abort();
    }
    // A quiet console is /dev/null; a broken one loses its reader below.
    const int console_end = console == ConsoleKind::kQuiet
                                ? open("/dev/null", O_WRONLY | O_CLOEXEC)
                                : from_child[1];
    if (console_end < 0) std::abort();
    pid_ = e2e::Spawn(program, cwd, to_child[0], console_end, {},
                      [file_size_limit] {
                        const rlimit size{file_size_limit, file_size_limit};
                        setrlimit(RLIMIT_FSIZE, &size);
                      });
    if (pid_ < 0) std::abort();
    if (console_end != from_child[1]) close(console_end);
    close(to_child[0]);
    close(from_child[1]);
    input_ = to_child[1];
    output_ = from_child[0];
    if (console != ConsoleKind::kCaptured) {
      close(output_);
      output_ = -1;
    }
    shown_.ReadFrom(output_);
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    EndInput();
    if (output_ >= 0) close(output_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  void Type(std::string_view keys) {
    ASSERT_EQ(write(input_, keys.data(), keys.size()),
              static_cast<ssize_t>(keys.size()));
  }
  void EndInput() {
    if (input_ >= 0) close(input_);
    input_ = -1;
  }
  void Signal(int signal_number) { kill(pid_, signal_number); }

  // Reads until the text has been shown; false when it never was.
  bool WaitToShow(std::string_view text) { return shown_.WaitToShow(text); }

  // The exit status once the child has ended (128 + n for a signal n); -1
  // if it did not end in time.
  int Wait() {
    return e2e::WaitWhileDraining(pid_, [this] { return shown_.ReadSome(); });
  }

  const std::string& Shown() const { return shown_.Text(); }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  e2e::ShownText shown_;
};

// A program of many lines with an unknown opcode at the top, so that the
// run stops at a key wait in pass 1, once its outputs exist.
std::string LongProgram(const std::string& word, int lines) {
  std::string text = "\tFOO\n";
  for (int i = 0; i < lines; ++i) text += "\tDC.L\t$" + word + "\n";
  return text + "\tEND\n";
}

class WholeOutputs : public testing::Test {
 protected:
  WholeOutputs() {
    folder_.WriteFile("TEST.LST", kPreviousListing);
    folder_.WriteFile("TEST.S", kPreviousSrec);
  }

  void ExpectPreviousOutputs(const std::vector<std::string>& names) const {
    EXPECT_EQ(folder_.ReadFile("TEST.LST"), kPreviousListing);
    EXPECT_EQ(folder_.ReadFile("TEST.S"), kPreviousSrec);
    EXPECT_EQ(folder_.Names(), names) << "nothing else is left";
  }

  TempDir folder_;
};

// Each way a run can be stopped at a key wait in pass 2, with the outputs
// half written: ^C, and signals that end a program.
class StopAtAKeyWait : public WholeOutputs,
                       public testing::WithParamInterface<int> {};

TEST_P(StopAtAKeyWait, LeavesThePreviousOutputsByteForByte) {
  // A symbol that is never defined is an error of pass 2 only.
  std::string source;
  for (int i = 0; i < 3000; ++i) source += "\tDC.L\t$12345678\n";
  folder_.WriteFile("TEST.ASM", source + "\tJMP\tNOWHERE\n\tEND\n");
  Child run(e2e::VaskoPath(), folder_.Path());
  run.Type("test\n");
  ASSERT_TRUE(run.WaitToShow(kKeyPrompt)) << run.Shown();
  ASSERT_NE(run.Shown().find("PASS 2"), std::string::npos) << run.Shown();
  const int signal_number = GetParam();
  if (signal_number == 0) {
    run.Type("\x03");
    EXPECT_EQ(run.Wait(), 2);
    EXPECT_TRUE(run.Shown().ends_with("Assembly Terminated by Operator.\n"));
  } else {
    run.Signal(signal_number);
    EXPECT_EQ(run.Wait(), 128 + signal_number) << run.Shown();
  }
  ExpectPreviousOutputs({"TEST.ASM", "TEST.LST", "TEST.S"});
}

INSTANTIATE_TEST_SUITE_P(Stops, StopAtAKeyWait,
                         testing::Values(0, SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param == 0
                                      ? std::string("ControlC")
                                      : "Signal" + std::to_string(info.param);
                         });

// An S-record file that is a FIFO gets what a stopped run wrote: every
// full record, also that of the block that the last line before the stop
// filled.
TEST_F(WholeOutputs, StopLeavesAFifoEveryFullRecord) {
  // A symbol that is never defined is an error of pass 2 only.
  folder_.WriteFile("PIPE.ASM",
                    "\tDC.L\t$11111111\n\tDC.L\t$22222222\n"
                    "\tDC.L\t$33333333\n\tDC.L\t$44444444\n"
                    "\tJMP\tNOWHERE\n\tEND\n");
  ASSERT_EQ(mkfifo(folder_.PathOf("PIPE.S").c_str(), 0666), 0);
  // Opened before the run, so that the run's open finds a reader.
  const int reader =
      open(folder_.PathOf("PIPE.S").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const e2e::RunResult r =
      e2e::Run(e2e::VaskoPath(), folder_.Path(), "pipe\n\x03");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.output.ends_with("Assembly Terminated by Operator.\n"))
      << r.output;
  std::string got;
  char chunk[256];
  for (ssize_t n; (n = read(reader, chunk, sizeof chunk)) > 0;) {
    got.append(chunk, static_cast<std::size_t>(n));
  }
  close(reader);
  EXPECT_EQ(got,
            "S00B0000504950452E41534DB7\r\n"
            "S2140000001111111122222222333333334444444443\r\n");
}

// A real write failure: the file size limit stands in for a full disk.
TEST_F(WholeOutputs, FailedWritesNameTheFilesAndKeepThePreviousOnes) {
  folder_.WriteFile("TEST.ASM", LongProgram("0BADF00D", 2000));
  Child run(e2e::VaskoPath(), folder_.Path(), ConsoleKind::kCaptured, 4096);
  run.Type("test\n  ");
  run.EndInput();
  EXPECT_EQ(run.Wait(), 2);
  EXPECT_TRUE(
      run.Shown().ends_with("Closing Files\n"
                            "Error Closing files ...\n"
                            "TEST.LST: File too large\n"
                            "TEST.S: File too large\n"))
      << Tail(run.Shown());
  ExpectPreviousOutputs({"TEST.ASM", "TEST.LST", "TEST.S"});
}

// Errors are no stop: the run's own outputs replace the earlier ones.
TEST_F(WholeOutputs, RunWithErrorsReplacesThePreviousOutputs) {
  folder_.WriteFile("TEST.ASM", "\tFOO\n\tEND\n");
  const e2e::RunResult r =
      e2e::Run(e2e::VaskoPath(), folder_.Path(), "test\n  ");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(folder_.ReadFile("TEST.LST").ends_with("\x1a"));
  EXPECT_TRUE(folder_.ReadFile("TEST.S").starts_with("S0"));
  EXPECT_EQ(folder_.Names(),
            (std::vector<std::string>{"TEST.ASM", "TEST.LST", "TEST.S"}));
}

// A link between the two outputs makes them one file, also while the file
// it leads to does not exist yet: refused before anything is written.
TEST_F(WholeOutputs, DanglingLinkBetweenTheOutputsIsRefused) {
  struct Case {
    const char* link;
    const char* target;
  };
  for (const Case c : {Case{"X.S", "X.LST"}, Case{"X.LST", "X.S"}}) {
    TempDir folder;
    folder.WriteFile("X.ASM", "\tNOP\n\tEND\n");
    ASSERT_EQ(symlink(c.target, folder.PathOf(c.link).c_str()), 0);
    const e2e::RunResult r = e2e::Run(e2e::VaskoPath(), folder.Path(), "x\n");
    EXPECT_EQ(r.status, 2) << c.link;
    EXPECT_TRUE(
        r.output.ends_with("\nSrec File would overwrite List File : X.S\n"))
        << r.output;
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"X.ASM", c.link}));
  }
}

// A source or a table that is a FIFO or a device is refused at once with
// the message for a file that cannot be opened, before any output exists.
TEST_F(WholeOutputs, SourceThatIsNoFileIsRefusedWithoutHanging) {
  ASSERT_EQ(mkfifo(folder_.PathOf("PIPE.ASM").c_str(), 0666), 0);
  ASSERT_EQ(symlink("/dev/zero", folder_.PathOf("ZERO.ASM").c_str()), 0);
  for (const std::string name : {"PIPE", "ZERO"}) {
    const e2e::RunResult r =
        e2e::Run(e2e::VaskoPath(), folder_.Path(), name + "\n");
    EXPECT_EQ(r.status, 2) << name;
    EXPECT_TRUE(r.output.ends_with("\nNo Source File : " + name + ".ASM\n"))
        << r.output;
  }
  ExpectPreviousOutputs({"PIPE.ASM", "TEST.LST", "TEST.S", "ZERO.ASM"});
}

TEST_F(WholeOutputs, TableThatIsNoFileIsRefusedWithoutHanging) {
  // A copy of the program, so that its own folder holds the table searched
  // after the working folder's.
  std::filesystem::copy_file(e2e::VaskoPath(), folder_.PathOf("vasko"));
  folder_.WriteFile("TEST.ASM", "\tNOP\n\tEND\n");
  for (const bool fifo : {true, false}) {
    std::filesystem::remove(folder_.PathOf("OPCODE.DAT"));
    if (fifo) {
      ASSERT_EQ(mkfifo(folder_.PathOf("OPCODE.DAT").c_str(), 0666), 0);
    } else {
      ASSERT_EQ(symlink("/dev/zero", folder_.PathOf("OPCODE.DAT").c_str()), 0);
    }
    const e2e::RunResult r =
        e2e::Run(folder_.PathOf("vasko"), folder_.Path(), "test\n");
    if (r.output.find("Enter Source Filename") != std::string::npos) {
      GTEST_SKIP() << "an installed OPCODE.DAT was found";
    }
    EXPECT_EQ(r.output, "Can't Find 'OPCODE.DAT'\n");
    EXPECT_EQ(r.status, 2);
  }
  ExpectPreviousOutputs(
      {"OPCODE.DAT", "TEST.ASM", "TEST.LST", "TEST.S", "vasko"});
}

// A console whose reader has gone (vasko | head -1) is like a quiet one:
// the same files and the same exit status.
TEST_F(WholeOutputs, BrokenConsolePipeGivesTheFilesOfAQuietConsole) {
  std::string clean;
  for (int i = 0; i < 4000; ++i) clean += "\tNOP\n";
  clean += "\tEND\n";
  const std::string with_error = LongProgram("CAFE", 4000);
  for (const std::string& source : {clean, with_error}) {
    std::string listing[2];
    std::string srec[2];
    int status[2] = {};
    const ConsoleKind kinds[2] = {ConsoleKind::kQuiet, ConsoleKind::kBroken};
    for (int i = 0; i < 2; ++i) {
      TempDir folder;
      folder.WriteFile("TEST.ASM", source);
      Child run(e2e::VaskoPath(), folder.Path(), kinds[i]);
      run.Type("test\n");
      run.EndInput();
      status[i] = run.Wait();
      listing[i] = folder.ReadFile("TEST.LST");
      srec[i] = folder.ReadFile("TEST.S");
    }
    EXPECT_EQ(status[1], status[0]);
    EXPECT_EQ(status[0], source == clean ? 0 : 1);
    EXPECT_FALSE(listing[0].empty());
    EXPECT_TRUE(listing[1] == listing[0]) << listing[1].size();
    EXPECT_TRUE(srec[1] == srec[0]) << srec[1].size();
  }
}

// A program of lines around a symbol that is never defined, an error of
// pass 2 only: the run waits for a key there with its outputs half written.
std::string HalfwayProgram(const std::string& word, int before, int after) {
  std::string text;
  for (int i = 0; i < before; ++i) text += "\tDC.L\t$" + word + "\n";
  text += "\tJMP\tNOWHERE\n";
  for (int i = 0; i < after; ++i) text += "\tDC.L\t$" + word + "\n";
  return text + "\tEND\n";
}

// Two runs at once whose outputs have the same names (BIG.ASM and BIG.SRC
// in one folder): both hold half-written outputs at once, then one ends
// after the other. Each file is the whole output of one run, the last one,
// never a splice of the two.
TEST_F(WholeOutputs, TwoRunsAtOnceEachLeaveWholeFiles) {
  const std::string sources[2] = {HalfwayProgram("11111111", 20000, 20000),
                                  HalfwayProgram("22222222", 30000, 5000)};
  const char* const names[2] = {"BIG.ASM", "BIG.SRC"};
  // What each run leaves when it runs alone.
  std::string listing[2];
  std::string srec[2];
  for (int i = 0; i < 2; ++i) {
    TempDir alone;
    alone.WriteFile(names[i], sources[i]);
    const e2e::RunResult r = e2e::Run(e2e::VaskoPath(), alone.Path(),
                                      std::string(names[i]) + "\n  ");
    ASSERT_EQ(r.status, 1) << Tail(r.output);
    listing[i] = alone.ReadFile("BIG.LST");
    srec[i] = alone.ReadFile("BIG.S");
  }

  TempDir folder;
  folder.WriteFile(names[0], sources[0]);
  folder.WriteFile(names[1], sources[1]);
  Child first(e2e::VaskoPath(), folder.Path());
  Child second(e2e::VaskoPath(), folder.Path());
  first.Type("big.asm\n");
  second.Type("big.src\n");
  ASSERT_TRUE(first.WaitToShow(kKeyPrompt)) << first.Shown();
  ASSERT_TRUE(second.WaitToShow(kKeyPrompt)) << second.Shown();
  first.EndInput();
  EXPECT_EQ(first.Wait(), 1);
  second.EndInput();
  EXPECT_EQ(second.Wait(), 1);
  EXPECT_TRUE(folder.ReadFile("BIG.LST") == listing[1]);
  EXPECT_TRUE(folder.ReadFile("BIG.S") == srec[1]);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"BIG.ASM", "BIG.LST",
                                                      "BIG.S", "BIG.SRC"}));
}

}  // namespace
}  // namespace vasko
