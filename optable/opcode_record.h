// The OPCODE.DAT record: one mnemonic with its base operation word and the
// two flag words that select its encoding rules; the file layout; the flag
// bits. Shared by the builder, which writes the file, and the assembler.
#ifndef VASKO_OPTABLE_OPCODE_RECORD_H_
#define VASKO_OPTABLE_OPCODE_RECORD_H_

#include <array>
#include <cstddef>
#include <cstdint>

namespace vasko {

inline constexpr std::size_t kOpcodeCount = 118;
inline constexpr std::size_t kMnemonicSize = 9;  // letters and a zero
inline constexpr std::size_t kRecordBytes = 15;
inline constexpr std::size_t kOpcodeFileBytes = kOpcodeCount * kRecordBytes;
inline constexpr char kOpcodeFileName[] = "OPCODE.DAT";

using MnemonicKey = std::array<char, kMnemonicSize>;

struct OpcodeRecord {
  MnemonicKey Mnemonic{};
  std::uint16_t BaseWord = 0;
  std::uint16_t FormatFlags = 0;
  std::uint16_t OperandFlags = 0;
};

using RecordBytes = std::array<unsigned char, kRecordBytes>;

// Bytes 0-8 the name (zeros behind its terminator), then the three words,
// each low byte first.
RecordBytes EncodeRecord(const OpcodeRecord& record);
OpcodeRecord DecodeRecord(const RecordBytes& bytes);

// FormatFlags: the rule that forms the operation word.
inline constexpr std::uint16_t kFmtBcdX = 0x0001;
inline constexpr std::uint16_t kFmtPair = 0x0002;
inline constexpr std::uint16_t kFmtAreg = 0x0004;
inline constexpr std::uint16_t kFmtQuick = 0x0008;
inline constexpr std::uint16_t kFmtShift = 0x0010;
inline constexpr std::uint16_t kFmtBranch = 0x0020;
inline constexpr std::uint16_t kFmtDbcc = 0x0040;
inline constexpr std::uint16_t kFmtTrap = 0x0080;
inline constexpr std::uint16_t kFmtMoveq = 0x0100;
inline constexpr std::uint16_t kFmtArith = 0x0200;
inline constexpr std::uint16_t kFmtAddrArith = 0x0400;
inline constexpr std::uint16_t kFmtCmp = 0x0800;
inline constexpr std::uint16_t kFmtEor = 0x1000;
inline constexpr std::uint16_t kFmtExt = 0x2000;
inline constexpr std::uint16_t kFmtMovep = 0x4000;
inline constexpr std::uint16_t kFmtExg = 0x8000;

// OperandFlags: the size-field kind and the effective-address rules.
inline constexpr std::uint16_t kOpBitNumber = 0x0001;
inline constexpr std::uint16_t kOpSizeField = 0x0002;
inline constexpr std::uint16_t kOpMovemSize = 0x0004;
inline constexpr std::uint16_t kOpMoveSize = 0x0008;
inline constexpr std::uint16_t kOpMovea = 0x0010;
inline constexpr std::uint16_t kOpImmForm = 0x0020;
inline constexpr std::uint16_t kOpAnySrc = 0x0040;
inline constexpr std::uint16_t kOpDataSrc = 0x0080;
inline constexpr std::uint16_t kOpDataDst = 0x0100;
inline constexpr std::uint16_t kOpAlterDst = 0x0200;
inline constexpr std::uint16_t kOpDataAlter = 0x0400;
inline constexpr std::uint16_t kOpControl = 0x0800;
inline constexpr std::uint16_t kOpLogic = 0x1000;
inline constexpr std::uint16_t kOpAddSub = 0x2000;
inline constexpr std::uint16_t kOpMovem = 0x4000;
inline constexpr std::uint16_t kOpMove = 0x8000;

// Operation words the encoder recognises by value.
inline constexpr std::uint16_t kWordJmp = 0x4EC0;
inline constexpr std::uint16_t kWordJsr = 0x4E80;
inline constexpr std::uint16_t kWordLink = 0x4E50;
inline constexpr std::uint16_t kWordSwap =
    0x4840;  // PEA too, told by OpControl
inline constexpr std::uint16_t kWordUnlk = 0x4E58;

}  // namespace vasko

#endif  // VASKO_OPTABLE_OPCODE_RECORD_H_
