// What only the POSIX platform does (links, FIFOs and devices, signals, the
// umask, names that differ in case being other files); what both platforms
// do is in platform_contract_test.cc.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/buffered_file.h"
#include "platform/native_files_test.h"
#include "platform/posix_platform.h"
#include "platform/test_pipe.h"
#include "platform/test_platform.h"

namespace vasko {
namespace {

class PosixFilesTest : public NativeFilesTest {};

TEST(FileSystemReadError, EndsTheFileAndMakesItsCloseFail) {
  // Reading this process's memory at address 0 fails with an I/O error.
  PosixFileSystem files("/proc/self", "", "");
  auto by_char = files.Open("mem");
  if (by_char == nullptr) GTEST_SKIP() << "no /proc/self/mem";
  EXPECT_EQ(by_char->ReadChar(), 0);
  EXPECT_TRUE(by_char->Eof());
  // A source that could not be read whole is not taken for a short one.
  EXPECT_FALSE(by_char->Close());

  auto by_block = files.Open("mem");
  ASSERT_NE(by_block, nullptr);
  char bytes[15] = {};
  EXPECT_EQ(by_block->ReadBlock(bytes, sizeof bytes), 0u);
  EXPECT_TRUE(by_block->Eof());
  EXPECT_FALSE(by_block->Close());

  auto by_line = files.Open("mem");
  ASSERT_NE(by_line, nullptr);
  char line[sizeof bytes + kReadLineSlack] = {};
  const LineRead read = by_line->ReadLine(line, sizeof bytes);
  EXPECT_EQ(read.length, 0u);
  EXPECT_TRUE(read.ended);
  EXPECT_TRUE(by_line->Eof());
  EXPECT_FALSE(by_line->Close());
}

// Only A: and B: are drives: any other letter is part of a name.
TEST_F(PosixFilesTest, OtherLettersAreNoDrives) {
  dir_.WriteFile("C:X", "plain");
  EXPECT_EQ(ReadThrough("C:X"), "plain");
}

TEST_F(PosixFilesTest, OpenPrefersTheExactName) {
  dir_.WriteFile("Test.asm", "mixed");
  dir_.WriteFile("TEST.ASM", "upper");
  dir_.WriteFile("test.asm", "lower");
  EXPECT_EQ(ReadThrough("Test.asm"), "mixed");
  EXPECT_EQ(ReadThrough("TEST.ASM"), "upper");
  EXPECT_EQ(ReadThrough("test.asm"), "lower");
  // No exact match: the choice among case variants is always the same one.
  EXPECT_EQ(ReadThrough("tEST.ASM"), "upper");
}

TEST_F(PosixFilesTest, CreateReplacesOnlyTheFileOfExactlyItsName) {
  // A case variant is another file here, perhaps the user's own.
  dir_.WriteFile("test.lst", "the user's file");
  auto file = files_.Create("TEST.LST", FileKind::kBinary);
  ASSERT_NE(file, nullptr);
  file->WriteText("new");
  EXPECT_TRUE(file->Close());
  EXPECT_TRUE(file->Commit());
  EXPECT_EQ(dir_.ReadFile("TEST.LST"), "new");
  EXPECT_EQ(dir_.ReadFile("test.lst"), "the user's file");

  dir_.WriteFile("EXACT.S", "old");
  dir_.WriteFile("exact.s", "other");
  file = files_.Create("EXACT.S", FileKind::kBinary);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->Close());
  EXPECT_TRUE(file->Commit());
  EXPECT_EQ(dir_.ReadFile("EXACT.S"), "");
  EXPECT_EQ(dir_.ReadFile("exact.s"), "other");
}

TEST(FileSystemClose, CloseFailsWhenDataCannotBeWritten) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  PosixFileSystem files("/dev", "", "");
  auto file = files.Create("full", FileKind::kText);
  ASSERT_NE(file, nullptr);
  file->WriteText("anything");
  EXPECT_FALSE(file->Close());
  EXPECT_EQ(file->FailureReason(), "No space left on device");
  EXPECT_FALSE(file->Commit());
}

