#include "optable/opcode_table.h"

#include <memory>
#include <string_view>

namespace vasko {

namespace {

// The working folder first, then the program's folder, then the data folder.
constexpr std::string_view kTableNames[] = {"OPCODE.DAT", "A:OPCODE.DAT",
                                            "B:OPCODE.DAT"};

// Character by character by code, up to the terminator; a prefix first.
int CompareMnemonics(const MnemonicKey& a, const MnemonicKey& b) {
  for (std::size_t i = 0; i < kMnemonicSize; ++i) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
  return 0;
}

[[noreturn]] void StopWith(Console& console, std::string_view first,
                           std::string_view name, std::string_view last) {
  console.Write(first);
  console.Write(name);
  console.Write(last);
  console.EndLine();
  StopProgram(console);
}

}  // namespace

void OpcodeTable::LoadOpcodeTable(FileSystem& files, Console& console) {
  std::unique_ptr<InputFile> file;
  std::string_view opened;
  for (const std::string_view name : kTableNames) {
    file = files.Open(name);
    if (file != nullptr) {
      opened = name;
      break;
    }
  }
  if (file == nullptr) StopWith(console, "Can't Find '", kOpcodeFileName, "'");

  // Read into a copy so that a file cut short never leaves a table half
  // loaded: the assembler would encode with rows that do not exist.
  std::array<OpcodeRecord, kOpcodeCount> loaded{};
  bool complete = true;
  for (OpcodeRecord& entry : loaded) {
    RecordBytes bytes{};
    if (file->ReadBlock(bytes.data(), bytes.size()) != bytes.size()) {
      complete = false;
      break;
    }
    entry = DecodeRecord(bytes);
  }
  file->Close();
  if (!complete) {
    StopWith(console, "Can't Read '", opened, "' -- File Incomplete.");
  }
  InstallTable(loaded);
}

void OpcodeTable::InstallTable(
    const std::array<OpcodeRecord, kOpcodeCount>& entries) {
  entries_ = entries;
  BuildIndex();
}

void OpcodeTable::BuildIndex() {
  index_ = {};
  for (const OpcodeRecord& entry : entries_) {
    const PackedMnemonic name = PackMnemonic(
        std::string_view(entry.Mnemonic.data(), entry.Mnemonic.size()));
    std::size_t slot = SlotOf(name);
    while (index_[slot].name.head != kEmptyHead &&
           !(index_[slot].name == name)) {
      slot = (slot + 1) % kIndexSlots;
    }
    if (index_[slot].name == name) continue;  // a name held twice
    index_[slot].name = name;
    index_[slot].entry =
        static_cast<std::uint8_t>(SearchOpcode(entry.Mnemonic));
  }
}

std::size_t OpcodeTable::SlotOf(const PackedMnemonic& name) {
  // The head alone (about 4 instructions a line): a ninth character is
  // rare, and names that share their first eight meet in the next slots.
  constexpr std::uint64_t kSpread = 0x9E3779B97F4A7C15u;
  return static_cast<std::size_t>((name.head * kSpread) >> 56) % kIndexSlots;
}

std::optional<OpcodeRecord> OpcodeTable::LookupOpcode(
    const PackedMnemonic& name, std::uint16_t column, ErrorSink& errors) const {
  const std::size_t position = Probe(name);
  if (position == kNotFound) {
    errors.ReportError(column, ErrorCode::kNoSuchOpcode);
    return std::nullopt;
  }
  return entries_[position];
}

bool OpcodeTable::HoldsMnemonic(const PackedMnemonic& name) const {
  return Probe(name) != kNotFound;
}

std::size_t OpcodeTable::Probe(const PackedMnemonic& name) const {
  for (std::size_t slot = SlotOf(name);; slot = (slot + 1) % kIndexSlots) {
    const Slot& held = index_[slot];
    // kNotFound for a name the search misses.
    if (held.name == name) return held.entry;
    if (held.name.head == kEmptyHead) return kNotFound;
  }
}

std::size_t OpcodeTable::SearchOpcode(const MnemonicKey& mnemonic) const {
  // Records numbered 1 to 118 and halved exactly so: with a table file that
  // is out of order or holds a name twice, the entry found depends on it.
  int low = 1;
  int high = static_cast<int>(kOpcodeCount);
  while (low <= high) {
    const int middle = (low + high) / 2;
    const std::size_t k = static_cast<std::size_t>(middle - 1);
    const int order = CompareMnemonics(mnemonic, entries_[k].Mnemonic);
    if (order < 0) {
      high = middle - 1;
    } else if (order > 0) {
      low = middle + 1;
    } else {
      return k;
    }
  }
  return kNotFound;
}

}  // namespace vasko
