// The assembler's loaded opcode table and the mnemonic lookup over it.
#ifndef VASKO_OPTABLE_OPCODE_TABLE_H_
#define VASKO_OPTABLE_OPCODE_TABLE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/error_code.h"
#include "optable/opcode_record.h"
#include "platform/platform.h"

namespace vasko {

// A mnemonic as the lookup compares it: its characters before the
// terminator (at most nine), the first eight packed into one word with the
// first character lowest, zeros behind the end.
struct PackedMnemonic {
  std::uint64_t head = 0;
  char ninth = '\0';
  bool operator==(const PackedMnemonic&) const = default;
};

constexpr PackedMnemonic PackMnemonic(std::string_view name) {
  PackedMnemonic packed;
  constexpr std::size_t kHeadChars = sizeof packed.head;
  for (std::size_t i = 0; i < name.size() && i < kMnemonicSize; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c == 0) break;
    if (i < kHeadChars) {
      packed.head |= static_cast<std::uint64_t>(c) << (8 * i);
    } else {
      packed.ninth = static_cast<char>(c);
    }
  }
  return packed;
}

class OpcodeTable {
 public:
  // Empty until loaded: every record zero.
  OpcodeTable() { BuildIndex(); }

  // Tries "OPCODE.DAT", "A:OPCODE.DAT", "B:OPCODE.DAT" in this order. With
  // none found shows "Can't Find 'OPCODE.DAT'"; a file that cannot be read
  // whole is refused with a message naming it. Both stop the program.
  void LoadOpcodeTable(FileSystem& files, Console& console);

  // Takes these records as the loaded table, in the order given.
  void InstallTable(const std::array<OpcodeRecord, kOpcodeCount>& entries);

  // The entry that the binary search finds for the key; on a miss reports
  // kNoSuchOpcode at column.
  std::optional<OpcodeRecord> LookupOpcode(const PackedMnemonic& mnemonic,
                                           std::uint16_t column,
                                           ErrorSink& errors) const;
  // The same as the entry's position (from 0), kNotFound on a miss, so
  // that a caller can keep what it works out of an entry once; a miss is
  // the caller's to report.
  std::size_t FindOpcode(const PackedMnemonic& mnemonic) const {
    return Probe(mnemonic);
  }
  const OpcodeRecord& Entry(std::size_t position) const {
    return entries_[position];
  }
  // Whether the lookup finds an entry for the key; nothing is reported.
  bool HoldsMnemonic(const PackedMnemonic& mnemonic) const;

  // The binary search itself, halving over records 1 to 118: the position
  // (from 0) of the entry it meets, or kNotFound. LookupOpcode gives its
  // answer from an index built with it at load.
  static constexpr std::size_t kNotFound = kOpcodeCount;
  std::size_t SearchOpcode(const MnemonicKey& mnemonic) const;

 private:
  void BuildIndex();
  static std::size_t SlotOf(const PackedMnemonic& name);
  // The index's answer for the key: an entry's position or kNotFound.
  std::size_t Probe(const PackedMnemonic& name) const;

  // Open addressing over every name the table holds, each with the entry
  // the search finds for it (kNotFound for a name it cannot reach in a
  // table out of order). A name not held meets an empty slot, whose head
  // no name packs into (a character after a zero), so a probe compares
  // names only. One probe instead of the search's seven saves about 11% of
  // a run's instructions.
  static constexpr std::uint64_t kEmptyHead = std::uint64_t{1} << 8;
  struct Slot {
    PackedMnemonic name{kEmptyHead, '\0'};
    std::uint8_t entry = kNotFound;
  };
  static constexpr std::size_t kIndexSlots = 256;  // a power of two
  static_assert(kIndexSlots >= 2 * kOpcodeCount);
  static_assert(kNotFound <= 255);

  std::array<OpcodeRecord, kOpcodeCount> entries_{};
  std::array<Slot, kIndexSlots> index_{};
};

}  // namespace vasko

#endif  // VASKO_OPTABLE_OPCODE_TABLE_H_
