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
#include "platform/test_platform.h"

namespace vasko {
namespace {

// What ReadChar delivers up to and including the end: each character, and
// '#' for the final 0 that comes with the end-of-file state.
std::string ReadAllChars(InputFile& file) {
  std::string seen;
  for (int guard = 0; guard < 1 << 22; ++guard) {
    const char c = file.ReadChar();
    if (file.Eof()) {
      EXPECT_EQ(c, 0);
      seen.push_back('#');
      return seen;
    }
    seen.push_back(c == kEndOfLine ? '|' : c);
  }
  ADD_FAILURE() << "no end of file";
  return seen;
}

// Every line with the file's own ReadLine or with the character reads, '|'
// after each line that ended before the end of the file.
std::string ReadAllLines(InputFile& file, std::size_t capacity, bool by_chars) {
  std::string seen;
  std::string buffer(capacity, '\0');
  for (int guard = 0; guard < 1 << 22; ++guard) {
    const std::size_t n = by_chars
                              ? ReadLineByChars(file, buffer.data(), capacity)
                              : file.ReadLine(buffer.data(), capacity);
    seen.append(buffer, 0, n);
    if (file.Eof()) return seen;
    seen.push_back('|');
  }
  ADD_FAILURE() << "no end of file";
  return seen;
}

class WindowsFilesTest : public ::testing::Test {
 protected:
  WindowsFilesTest()
      : files_(dir_.Path(), dir_.PathOf("progdir"), dir_.PathOf("datadir")) {
    std::filesystem::create_directories(dir_.PathOf("progdir"));
    std::filesystem::create_directories(dir_.PathOf("datadir"));
  }

  std::string ReadThrough(std::string_view name) {
    auto file = files_.Open(name);
    if (file == nullptr) return "<none>";
    std::string bytes(1 << 20, '\0');
    bytes.resize(file->ReadBlock(bytes.data(), bytes.size()));
    return bytes;
  }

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

  TempDir dir_;
  WindowsFileSystem files_;
};

TEST_F(WindowsFilesTest, ReadCharFoldsLineEndsAndStopsAtControlZ) {
  struct Case {
    std::string bytes;
    std::string chars;
  };
  // clang-format off
  const Case cases[] = {
      {"", "#"},
      {"A\r\nB", "A|B#"},
      {"A\rB", "A|B#"},
      {"A\nB", "A|B#"},
      {"A\n\rB", "A||B#"},
      {"AB\x1a" "CD", "AB#"},
      {std::string("A\0B", 3), std::string("A\0B#", 4)},
      {std::string(70000, 'x') + "\r\ny", std::string(70000, 'x') + "|y#"},
  };
  // clang-format on
  for (const Case& c : cases) {
    dir_.WriteFile("T.TXT", c.bytes);
    auto file = files_.Open("T.TXT");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ReadAllChars(*file), c.chars) << "bytes: " << c.bytes;
    EXPECT_EQ(file->ReadChar(), 0);
    EXPECT_TRUE(file->Close());
  }
}

TEST_F(WindowsFilesTest, ReadLineDeliversWhatTheCharacterReadsDeliver) {
  // Line ends of every form and lines around the kept length, with a
  // CR LF split at each 64 KiB block boundary.
  std::mt19937 random(2026);
  const char* const ends[] = {"\r\n", "\r", "\n", "\n\r", "\x1a"};
  std::vector<std::string> inputs = {"", "\r\n",
                                     "AB\x1a"
                                     "CD\nEF"};
  for (int i = 0; i < 8; ++i) {
    std::string bytes;
    while (bytes.size() < 300000) {
      bytes.append(random() % 120, static_cast<char>('A' + random() % 26));
      bytes += ends[random() % (std::size(ends) - (i % 2 == 0 ? 1 : 0))];
    }
    inputs.push_back(bytes);
  }
  inputs.push_back(std::string(65535, 'x') + "\r\n" + "y");
  for (const std::string& input : inputs) {
    dir_.WriteFile("L.TXT", input);
    for (const std::size_t capacity : {std::size_t{80}, std::size_t{1}}) {
      auto by_chars = files_.Open("L.TXT");
      auto by_lines = files_.Open("L.TXT");
      ASSERT_NE(by_chars, nullptr);
      ASSERT_NE(by_lines, nullptr);
      ASSERT_EQ(ReadAllLines(*by_lines, capacity, false),
                ReadAllLines(*by_chars, capacity, true))
          << "capacity " << capacity;
    }
  }
}

TEST_F(WindowsFilesTest, ReadBlockDeliversRawBytesAfterCharacterReads) {
  std::string bytes = "AB\r\n\x1a";
  for (int i = 0; i < 300000; ++i) bytes.push_back(static_cast<char>(i * 7));
  dir_.WriteFile("RAW.DAT", bytes);
  auto file = files_.Open("RAW.DAT");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->ReadChar(), 'A');
  std::string got = "A";
  for (const std::size_t count : {std::size_t{15}, std::size_t{70000},
                                  std::size_t{200000}, std::size_t{50000}}) {
    std::string block(count, '\0');
    block.resize(file->ReadBlock(block.data(), count));
    got += block;
  }
  EXPECT_EQ(got, bytes);
  EXPECT_TRUE(file->Eof());
  EXPECT_TRUE(file->Close());
  EXPECT_FALSE(file->Close());
}