TEST_F(PosixFilesTest, OutputIsCreatedWithTheModeTheUmaskAllows) {
  const mode_t previous = umask(027);
  auto file = files_.Create("MODE.S", FileKind::kText);
  umask(previous);
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(file->Close());
  ASSERT_TRUE(file->Commit());
  struct stat info {};
  ASSERT_EQ(stat(dir_.PathOf("MODE.S").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// A link stays a link: the file it leads to is replaced, also one that does
// not exist yet, in its own folder.
TEST_F(PosixFilesTest, OutputThroughALinkReplacesItsTarget) {
  dir_.WriteFile("out/REAL.S", "previous");
  ASSERT_EQ(symlink("out/REAL.S", dir_.PathOf("LINK.S").c_str()), 0);
  ASSERT_EQ(symlink("LINK.S", dir_.PathOf("CHAIN.S").c_str()), 0);
  ASSERT_EQ(symlink("out/NEW.S", dir_.PathOf("DANGLING.S").c_str()), 0);
  for (const char* name : {"CHAIN.S", "DANGLING.S"}) {
    auto file = files_.Create(name, FileKind::kBinary);
    ASSERT_NE(file, nullptr) << name;
    file->WriteText(name);
    ASSERT_TRUE(file->Close());
    ASSERT_TRUE(file->Commit());
  }
  EXPECT_EQ(dir_.ReadFile("out/REAL.S"), "CHAIN.S");
  EXPECT_EQ(dir_.ReadFile("out/NEW.S"), "DANGLING.S");
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.PathOf("LINK.S")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.PathOf("CHAIN.S")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.PathOf("DANGLING.S")));
  EXPECT_EQ(
      std::distance(std::filesystem::directory_iterator(dir_.PathOf("out")),
                    std::filesystem::directory_iterator()),
      2)
      << "nothing but the two files";

  ASSERT_EQ(symlink("LOOP.S", dir_.PathOf("LOOP.S").c_str()), 0);
  EXPECT_EQ(files_.Create("LOOP.S", FileKind::kText), nullptr);
}

TEST_F(PosixFilesTest, ReadOnlyFileIsNotReplaced) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser may write any file";
  dir_.WriteFile("KEPT.S", "protected");
  ASSERT_EQ(chmod(dir_.PathOf("KEPT.S").c_str(), 0444), 0);
  EXPECT_EQ(files_.Create("KEPT.S", FileKind::kText), nullptr);
  EXPECT_EQ(dir_.ReadFile("KEPT.S"), "protected");
}

// A device is written directly: there is nothing to rename, and nothing
// beside it is created.
TEST(FileSystemDevice, DeviceIsWrittenDirectly) {
  TempDir dir;
  ASSERT_EQ(symlink("/dev/null", dir.PathOf("NULL.S").c_str()), 0);
  PosixFileSystem files(dir.Path(), "", "");
  auto file = files.Create("NULL.S", FileKind::kText);
  ASSERT_NE(file, nullptr);
  file->WriteText("gone");
  EXPECT_TRUE(file->Close());
  EXPECT_TRUE(file->Commit());
  EXPECT_TRUE(std::filesystem::is_symlink(dir.PathOf("NULL.S")));
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"NULL.S"}));
}

// Anything but a regular file is refused at once, however it is reached:
// a FIFO would wait for a writer, a device need never end.
TEST_F(PosixFilesTest, OpenRefusesFifosAndDevicesWithoutWaiting) {
  ASSERT_EQ(mkfifo(dir_.PathOf("PIPE.ASM").c_str(), 0666), 0);
  ASSERT_EQ(symlink("/dev/zero", dir_.PathOf("ZERO.ASM").c_str()), 0);
  ASSERT_EQ(symlink("PIPE.ASM", dir_.PathOf("OPCODE.DAT").c_str()), 0);
  for (const char* name : {"PIPE.ASM", "pipe.asm", "ZERO.ASM", "OPCODE.DAT",
                           "/dev/null", "/dev/tty"}) {
    EXPECT_EQ(files_.Open(name), nullptr) << name;
  }
  dir_.WriteFile("REAL.ASM", "text");
  ASSERT_EQ(symlink("REAL.ASM", dir_.PathOf("LINK.ASM").c_str()), 0);
  EXPECT_EQ(ReadThrough("LINK.ASM"), "text");
}

