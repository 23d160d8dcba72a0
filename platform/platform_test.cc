#include <fcntl.h>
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
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/posix_platform.h"
#include "platform/test_platform.h"

namespace vasko {
namespace {

// What ReadChar delivers up to and including the end: each character, and
// '#' for the final 0 that comes with the end-of-file state.
std::string ReadAllChars(InputFile& file) {
  std::string seen;
  for (int guard = 0; guard < 1 << 22; ++guard) {
    EXPECT_FALSE(file.Eof());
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

class PosixFilesTest : public ::testing::Test {
 protected:
  PosixFilesTest()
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

  TempDir dir_;
  PosixFileSystem files_;
};

TEST_F(PosixFilesTest, ReadCharFoldsLineEndsAndStopsAtControlZ) {
  struct Case {
    std::string bytes;
    std::string chars;
  };
  // clang-format off
  const Case cases[] = {
      {"", "#"},
      {"AB", "AB#"},
      {"A\r\nB", "A|B#"},
      {"A\rB", "A|B#"},
      {"A\nB", "A|B#"},
      {"A\n\rB", "A||B#"},
      {"\r\r\n\n", "|||#"},
      {"A\r", "A|#"},
      {"AB\x1a" "CD", "AB#"},
      {"\x1a", "#"},
      {"A\r\x1a\n", "A|#"},
      {std::string("A\0B", 3), std::string("A\0B#", 4)},
      {"\t~\x7f", "\t~\x7f#"},
  };
  // clang-format on
  for (const Case& c : cases) {
    dir_.WriteFile("T.TXT", c.bytes);
    auto file = files_.Open("T.TXT");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ReadAllChars(*file), c.chars) << "bytes: " << c.bytes;
    // The end stays the end.
    EXPECT_EQ(file->ReadChar(), 0);
    EXPECT_TRUE(file->Eof());
    EXPECT_TRUE(file->Close());
  }
}

TEST_F(PosixFilesTest, LineEndSplitAcrossBufferRefillIsOneEndOfLine) {
  // A CR as the last byte of one buffer load and its LF as the first of the
  // next, for any buffer size up to 1 MiB that is a power of two.
  for (std::size_t size = 1024; size <= (1u << 20); size *= 2) {
    std::string bytes(size - 1, 'x');
    bytes += "\r\ny";
    dir_.WriteFile("BIG.TXT", bytes);
    auto file = files_.Open("BIG.TXT");
    ASSERT_NE(file, nullptr);
    std::string expected(size - 1, 'x');
    expected += "|y#";
    ASSERT_EQ(ReadAllChars(*file), expected) << size;
  }
}

TEST_F(PosixFilesTest, ReadBlockDeliversRawBytesAndCountsShortReads) {
  std::string bytes;
  for (int i = 0; i < 300000; ++i) bytes.push_back(static_cast<char>(i * 7));
  dir_.WriteFile("RAW.DAT", bytes);
  auto file = files_.Open("RAW.DAT");
  ASSERT_NE(file, nullptr);
  // Small, exact-buffer-crossing and very large blocks in a row.
  std::string got;
  for (const std::size_t count : {std::size_t{15}, std::size_t{70000},
                                  std::size_t{200000}, std::size_t{50000}}) {
    std::string block(count, '\0');
    const std::size_t n = file->ReadBlock(block.data(), count);
    block.resize(n);
    got += block;
  }
  EXPECT_EQ(got, bytes);
  EXPECT_TRUE(file->Eof());
  char more = 0;
  EXPECT_EQ(file->ReadBlock(&more, 1), 0u);
}

TEST_F(PosixFilesTest, ReadCharThenReadBlockContinueFromTheSamePlace) {
  dir_.WriteFile("MIX.DAT",
                 "AB\r\n\x1a"
                 "CD");
  auto file = files_.Open("MIX.DAT");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->ReadChar(), 'A');
  char rest[16] = {};
  EXPECT_EQ(file->ReadBlock(rest, sizeof rest), 6u);
  EXPECT_EQ(std::string(rest, 6),
            "B\r\n\x1a"
            "CD");
}

// One ReadLine result: the text stored and the end state after it.
struct LineRead {
  std::string text;
  bool eof;
  friend bool operator==(const LineRead&, const LineRead&) = default;
};

std::ostream& operator<<(std::ostream& out, const LineRead& r) {
  out << (r.eof ? "eof " : "    ") << r.text.size() << ":";
  for (const char c : r.text.substr(0, 40)) {
    if (c >= ' ' && c <= '~') {
      out << c;
    } else {
      out << "\\" << static_cast<int>(static_cast<unsigned char>(c));
    }
  }
  return out;
}

// Every line up to the end of the file, read with the file's own ReadLine
// or with the character reads; each call must store at most capacity
// characters and leave the rest of the buffer alone. One more read at the
// end gives nothing.
std::vector<LineRead> ReadAllLines(InputFile& file, std::size_t capacity,
                                   bool by_chars) {
  constexpr char kUntouched = '@';
  constexpr std::size_t kSlack = 8;
  std::vector<LineRead> lines;
  std::string buffer;
  for (int guard = 0; guard < 1 << 22; ++guard) {
    buffer.assign(capacity + kSlack, kUntouched);
    const std::size_t n = by_chars
                              ? ReadLineByChars(file, buffer.data(), capacity)
                              : file.ReadLine(buffer.data(), capacity);
    EXPECT_LE(n, capacity);
    EXPECT_EQ(buffer.find_first_not_of(kUntouched, n), std::string::npos);
    lines.push_back({buffer.substr(0, n), file.Eof()});
    if (file.Eof()) {
      EXPECT_EQ(by_chars ? ReadLineByChars(file, buffer.data(), capacity)
                         : file.ReadLine(buffer.data(), capacity),
                0u);
      EXPECT_TRUE(file.Eof());
      return lines;
    }
  }
  ADD_FAILURE() << "no end of file";
  return lines;
}

// Random text of lines: every line-end form and mix, empty lines, lines
// around the 80 kept and of thousands of characters, zero bytes, blanks,
// tabs and bytes above 127, now and then a ^Z; the last line with or
// without its end.
std::string RandomLines(std::mt19937& random, std::size_t lines) {
  const std::size_t lengths[] = {0, 1, 2, 7, 15, 40, 79, 80, 81, 82, 160, 4000};
  const char* const ends[] = {"\r\n", "\r", "\n", "\n\r", "\r\r\n", "\n\n"};
  std::string bytes;
  for (std::size_t i = 0; i < lines; ++i) {
    std::size_t length = lengths[random() % std::size(lengths)];
    if (random() % 4 == 0) length = random() % 100;
    for (std::size_t k = 0; k < length; ++k) {
      const unsigned pick = random() % 64;
      char c = static_cast<char>('A' + random() % 26);
      if (pick == 0) c = '\0';
      if (pick == 1) c = '\t';
      if (pick == 2) c = ' ';
      if (pick == 3) c = static_cast<char>(128 + random() % 128);
      if (pick == 4 && random() % 64 == 0) c = kEndOfFileByte;
      bytes.push_back(c);
    }
    if (i + 1 < lines || random() % 2 == 0) {
      bytes += ends[random() % std::size(ends)];
    }
  }
  return bytes;
}

// Lines whose given bytes stand just before and at each power of two from
// 1 KiB to 1 MiB, where a block read ends and the next begins.
std::string AcrossBlocks(std::mt19937& random, std::string_view marker) {
  std::string bytes;
  for (std::size_t boundary = 1024; boundary <= (1u << 20); boundary *= 2) {
    const std::size_t at = boundary - 1;
    while (bytes.size() + 200 < at) {
      bytes.append(random() % 120, 'x');
      bytes += "\r\n";
    }
    bytes.append(at - bytes.size(), 'y');
    bytes += marker;
    bytes += "z\n";
  }
  return bytes;
}

TEST_F(PosixFilesTest, ReadLineDeliversWhatTheCharacterReadsDeliver) {
  std::mt19937 random(2026);
  std::vector<std::string> inputs = {
      "",
      "\n",
      "\r",
      "\r\n",
      "\x1a",
      "A",
      "AB\x1a"
      "CD\nEF",
      "A\r\x1a\n",
      std::string("\0\0\n\0", 4),
      std::string(80, 'L') + "\r\n" + std::string(81, 'M') + "\rN",
      std::string(200000, 'Q') + "\n\r\n",
  };
  const std::string markers[] = {"\r\n", "\r",   "\n",
                                 "\n\r", "\x1a", std::string(1, '\0')};
  for (const std::string& marker : markers) {
    inputs.push_back(AcrossBlocks(random, marker));
  }
  for (int i = 0; i < 40; ++i) inputs.push_back(RandomLines(random, 600));
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    dir_.WriteFile("L.TXT", inputs[i]);
    for (const std::size_t capacity :
         {std::size_t{80}, std::size_t{0}, std::size_t{1}, std::size_t{5000}}) {
      auto by_chars = files_.Open("L.TXT");
      auto by_lines = files_.Open("L.TXT");
      ASSERT_NE(by_chars, nullptr);
      ASSERT_NE(by_lines, nullptr);
      const auto expected = ReadAllLines(*by_chars, capacity, true);
      ASSERT_EQ(ReadAllLines(*by_lines, capacity, false), expected)
          << "input " << i << ", capacity " << capacity;
      MemoryInputFile in_memory(inputs[i]);
      ASSERT_EQ(ReadAllLines(in_memory, capacity, false), expected)
          << "in memory: input " << i << ", capacity " << capacity;
    }
  }
}

TEST_F(PosixFilesTest, ReadLineKeepsTheFirstCharactersAndEndsAtTheFileEnd) {
  struct Case {
    std::string bytes;
    std::vector<LineRead> lines;  // at capacity 4
  };
  // clang-format off
  const Case cases[] = {
      {"", {{"", true}}},
      {"AB\r\nCD", {{"AB", false}, {"CD", true}}},
      {"AB\n", {{"AB", false}, {"", true}}},
      {"\r\r\n\n\n\r", {{"", false}, {"", false}, {"", false}, {"", false},
                         {"", false}, {"", true}}},
      {"ABCDEF\rG", {{"ABCD", false}, {"G", true}}},
      {"ABCD\nEFGH", {{"ABCD", false}, {"EFGH", true}}},
      {"AB\x1a" "CD\n", {{"AB", true}}},
      {"ABCDE\x1a", {{"ABCD", true}}},
      {std::string("A\0B\n\0", 5), {{std::string("A\0B", 3), false},
                                    {std::string(1, '\0'), true}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    dir_.WriteFile("E.TXT", c.bytes);
    auto by_lines = files_.Open("E.TXT");
    auto by_chars = files_.Open("E.TXT");
    ASSERT_NE(by_lines, nullptr);
    ASSERT_NE(by_chars, nullptr);
    EXPECT_EQ(ReadAllLines(*by_lines, 4, false), c.lines) << c.bytes;
    EXPECT_EQ(ReadAllLines(*by_chars, 4, true), c.lines) << c.bytes;
  }
}

TEST_F(PosixFilesTest, ReadLineAndReadCharContinueFromTheSamePlace) {
  dir_.WriteFile("MIX.TXT",
                 "AB\r\nCD\rE\x1a"
                 "F");
  auto file = files_.Open("MIX.TXT");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->ReadChar(), 'A');
  char line[8] = {};
  EXPECT_EQ(file->ReadLine(line, sizeof line), 1u);
  EXPECT_EQ(line[0], 'B');
  EXPECT_EQ(file->ReadChar(), 'C');
  EXPECT_EQ(file->ReadLine(line, sizeof line), 1u);
  EXPECT_EQ(line[0], 'D');
  EXPECT_FALSE(file->Eof());
  EXPECT_EQ(file->ReadLine(line, sizeof line), 1u);
  EXPECT_EQ(line[0], 'E');
  EXPECT_TRUE(file->Eof());
  EXPECT_EQ(file->ReadChar(), 0);
}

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
  EXPECT_EQ(by_line->ReadLine(bytes, sizeof bytes), 0u);
  EXPECT_TRUE(by_line->Eof());
  EXPECT_FALSE(by_line->Close());
}

TEST_F(PosixFilesTest, ClosedFileReadsNothing) {
  dir_.WriteFile("C.TXT", "ABC");
  auto file = files_.Open("C.TXT");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->ReadChar(), 'A');
  EXPECT_TRUE(file->Close());
  EXPECT_EQ(file->ReadChar(), 0);
  EXPECT_TRUE(file->Eof());
  char c = 0;
  EXPECT_EQ(file->ReadBlock(&c, 1), 0u);
  EXPECT_EQ(file->ReadLine(&c, 1), 0u);
  EXPECT_FALSE(file->Close());
}