TEST_F(WindowsFilesTest, WritesBytesAsTheyAreAndControlZOnlyToTextFiles) {
  // No runtime adds a CR before an LF or stops at a byte 26.
  const std::string bytes = std::string("A\nB\r\n\x1a\0C", 9);
  for (const FileKind kind : {FileKind::kText, FileKind::kBinary}) {
    auto file = files_.Create("OUT.DAT", kind);
    ASSERT_NE(file, nullptr);
    file->WriteText(bytes.substr(0, 4));
    file->WriteChar(bytes[4]);
    file->WriteBlock(bytes.data() + 5, bytes.size() - 5);
    EXPECT_TRUE(file->Close());
    EXPECT_TRUE(file->Commit());
    EXPECT_EQ(file->FailureReason(), "");
    EXPECT_EQ(dir_.ReadFile("OUT.DAT"),
              kind == FileKind::kText ? bytes + '\x1a' : bytes);
  }
}

TEST_F(WindowsFilesTest, LargeOutputArrivesWholeAndInOrder) {
  std::string expected;
  auto file = files_.Create("BIG.LST", FileKind::kBinary);
  ASSERT_NE(file, nullptr);
  for (int i = 0; i < 20000; ++i) {
    const std::string line = "line " + std::to_string(i) + "\r\n";
    file->WriteText(line);
    expected += line;
  }
  const std::string block(200000, 'b');
  file->WriteBlock(block.data(), block.size());
  expected += block;
  EXPECT_TRUE(file->Close());
  EXPECT_TRUE(file->Commit());
  EXPECT_EQ(dir_.ReadFile("BIG.LST"), expected);
}

// Bytes formed in reserved room arrive in order with those written, across
// buffer flushes; nothing reserved reaches a closed file.
TEST_F(WindowsFilesTest, ReservedRoomWritesWhatIsFormedThere) {
  auto file = files_.Create("ROOM.S", FileKind::kBinary);
  ASSERT_NE(file, nullptr);
  std::string expected;
  for (int i = 0; i < 40000; ++i) {
    const std::string piece = "L" + std::to_string(i);
    char* room = file->Reserve(OutputFile::kMaxReserve);
    std::memcpy(room, piece.data(), piece.size());
    room[piece.size()] = '#';  // scratch past what is kept
    file->Advance(piece.size());
    file->WriteChar(',');
    expected += piece + ",";
  }
  EXPECT_TRUE(file->Close());
  std::memcpy(file->Reserve(3), "XYZ", 3);
  file->Advance(3);
  EXPECT_TRUE(file->Commit());
  EXPECT_EQ(dir_.ReadFile("ROOM.S"), expected);
}

