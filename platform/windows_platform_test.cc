// What only the Windows platform does (names that match in any case, devices,
// the read-only attribute, the console's key mode and control events); what
// both platforms do is in platform_contract_test.cc.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include "platform/windows_platform.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/native_files_test.h"
#include "platform/test_platform.h"

namespace vasko {
namespace {

class WindowsFilesTest : public NativeFilesTest {
 protected:
  // The names in the folder as the file system stores them.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
      if (entry.is_regular_file()) {
        names.push_back(entry.path().filename().string());
      }
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(WindowsFilesTest, ReadOnlyFileIsNotReplaced) {
  dir_.WriteFile("PROG.S", "kept");
  ASSERT_TRUE(::SetFileAttributesA(dir_.PathOf("PROG.S").c_str(),
                                   FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(files_.Create("PROG.S", FileKind::kText), nullptr);
  EXPECT_EQ(dir_.ReadFile("PROG.S"), "kept");
  ::SetFileAttributesA(dir_.PathOf("PROG.S").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(WindowsFilesTest, NamesMatchInAnyCaseWhenOpened) {
  dir_.WriteFile("Sub/hello.asm", "source");
  EXPECT_EQ(ReadThrough("SUB\\HELLO.ASM"), "source");
  EXPECT_EQ(ReadThrough("sub/Hello.Asm"), "source");
  EXPECT_EQ(ReadThrough(dir_.PathOf("SUB/HELLO.ASM")), "source");
  EXPECT_EQ(ReadThrough("SUB\\MISSING.ASM"), "<none>");
}

TEST_F(WindowsFilesTest, OpensOnlyDiskFiles) {
  std::filesystem::create_directories(dir_.PathOf("FOLDER"));
  const std::string_view names[] = {
      "FOLDER", "NUL", "CON", std::string_view("A\0B", 3), "*.ASM", "?"};
  for (const std::string_view name : names) {
    EXPECT_EQ(files_.Open(name), nullptr) << name;
  }
  EXPECT_EQ(files_.Create("FOLDER", FileKind::kText), nullptr);
  EXPECT_EQ(files_.Create("*.LST", FileKind::kText), nullptr);
}

TEST_F(WindowsFilesTest, DeviceIsWrittenDirectly) {
  auto device = files_.Create("NUL", FileKind::kText);
  ASSERT_NE(device, nullptr);
  device->WriteText("gone");
  EXPECT_TRUE(device->Close());
  EXPECT_TRUE(device->Commit());
  EXPECT_EQ(Names(), std::vector<std::string>{});
}

TEST_F(WindowsFilesTest, CreateReplacesOnlyAFileOfExactlyItsName) {
  dir_.WriteFile("PROG.LST", "old listing");
  auto listing = files_.Create("PROG.LST", FileKind::kBinary);
  ASSERT_NE(listing, nullptr);
  listing->WriteText("new");
  EXPECT_TRUE(listing->Close());
  EXPECT_TRUE(listing->Commit());
  EXPECT_EQ(dir_.ReadFile("PROG.LST"), "new");
  // A GNU as source prog.s is the same file as PROG.S here, and not this
  // program's output: it is left alone and the create fails.
  dir_.WriteFile("prog.s", "move.l d0,d1");
  EXPECT_EQ(files_.Create("PROG.S", FileKind::kText), nullptr);
  EXPECT_EQ(dir_.ReadFile("prog.s"), "move.l d0,d1");
  EXPECT_EQ(Names(), (std::vector<std::string>{"PROG.LST", "prog.s"}));
  // Folders are found in any case.
  std::filesystem::create_directories(dir_.PathOf("Out"));
  auto in_folder = files_.Create("OUT\\X.S", FileKind::kBinary);
  ASSERT_NE(in_folder, nullptr);
  EXPECT_TRUE(in_folder->Close());
  EXPECT_TRUE(in_folder->Commit());
  EXPECT_TRUE(dir_.Exists("Out/X.S"));
  EXPECT_EQ(files_.Create("NOFOLDER\\X.S", FileKind::kBinary), nullptr);
}

// Names match in any case, also the last part and for a name to be
// created.
TEST_F(WindowsFilesTest, SameFileSeesThroughCase) {
  dir_.WriteFile("PROG.ASM", "a");
  dir_.WriteFile("progdir/TABLE.DAT", "c");
  EXPECT_TRUE(files_.SameFile("PROG.ASM", "prog.asm"));
  EXPECT_TRUE(files_.SameFile("A:TABLE.DAT", "PROGDIR\\table.dat"));
  EXPECT_TRUE(files_.SameFile("NEW.LST", "new.lst"));
}

TEST(WindowsProgramDirectory, IsTheFolderOfTheRunningProgram) {
  const std::filesystem::path dir = ProgramDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_TRUE(std::filesystem::exists(dir / "windows_platform_test.exe"));
}

// The console key wait needs a console: the test runs when its standard
// input is one (under Wine: started on a terminal), and is skipped on a
// pipe.
class WindowsConsoleKey : public ::testing::Test {
 protected:
  void SetUp() override {
    in_ = ::GetStdHandle(STD_INPUT_HANDLE);
    if (!::GetConsoleMode(in_, &saved_)) {
      GTEST_SKIP() << "standard input is no console";
    }
    ::FlushConsoleInputBuffer(in_);
  }
  void TearDown() override {
    if (in_ != nullptr) ::SetConsoleMode(in_, saved_);
  }

  // Queues one key press (down and up) as the keyboard would.
  void Press(WORD key, char c, DWORD controls = 0) {
    INPUT_RECORD records[2] = {};
    for (int i = 0; i < 2; ++i) {
      records[i].EventType = KEY_EVENT;
      KEY_EVENT_RECORD& event = records[i].Event.KeyEvent;
      event.bKeyDown = i == 0;
      event.wRepeatCount = 1;
      event.wVirtualKeyCode = key;
      event.uChar.AsciiChar = c;
      event.dwControlKeyState = controls;
    }
    DWORD n = 0;
    EXPECT_TRUE(::WriteConsoleInputA(in_, records, 2, &n));
  }

  // Waits until the console input is in the key wait's mode, at most a
  // few seconds; returns the mode seen.
  DWORD WaitForKeyMode() const {
    DWORD mode = saved_;
    for (int i = 0; i < 500; ++i) {
      ::GetConsoleMode(in_, &mode);
      if ((mode & ENABLE_PROCESSED_INPUT) == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return mode;
  }

  HANDLE in_ = nullptr;
  DWORD saved_ = 0;
};

TEST_F(WindowsConsoleKey, TakesOneKeyWithoutEchoAndRestoresTheMode) {
  Press(VK_SHIFT, 0);  // a shift alone is no key press
  Press('X', 'x');
  Press('Y', 'y');
  WindowsConsole console;
  EXPECT_EQ(console.WaitKey(), 'x');
  DWORD mode = 0;
  ASSERT_TRUE(::GetConsoleMode(in_, &mode));
  EXPECT_EQ(mode, saved_);
  // The next key is still there for the next wait; an arrow key goes on.
  EXPECT_EQ(console.WaitKey(), 'y');
  Press(VK_LEFT, 0);
  EXPECT_EQ(console.WaitKey(), ' ');
}

TEST_F(WindowsConsoleKey, ControlCArrivesAsAKeyWhileWaiting) {
  // Pressed during the wait, with line input, echo and ^C processing off,
  // ^C is a key; a console that signals it all the same (as Wine's does,
  // or another program with GenerateConsoleCtrlEvent) reaches the wait as
  // the key too. (Before the wait, ^C processing is on and ^C ends the
  // program, as an interrupt does elsewhere.)
  const std::function<void()> presses[] = {
      [&] { Press('C', kControlC, LEFT_CTRL_PRESSED); },
      [&] { ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0); },
  };
  for (const auto& press : presses) {
    WindowsConsole console;
    std::atomic<DWORD> mode_seen{0};
    std::thread typist([&] {
      mode_seen = WaitForKeyMode();
      press();
    });
    const char key = console.WaitKey();
    typist.join();
    EXPECT_EQ(key, kControlC);
    EXPECT_EQ(mode_seen & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                           ENABLE_PROCESSED_INPUT),
              0u);
    DWORD mode = 0;
    ASSERT_TRUE(::GetConsoleMode(in_, &mode));
    EXPECT_EQ(mode, saved_);
  }
}

// Swallows console control events in the test process itself while a
// death test's child, on the same console, ends by one; the event reaches
// this process too, perhaps after the child has ended.
std::atomic<bool> control_event_swallowed{false};
BOOL WINAPI SwallowControlEvent(DWORD /*event*/) {
  control_event_swallowed = true;
  return TRUE;
}

// The death test's child runs the test body again: it takes the folder of
// the parent's test from the environment.
constexpr char kRunFolderVariable[] = "VASKO_TEST_RUN_FOLDER";

// The status of a child that the interrupt did not end.
constexpr int kNotInterrupted = 3;

// An output under way when ^C arrives, outside a key wait.
void WriteUntilInterrupted(const std::string& folder) {
  WindowsFileSystem files(folder, "", "");
  auto listing = files.Create("PROG.LST", FileKind::kText);
  if (listing == nullptr) std::exit(1);
  listing->WriteText(std::string(100000, 'n'));
  ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  ::Sleep(10000);
  std::exit(kNotInterrupted);
}

// ^C while the program runs ends it at once, as an interrupt does
// elsewhere; the unfinished output goes and the file of its name stays.
TEST_F(WindowsConsoleKey, ControlCDuringTheRunEndsItWithoutItsOutputs) {
  std::optional<TempDir> dir;
  std::string folder;
  if (const char* parent = std::getenv(kRunFolderVariable)) {
    folder = parent;
  } else {
    dir.emplace();
    folder = dir->Path();
    dir->WriteFile("PROG.LST", "old listing");
    ASSERT_EQ(::_putenv_s(kRunFolderVariable, folder.c_str()), 0);
    ::SetConsoleCtrlHandler(SwallowControlEvent, TRUE);
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Windows ends the program with STATUS_CONTROL_C_EXIT, Wine's default
  // handler with 0; a child the interrupt missed ends with kNotInterrupted.
  EXPECT_EXIT(
      WriteUntilInterrupted(folder),
      [](int status) {
        return status == static_cast<int>(STATUS_CONTROL_C_EXIT) || status == 0;
      },
      "");
  for (int i = 0; i < 1000 && !control_event_swallowed; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(control_event_swallowed);
  ::SetConsoleCtrlHandler(SwallowControlEvent, FALSE);
  ::_putenv_s(kRunFolderVariable, "");
  ASSERT_TRUE(dir.has_value());
  EXPECT_EQ(dir->ReadFile("PROG.LST"), "old listing");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"PROG.LST"});
}

}  // namespace
}  // namespace vasko
