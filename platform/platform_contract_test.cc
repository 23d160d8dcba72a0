// What both implementations of the platform must do, run against the
// machine's own: text reads with their line ends and ^Z, writes, the commit
// or discard of an output, inputs that are regular files only, SameFile,
// reserved room, and the console's buffering and file-name read on pipes.
#include <algorithm>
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
#include "platform/native_files_test.h"
#include "platform/native_platform.h"
#include "platform/test_pipe.h"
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

class FilesContract : public NativeFilesTest {};

// One ReadLine result: the text stored and the end state after it.
struct LineSeen {
  std::string text;
  bool eof;
  friend bool operator==(const LineSeen&, const LineSeen&) = default;
};

std::ostream& operator<<(std::ostream& out, const LineSeen& r) {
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
// characters and leave the buffer alone past the slack it may use. One more
// read at the end gives nothing.
std::vector<LineSeen> ReadAllLines(InputFile& file, std::size_t capacity,
                                   bool by_chars) {
  constexpr char kUntouched = '@';
  constexpr std::size_t kSlack = 8;
  std::vector<LineSeen> lines;
  std::string buffer;
  for (int guard = 0; guard < 1 << 22; ++guard) {
    buffer.assign(capacity + kReadLineSlack + kSlack, kUntouched);
    const LineRead read = by_chars
                              ? ReadLineByChars(file, buffer.data(), capacity)
                              : file.ReadLine(buffer.data(), capacity);
    EXPECT_LE(read.length, capacity);
    EXPECT_EQ(buffer[read.length], '\0');
    EXPECT_EQ(read.ended, file.Eof());
    EXPECT_EQ(buffer.find_first_not_of(kUntouched, capacity + kReadLineSlack),
              std::string::npos);
    lines.push_back({buffer.substr(0, read.length), file.Eof()});
    if (file.Eof()) {
      const LineRead after =
          by_chars ? ReadLineByChars(file, buffer.data(), capacity)
                   : file.ReadLine(buffer.data(), capacity);
      EXPECT_EQ(after.length, 0u);
      EXPECT_TRUE(after.ended);
      EXPECT_TRUE(file.Eof());
      return lines;
    }
  }
  ADD_FAILURE() << "no end of file";
  return lines;
}

// Random text of lines: every line-end form and mix, empty lines, lines
// around the 80 kept and of thousands of characters, zero bytes, blanks,
// tabs, bytes above 127, control bytes one bit away from a line end or a
// ^Z, now and then a ^Z; the last line with or without its end.
std::string RandomLines(std::mt19937& random, std::size_t lines) {
  const std::size_t lengths[] = {0,  1,  2,  7,  15, 16,  17,  32,
                                 40, 79, 80, 81, 82, 160, 4000};
  const char* const ends[] = {"\r\n", "\r", "\n", "\n\r", "\r\r\n", "\n\n"};
  const char near_ends[] = {'\x08', '\x0B', '\x0E', '\x0F', '\x1B', '\x1D'};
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
      if (pick == 5) c = near_ends[random() % std::size(near_ends)];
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

TEST_F(FilesContract, ReadCharFoldsLineEndsAndStopsAtControlZ) {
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
      {std::string(70000, 'x') + "\r\ny", std::string(70000, 'x') + "|y#"},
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

TEST_F(FilesContract, LineEndSplitAcrossBufferRefillIsOneEndOfLine) {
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

TEST_F(FilesContract, ReadBlockDeliversRawBytesAndCountsShortReads) {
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

TEST_F(FilesContract, ReadCharThenReadBlockContinueFromTheSamePlace) {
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

TEST_F(FilesContract, ReadLineDeliversWhatTheCharacterReadsDeliver) {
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
      std::string(65535, 'x') + "\r\ny",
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

TEST_F(FilesContract, ReadLineKeepsTheFirstCharactersAndEndsAtTheFileEnd) {
  struct Case {
    std::string bytes;
    std::vector<LineSeen> lines;  // at capacity 4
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

TEST_F(FilesContract, ReadLineAndReadCharContinueFromTheSamePlace) {
  dir_.WriteFile("MIX.TXT",
                 "AB\r\nCD\rE\x1a"
                 "F");
  auto file = files_.Open("MIX.TXT");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->ReadChar(), 'A');
  constexpr std::size_t kCapacity = 8;
  char line[kCapacity + kReadLineSlack] = {};
  EXPECT_EQ(file->ReadLine(line, kCapacity).length, 1u);
  EXPECT_EQ(line[0], 'B');
  EXPECT_EQ(file->ReadChar(), 'C');
  EXPECT_EQ(file->ReadLine(line, kCapacity).length, 1u);
  EXPECT_EQ(line[0], 'D');
  EXPECT_FALSE(file->Eof());
  const LineRead last = file->ReadLine(line, kCapacity);
  EXPECT_EQ(last.length, 1u);
  EXPECT_TRUE(last.ended);
  EXPECT_EQ(line[0], 'E');
  EXPECT_TRUE(file->Eof());
  EXPECT_EQ(file->ReadChar(), 0);
}

TEST_F(FilesContract, ClosedFileReadsNothing) {
  dir_.WriteFile("C.TXT", "ABC");
  auto file = files_.Open("C.TXT");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->ReadChar(), 'A');
  EXPECT_TRUE(file->Close());
  EXPECT_EQ(file->ReadChar(), 0);
  EXPECT_TRUE(file->Eof());
  char c[1 + kReadLineSlack] = {};
  EXPECT_EQ(file->ReadBlock(c, 1), 0u);
  const LineRead read = file->ReadLine(c, 1);
  EXPECT_EQ(read.length, 0u);
  EXPECT_TRUE(read.ended);
  EXPECT_FALSE(file->Close());
}

TEST_F(FilesContract, OpenMatchesEachPathPartInAnyCase) {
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

TEST_F(FilesContract, NameWithAZeroByteNamesNoFile) {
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

TEST_F(FilesContract, OpenRefusesAFolder) {
  std::filesystem::create_directories(dir_.PathOf("FOLDER"));
  EXPECT_EQ(files_.Open("FOLDER"), nullptr);
  EXPECT_EQ(files_.Open("folder"), nullptr);
}

TEST_F(FilesContract, DrivePrefixesMapToProgramAndDataFolders) {
  dir_.WriteFile("progdir/OPCODE.DAT", "program");
  dir_.WriteFile("datadir/OPCODE.DAT", "data");
  dir_.WriteFile("OPCODE.DAT", "working");
  EXPECT_EQ(ReadThrough("OPCODE.DAT"), "working");
  EXPECT_EQ(ReadThrough("A:OPCODE.DAT"), "program");
  EXPECT_EQ(ReadThrough("a:opcode.dat"), "program");
  EXPECT_EQ(ReadThrough("A:\\OPCODE.DAT"), "program");
  EXPECT_EQ(ReadThrough("B:OPCODE.DAT"), "data");
  EXPECT_EQ(ReadThrough("b:Opcode.Dat"), "data");
  EXPECT_EQ(ReadThrough("B:/OPCODE.DAT"), "data");
  EXPECT_EQ(ReadThrough("A:"), "<none>");

  auto created = files_.Create("B:NEW.DAT", FileKind::kBinary);
  ASSERT_NE(created, nullptr);
  created->WriteText("b");
  EXPECT_TRUE(created->Close());
  EXPECT_TRUE(created->Commit());
  EXPECT_EQ(dir_.ReadFile("datadir/NEW.DAT"), "b");
}

TEST(FilesContractDrives, DriveWithoutFolderHoldsNoFiles) {
  TempDir dir;
  dir.WriteFile("OPCODE.DAT", "working");
  NativeFileSystem files(dir.Path(), "", "");
  EXPECT_EQ(files.Open("A:OPCODE.DAT"), nullptr);
  EXPECT_EQ(files.Open("B:OPCODE.DAT"), nullptr);
  EXPECT_EQ(files.Create("B:OPCODE.DAT", FileKind::kBinary), nullptr);
  EXPECT_NE(files.Open("OPCODE.DAT"), nullptr);
}

TEST(FilesContractDrives, RelativeDataFolderIsTakenFromTheProgramFolder) {
  TempDir dir;
  dir.WriteFile("share/vasko/OPCODE.DAT", "installed");
  std::filesystem::create_directories(dir.PathOf("bin"));
  NativeFileSystem files("", dir.PathOf("bin"), "../share/vasko");
  auto file = files.Open("B:OPCODE.DAT");
  ASSERT_NE(file, nullptr);
  char bytes[16] = {};
  EXPECT_EQ(std::string(bytes, file->ReadBlock(bytes, sizeof bytes)),
            "installed");
  NativeFileSystem no_program("", "", "../share/vasko");
  EXPECT_EQ(no_program.Open("B:OPCODE.DAT"), nullptr);
}

TEST_F(FilesContract, CloseAddsControlZToTextFilesOnly) {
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

TEST_F(FilesContract, LargeOutputArrivesWholeAndInOrder) {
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
TEST_F(FilesContract, ReservedRoomWritesWhatIsFormedThere) {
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

TEST_F(FilesContract, CreateFindsFoldersInAnyCaseAndFailsWithoutThem) {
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

TEST_F(FilesContract, OutputTakesItsNameOnlyAtCommit) {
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
TEST_F(FilesContract, UncommittedOutputIsDiscarded) {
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

TEST_F(FilesContract, OutputsOfOneNameAtOnceEachArriveWhole) {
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

// A temporary name already taken, as by a file a killed run of the same
// process id left, is skipped: the output still arrives, and that file stays
// as it was.
TEST_F(FilesContract, TakenTemporaryNameIsSkippedAndLeftAlone) {
  auto first = files_.Create("OUT.LST", FileKind::kBinary);
  ASSERT_NE(first, nullptr);
  const std::vector<std::string> names = dir_.Names();
  ASSERT_EQ(names.size(), 3u);
  const std::string& temp = names.front();  // the only name with a dot first
  ASSERT_TRUE(temp.starts_with(".OUT.LST.") && temp.ends_with("-0")) << temp;
  first.reset();
  // The name the next output of this run would take.
  const std::string left = temp.substr(0, temp.size() - 1) + "1";
  dir_.WriteFile(left, "left by a killed run");
  auto file = files_.Create("OUT.LST", FileKind::kBinary);
  ASSERT_NE(file, nullptr);
  file->WriteText("new");
  EXPECT_TRUE(file->Close());
  EXPECT_TRUE(file->Commit());
  EXPECT_EQ(dir_.ReadFile("OUT.LST"), "new");
  EXPECT_EQ(dir_.ReadFile(left), "left by a killed run");
  EXPECT_EQ(dir_.Names(),
            (std::vector<std::string>{left, "OUT.LST", "datadir", "progdir"}));
}

TEST_F(FilesContract, ReadBlockAfterCharacterReadsDeliversTheRest) {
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

TEST_F(FilesContract, WritesBytesAsTheyAreAndControlZOnlyToTextFiles) {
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

TEST_F(FilesContract, CommitComesOnlyAfterOneClose) {
  dir_.WriteFile("PROG.LST", "old listing");
  auto file = files_.Create("PROG.LST", FileKind::kText);
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(file->Commit());  // not closed yet
  file->WriteText("new");
  EXPECT_TRUE(file->Close());
  EXPECT_FALSE(file->Close());
  EXPECT_TRUE(file->Commit());
  EXPECT_FALSE(file->Commit());
  EXPECT_EQ(dir_.ReadFile("PROG.LST"), "new\x1a");
  // A new name appears only at the commit as well.
  auto fresh = files_.Create("NEW.S", FileKind::kText);
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(dir_.Exists("NEW.S"));
  EXPECT_TRUE(fresh->Close());
  EXPECT_FALSE(dir_.Exists("NEW.S"));
  EXPECT_TRUE(fresh->Commit());
  EXPECT_EQ(dir_.ReadFile("NEW.S"), "\x1a");
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"NEW.S", "PROG.LST",
                                                    "datadir", "progdir"}));
}

TEST_F(FilesContract, CommitFailureNamesTheReasonAndLeavesNoTemporaryFile) {
  // The final name turns into a folder before the commit: it cannot be
  // replaced.
  auto file = files_.Create("PROG.LST", FileKind::kText);
  ASSERT_NE(file, nullptr);
  std::filesystem::create_directories(dir_.PathOf("PROG.LST"));
  EXPECT_TRUE(file->Close());
  EXPECT_FALSE(file->Commit());
  EXPECT_NE(file->FailureReason(), "");
  EXPECT_TRUE(std::filesystem::is_directory(dir_.PathOf("PROG.LST")));
  EXPECT_EQ(dir_.Names(),
            (std::vector<std::string>{"PROG.LST", "datadir", "progdir"}));
}

// The rows that hold on every machine; case variants and links are each
// platform's own.
TEST_F(FilesContract, SameFileSeesThroughDrivesAndFolders) {
  dir_.WriteFile("PROG.ASM", "a");
  dir_.WriteFile("OTHER.ASM", "b");
  dir_.WriteFile("progdir/TABLE.DAT", "c");
  EXPECT_TRUE(files_.SameFile("PROG.ASM", "PROG.ASM"));
  EXPECT_TRUE(files_.SameFile("PROG.ASM", dir_.PathOf("PROG.ASM")));
  EXPECT_TRUE(files_.SameFile("A:TABLE.DAT", "PROGDIR/TABLE.DAT"));
  EXPECT_FALSE(files_.SameFile("PROG.ASM", "OTHER.ASM"));
  EXPECT_FALSE(files_.SameFile("PROG.ASM", "PROG.LST"));
  EXPECT_FALSE(files_.SameFile("PROG.LST", "PROG.ASM"));
  // Neither exists yet: the same place is the same file.
  EXPECT_TRUE(files_.SameFile("NEW.LST", "NEW.LST"));
  EXPECT_TRUE(files_.SameFile("A:NEW.S", "PROGDIR/NEW.S"));
  EXPECT_FALSE(files_.SameFile("NEW.LST", "NEW.S"));
}

// ---------------------------------------------------------------------------
// Console on pipes.

TEST(ConsoleContract, OutputIsBufferedUntilFlushAndKeptInOrder) {
  TestPipe in;
  TestPipe out;
  {
    NativeConsole console(in.ReadEnd(), out.WriteEnd());
    console.Write("Enter Source Filename: ");
    console.WriteChar('x');
    console.WriteLine("line");
    console.EndLine();
    EXPECT_EQ(out.Drain(), "");
    console.Flush();
    // LF stays LF: the console text is the same bytes on every machine.
    EXPECT_EQ(out.Drain(), "Enter Source Filename: xline\n\n");
    // More than the buffer holds arrives whole and in order, read meanwhile
    // by another thread as a terminal would.
    const std::string big(40000, 'b');
    const std::string want = "a" + big + big + "\nc";
    std::string got;
    std::thread reader([&] { got = out.Take(want.size()); });
    console.Write("a");
    console.Write(big);
    console.WriteLine(big);
    console.WriteChar('c');
    console.Flush();
    reader.join();
    EXPECT_EQ(got, want);
    console.Write("at the end");
  }
  EXPECT_EQ(out.Drain(), "at the end");
}

// WriteLine takes a shortcut while the buffer has room; at and across its
// end it must still give the text and the line end, in order.
TEST(ConsoleContract, WriteLineGivesTheTextAndALineEnd) {
  TestPipe in;
  TestPipe out;
  std::string want;
  for (int i = 0; i < 600; ++i) {
    want += std::string(static_cast<std::size_t>(i % 83),
                        static_cast<char>('a' + i % 26)) +
            "\n";
  }
  const std::string big(20000, 'b');
  want += "\n" + big + "\nc";
  std::string got;
  std::thread reader([&] { got = out.Take(want.size()); });
  {
    NativeConsole console(in.ReadEnd(), out.WriteEnd());
    for (int i = 0; i < 600; ++i) {
      console.WriteLine(std::string(static_cast<std::size_t>(i % 83),
                                    static_cast<char>('a' + i % 26)));
    }
    console.WriteLine(std::string_view());
    console.WriteLine(big);
    console.WriteChar('c');
  }
  reader.join();
  EXPECT_EQ(got, want);
}

// What is formed in reserved room arrives as if written, in order with
// the other writes, also where the room had to be made at the buffer's end;
// bytes formed past the advanced count are not shown. The same holds for a
// console that stages the room (the scripted one).
TEST(ConsoleContract, ReservedRoomShowsTheAdvancedBytesInOrder) {
  auto form = [](Console& console, std::string& want) {
    for (int i = 0; i < 900; ++i) {
      const auto count = static_cast<std::size_t>(i % 97);
      char* room = console.Reserve(Console::kMaxReserve);
      std::memset(room, '#', Console::kMaxReserve);
      std::memset(room, 'a' + i % 26, count);
      console.Advance(count);
      want.append(count, static_cast<char>('a' + i % 26));
      if (i % 7 == 0) {
        console.WriteChar('|');
        want += '|';
      }
    }
  };
  ScriptedConsole scripted;
  std::string want;
  form(scripted, want);
  EXPECT_EQ(scripted.Output(), want);
  TestPipe in;
  TestPipe out;
  std::string got;
  std::thread reader([&] { got = out.Take(want.size()); });
  {
    NativeConsole console(in.ReadEnd(), out.WriteEnd());
    std::string again;
    form(console, again);
  }
  reader.join();
  EXPECT_EQ(got, want);
}

TEST(ConsoleContract, FileNameKeepsFifteenCharactersOfOneLine) {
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
    TestPipe in;
    TestPipe out;
    ASSERT_TRUE(in.Put(c.typed));
    in.CloseWrite();
    NativeConsole console(in.ReadEnd(), out.WriteEnd());
    console.Write("prompt: ");
    EXPECT_EQ(console.ReadFileName(), c.name) << c.typed;
    EXPECT_EQ(out.Drain(), "prompt: ");
    EXPECT_EQ(console.WaitKey(), c.next_key) << c.typed;
  }
}

TEST(ConsoleContract, FileNameAndKeysFromAPipe) {
  // As a script pipes them: the name with CR LF, then one byte per key
  // wait; ^C arrives as the byte 3; at the end each wait goes on.
  TestPipe in;
  TestPipe out;
  ASSERT_TRUE(
      in.Put("hello\r\nx\x03"
             "ABCDEFGHIJKLMNOPQRSTU\rnext\n"));
  in.CloseWrite();
  NativeConsole console(in.ReadEnd(), out.WriteEnd());
  console.Write("Enter Source Filename: ");
  EXPECT_EQ(console.ReadFileName(), "hello");
  // The prompt was flushed before the read.
  EXPECT_EQ(out.Drain(), "Enter Source Filename: ");
  EXPECT_EQ(console.WaitKey(), 'x');
  EXPECT_EQ(console.WaitKey(), kControlC);
  EXPECT_EQ(console.ReadFileName(), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(console.ReadFileName(), "next");
  EXPECT_EQ(console.WaitKey(), ' ');
  EXPECT_EQ(console.WaitKey(), ' ');
  EXPECT_EQ(console.ReadFileName(), "");
}

TEST(ConsoleContract, KeyWaitOnAPipeReadsOneByteAndContinuesAtTheEnd) {
  TestPipe in;
  TestPipe out;
  ASSERT_TRUE(in.Put("a\x03"));
  in.CloseWrite();
  NativeConsole console(in.ReadEnd(), out.WriteEnd());
  console.Write("error shown");
  EXPECT_EQ(console.WaitKey(), 'a');
  EXPECT_EQ(out.Drain(), "error shown");
  EXPECT_EQ(console.WaitKey(), kControlC);
  // End of input: a key that continues, every time.
  EXPECT_EQ(console.WaitKey(), ' ');
  EXPECT_EQ(console.WaitKey(), ' ');
  EXPECT_EQ(console.ReadFileName(), "");
}

}  // namespace
}  // namespace vasko