TEST_F(WindowsFilesTest, OutputTakesItsNameOnlyAtCommit) {
  dir_.WriteFile("PROG.LST", "old listing");
  // Unclosed, or closed but not committed: the old file stays and
  // no temporary file is left.
  for (const int stage : {0, 1}) {
    auto file = files_.Create("PROG.LST", FileKind::kText);
    ASSERT_NE(file, nullptr);
    file->WriteText("new");
    EXPECT_EQ(dir_.ReadFile("PROG.LST"), "old listing");
    if (stage == 1) {
      EXPECT_TRUE(file->Close());
    }
    file.reset();
    EXPECT_EQ(dir_.ReadFile("PROG.LST"), "old listing");
    EXPECT_EQ(Names(), (std::vector<std::string>{"PROG.LST"}));
  }
  auto file = files_.Create("PROG.LST", FileKind::kText);
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(file->Commit());  // not closed yet
  file->WriteText("new");
  EXPECT_TRUE(file->Close());
  EXPECT_FALSE(file->Close());
  EXPECT_TRUE(file->Commit());
  EXPECT_FALSE(file->Commit());
  EXPECT_EQ(dir_.ReadFile("PROG.LST"), "new\x1a");
  EXPECT_EQ(Names(), (std::vector<std::string>{"PROG.LST"}));
  // A new name appears only at the commit as well.
  auto fresh = files_.Create("NEW.S", FileKind::kText);
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(dir_.Exists("NEW.S"));
  EXPECT_TRUE(fresh->Close());
  EXPECT_TRUE(fresh->Commit());
  EXPECT_EQ(dir_.ReadFile("NEW.S"), "\x1a");
}

