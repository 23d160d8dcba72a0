/*
 * Runs the opcode table against real files in temporary folders and against tables installed
 * straight from memory. The file tests write the bytes of a table, load them through a native file
 * system and then look names up, so that one test passes through opening, decoding, indexing and
 * lookup. Where a table is out of order or repeats a name, the base word is set to the record's
 * number, which makes the answer tell the position it came from. The random test at the end holds
 * the index against the binary search, whose answers the index must reproduce.
 */
#include "optable/opcode_table.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/recording_errors.h"
#include "common/text.h"
#include "gtest/gtest.h"
#include "optable/opcode_file_bytes.h"
#include "optable/opcode_rows.h"
#include "platform/native_platform.h"
#include "platform/test_platform.h"

namespace vasko {
namespace {

// The key starts as zeros, so a name shorter than nine characters has a terminator behind it.
MnemonicKey Key(std::string_view name) {
  MnemonicKey key{};
  SetText(key, name);
  return key;
}

// The lookup of a key as the table file holds it, packed as code
// generation packs the opcode field.
std::optional<OpcodeRecord> Find(const OpcodeTable& table,
                                 const MnemonicKey& key, std::uint16_t column,
                                 ErrorSink& errors) {
  // The view covers the whole key, zeros included; PackMnemonic stops at the first zero, so the
  // length needs no working out here.
  return table.LookupOpcode(
      PackMnemonic(std::string_view(key.data(), key.size())), column, errors);
}

// A working folder, a program folder ("A:") and a data folder ("B:").
class OpcodeTableTest : public ::testing::Test {
 protected:
  // The three paths go to files_ before the folders exist; the body creates them before a test
  // opens a file. The order work, prog, data is the order in which the loader tries its names.
  OpcodeTableTest()
      : files_(dir_.PathOf("work"), dir_.PathOf("prog"), dir_.PathOf("data")) {
    for (const char* sub : {"work", "prog", "data"}) {
      std::filesystem::create_directories(dir_.PathOf(sub));
    }
  }

  // The rows with ABCD's base word marked, so a test can tell which copy
  // was loaded.
  static std::string MarkedTable(std::uint16_t mark) {
    // Row 0 is ABCD with base word 0xC100. The marks the tests pass differ from that and from 0,
    // which LoadedMark gives for a miss.
    auto rows = OpcodeRows();
    rows[0].BaseWord = mark;
    return OpcodeFileBytes(rows);
  }

  // Reads the mark back through the ordinary lookup. The sink is local, so a miss shows up as 0
  // and not as a report in the test's own sink.
  std::uint16_t LoadedMark() {
    RecordingErrors sink;
    const std::optional<OpcodeRecord> found =
        Find(table_, Key("ABCD"), 1, sink);
    return found ? found->BaseWord : 0;
  }

  // Loads, and returns the stop status or -1 when the load went through.
  int Load() {
    // A refused load ends in StopProgram, which arrives here as a ProgramStop exception, so the
    // test can go on to look at the console and the table.
    try {
      table_.LoadOpcodeTable(files_, console_);
    } catch (const ProgramStop& stop) {
      return stop.status;
    }
    return -1;
  }