TEST_F(PosixFilesTest, OpenMatchesEachPathPartInAnyCase) {
  dir_.WriteFile("TEST.ASM", "upper");
  dir_.WriteFile("lower.asm", "lower");
  dir_.WriteFile("Sub/Deeper/MiXeD.Asm", "nested");
  struct Case {
    const char* name;
    const char* content;
  };
  // clang-format off
  const Case cases[] = {
      {"TEST.ASM", "upper"},       {"test.asm", "upper"},
      {"Test.Asm", "upper"},       {"LOWER.ASM", "lower"},
      {"lower.asm", "lower"},      {"SUB/DEEPER/MIXED.ASM", "nested"},
      {"sub/deeper/mixed.asm", "nested"},
      {"./SUB/../TEST.ASM", "upper"},
      {"TEST", "<none>"},          {"TEST.ASMX", "<none>"},
      {"SUB/MIXED.ASM", "<none>"}, {"NOSUCH/TEST.ASM", "<none>"},
      {"", "<none>"},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(ReadThrough(c.name), c.content) << c.name;
  }
  // An absolute path is matched part by part as well.
  EXPECT_EQ(ReadThrough(dir_.PathOf("SUB/DEEPER/mixed.ASM")), "nested");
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

TEST_F(PosixFilesTest, NameWithAZeroByteNamesNoFile) {
  // The system would see only the part before the zero: another file.
  dir_.WriteFile("SRC", "the source");
  const std::string names[] = {std::string("SRC\0.X", 6),
                               std::string("src\0", 4), std::string("A:\0", 3)};
  for (const std::string& name : names) {
    EXPECT_EQ(files_.Open(name), nullptr) << name.size();
    EXPECT_EQ(files_.Create(name, FileKind::kText), nullptr) << name.size();
    EXPECT_FALSE(files_.SameFile(name, "SRC")) << name.size();
  }
  EXPECT_EQ(dir_.ReadFile("SRC"), "the source");
}

TEST_F(PosixFilesTest, OpenRefusesAFolder) {
  std::filesystem::create_directories(dir_.PathOf("FOLDER"));
  EXPECT_EQ(files_.Open("FOLDER"), nullptr);
  EXPECT_EQ(files_.Open("folder"), nullptr);
}

TEST_F(PosixFilesTest, DrivePrefixesMapToProgramAndDataFolders) {
  dir_.WriteFile("progdir/OPCODE.DAT", "program");
  dir_.WriteFile("datadir/OPCODE.DAT", "data");
  dir_.WriteFile("OPCODE.DAT", "working");
  dir_.WriteFile("C:X", "plain");
  EXPECT_EQ(ReadThrough("OPCODE.DAT"), "working");
  EXPECT_EQ(ReadThrough("A:OPCODE.DAT"), "program");
  EXPECT_EQ(ReadThrough("a:opcode.dat"), "program");
  EXPECT_EQ(ReadThrough("A:\\OPCODE.DAT"), "program");
  EXPECT_EQ(ReadThrough("B:OPCODE.DAT"), "data");
  EXPECT_EQ(ReadThrough("b:Opcode.Dat"), "data");
  EXPECT_EQ(ReadThrough("A:"), "<none>");
  // Other letters are no drives: the name is taken as it stands.
  EXPECT_EQ(ReadThrough("C:X"), "plain");

  auto created = files_.Create("B:NEW.DAT", FileKind::kBinary);
  ASSERT_NE(created, nullptr);
  created->WriteText("b");
  EXPECT_TRUE(created->Close());
  EXPECT_TRUE(created->Commit());
  EXPECT_EQ(dir_.ReadFile("datadir/NEW.DAT"), "b");
}

TEST(FileSystemDrives, DriveWithoutFolderHoldsNoFiles) {
  TempDir dir;
  dir.WriteFile("OPCODE.DAT", "working");
  PosixFileSystem files(dir.Path(), "", "");
  EXPECT_EQ(files.Open("A:OPCODE.DAT"), nullptr);
  EXPECT_EQ(files.Open("B:OPCODE.DAT"), nullptr);
  EXPECT_EQ(files.Create("B:OPCODE.DAT", FileKind::kBinary), nullptr);
  EXPECT_NE(files.Open("OPCODE.DAT"), nullptr);
}

TEST(FileSystemDrives, RelativeDataFolderIsTakenFromTheProgramFolder) {
  TempDir dir;
  dir.WriteFile("share/vasko/OPCODE.DAT", "installed");
  std::filesystem::create_directories(dir.PathOf("bin"));
  PosixFileSystem files("", dir.PathOf("bin"), "../share/vasko");
  auto file = files.Open("B:OPCODE.DAT");
  ASSERT_NE(file, nullptr);
  char bytes[16] = {};
  EXPECT_EQ(std::string(bytes, file->ReadBlock(bytes, sizeof bytes)),
            "installed");
  PosixFileSystem no_program("", "", "../share/vasko");
  EXPECT_EQ(no_program.Open("B:OPCODE.DAT"), nullptr);
}

TEST_F(PosixFilesTest, CloseAddsControlZToTextFilesOnly) {
  auto text = files_.Create("OUT.LST", FileKind::kText);
  auto binary = files_.Create("OUT.DAT", FileKind::kBinary);
  ASSERT_NE(text, nullptr);
  ASSERT_NE(binary, nullptr);
  for (OutputFile* f : {text.get(), binary.get()}) {
    f->WriteChar('A');
    f->WriteText("BC\r\n");
    f->WriteBlock("\0D", 2);
  }
  EXPECT_TRUE(text->Close());
  EXPECT_TRUE(binary->Close());
  EXPECT_TRUE(text->Commit());
  EXPECT_TRUE(binary->Commit());
  EXPECT_EQ(dir_.ReadFile("OUT.LST"), std::string("ABC\r\n\0D\x1a", 8));
  EXPECT_EQ(dir_.ReadFile("OUT.DAT"), std::string("ABC\r\n\0D", 7));
  // Closing or committing twice fails and writes nothing more.
  EXPECT_FALSE(text->Close());
  EXPECT_FALSE(text->Commit());
  text->WriteChar('X');
  EXPECT_EQ(dir_.ReadFile("OUT.LST").size(), 8u);
}

TEST_F(PosixFilesTest, LargeOutputArrivesWholeAndInOrder) {
  std::string expected;
  auto file = files_.Create("BIG.S", FileKind::kText);
  ASSERT_NE(file, nullptr);
  for (int i = 0; i < 50000; ++i) {
    const std::string line = "S2" + std::to_string(i) + "\r\n";
    file->WriteText(line);
    file->WriteChar(static_cast<char>('a' + i % 26));
    expected += line;
    expected.push_back(static_cast<char>('a' + i % 26));
  }
  const std::string block(300000, 'z');
  file->WriteBlock(block.data(), block.size());
  expected += block;
  EXPECT_TRUE(file->Close());
  EXPECT_TRUE(file->Commit());
  EXPECT_EQ(dir_.ReadFile("BIG.S"), expected + "\x1a");
}

// Bytes formed in reserved room arrive in order with those written, across
// buffer flushes, on the real file and on a file without a buffer of its
// own; nothing reserved reaches a closed file.
TEST_F(PosixFilesTest, ReservedRoomWritesWhatIsFormedThere) {
  auto disk = files_.Create("ROOM.S", FileKind::kBinary);
  ASSERT_NE(disk, nullptr);
  MemoryOutputFile memory;
  std::string expected;
  for (OutputFile* f : {disk.get(), static_cast<OutputFile*>(&memory)}) {
    expected.clear();
    for (int i = 0; i < 40000; ++i) {
      const std::string piece = "L" + std::to_string(i);
      char* room = f->Reserve(OutputFile::kMaxReserve);
      std::memcpy(room, piece.data(), piece.size());
      room[piece.size()] = '#';  // scratch past what is kept
      f->Advance(piece.size());
      f->WriteChar(',');
      expected += piece + ",";
    }
  }
  EXPECT_EQ(memory.Bytes(), expected);
  EXPECT_TRUE(disk->Close());
  std::memcpy(disk->Reserve(3), "XYZ", 3);
  disk->Advance(3);
  EXPECT_TRUE(disk->Commit());
  EXPECT_EQ(dir_.ReadFile("ROOM.S"), expected);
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

TEST_F(PosixFilesTest, CreateFindsFoldersInAnyCaseAndFailsWithoutThem) {
  std::filesystem::create_directories(dir_.PathOf("Work"));
  auto file = files_.Create("WORK/PROG.LST", FileKind::kBinary);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->Close());
  EXPECT_TRUE(file->Commit());
  EXPECT_TRUE(dir_.Exists("Work/PROG.LST"));

  EXPECT_EQ(files_.Create("MISSING/PROG.LST", FileKind::kText), nullptr);
  EXPECT_EQ(files_.Create("Work", FileKind::kText), nullptr);
  EXPECT_EQ(files_.Create("", FileKind::kText), nullptr);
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

TEST_F(PosixFilesTest, OutputTakesItsNameOnlyAtCommit) {
  dir_.WriteFile("OUT.S", "previous");
  auto file = files_.Create("OUT.S", FileKind::kText);
  ASSERT_NE(file, nullptr);
  file->WriteText(std::string(200000, 'n'));
  EXPECT_EQ(dir_.ReadFile("OUT.S"), "previous");
  EXPECT_TRUE(file->Close());
  EXPECT_EQ(dir_.ReadFile("OUT.S"), "previous");
  EXPECT_TRUE(file->Commit());
  EXPECT_EQ(dir_.ReadFile("OUT.S"), std::string(200000, 'n') + "\x1a");
  EXPECT_FALSE(file->Commit()) << "only once";
  file.reset();
  EXPECT_EQ(dir_.ReadFile("OUT.S").size(), 200001u);
  EXPECT_EQ(dir_.Names(),
            (std::vector<std::string>{"OUT.S", "datadir", "progdir"}));
}

// Destroyed unclosed, or closed but never committed: the earlier file, or
// no file at all, stays, and the temporary file is gone.
TEST_F(PosixFilesTest, UncommittedOutputIsDiscarded) {
  dir_.WriteFile("OLD.LST", "previous");
  for (const bool close : {false, true}) {
    for (const char* name : {"OLD.LST", "NEW.LST"}) {
      auto file = files_.Create(name, FileKind::kText);
      ASSERT_NE(file, nullptr);
      file->WriteText("partial");
      if (close) {
        EXPECT_TRUE(file->Close());
      }
    }
  }
  EXPECT_EQ(dir_.ReadFile("OLD.LST"), "previous");
  EXPECT_EQ(dir_.Names(),
            (std::vector<std::string>{"OLD.LST", "datadir", "progdir"}));
}

TEST_F(PosixFilesTest, OutputsOfOneNameAtOnceEachArriveWhole) {
  auto first = files_.Create("ONE.S", FileKind::kBinary);
  auto second = files_.Create("ONE.S", FileKind::kBinary);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  first->WriteText("first");
  second->WriteText("second");
  EXPECT_TRUE(second->Close());
  EXPECT_TRUE(first->Close());
  EXPECT_TRUE(first->Commit());
  EXPECT_EQ(dir_.ReadFile("ONE.S"), "first");
  EXPECT_TRUE(second->Commit());
  EXPECT_EQ(dir_.ReadFile("ONE.S"), "second");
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

TEST_F(PosixFilesTest, SameFileSeesThroughCaseLinksAndDrives) {
  dir_.WriteFile("PROG.ASM", "source");
  dir_.WriteFile("OTHER.ASM", "source");
  dir_.WriteFile("progdir/TOOL.DAT", "x");
  ASSERT_EQ(
      link(dir_.PathOf("PROG.ASM").c_str(), dir_.PathOf("HARD.ASM").c_str()),
      0);
  ASSERT_EQ(symlink("PROG.ASM", dir_.PathOf("SOFT.ASM").c_str()), 0);
  EXPECT_TRUE(files_.SameFile("PROG.ASM", "PROG.ASM"));
  EXPECT_TRUE(files_.SameFile("prog.asm", "PROG.ASM"));
  EXPECT_TRUE(files_.SameFile("HARD.ASM", "PROG.ASM"));
  EXPECT_TRUE(files_.SameFile("soft.asm", "PROG.ASM"));
  EXPECT_TRUE(files_.SameFile("PROG.ASM", "SOFT.ASM"));
  EXPECT_TRUE(files_.SameFile("A:TOOL.DAT", "PROGDIR/TOOL.DAT"));
  // The second name is the one to be created: only its folders are
  // matched in any case.
  EXPECT_TRUE(files_.SameFile("A:TOOL.DAT", "ProgDir/TOOL.DAT"));
  EXPECT_FALSE(files_.SameFile("PROG.ASM", "prog.asm"));
  EXPECT_FALSE(files_.SameFile("A:TOOL.DAT", "PROGDIR/tool.dat"));
  EXPECT_FALSE(files_.SameFile("PROG.ASM", "OTHER.ASM"));
  EXPECT_FALSE(files_.SameFile("PROG.ASM", "PROG.LST"));
}

TEST(ProgramDirectoryTest, IsTheFolderOfTheRunningProgram) {
  const std::string dir = ProgramDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_TRUE(std::filesystem::equivalent(
      std::filesystem::path(dir) / "platform_test", "/proc/self/exe"));
}

// ---------------------------------------------------------------------------
// Console on pipes.

class Pipe {
 public:
  Pipe() {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    read_ = fds[0];
    write_ = fds[1];
    fcntl(read_, F_SETFL, O_NONBLOCK);
  }
  ~Pipe() {
    CloseWrite();
    close(read_);
  }
  int ReadEnd() const { return read_; }
  int WriteEnd() const { return write_; }
  void Put(std::string_view bytes) {
    ASSERT_EQ(write(write_, bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }
  void CloseWrite() {
    if (write_ >= 0) close(write_);
    write_ = -1;
  }
  // Whatever is in the pipe now.
  std::string Drain() const {
    std::string got;
    char buffer[4096];
    ssize_t n;
    while ((n = read(read_, buffer, sizeof buffer)) > 0) {
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

 private:
  int read_ = -1;
  int write_ = -1;
};

TEST(PosixConsoleOutput, IsBufferedUntilFlushAndKeptInOrder) {
  Pipe out;
  Pipe in;
  {
    PosixConsole console(in.ReadEnd(), out.WriteEnd());
    console.Write("Enter Source Filename: ");
    console.WriteChar('x');
    console.EndLine();
    EXPECT_EQ(out.Drain(), "");
    console.Flush();
    EXPECT_EQ(out.Drain(), "Enter Source Filename: x\n");
    const std::string big(40000, 'b');
    console.Write("a");
    console.Write(big);
    console.WriteChar('c');
    console.Flush();
    EXPECT_EQ(out.Drain(), "a" + big + "c");
    console.Write("at the end");
  }
  EXPECT_EQ(out.Drain(), "at the end");
}

// WriteLine takes a shortcut while the buffer has room; at and across its
// end it must still give the text and the line end, in order.
TEST(PosixConsoleOutput, WriteLineGivesTheTextAndALineEnd) {
  Pipe out;
  Pipe in;
  std::string want;
  {
    PosixConsole console(in.ReadEnd(), out.WriteEnd());
    for (int i = 0; i < 600; ++i) {
      const std::string line(static_cast<std::size_t>(i % 83),
                             static_cast<char>('a' + i % 26));
      console.WriteLine(line);
      want += line + "\n";
    }
    console.WriteLine(std::string_view());
    const std::string big(20000, 'b');
    console.WriteLine(big);
    console.WriteChar('c');
    want += "\n" + big + "\nc";
  }
  EXPECT_EQ(out.Drain(), want);
}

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

TEST(PosixConsoleInput, FileNameKeepsFifteenCharactersOfOneLine) {
  struct Case {
    std::string typed;
    std::string name;
    char next_key;
  };
  // clang-format off
  const Case cases[] = {
      {"test\nk", "test", 'k'},
      {"0123456789ABCDEFGHIJ\nk", "0123456789ABCDE", 'k'},
      {"0123456789ABCDE\nk", "0123456789ABCDE", 'k'},
      {"name\r\nk", "name", 'k'},
      {"name\rk", "name", 'k'},
      {"\nk", "", 'k'},
      {"  spaced  \n\n", "  spaced  ", '\n'},
      {"unended", "unended", ' '},
      {"", "", ' '},
  };
  // clang-format on
  for (const Case& c : cases) {
    Pipe in;
    Pipe out;
    in.Put(c.typed);
    in.CloseWrite();
    PosixConsole console(in.ReadEnd(), out.WriteEnd());
    // Reading from a blocking descriptor: clear the test pipe's flag.
    fcntl(in.ReadEnd(), F_SETFL, 0);
    console.Write("prompt: ");
    EXPECT_EQ(console.ReadFileName(), c.name) << c.typed;
    EXPECT_EQ(out.Drain(), "prompt: ");
    EXPECT_EQ(console.WaitKey(), c.next_key) << c.typed;
  }
}

TEST(PosixConsoleInput, KeyWaitOnAPipeReadsOneByteAndContinuesAtTheEnd) {
  Pipe in;
  Pipe out;
  in.Put("a\x03");
  in.CloseWrite();
  fcntl(in.ReadEnd(), F_SETFL, 0);
  PosixConsole console(in.ReadEnd(), out.WriteEnd());
  console.Write("error shown");
  EXPECT_EQ(console.WaitKey(), 'a');
  EXPECT_EQ(out.Drain(), "error shown");
  EXPECT_EQ(console.WaitKey(), kControlC);
  // End of input: a key that continues, every time.
  EXPECT_EQ(console.WaitKey(), ' ');
  EXPECT_EQ(console.WaitKey(), ' ');
  EXPECT_EQ(console.ReadFileName(), "");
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
  Pipe out;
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
  Pipe out;
  PosixConsole console(terminal.Slave(), out.WriteEnd());
  const std::string typed = "hello.asm and more\n";
  ASSERT_EQ(write(terminal.Master(), typed.data(), typed.size()),
            static_cast<ssize_t>(typed.size()));
  EXPECT_EQ(console.ReadFileName(), "hello.asm and m");
}

class KeyWaitSignal : public ::testing::TestWithParam<int> {};

// The terminal is put back and the unfinished output removed before the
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
    if (!output) _exit(1);
    output->WriteText("unfinished");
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
  Pipe out;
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