// Two outputs are one file when one links to the other, also while neither
// exists; a link to the source is the source.
TEST_F(PosixFilesTest, SameFileFollowsLinksThatLeadToNoFileYet) {
  dir_.WriteFile("PROG.ASM", "source");
  ASSERT_EQ(symlink("X.LST", dir_.PathOf("X.S").c_str()), 0);
  ASSERT_EQ(symlink("Y.S", dir_.PathOf("Y.LST").c_str()), 0);
  ASSERT_EQ(symlink("out/../Z.S", dir_.PathOf("Z.LST").c_str()), 0);
  std::filesystem::create_directories(dir_.PathOf("out"));
  ASSERT_EQ(symlink("PROG.ASM", dir_.PathOf("PROG.S").c_str()), 0);
  ASSERT_EQ(symlink("NONE", dir_.PathOf("A.LST").c_str()), 0);
  ASSERT_EQ(symlink("NONE", dir_.PathOf("A.S").c_str()), 0);
  EXPECT_TRUE(files_.SameFile("X.LST", "X.S"));
  EXPECT_TRUE(files_.SameFile("X.S", "X.LST"));
  EXPECT_TRUE(files_.SameFile("Y.LST", "Y.S"));
  EXPECT_TRUE(files_.SameFile("Z.LST", "Z.S"));
  EXPECT_TRUE(files_.SameFile("A.LST", "A.S"));
  EXPECT_TRUE(files_.SameFile("NONE.LST", "NONE.LST"));
  EXPECT_TRUE(files_.SameFile("PROG.ASM", "PROG.S"));
  EXPECT_TRUE(files_.SameFile("prog.asm", "PROG.S"));
  EXPECT_FALSE(files_.SameFile("X.LST", "Y.S"));
  EXPECT_FALSE(files_.SameFile("NONE.LST", "NONE.S"));
  EXPECT_FALSE(files_.SameFile("PROG.ASM", "X.S"));
  EXPECT_FALSE(files_.SameFile("NOFOLDER/A.LST", "NOFOLDER/A.LST"));
  EXPECT_EQ(dir_.ReadFile("PROG.ASM"), "source");
  EXPECT_FALSE(dir_.Exists("X.LST"));
}

// A terminating signal removes the unfinished outputs before it ends the
// program; the earlier file of the name stays.
TEST(FileSystemSignal, SignalRemovesTheUnfinishedOutputs) {
  TempDir dir;
  dir.WriteFile("SIG.S", "previous");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGTERM, SIG_DFL);
    PosixFileSystem files(dir.Path(), "", "");
    auto kept = files.Create("SIG.S", FileKind::kText);
    auto fresh = files.Create("SIG.LST", FileKind::kText);
    if (!kept || !fresh) _exit(1);
    kept->WriteText(std::string(100000, 's'));
    kept->Close();
    raise(SIGTERM);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(dir.ReadFile("SIG.S"), "previous");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"SIG.S"}));
}

// Case variants and links; the rows every machine shares are in the
// contract suite.
TEST_F(PosixFilesTest, SameFileSeesThroughCaseLinksAndDrives) {
  dir_.WriteFile("PROG.ASM", "source");
  dir_.WriteFile("progdir/TOOL.DAT", "x");
  ASSERT_EQ(
      link(dir_.PathOf("PROG.ASM").c_str(), dir_.PathOf("HARD.ASM").c_str()),
      0);
  ASSERT_EQ(symlink("PROG.ASM", dir_.PathOf("SOFT.ASM").c_str()), 0);
  EXPECT_TRUE(files_.SameFile("prog.asm", "PROG.ASM"));
  EXPECT_TRUE(files_.SameFile("HARD.ASM", "PROG.ASM"));
  EXPECT_TRUE(files_.SameFile("soft.asm", "PROG.ASM"));
  EXPECT_TRUE(files_.SameFile("PROG.ASM", "SOFT.ASM"));
  // The second name is the one to be created: only its folders are
  // matched in any case.
  EXPECT_TRUE(files_.SameFile("A:TOOL.DAT", "ProgDir/TOOL.DAT"));
  EXPECT_FALSE(files_.SameFile("PROG.ASM", "prog.asm"));
  EXPECT_FALSE(files_.SameFile("A:TOOL.DAT", "PROGDIR/tool.dat"));
}