  // Must stay ahead of files_: members are built in the order of declaration, and files_ takes its
  // paths from dir_.
  TempDir dir_;
  NativeFileSystem files_;
  ScriptedConsole console_;
  // One table serves repeated Load calls in a test; a load that succeeds replaces both the rows
  // and the index of the one before.
  OpcodeTable table_;
};

// Compares with the rows of OpcodeRows, so it shows that nothing is lost on the way through the
// file; the values themselves are pinned as literals in the next test.
TEST_F(OpcodeTableTest, FindsEveryEntryWithItsThreeWords) {
  dir_.WriteFile("work/OPCODE.DAT", OpcodeFileBytes());
  ASSERT_EQ(Load(), -1);
  EXPECT_EQ(console_.Output(), "");
  RecordingErrors sink;
  for (const OpcodeRecord& row : OpcodeRows()) {
    const std::optional<OpcodeRecord> found =
        Find(table_, row.Mnemonic, 9, sink);
    ASSERT_TRUE(found) << TextView(row.Mnemonic);
    EXPECT_EQ(found->BaseWord, row.BaseWord) << TextView(row.Mnemonic);
    EXPECT_EQ(found->FormatFlags, row.FormatFlags) << TextView(row.Mnemonic);
    EXPECT_EQ(found->OperandFlags, row.OperandFlags) << TextView(row.Mnemonic);
  }
  // Checked once after the loop: one report from a successful lookup would be enough to fail.
  EXPECT_TRUE(sink.reports.empty());
}

// Picks names that are easily confused: prefixes of one another such as ADD and ADDA or ST and
// STOP, two names with equal words (DBF and DBRA), and two that share the base word 0x4840 but
// differ in their flags (SWAP and PEA).
TEST_F(OpcodeTableTest, NeighboursAreToldApart) {
  dir_.WriteFile("work/OPCODE.DAT", OpcodeFileBytes());
  ASSERT_EQ(Load(), -1);
  struct Case {
    const char* name;
    std::uint16_t base, format, operand;
  };
  // clang-format off
  const Case cases[] = {
      {"ABCD", 0xC100, 0x0007, 0x0000}, {"ADD", 0xD000, 0x0200, 0x2000},
      {"ADDA", 0xD000, 0x0400, 0x0040}, {"ADDI", 0x0600, 0x0000, 0x0422},
      {"ADDQ", 0x5000, 0x0008, 0x0202}, {"ADDX", 0xD100, 0x0007, 0x0002},
      {"MOVE", 0x0000, 0x0000, 0x8008}, {"MOVEA", 0x0040, 0x0004, 0x0050},
      {"MOVEM", 0x4880, 0x0000, 0x4024}, {"MOVEP", 0x0008, 0x4000, 0x0020},
      {"MOVEQ", 0x7000, 0x0100, 0x0000}, {"DBF", 0x51C8, 0x0040, 0x0000},
      {"DBRA", 0x51C8, 0x0040, 0x0000}, {"SWAP", 0x4840, 0x0002, 0x0000},
      {"PEA", 0x4840, 0x0000, 0x0800},  {"ST", 0x50C0, 0x0000, 0x0400},
      {"STOP", 0x4E72, 0x0000, 0x0020}, {"UNLK", 0x4E58, 0x0002, 0x0000},
  };
  // clang-format on
  RecordingErrors sink;
  for (const Case& c : cases) {
    const std::optional<OpcodeRecord> found =
        Find(table_, Key(c.name), 1, sink);
    ASSERT_TRUE(found) << c.name;
    EXPECT_EQ(found->BaseWord, c.base) << c.name;
    EXPECT_EQ(found->FormatFlags, c.format) << c.name;
    EXPECT_EQ(found->OperandFlags, c.operand) << c.name;
  }
}

// The misses include a lower-case name, prefixes and extensions of real names, a trailing space, a
// byte above 127 and the empty name. The empty name packs to a head of 0, which differs from the
// head of an empty slot, so it is probed like any other key.
TEST_F(OpcodeTableTest, MissReportsNoSuchOpcodeAtTheColumnAndFindsNothing) {
  dir_.WriteFile("work/OPCODE.DAT", OpcodeFileBytes());
  ASSERT_EQ(Load(), -1);
  // clang-format off
  const char* const misses[] = {
      "MOVX",     "move",     "A",   "AAAA",    "ZZZZ",     "ABC",
      "ABCDE",    "UNLKX",    "",    "ADDQ.W",  "ILLEGALS", "MOVEMXYZ",
      "ADD ",     "\x80",     "UNL", "BRA.S",
  };
  // clang-format on
  std::uint16_t column = 10;
  // A new sink and a new column for each name, 10 up to 25, keep a report from being taken for
  // that of an earlier name.
  for (const char* name : misses) {
    RecordingErrors sink;
    EXPECT_FALSE(Find(table_, Key(name), column, sink)) << name;
    // The view points into a temporary key, which lives until the whole expression is evaluated;
    // by then its characters are packed.
    EXPECT_FALSE(table_.HoldsMnemonic(
        PackMnemonic(std::string_view(Key(name).data(), kMnemonicSize))))
        << name;
    ASSERT_EQ(sink.reports.size(), 1u) << name;
    EXPECT_EQ(sink.reports[0].column, column);
    EXPECT_EQ(sink.reports[0].code, ErrorCode::kNoSuchOpcode);
    ++column;
  }
}

TEST_F(OpcodeTableTest, KeyIsComparedUpToItsTerminatorOnly) {
  dir_.WriteFile("work/OPCODE.DAT", OpcodeFileBytes());
  ASSERT_EQ(Load(), -1);
  RecordingErrors sink;
  // The zero at index 3 ends the name, so this packs to the same value as plain RTS.
  const MnemonicKey with_rubbish = {'R', 'T', 'S', '\0', 'X',
                                    'Y', 'Z', 'W', 'V'};
  const std::optional<OpcodeRecord> found = Find(table_, with_rubbish, 1, sink);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->BaseWord, 0x4E75);
  // Nine characters and no terminator: no name is that long.
  const MnemonicKey unterminated = {'M', 'O', 'V', 'E', 'M',
                                    'M', 'M', 'M', 'M'};
  EXPECT_FALSE(Find(table_, unterminated, 1, sink));
  // One report in all: the RTS lookup before it added none.
  EXPECT_EQ(sink.reports.size(), 1u);
}

// Files are added from the last folder tried to the first, and the earlier ones stay in place.
// Each load therefore has to prefer the new file over those already there.
TEST_F(OpcodeTableTest, SearchesWorkingThenProgramThenDataFolder) {
  dir_.WriteFile("data/OPCODE.DAT", MarkedTable(0xB000));
  ASSERT_EQ(Load(), -1);
  EXPECT_EQ(LoadedMark(), 0xB000);

  dir_.WriteFile("prog/OPCODE.DAT", MarkedTable(0xA000));
  ASSERT_EQ(Load(), -1);
  EXPECT_EQ(LoadedMark(), 0xA000);

  // The name is matched in any case, as every file name is.
  dir_.WriteFile("work/opcode.dat", MarkedTable(0x1000));
  ASSERT_EQ(Load(), -1);
  EXPECT_EQ(LoadedMark(), 0x1000);
  EXPECT_EQ(console_.Output(), "");
}

TEST_F(OpcodeTableTest, MissingEverywhereStopsWithItsMessage) {
  EXPECT_EQ(Load(), kStopStatus);
  EXPECT_EQ(console_.Output(), "Can't Find 'OPCODE.DAT'\n");
  // The table is as constructed, with zero records, so ABCD is not found.
  EXPECT_EQ(LoadedMark(), 0);
}

TEST_F(OpcodeTableTest, IncompleteFileStopsNamingItAndLoadsNothing) {
  struct Case {
    const char* path;
    std::size_t size;
    const char* message;
  };
  const std::string full = OpcodeFileBytes();
  // clang-format off
  const Case cases[] = {
      {"work/OPCODE.DAT", 0, "Can't Read 'OPCODE.DAT' -- File Incomplete.\n"},
      {"work/OPCODE.DAT", 1769,
       "Can't Read 'OPCODE.DAT' -- File Incomplete.\n"},
      {"prog/OPCODE.DAT", 15,
       "Can't Read 'A:OPCODE.DAT' -- File Incomplete.\n"},
      {"data/OPCODE.DAT", 1000,
       "Can't Read 'B:OPCODE.DAT' -- File Incomplete.\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Each case needs its own folders: a file left in work by an earlier case would be opened
    // before the one in prog or data, and the message would name the wrong file.
    TempDir dir;
    for (const char* sub : {"work", "prog", "data"}) {
      std::filesystem::create_directories(dir.PathOf(sub));
    }
    // With size 0 the file still opens, so the loader reports it as incomplete and not as missing.
    dir.WriteFile(c.path, full.substr(0, c.size));
    NativeFileSystem files(dir.PathOf("work"), dir.PathOf("prog"),
                           dir.PathOf("data"));
    ScriptedConsole console;
    OpcodeTable table;
    // EXPECT_THROW checks the type alone, so the inner handler checks the status and throws the
    // exception on.
    EXPECT_THROW(
        {
          try {
            table.LoadOpcodeTable(files, console);
          } catch (const ProgramStop& stop) {
            EXPECT_EQ(stop.status, kStopStatus);
            throw;
          }
        },
        ProgramStop)
        << c.path << " " << c.size;
    EXPECT_EQ(console.Output(), c.message);
    // Not even the rows that were there.
    RecordingErrors sink;
    // ABCD is the first row, the one a short file is most likely to hold whole. It must still be
    // missing, because the loader installs its copy after the last record has been read.
    EXPECT_FALSE(Find(table, Key("ABCD"), 1, sink));
  }
}

// The loader neither sorts nor checks a table, so with a file that is out of
// order or holds a name twice, which entry a key meets depends on the probes:
// the middle is (low + high) / 2 over records 1 to 118, low or high moved past
// it.
TEST_F(OpcodeTableTest, SearchProbesTheRecordsOfTheHalvingOverOneTo118) {
  struct Case {
    const char* key;
    std::size_t record;  // 1 to 118, the only one given the key's name
    bool found;
  };
  // clang-format off
  const Case cases[] = {
      // Below every other name: 59, 29, 14, 7, 3, 1.
      {"A", 59, true}, {"A", 29, true}, {"A", 14, true}, {"A", 7, true},
      {"A", 3, true},  {"A", 1, true},  {"A", 60, false}, {"A", 2, false},
      // Above every other name: 59, 89, 104, 111, 115, 117, 118.
      {"Z", 89, true}, {"Z", 104, true}, {"Z", 111, true}, {"Z", 115, true},
      {"Z", 117, true}, {"Z", 118, true}, {"Z", 116, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Every record is named M except the one under test, so A always sends the search down and Z
    // up. With A at record 60 the first probe, 59, sets high to 58 and 60 is never met. With Z at
    // 116 the probe at 115 leaves 116 to 118, whose middle is 117, and the search moves on to 118.
    auto rows = OpcodeRows();
    for (std::size_t k = 0; k < rows.size(); ++k) {
      SetText(rows[k].Mnemonic, "M");
      // The record's number, from 1, so that the row found tells which probe met it.
      rows[k].BaseWord = static_cast<std::uint16_t>(k + 1);
    }
    SetText(rows[c.record - 1].Mnemonic, c.key);
    dir_.WriteFile("work/OPCODE.DAT", OpcodeFileBytes(rows));
    ASSERT_EQ(Load(), -1);
    RecordingErrors sink;
    const std::optional<OpcodeRecord> found = Find(table_, Key(c.key), 1, sink);
    // A name the search cannot reach still has a slot in the index, but its entry is kNotFound, so
    // the lookup answers as for a name not held.
    EXPECT_EQ(found.has_value(), c.found) << c.key << " at " << c.record;
    if (c.found && found) {
      EXPECT_EQ(found->BaseWord, c.record) << c.key;
    }
  }
}

// With 118 equal names the first middle, (1 + 118) / 2 = 59, already matches. The index keeps a
// single slot for the name and must hold that same record, not the first or the last.
TEST_F(OpcodeTableTest, NameHeldTwiceIsFoundWhereTheFirstProbeMeetsIt) {
  auto rows = OpcodeRows();
  for (std::size_t k = 0; k < rows.size(); ++k) {
    SetText(rows[k].Mnemonic, "NOP");
    rows[k].BaseWord = static_cast<std::uint16_t>(k + 1);
  }
  dir_.WriteFile("work/OPCODE.DAT", OpcodeFileBytes(rows));
  ASSERT_EQ(Load(), -1);
  RecordingErrors sink;
  const std::optional<OpcodeRecord> found = Find(table_, Key("NOP"), 1, sink);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->BaseWord, 59);
}

TEST_F(OpcodeTableTest, LongerFileUsesItsFirstRecords) {
  dir_.WriteFile("work/OPCODE.DAT", OpcodeFileBytes() + "trailing");
  ASSERT_EQ(Load(), -1);
  // 0xC100 is ABCD's own base word: the load reads its 118 records and leaves the bytes behind
  // them alone.
  EXPECT_EQ(LoadedMark(), 0xC100);
}

// A name of up to nine letters from a small alphabet, so that tables hold
// names twice and keys meet near misses; now and then rubbish behind the
// terminator, which the comparison never reads.
MnemonicKey RandomName(std::mt19937& random, std::size_t letters) {
  // A length of 0 gives the empty name, and a length of 9 fills the key and leaves no terminator.
  MnemonicKey key{};
  const std::size_t length = random() % 10;
  for (std::size_t i = 0; i < length; ++i) {
    key[i] = static_cast<char>('A' + random() % letters);
  }
  // The terminator stays at key[length] and the stray letter goes one behind it: for length 3,
  // key[3] is zero and key[4] is the letter. From length 8 on there is no room for one.
  if (length + 1 < key.size() && random() % 4 == 0) {
    key[length + 1] = static_cast<char>('A' + random() % 26);
  }
  return key;
}

// SearchOpcode is the reference and LookupOpcode, which answers from the index, has to agree with
// it even where a table is out of order. The seed is constant, so a failing round comes back on
// the next run.
TEST(OpcodeIndex, GivesTheAnswerOfTheSearchOnRandomTablesAndNames) {
  std::mt19937 random(118);
  const auto real = OpcodeRows();
  for (int round = 0; round < 400; ++round) {
    std::array<OpcodeRecord, kOpcodeCount> rows = real;
    // Between 2 and 6 letters; the fewer there are, the more names repeat.
    const std::size_t letters = 2 + round % 5;
    switch (round % 4) {
      case 0:  // the real table with a few records swapped
        // In rounds that 28 divides, such as round 0, there are no swaps and the real table is
        // tested as it stands.
        for (int swaps = round % 7; swaps > 0; --swaps) {
          std::swap(rows[random() % rows.size()], rows[random() % rows.size()]);
        }
        break;
      case 1:  // random names in no order
        for (OpcodeRecord& row : rows)
          row.Mnemonic = RandomName(random, letters);
        break;
      case 2:  // random names in order, many twice
        for (OpcodeRecord& row : rows)
          row.Mnemonic = RandomName(random, letters);
        // Sorted with repeats: the search may meet any of several equal names, and the index has
        // to give the same one.
        std::sort(rows.begin(), rows.end(),
                  [](const OpcodeRecord& a, const OpcodeRecord& b) {
                    return TextView(a.Mnemonic) < TextView(b.Mnemonic);
                  });
        break;
      case 3:  // the real names with random ones mixed in
        for (int k = 0; k < 20; ++k) {
          rows[random() % rows.size()].Mnemonic = RandomName(random, letters);
        }
        break;
    }
    // Numbered after the shuffling, so the base word tells the position in the final table. The
    // random flags show that the whole row comes from there.
    for (std::size_t k = 0; k < rows.size(); ++k) {
      rows[k].BaseWord = static_cast<std::uint16_t>(k + 1);
      rows[k].FormatFlags = static_cast<std::uint16_t>(random());
      rows[k].OperandFlags = static_cast<std::uint16_t>(random());
    }
    OpcodeTable table;
    table.InstallTable(rows);

    // 437 keys a round: the 118 names held, the 118 real names, 200 random ones and the empty
    // name. In a table out of order, even a name that is held can be a miss.
    std::vector<MnemonicKey> keys;
    for (const OpcodeRecord& row : rows) keys.push_back(row.Mnemonic);
    for (const OpcodeRecord& row : real) keys.push_back(row.Mnemonic);
    for (int k = 0; k < 200; ++k) keys.push_back(RandomName(random, letters));
    keys.push_back(MnemonicKey{});
    for (const MnemonicKey& key : keys) {
      const std::size_t expected = table.SearchOpcode(key);
      RecordingErrors sink;
      const std::optional<OpcodeRecord> found = Find(table, key, 9, sink);
      const std::string shown(key.data(), key.size());
      ASSERT_EQ(found.has_value(), expected != OpcodeTable::kNotFound)
          << "round " << round << " key " << shown;
      if (found) {
        // Positions count from 0 and base words from 1.
        ASSERT_EQ(found->BaseWord, expected + 1)
            << "round " << round << " key " << shown;
        EXPECT_EQ(found->FormatFlags, rows[expected].FormatFlags);
        EXPECT_EQ(found->OperandFlags, rows[expected].OperandFlags);
        EXPECT_TRUE(sink.reports.empty());
      } else {
        ASSERT_EQ(sink.reports.size(), 1u);
        EXPECT_EQ(sink.reports[0].column, 9);
        EXPECT_EQ(sink.reports[0].code, ErrorCode::kNoSuchOpcode);
      }
    }
  }
}

// This passes only while the rows are in strictly ascending order: a row added out of place, or a
// name given twice, leaves some record that the search does not meet at its own position.
TEST(OpcodeIndex, SearchMeetsEveryRealMnemonicAtItsOwnRecord) {
  OpcodeTable table;
  table.InstallTable(OpcodeRows());
  const auto rows = OpcodeRows();
  for (std::size_t k = 0; k < rows.size(); ++k) {
    EXPECT_EQ(table.SearchOpcode(rows[k].Mnemonic), k);
  }
  EXPECT_EQ(table.SearchOpcode(Key("MOVX")), OpcodeTable::kNotFound);
}

}  // namespace
}  // namespace vasko
