// vasko on a real terminal: a pseudo-terminal stands in for the operator's
// console, so the key wait runs exactly as it does for a person at it.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/test_platform.h"
#include "tests/e2e_support.h"

namespace vasko {
namespace {

using e2e::kKeyPrompt;

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

class TerminalRun : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
    shown_.ReadFrom(master_);
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }

  // vasko with the terminal as its controlling terminal and standard files.
  void Start() {
    pid_ = e2e::Spawn(e2e::VaskoPath(), folder_.Path(), slave_, slave_, {},
                      [this] {
                        setsid();
                        ioctl(0, TIOCSCTTY, 0);
                        close(master_);
                      });
    ASSERT_GE(pid_, 0);
  }

  // Starts vasko on TEST.ASM, whose first line is an error, and reads up to
  // its first key wait, the terminal in key mode.
  void StartToTheFirstKeyWait() {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(WaitToShow("Enter Source Filename: ")) << shown_.Text();
    ASSERT_NO_FATAL_FAILURE(Type("test\r"));
    ASSERT_TRUE(WaitToShow(kKeyPrompt)) << shown_.Text();
    ASSERT_TRUE(WaitForKeyMode()) << "the key wait took no key mode";
  }

  void Type(std::string_view keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()),
              static_cast<ssize_t>(keys.size()));
  }

  bool Shows(std::string_view text) const { return shown_.Shows(text); }
  bool WaitToShow(std::string_view text) { return shown_.WaitToShow(text); }

  // Waits until the program has put the terminal into its key mode, so that
  // a key typed then reaches it as a key; false when it never did.
  bool WaitForKeyMode() {
    termios now{};
    for (int polls = 0; polls < e2e::kMaxPolls; ++polls) {
      if (tcgetattr(slave_, &now) != 0) return false;
      if (!SameSettings(now, before_)) return true;
      shown_.ReadSome();
    }
    return false;
  }

  // The exit status once the child has ended; -1 if it did not.
  int WaitForExit() {
    return e2e::WaitWhileDraining(pid_, [this] { return shown_.ReadSome(); });
  }

  TempDir folder_;
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  termios before_{};
  e2e::ShownText shown_;
};

TEST_F(TerminalRun, ControlCAtTheFirstPromptStopsAndRestoresTheTerminal) {
  folder_.WriteFile("TEST.ASM", "\tFOO\n\tEND\n");
  ASSERT_NO_FATAL_FAILURE(StartToTheFirstKeyWait());
  Type("\x03");
  EXPECT_EQ(WaitForExit(), 2) << shown_.Text();
  EXPECT_TRUE(Shows("Assembly Terminated by Operator.")) << shown_.Text();
  termios after{};
  ASSERT_EQ(tcgetattr(slave_, &after), 0);
  EXPECT_TRUE(SameSettings(after, before_));
  // Nothing of pass 2 ran.
  EXPECT_FALSE(Shows("PASS 2")) << shown_.Text();
}

// Any other single key, without a line end, answers a wait; the key is not
// echoed, and the terminal is itself again between the waits and after.
TEST_F(TerminalRun, OtherKeysContinueUnechoedAndRestoreTheTerminal) {
  folder_.WriteFile("TEST.ASM", "\tFOO\n\tEND\n");
  ASSERT_NO_FATAL_FAILURE(StartToTheFirstKeyWait());
  Type("q");
  ASSERT_TRUE(WaitToShow("PASS 2")) << shown_.Text();
  ASSERT_TRUE(WaitForKeyMode()) << shown_.Text();
  Type("z");
  EXPECT_EQ(WaitForExit(), 1) << shown_.Text();
  EXPECT_TRUE(Shows(std::string(kKeyPrompt) + "\r\n\tEND\r\nPASS 2\r\n"))
      << shown_.Text();
  EXPECT_TRUE(Shows("No such op-code\r\n\tEND\r\nEnding S record."))
      << shown_.Text();
  EXPECT_TRUE(Shows("--->       1 ASSEMBLY ERROR(S).")) << shown_.Text();
  termios after{};
  ASSERT_EQ(tcgetattr(slave_, &after), 0);
  EXPECT_TRUE(SameSettings(after, before_));
}

// A signal at a key wait, the terminal raw and the outputs half made: the
// terminal is itself again and the earlier outputs are there byte for byte
// when the program has ended by the signal.
class TerminalSignal : public TerminalRun,
                       public testing::WithParamInterface<int> {};

TEST_P(TerminalSignal, RestoresTheTerminalAndKeepsThePreviousOutputs) {
  folder_.WriteFile("TEST.ASM", "\tFOO\n\tEND\n");
  folder_.WriteFile("TEST.LST", "the listing of an earlier run");
  folder_.WriteFile("TEST.S", "the S-records of an earlier run");
  ASSERT_NO_FATAL_FAILURE(StartToTheFirstKeyWait());
  kill(pid_, GetParam());
  EXPECT_EQ(WaitForExit(), 128 + GetParam()) << shown_.Text();
  termios after{};
  ASSERT_EQ(tcgetattr(slave_, &after), 0);
  EXPECT_TRUE(SameSettings(after, before_));
  EXPECT_EQ(folder_.ReadFile("TEST.LST"), "the listing of an earlier run");
  EXPECT_EQ(folder_.ReadFile("TEST.S"), "the S-records of an earlier run");
  EXPECT_EQ(folder_.Names(),
            (std::vector<std::string>{"TEST.ASM", "TEST.LST", "TEST.S"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalSignal,
                         testing::Values(SIGQUIT, SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                           return "Signal" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace vasko