TEST_F(WindowsFilesTest, ReadOnlyFileIsNotReplaced) {
  dir_.WriteFile("PROG.S", "kept");
  ASSERT_TRUE(::SetFileAttributesA(dir_.PathOf("PROG.S").c_str(),
                                   FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(files_.Create("PROG.S", FileKind::kText), nullptr);
  EXPECT_EQ(dir_.ReadFile("PROG.S"), "kept");
  ::SetFileAttributesA(dir_.PathOf("PROG.S").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(WindowsFilesTest, CommitFailureNamesTheReasonAndLeavesNoTemporaryFile) {
  // The final name turns into a folder before the commit: the move fails.
  auto file = files_.Create("PROG.LST", FileKind::kText);
  ASSERT_NE(file, nullptr);
  std::filesystem::create_directories(dir_.PathOf("PROG.LST"));
  EXPECT_TRUE(file->Close());
  EXPECT_FALSE(file->Commit());
  EXPECT_NE(file->FailureReason(), "");
  EXPECT_TRUE(std::filesystem::is_directory(dir_.PathOf("PROG.LST")));
  EXPECT_EQ(Names(), std::vector<std::string>{});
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

TEST_F(WindowsFilesTest, DrivesMapToTheProgramAndDataFolders) {
  dir_.WriteFile("progdir/OPCODE.DAT", "program's");
  dir_.WriteFile("datadir/OPCODE.DAT", "installed");
  dir_.WriteFile("OPCODE.DAT", "working");
  EXPECT_EQ(ReadThrough("A:OPCODE.DAT"), "program's");
  EXPECT_EQ(ReadThrough("a:\\opcode.dat"), "program's");
  EXPECT_EQ(ReadThrough("B:/OPCODE.DAT"), "installed");
  EXPECT_EQ(ReadThrough("OPCODE.DAT"), "working");
  EXPECT_EQ(ReadThrough("A:"), "<none>");
  // A drive without a folder holds no files; a relative data folder is
  // taken from the program folder.
  WindowsFileSystem bare(dir_.Path(), "", "datadir");
  EXPECT_EQ(bare.Open("A:OPCODE.DAT"), nullptr);
  EXPECT_EQ(bare.Open("B:OPCODE.DAT"), nullptr);
  WindowsFileSystem relative("", dir_.Path(), "datadir");
  auto installed = relative.Open("B:OPCODE.DAT");
  ASSERT_NE(installed, nullptr);
  EXPECT_EQ(installed->ReadChar(), 'i');
}

TEST_F(WindowsFilesTest, SameFileSeesThroughCaseAndDrives) {
  dir_.WriteFile("PROG.ASM", "a");
  dir_.WriteFile("OTHER.ASM", "b");
  dir_.WriteFile("progdir/TABLE.DAT", "c");
  EXPECT_TRUE(files_.SameFile("PROG.ASM", "prog.asm"));
  EXPECT_TRUE(files_.SameFile("PROG.ASM", dir_.PathOf("PROG.ASM")));
  EXPECT_TRUE(files_.SameFile("A:TABLE.DAT", "PROGDIR\\table.dat"));
  EXPECT_FALSE(files_.SameFile("PROG.ASM", "OTHER.ASM"));
  EXPECT_FALSE(files_.SameFile("PROG.ASM", "PROG.LST"));
  EXPECT_FALSE(files_.SameFile("PROG.LST", "PROG.ASM"));
  // Neither exists yet: the same place is the same file.
  EXPECT_TRUE(files_.SameFile("NEW.LST", "new.lst"));
  EXPECT_TRUE(files_.SameFile("A:NEW.S", "PROGDIR/NEW.S"));
  EXPECT_FALSE(files_.SameFile("NEW.LST", "NEW.S"));
}

TEST(WindowsProgramDirectory, IsTheFolderOfTheRunningProgram) {
  const std::filesystem::path dir = ProgramDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_TRUE(std::filesystem::exists(dir / "windows_platform_test.exe"));
}

// An anonymous pipe: the test writes what the console reads, or reads what
// the console wrote.
class Pipe {
 public:
  Pipe() {
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
    EXPECT_TRUE(::CreatePipe(&read_, &write_, &attributes, 0));
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  HANDLE ReadEnd() const { return read_; }
  HANDLE WriteEnd() const { return write_; }
  void Write(std::string_view bytes) {
    DWORD written = 0;
    EXPECT_TRUE(::WriteFile(write_, bytes.data(),
                            static_cast<DWORD>(bytes.size()), &written,
                            nullptr));
  }
  void CloseWrite() {
    if (write_ != nullptr) ::CloseHandle(write_);
    write_ = nullptr;
  }
  void CloseRead() {
    if (read_ != nullptr) ::CloseHandle(read_);
    read_ = nullptr;
  }
  // What is waiting in the pipe now, without blocking.
  std::string Available() {
    std::string bytes;
    DWORD waiting = 0;
    while (::PeekNamedPipe(read_, nullptr, 0, nullptr, &waiting, nullptr) &&
           waiting > 0) {
      std::string block(waiting, '\0');
      DWORD n = 0;
      if (!::ReadFile(read_, block.data(), waiting, &n, nullptr)) break;
      bytes.append(block, 0, n);
    }
    return bytes;
  }

 private:
  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
};

TEST(WindowsConsoleOutput, IsBufferedUntilFlushAndWrittenAsItIs) {
  Pipe out;
  WindowsConsole console(nullptr, out.WriteEnd());
  console.Write("Enter Source Filename: ");
  console.WriteChar('x');
  console.WriteLine("line");
  console.EndLine();
  EXPECT_EQ(out.Available(), "");
  console.Flush();
  // LF stays LF: the console text is the same bytes as on any machine.
  EXPECT_EQ(out.Available(), "Enter Source Filename: xline\n\n");
  // More than the buffer holds arrives whole and in order, read meanwhile
  // by another thread as a terminal would.
  const std::string big(40000, 'b');
  std::string got;
  std::thread reader([&] {
    char block[4096];
    DWORD n = 0;
    while (got.size() < 2 * big.size() + 2 &&
           ::ReadFile(out.ReadEnd(), block, sizeof block, &n, nullptr)) {
      got.append(block, n);
    }
  });
  console.WriteChar('<');
  console.Write(big);
  console.WriteLine(big);
  console.Flush();
  reader.join();
  EXPECT_EQ(got, "<" + big + big + "\n");
}

TEST(WindowsConsoleInput, FileNameAndKeysFromAPipe) {
  // As a batch file pipes them: the name with CR LF, then one byte per key
  // wait; ^C arrives as the byte 3; at the end each wait goes on.
  Pipe in;
  Pipe out;
  in.Write(
      "hello\r\nx\x03"
      "ABCDEFGHIJKLMNOPQRSTU\rnext\n");
  in.CloseWrite();
  WindowsConsole console(in.ReadEnd(), out.WriteEnd());
  console.Write("Enter Source Filename: ");
  EXPECT_EQ(console.ReadFileName(), "hello");
  // The prompt was flushed before the read.
  EXPECT_EQ(out.Available(), "Enter Source Filename: ");
  EXPECT_EQ(console.WaitKey(), 'x');
  EXPECT_EQ(console.WaitKey(), kControlC);
  EXPECT_EQ(console.ReadFileName(), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(console.ReadFileName(), "next");
  EXPECT_EQ(console.WaitKey(), ' ');
  EXPECT_EQ(console.WaitKey(), ' ');
  EXPECT_EQ(console.ReadFileName(), "");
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