TEST(ProgramDirectoryTest, IsTheFolderOfTheRunningProgram) {
  const std::string dir = ProgramDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_TRUE(std::filesystem::equivalent(
      std::filesystem::path(dir) / "platform_test", "/proc/self/exe"));
}

// ---------------------------------------------------------------------------
// Console on a pipe whose reader is gone.

// A console whose reader went away loses the rest of the echo; the program
// goes on as with a full one.
TEST(PosixConsoleOutput, BrokenPipeEndsTheEchoNotTheProgram) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGPIPE, SIG_DFL);
    int fds[2];
    if (pipe(fds) != 0) _exit(1);
    close(fds[0]);
    {
      PosixConsole console(0, fds[1]);
      console.WriteLine("PASS 1");
      console.Flush();
      console.Write(std::string(100000, 'x'));
      console.Flush();
    }
    _exit(7);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

// ---------------------------------------------------------------------------
// Console on a terminal.

class Terminal {
 public:
  Terminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave_ >= 0) tcgetattr(slave_, &initial_);
  }
  ~Terminal() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  bool Ok() const { return slave_ >= 0; }
  int Master() const { return master_; }
  int Slave() const { return slave_; }
  const termios& Initial() const { return initial_; }
  tcflag_t LocalFlags() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now.c_lflag;
  }
  // Until a wait has put the terminal in raw mode (bounded, so a fault
  // fails the test instead of hanging it).
  bool AwaitRawMode() const {
    for (int i = 0; i < 20000; ++i) {
      if ((LocalFlags() & ECHO) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // Whatever the terminal has echoed back.
  std::string Echoed() const {
    const int flags = fcntl(master_, F_GETFL);
    fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    std::string got;
    char buffer[256];
    ssize_t n;
    while ((n = read(master_, buffer, sizeof buffer)) > 0) {
      got.append(buffer, static_cast<std::size_t>(n));
    }
    fcntl(master_, F_SETFL, flags);
    return got;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  termios initial_{};
};

void ExpectRestored(const Terminal& terminal) {
  termios now{};
  ASSERT_EQ(tcgetattr(terminal.Slave(), &now), 0);
  EXPECT_EQ(now.c_lflag, terminal.Initial().c_lflag);
  EXPECT_EQ(now.c_iflag, terminal.Initial().c_iflag);
  EXPECT_EQ(now.c_cc[VMIN], terminal.Initial().c_cc[VMIN]);
}

TEST(PosixConsoleTerminal, KeyWaitTakesOneKeyRawWithoutEchoAndRestores) {
  Terminal terminal;
  if (!terminal.Ok()) GTEST_SKIP() << "no pseudo-terminal";
  ASSERT_NE(terminal.Initial().c_lflag & ECHO, 0u);
  TestPipe out;
  PosixConsole console(terminal.Slave(), out.WriteEnd());
  for (const char key : {'k', kControlC, '\x1a'}) {
    tcflag_t during = 0;
    char got = 0;
    std::thread waiter([&] { got = console.WaitKey(); });
    ASSERT_TRUE(terminal.AwaitRawMode());
    during = terminal.LocalFlags();
    ASSERT_EQ(write(terminal.Master(), &key, 1), 1);
    waiter.join();
    EXPECT_EQ(got, key);
    EXPECT_EQ(during & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(terminal.Echoed(), "");
    ExpectRestored(terminal);
  }
}

TEST(PosixConsoleTerminal, FileNameIsReadAsOneCookedLine) {
  Terminal terminal;
  if (!terminal.Ok()) GTEST_SKIP() << "no pseudo-terminal";
  TestPipe out;
  PosixConsole console(terminal.Slave(), out.WriteEnd());
  const std::string typed = "hello.asm and more\n";
  ASSERT_EQ(write(terminal.Master(), typed.data(), typed.size()),
            static_cast<ssize_t>(typed.size()));
  EXPECT_EQ(console.ReadFileName(), "hello.asm and m");
}

// The thread that writes an output's blocks takes no signal, so that a
// terminating one reaches the program's thread (where a key wait waits for
// it); the thread that starts it keeps its own mask.
TEST(BufferedOutputSignals, WriterThreadTakesNoSignal) {
  RawFileLog log;
  const std::thread::id program = std::this_thread::get_id();
  int writer_calls = 0;
  std::vector<int> unblocked;
  log.before_write = [&](int /*write*/) {
    if (std::this_thread::get_id() == program) return;
    ++writer_calls;
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    for (const int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM,
                                    SIGUSR1, SIGUSR2, SIGIO, SIGPIPE}) {
      if (sigismember(&mask, signal_number) == 0) {
        unblocked.push_back(signal_number);
      }
    }
  };
  auto file = MakeBufferedOutput(std::make_unique<MemoryRawFile>(log),
                                 FileKind::kBinary);
  for (int i = 0; i < 3000; ++i) file->WriteText(std::string(100, 'w'));
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  EXPECT_EQ(sigismember(&mask, SIGINT), 0);
  EXPECT_EQ(sigismember(&mask, SIGTERM), 0);
  EXPECT_TRUE(file->Close());
  EXPECT_GT(writer_calls, 0);
  EXPECT_EQ(unblocked, std::vector<int>());
}

class KeyWaitSignal : public ::testing::TestWithParam<int> {};

// The terminal is put back and the unfinished outputs removed before the
// program ends by the signal.
TEST_P(KeyWaitSignal, RestoresTheTerminalAndThenEndsAsTheSignalWould) {
  Terminal terminal;
  if (!terminal.Ok()) GTEST_SKIP() << "no pseudo-terminal";
  TempDir dir;
  dir.WriteFile("WAIT.S", "previous");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(GetParam(), SIG_DFL);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    PosixFileSystem files(dir.Path(), "", "");
    auto output = files.Create("WAIT.S", FileKind::kText);
    // Large enough that its blocks' writer runs during the wait.
    auto large = files.Create("LARGE.LST", FileKind::kText);
    if (!output || !large) _exit(1);
    output->WriteText("unfinished");
    for (int i = 0; i < 3000; ++i)
      large->WriteText(std::string(99, 'l') + '\n');
    PosixConsole console(terminal.Slave(), 1);
    console.WaitKey();
    _exit(0);
  }
  const bool raw = terminal.AwaitRawMode();
  kill(child, GetParam());
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(raw);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), GetParam());
  ExpectRestored(terminal);
  EXPECT_EQ(dir.ReadFile("WAIT.S"), "previous");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"WAIT.S"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, KeyWaitSignal,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT,
                                           SIGUSR1, SIGALRM));

TEST(PosixConsoleTerminal, IgnoredSignalLeavesTheWaitGoing) {
  Terminal terminal;
  if (!terminal.Ok()) GTEST_SKIP() << "no pseudo-terminal";
  TestPipe out;
  PosixConsole console(terminal.Slave(), out.WriteEnd());
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGHUP, &ignore, &previous);
  char got = 0;
  std::thread waiter([&] { got = console.WaitKey(); });
  ASSERT_TRUE(terminal.AwaitRawMode());
  pthread_kill(waiter.native_handle(), SIGHUP);
  // Still raw and waiting after the signal has been dealt with.
  ASSERT_TRUE(terminal.AwaitRawMode());
  const char key = 'y';
  ASSERT_EQ(write(terminal.Master(), &key, 1), 1);
  waiter.join();
  EXPECT_EQ(got, 'y');
  ExpectRestored(terminal);
  sigaction(SIGHUP, &previous, nullptr);
}

}  // namespace
}  // namespace vasko
