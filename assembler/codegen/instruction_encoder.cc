#include "assembler/codegen/instruction_encoder.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>

#include "assembler/operands/classify.h"
#include "assembler/operands/register_mask.h"
#include "optable/opcode_record.h"

namespace vasko {

namespace {

using Mode = OperandMode;

constexpr std::uint16_t kRegisterField = 0x7;
constexpr int kHighRegisterShift = 9;
constexpr int kModeShift = 3;
constexpr int kMoveModeShift = 6;
constexpr int kIndexRegShift = 12;
constexpr std::uint16_t kModeSeven = 0x0038;
constexpr std::uint16_t kMoveModeSeven = 0x01C0;
constexpr std::uint8_t kLastEaMode = 11;
constexpr std::uint8_t kModeSetBits = 16;
constexpr std::uint8_t kLastRegisterMode = 6;
constexpr std::uint8_t kFirstModeSeven = 7;

// Sets of operand kinds an effective-address field refuses (bit n = kind n).
constexpr std::uint16_t kForbidNone = 0x0000;
constexpr std::uint16_t kForbidDataSource = 0x0002;
constexpr std::uint16_t kForbidDataDest = 0x0802;
constexpr std::uint16_t kForbidAlterable = 0x0E00;
constexpr std::uint16_t kForbidDataAlterable = 0x0E02;
constexpr std::uint16_t kForbidMemoryAlterable = 0x0E03;
constexpr std::uint16_t kForbidControl = 0x081B;
constexpr std::uint16_t kForbidMovemToMemory = 0x0E0B;
constexpr std::uint16_t kForbidMovemToRegisters = 0x0813;
constexpr std::uint16_t kForbidMoveSource = 0xE000;

// Operation-word fields.
constexpr std::uint16_t kSizeFieldWord = 0x0040;
constexpr std::uint16_t kSizeFieldLong = 0x0080;
constexpr std::uint16_t kDirectionToMemory = 0x0100;
constexpr std::uint16_t kPredecrementPair = 0x0008;
constexpr std::uint16_t kShiftRegisterCount = 0x0020;
constexpr std::uint16_t kShiftKeepRegisterForm = 0xF9FF;
constexpr std::uint16_t kShiftKeepMemoryForm = 0xFFE7;
constexpr std::uint16_t kShiftMemorySize = 0x00C0;
constexpr std::uint16_t kDynamicBit = 0x0100;
constexpr std::uint16_t kStaticBit = 0x0800;
constexpr std::uint16_t kMovemLong = 0x0040;
constexpr std::uint16_t kMovemToRegisters = 0x0400;
constexpr std::uint16_t kNoStatusForm = 0x0400;
constexpr std::uint16_t kImmediateGroupKeep = 0xFF00;
constexpr std::uint16_t kToCcrField = 0x003C;
constexpr std::uint16_t kToSrField = 0x007C;
constexpr std::uint16_t kExgData = 0x0040;
constexpr std::uint16_t kExgAddress = 0x0048;
constexpr std::uint16_t kExgMixed = 0x0088;
constexpr std::uint16_t kLowByte = 0x00FF;

// Whole operation words of the special moves.
constexpr std::uint16_t kWordMoveToCcr = 0x44C0;
constexpr std::uint16_t kWordMoveToSr = 0x46C0;
constexpr std::uint16_t kWordMoveFromSr = 0x40C0;
constexpr std::uint16_t kWordMoveToUsp = 0x4E60;
constexpr std::uint16_t kWordMoveFromUsp = 0x4E68;

// Brief extension word of the indexed modes.
constexpr std::uint16_t kIndexAddressBit = 0x8000;
constexpr std::uint16_t kIndexLongBit = 0x0800;

constexpr std::int16_t kQuickMin = 1;
constexpr std::int16_t kQuickMax = 8;
constexpr std::int16_t kTrapMax = 15;
constexpr std::int16_t kByteMin = -128;
constexpr std::int16_t kByteMax = 127;
constexpr std::int16_t kRegisterBitMax = 31;
constexpr std::int16_t kMemoryBitMax = 7;

// The sizes an instruction has, as a set of OpSize values; none: unsized.
constexpr std::uint8_t kUnsized = 0;
constexpr std::uint8_t kAnySize = kSizeByte | kSizeWord | kSizeLong;

constexpr std::uint16_t kWordBranchLimit = 0x7FFF;
constexpr std::uint16_t kShortBranchLimit = 0x007F;
constexpr std::uint16_t kOperationWordDigits = 4;
constexpr std::uint16_t kBranchBaseOffset = 2;

constexpr std::uint16_t Reg(const OperandInfo& op) {
  return static_cast<std::uint16_t>(op.reg & kRegisterField);
}

constexpr std::uint16_t HighReg(const OperandInfo& op) {
  return static_cast<std::uint16_t>(Reg(op) << kHighRegisterShift);
}

constexpr bool Has(std::uint16_t flags, std::uint16_t bit) {
  return (flags & bit) != 0;
}

constexpr bool IsJump(std::uint16_t op_word) {
  return op_word == kWordJmp || op_word == kWordJsr;
}

// SR, CCR and USP: no effective-address field can name them.
constexpr bool IsSpecialRegister(Mode m) {
  return m == Mode::kStatusReg || m == Mode::kCondCodeReg ||
         m == Mode::kUserStackPtr;
}

// ADDI, ANDI, CMPI, EORI, ORI, SUBI: their data is always an immediate.
constexpr std::uint16_t kImmediateGroup =
    kOpSizeField | kOpDataAlter | kOpImmForm;

constexpr bool IsImmediateGroup(std::uint16_t operand_flags) {
  return (operand_flags & kImmediateGroup) == kImmediateGroup;
}

constexpr bool IsAbsolute(Mode m) {
  return m == Mode::kAbsShort || m == Mode::kAbsLong;
}

// The entries without flags: the returns, TRAPV, NOP, RESET, ILLEGAL.
constexpr bool IsBare(const LineState& s) {
  return s.FormatFlags == 0 && s.OperandFlags == 0;
}

// The sizes the 68000 has for the instruction in state, with its operands.
// Entries whose byte form is refused by their own rule (ADDA, MOVEA,
// MOVEM, MOVEP, EXT) and the branches, where a suffix picks the form,
// are left to those rules.
std::uint8_t SizesOf(const LineState& s) {
  const std::uint16_t fmt = s.FormatFlags;
  const std::uint16_t ops = s.OperandFlags;
  const Mode src = s.Src.mode;
  const Mode dst = s.Dst.mode;
  if (IsBare(s) || Has(fmt, kFmtTrap) || s.OpWord == kWordUnlk ||
      s.OpWord == kWordStop) {
    return kUnsized;
  }
  if (s.OpWord == kWordLink) return kSizeWord;
  if (s.OpWord == kWordSwap && !Has(ops, kOpControl)) return kSizeWord;
  if (Has(fmt, kFmtExg) || Has(fmt, kFmtMoveq)) return kSizeLong;
  if (Has(fmt, kFmtDbcc)) return kSizeWord;
  if (Has(fmt, kFmtBcdX) && !Has(ops, kOpSizeField)) return kSizeByte;
  if (Has(fmt, kFmtShift) && dst == Mode::kNoOperand) return kSizeWord;
  if (Has(ops, kOpDataSrc)) return kSizeWord;
  if (Has(ops, kOpControl)) {
    if (!IsJump(s.OpWord)) return kSizeLong;  // LEA, PEA
    // .S is the short absolute address, .L the long one.
    if (s.OpSize == kSizeByte) return IsAbsolute(src) ? kSizeByte : kUnsized;
    if (s.OpSize == kSizeLong) {
      return src == Mode::kAbsLong ? kSizeLong : kUnsized;
    }
    return kUnsized;
  }
  // Scc, NBCD, TAS.
  if (ops == kOpDataAlter && fmt == 0) return kSizeByte;
  if (Has(ops, kOpBitNumber)) {
    if (dst == Mode::kDataReg) return kSizeLong;
    return dst == Mode::kNoOperand ? kSizeByte | kSizeLong : kSizeByte;
  }
  if (Has(ops, kOpMove)) {
    if (dst == Mode::kCondCodeReg || dst == Mode::kStatusReg ||
        src == Mode::kStatusReg) {
      return kSizeWord;
    }
    if (dst == Mode::kUserStackPtr || src == Mode::kUserStackPtr) {
      return kSizeLong;
    }
  }
  if (IsImmediateGroup(ops) && !Has(s.OpWord, kNoStatusForm) &&
      src == Mode::kImmediate) {
    if (dst == Mode::kCondCodeReg) return kSizeByte;
    if (dst == Mode::kStatusReg) return kSizeWord;
  }
  return kAnySize;
}

// ---------------------------------------------------------------------------
// One line under encoding: the state, where its errors go, and what the
// rules hand on to the code parts.

class Encoding {
 public:
  Encoding(LineState& state, const SourceLine& line, ErrorSink& errors,
           const InstructionLayout& layout, LongHex address,
           std::string_view src_text, std::string_view dst_text)
      : s(state),
        line(line),
        layout(layout),
        address(address),
        srcText(src_text),
        dstText(dst_text),
        errors_(errors) {}

  LineState& s;
  const SourceLine& line;
  const InstructionLayout& layout;
  const LongHex address;  // of the operation word
  const std::string_view srcText;
  const std::string_view dstText;
  // MOVEM's mask word, and a branch's displacement word.
  std::uint16_t mask = 0;
  bool hasDisplacement = false;
  LongHex displacement{};

  OperandInfo& Src() { return s.Src; }
  OperandInfo& Dst() { return s.Dst; }

  void Report(std::uint16_t column, ErrorCode code) {
    errors_.ReportError(column, code);
  }
  ErrorSink& Errors() { return errors_; }

  // An operand the rule needs is absent: one report at the opcode per line,
  // as an absent field has no column of its own.
  void Missing(const OperandInfo& op) {
    // Written but not classified: the classification has reported it.
    const bool written =
        (&op == &s.Src && s.SrcWritten) || (&op == &s.Dst && s.DstWritten);
    if (written || missing_reported_) return;
    missing_reported_ = true;
    Report(line.OpcodeColumn, ErrorCode::kOperandFormat);
  }
  void MissingEither() {
    if (s.Src.mode == Mode::kNoOperand) Missing(s.Src);
    if (s.Dst.mode == Mode::kNoOperand) Missing(s.Dst);
  }
  // An operand of the wrong kind, or absent.
  void Refuse(const OperandInfo& op, ErrorCode code) {
    if (op.mode == Mode::kNoOperand) {
      Missing(op);
    } else {
      Report(op.column, code);
    }
  }
  // An operand the instruction does not take: its extension words would be
  // emitted for nothing, or executed.
  void Unused(const OperandInfo& op) {
    if (op.mode != Mode::kNoOperand) {
      Report(op.column, ErrorCode::kOperandFormat);
    }
  }

  void SizeBits(std::uint16_t byte_bits, std::uint16_t word_bits,
                std::uint16_t long_bits) {
    switch (s.OpSize) {
      case kSizeByte: s.OpWord |= byte_bits; break;
      case kSizeLong: s.OpWord |= long_bits; break;
      default: s.OpWord |= word_bits; break;
    }
  }
  void ByteSizeError(std::uint16_t column) {
    if (s.OpSize == kSizeByte) Report(column, ErrorCode::kOperandSize);
  }

  // An immediate of the given operation size, read as signed.
  void CheckImmediate(const OperandInfo& op, std::uint8_t size) {
    if (size == kSizeLong) return;
    const std::optional<std::int16_t> v = LongHexToInt(op.value);
    if (!v || (size == kSizeByte && (*v < kByteMin || *v > kByteMax))) {
      Report(op.column, ErrorCode::kOperandSize);
    }
  }

  // The extension of an effective address: its range, and the index
  // register of the indexed modes into the brief word's high byte.
  void CheckExtension(OperandInfo& op) {
    const std::optional<std::int16_t> v = LongHexToInt(op.value);
    const bool fits = v.has_value();
    switch (op.mode) {
      case Mode::kAbsShort:
      case Mode::kDisplacement:
      case Mode::kPcDisplacement:
        if (!fits) Report(op.column, ErrorCode::kOperandSize);
        break;
      case Mode::kIndexed:
      case Mode::kPcIndexed: {
        if (!fits || *v < kByteMin || *v > kByteMax) {
          Report(op.column, ErrorCode::kOperandSize);
        }
        std::uint16_t brief = static_cast<std::uint16_t>(
            (op.indexReg & kRegisterField) << kIndexRegShift);
        if (op.indexKind == kIndexAddress) brief |= kIndexAddressBit;
        if (op.indexSize == kSizeLong) brief |= kIndexLongBit;
        const LongHex brief_hex(brief);
        // The high byte of the extension word names the index register;
        // the low byte keeps the displacement.
        op.value.SetCell(3, brief_hex.Cell(3));
        op.value.SetCell(4, brief_hex.Cell(4));
        break;
      }
      case Mode::kImmediate: CheckImmediate(op, s.OpSize); break;
      default: break;
    }
  }

  // The operand through the mode and register fields in bits 5-0, unless
  // forbidden names its kind.
  void EncodeEA(OperandInfo& op, std::uint16_t forbidden) {
    const std::uint8_t m = ModeNumber(op.mode);
    if (op.mode == Mode::kNoOperand) {
      Missing(op);
      return;
    }
    // Left unrefused, a special register would encode as D0.
    if ((m < kModeSetBits &&
         Has(forbidden, static_cast<std::uint16_t>(1u << m))) ||
        IsSpecialRegister(op.mode)) {
      Report(op.column, ErrorCode::kModeNotAllowed);
      return;
    }
    if (m > kLastEaMode) return;
    if (m <= kLastRegisterMode) {
      s.OpWord |= static_cast<std::uint16_t>((m << kModeShift) | Reg(op));
    } else {
      s.OpWord |=
          static_cast<std::uint16_t>(kModeSeven | (m - kFirstModeSeven));
    }
    CheckExtension(op);
  }

  // Count 1..8 of the quick and shift forms into bits 11-9.
  void EncodeQuickCount() {
    const std::optional<std::int16_t> v = LongHexToInt(s.Src.value);
    if (!v || *v < kQuickMin || *v > kQuickMax) {
      Report(line.SrcColumn, ErrorCode::kOperandSize);
      return;
    }
    // 8 is written as 0.
    if (*v < kQuickMax) {
      s.OpWord |= static_cast<std::uint16_t>(*v << kHighRegisterShift);
    }
  }

  // The distance from the word after the operation word to target, checked
  // against limit (grown by one backwards) and reported at column.
  LongHex RelativeDisplacement(LongHex target, std::uint16_t limit,
                               std::uint16_t column, bool short_form) {
    const LongHex base = address + LongHex(kBranchBaseOffset);
    // Instructions stand at even addresses: the 68000 takes an address
    // error on a branch to an odd one (a label after byte data, say).
    bool faulty = (target.Value() & 1u) != 0;
    const bool backward = target < base;
    // Backwards one more byte is in reach.
    const LongHex reach(backward ? limit + 1u : limit);
    const LongHex distance = backward ? base - target : target - base;
    // A short branch cannot reach the very next word: its zero byte would
    // announce a word displacement.
    if (target == base && short_form) faulty = true;
    if (distance > reach) faulty = true;
    if (faulty) Report(column, ErrorCode::kRelativeBranch);
    return backward ? LongHex() - distance : distance;
  }

  // Only an address is a target: a register or memory operand has no
  // value, or not the one the branch would go to.
  LongHex Target(const OperandInfo& op, std::uint16_t column,
                 std::uint16_t limit, bool short_form) {
    if (op.mode == Mode::kNoOperand) {
      // No target to measure: the line keeps its length.
      Missing(op);
    } else if (!IsAbsolute(op.mode)) {
      Report(column, ErrorCode::kModeNotAllowed);
    } else {
      return RelativeDisplacement(op.value, limit, column, short_form);
    }
    return LongHex{};
  }

 private:
  ErrorSink& errors_;
  bool missing_reported_ = false;
};

// ---------------------------------------------------------------------------
// The rules that are code: each forms part of the operation word and
// refuses what its instruction cannot take.

// "Operand Size error." at the opcode when the line names a size the
// instruction does not have.
void CheckSize(Encoding& e) {
  if (e.s.SizeWritten && (SizesOf(e.s) & e.s.OpSize) == 0) {
    e.Report(e.line.OpcodeColumn, ErrorCode::kOperandSize);
  }
}

// ABCD, SBCD, ADDX, SUBX: Dy,Dx or -(Ay),-(Ax); CMPM (Ay)+,(Ax)+.
void RegisterPair(Encoding& e) {
  OperandInfo& src = e.Src();
  OperandInfo& dst = e.Dst();
  e.s.OpWord |= static_cast<std::uint16_t>(Reg(src) | HighReg(dst));
  if (Has(e.s.FormatFlags, kFmtBcdX)) {
    if (src.mode == Mode::kDataReg) {
      if (dst.mode != Mode::kDataReg) {
        e.Refuse(dst, ErrorCode::kModeNotAllowed);
      }
    } else if (src.mode == Mode::kPreDecrement) {
      e.s.OpWord |= kPredecrementPair;
      if (dst.mode != Mode::kPreDecrement) {
        e.Refuse(dst, ErrorCode::kModeNotAllowed);
      }
    } else {
      e.Refuse(src, ErrorCode::kOperandFormat);
    }
  } else if (src.mode == Mode::kPostIncrement) {
    if (dst.mode != Mode::kPostIncrement) {
      e.Refuse(dst, ErrorCode::kModeNotAllowed);
    }
  } else {
    e.Refuse(src, ErrorCode::kOperandFormat);
  }
}

// ADDQ, SUBQ #1..8: the count in bits 11-9.
void QuickCount(Encoding& e) {
  if (e.Src().mode == Mode::kImmediate) {
    e.EncodeQuickCount();
  } else {
    e.Refuse(e.Src(), ErrorCode::kOperandFormat);
  }
}

// Shifts and rotates: Dx,Dy or #count,Dy in the register form, <ea> alone
// in the memory form.
void Shift(Encoding& e) {
  OperandInfo& src = e.Src();
  OperandInfo& dst = e.Dst();
  if (dst.mode == Mode::kDataReg) {
    e.s.OpWord = static_cast<std::uint16_t>(
        (e.s.OpWord & kShiftKeepRegisterForm) | Reg(dst));
    e.SizeBits(0, kSizeFieldWord, kSizeFieldLong);
    if (src.mode == Mode::kDataReg) {
      e.s.OpWord |=
          static_cast<std::uint16_t>(kShiftRegisterCount | HighReg(src));
    } else if (src.mode == Mode::kImmediate) {
      e.EncodeQuickCount();
    } else {
      e.Refuse(src, ErrorCode::kOperandFormat);
    }
  } else if (dst.mode == Mode::kNoOperand) {
    e.s.OpWord = static_cast<std::uint16_t>(
        (e.s.OpWord & kShiftKeepMemoryForm) | kShiftMemorySize);
    e.EncodeEA(src, kForbidMemoryAlterable);
  } else {
    e.Report(e.line.SrcColumn, ErrorCode::kOperandFormat);
  }
}

// TRAP #vector, 0..15 in bits 3-0.
void Trap(Encoding& e) {
  OperandInfo& src = e.Src();
  if (src.mode == Mode::kImmediate) {
    const std::optional<std::int16_t> v = LongHexToInt(src.value);
    if (v && *v >= 0 && *v <= kTrapMax) {
      e.s.OpWord |= static_cast<std::uint16_t>(*v);
    } else {
      e.Report(e.line.SrcColumn, ErrorCode::kOperandSize);
    }
  } else {
    e.Refuse(src, ErrorCode::kOperandFormat);
  }
  e.Unused(e.Dst());
}

// MOVEQ #data,Dn: the byte in bits 7-0.
void Moveq(Encoding& e) {
  OperandInfo& src = e.Src();
  OperandInfo& dst = e.Dst();
  if (src.mode == Mode::kImmediate && dst.mode == Mode::kDataReg) {
    const std::optional<std::int16_t> v = LongHexToInt(src.value);
    if (!v || *v < kByteMin || *v > kByteMax) {
      e.Report(e.line.SrcColumn, ErrorCode::kOperandSize);
    }
    e.s.OpWord |= static_cast<std::uint16_t>((src.value.Low16() & kLowByte) |
                                             HighReg(dst));
  } else {
    if (src.mode != Mode::kImmediate) {
      e.Refuse(src, ErrorCode::kOperandFormat);
    }
    if (dst.mode != Mode::kDataReg) e.Refuse(dst, ErrorCode::kOperandFormat);
  }
}

// ADD, SUB, AND, OR: Dn in bits 11-9, bit 8 set towards memory.
void Arith(Encoding& e) {
  OperandInfo& src = e.Src();
  OperandInfo& dst = e.Dst();
  if (dst.mode == Mode::kDataReg) {
    e.s.OpWord |= HighReg(dst);
    if (src.mode == Mode::kAddrReg) e.ByteSizeError(e.line.SrcColumn);
  } else {
    e.s.OpWord |= static_cast<std::uint16_t>(HighReg(src) | kDirectionToMemory);
  }
  e.SizeBits(0, kSizeFieldWord, kSizeFieldLong);
}

// MOVEP Dn,d(An) and d(An),Dn.
void Movep(Encoding& e) {
  OperandInfo& src = e.Src();
  OperandInfo& dst = e.Dst();
  if (src.mode == Mode::kDataReg && dst.mode == Mode::kDisplacement) {
    e.ByteSizeError(e.line.OpcodeColumn);
    e.SizeBits(0, 0x0180, 0x01C0);
    e.s.OpWord |= static_cast<std::uint16_t>(HighReg(src) | Reg(dst));
    e.CheckExtension(dst);
  } else if (src.mode == Mode::kDisplacement && dst.mode == Mode::kDataReg) {
    e.ByteSizeError(e.line.OpcodeColumn);
    e.SizeBits(0, 0x0100, 0x0140);
    e.s.OpWord |= static_cast<std::uint16_t>(Reg(src) | HighReg(dst));
    e.CheckExtension(src);
  } else if (src.mode == Mode::kNoOperand || dst.mode == Mode::kNoOperand) {
    e.MissingEither();
  } else {
    e.Report(e.line.SrcColumn, ErrorCode::kModeNotAllowed);
  }
}

// EXG: the data register always goes to bits 11-9.
void Exg(Encoding& e) {
  const OperandInfo& src = e.Src();
  const OperandInfo& dst = e.Dst();
  const Mode sm = src.mode;
  const Mode dm = dst.mode;
  if (sm == Mode::kDataReg && dm == Mode::kDataReg) {
    e.s.OpWord |=
        static_cast<std::uint16_t>(kExgData | HighReg(src) | Reg(dst));
  } else if (sm == Mode::kAddrReg && dm == Mode::kAddrReg) {
    e.s.OpWord |=
        static_cast<std::uint16_t>(kExgAddress | HighReg(src) | Reg(dst));
  } else if (sm == Mode::kAddrReg && dm == Mode::kDataReg) {
    e.s.OpWord |=
        static_cast<std::uint16_t>(kExgMixed | HighReg(dst) | Reg(src));
  } else if (sm == Mode::kDataReg && dm == Mode::kAddrReg) {
    e.s.OpWord |=
        static_cast<std::uint16_t>(kExgMixed | HighReg(src) | Reg(dst));
  } else if (sm == Mode::kNoOperand || dm == Mode::kNoOperand) {
    e.MissingEither();
  } else {
    e.Report(e.line.SrcColumn, ErrorCode::kModeNotAllowed);
  }
}

// The bit operations: the bit number from Dn (bits 11-9) or #.
void BitNumber(Encoding& e) {
  OperandInfo& src = e.Src();
  if (src.mode == Mode::kDataReg) {
    e.s.OpWord |= static_cast<std::uint16_t>(kDynamicBit | HighReg(src));
  } else if (src.mode == Mode::kImmediate) {
    e.s.OpWord |= kStaticBit;
  } else {
    e.Refuse(src, ErrorCode::kModeNotAllowed);
  }
}

// MOVEA <ea>,An: An in bits 11-9, no byte form.
void Movea(Encoding& e) {
  e.s.OpWord |= HighReg(e.Dst());
  // A data register would land in the address register's field; the other
  // kinds are refused with the source by the next rule.
  if (e.Dst().mode == Mode::kDataReg) {
    e.Report(e.line.DstColumn, ErrorCode::kModeNotAllowed);
  }
  e.ByteSizeError(e.line.OpcodeColumn);
  e.SizeBits(0, 0x3000, 0x2000);
}

// The immediate group, the bit operations and EOR: a data-alterable
// destination after # or Dn.
void DataAlterableDestination(Encoding& e) {
  const std::uint16_t ops = e.s.OperandFlags;
  OperandInfo& src = e.Src();
  OperandInfo& dst = e.Dst();
  if (IsImmediateGroup(ops) && src.mode != Mode::kImmediate &&
      src.mode != Mode::kNoOperand) {
    // Without # the processor would take the next word as the data.
    e.Report(e.line.SrcColumn, ErrorCode::kModeNotAllowed);
    if (dst.mode != Mode::kNoOperand) e.EncodeEA(dst, kForbidDataAlterable);
  } else if (dst.mode == Mode::kNoOperand) {
    e.Missing(dst);
  } else if (src.mode == Mode::kImmediate || src.mode == Mode::kDataReg) {
    // CCR and SR after an immediate are the status forms of a later rule.
    if (!(IsImmediateGroup(ops) && src.mode == Mode::kImmediate &&
          (dst.mode == Mode::kCondCodeReg || dst.mode == Mode::kStatusReg))) {
      e.EncodeEA(dst, kForbidDataAlterable);
    }
  } else {
    e.Refuse(src, ErrorCode::kModeNotAllowed);
  }
}

// AND, OR: <ea>,Dn or Dn,<ea>.
void Logic(Encoding& e) {
  OperandInfo& src = e.Src();
  OperandInfo& dst = e.Dst();
  if (dst.mode == Mode::kDataReg) {
    e.EncodeEA(src, kForbidDataSource);
  } else if (src.mode == Mode::kDataReg) {
    e.EncodeEA(dst, kForbidMemoryAlterable);
  } else if (src.mode == Mode::kNoOperand || dst.mode == Mode::kNoOperand) {
    e.MissingEither();
  } else {
    e.Report(e.line.SrcColumn, ErrorCode::kOperandFormat);
  }
}

// ADD, SUB: <ea>,Dn or Dn,<ea>.
void AddSub(Encoding& e) {
  OperandInfo& src = e.Src();
  OperandInfo& dst = e.Dst();
  if (dst.mode == Mode::kDataReg) {
    e.EncodeEA(src, kForbidNone);
    if (src.mode == Mode::kAddrReg) e.ByteSizeError(e.line.OpcodeColumn);
  } else if (src.mode == Mode::kDataReg) {
    e.EncodeEA(dst, kForbidMemoryAlterable);
  } else if (src.mode == Mode::kNoOperand || dst.mode == Mode::kNoOperand) {
    e.MissingEither();
  } else {
    e.Report(e.line.SrcColumn, ErrorCode::kModeNotAllowed);
  }
}

// MOVEM list,<ea> and <ea>,list: the list, the layout's mask, becomes the
// word after the operation word.
void Movem(Encoding& e) {
  OperandInfo& src = e.Src();
  OperandInfo& dst = e.Dst();
  switch (e.layout.Mask) {
    case MaskFrom::kSrc:
      e.EncodeEA(dst, kForbidMovemToMemory);
      e.mask = RegisterMask(e.srcText, dst.mode == Mode::kPreDecrement,
                            e.line.SrcColumn, e.Errors())
                   .value_or(e.mask);
      break;
    case MaskFrom::kDst:
      e.EncodeEA(src, kForbidMovemToRegisters);
      e.mask = RegisterMask(e.dstText, src.mode == Mode::kPreDecrement,
                            e.line.DstColumn, e.Errors())
                   .value_or(e.mask);
      e.s.OpWord |= kMovemToRegisters;
      break;
    case MaskFrom::kNone: e.Refuse(src, ErrorCode::kOperandFormat); break;
  }
}

// MOVE <ea>,<ea>: the destination's fields swapped, register in bits 11-9
// and mode in 8-6.
void GeneralMove(Encoding& e) {
  OperandInfo& src = e.Src();
  OperandInfo& dst = e.Dst();
  e.EncodeEA(src, kForbidMoveSource);
  if (src.mode == Mode::kAddrReg) e.ByteSizeError(e.line.SrcColumn);
  const std::uint8_t m = ModeNumber(dst.mode);
  if (m > kLastEaMode || dst.mode == Mode::kAddrReg ||
      dst.mode == Mode::kPcDisplacement || dst.mode == Mode::kPcIndexed ||
      dst.mode == Mode::kImmediate) {
    e.Refuse(dst, ErrorCode::kModeNotAllowed);
  } else if (m <= kLastRegisterMode) {
    e.s.OpWord |=
        static_cast<std::uint16_t>((m << kMoveModeShift) | HighReg(dst));
  } else {
    e.s.OpWord |= static_cast<std::uint16_t>(
        kMoveModeSeven | ((m - kFirstModeSeven) << kHighRegisterShift));
  }
  e.CheckExtension(dst);
}

// MOVE with SR, CCR or USP: a whole operation word of its own; else the
// general MOVE.
void Move(Encoding& e) {
  OperandInfo& src = e.Src();
  OperandInfo& dst = e.Dst();
  if (dst.mode == Mode::kCondCodeReg) {
    e.s.OpWord = kWordMoveToCcr;
    e.EncodeEA(src, kForbidDataSource);
  } else if (dst.mode == Mode::kStatusReg) {
    e.s.OpWord = kWordMoveToSr;
    e.EncodeEA(src, kForbidDataSource);
  } else if (src.mode == Mode::kStatusReg) {
    e.s.OpWord = kWordMoveFromSr;
    e.EncodeEA(dst, kForbidDataAlterable);
  } else if (dst.mode == Mode::kUserStackPtr) {
    e.s.OpWord = kWordMoveToUsp;
    if (src.mode == Mode::kAddrReg) {
      e.s.OpWord |= Reg(src);
    } else {
      e.Refuse(src, ErrorCode::kModeNotAllowed);
    }
  } else if (src.mode == Mode::kUserStackPtr) {
    e.s.OpWord = kWordMoveFromUsp;
    if (dst.mode == Mode::kAddrReg) {
      e.s.OpWord |= Reg(dst);
    } else {
      e.Refuse(dst, ErrorCode::kModeNotAllowed);
    }
  } else {
    GeneralMove(e);
  }
}

// The bit number: 0..31 of a data register, 0..7 of a byte in memory.
void BitNumberRange(Encoding& e) {
  const OperandInfo& src = e.Src();
  if (src.mode != Mode::kImmediate) return;
  const std::int16_t last =
      e.Dst().mode == Mode::kDataReg ? kRegisterBitMax : kMemoryBitMax;
  const std::optional<std::int16_t> v = LongHexToInt(src.value);
  if (!v || *v < 0 || *v > last) {
    e.Report(src.column, ErrorCode::kOperandSize);
  }
}

// The data of ADDI, ANDI, CMPI, EORI, ORI and SUBI, of the operation size;
// the condition codes are a byte, the status register a word.
void ImmediateData(Encoding& e) {
  const OperandInfo& src = e.Src();
  if (src.mode != Mode::kImmediate) return;
  std::uint8_t size = e.s.OpSize;
  if (!Has(e.s.OpWord, kNoStatusForm)) {
    if (e.Dst().mode == Mode::kCondCodeReg) size = kSizeByte;
    if (e.Dst().mode == Mode::kStatusReg) size = kSizeWord;
  }
  e.CheckImmediate(src, size);
}

// ANDI, EORI, ORI #data to CCR or SR: the status forms have no size field.
void ImmediateToStatus(Encoding& e) {
  const Mode dst = e.Dst().mode;
  if (e.Src().mode != Mode::kImmediate) return;
  if (dst != Mode::kCondCodeReg && dst != Mode::kStatusReg) return;
  if (Has(e.s.OpWord, kNoStatusForm)) {
    e.Report(e.line.DstColumn, ErrorCode::kModeNotAllowed);
    return;
  }
  e.s.OpWord = static_cast<std::uint16_t>(
      (e.s.OpWord & kImmediateGroupKeep) |
      (dst == Mode::kCondCodeReg ? kToCcrField : kToSrField));
}

// A register list that is not MOVEM's mask: the layout gave it a zero word.
void StrayRegisterList(Encoding& e) {
  if (e.Src().mode == Mode::kRegisterList && e.layout.Mask != MaskFrom::kSrc) {
    e.Report(e.Src().column, ErrorCode::kModeNotAllowed);
  }
  if (e.Dst().mode == Mode::kRegisterList && e.layout.Mask != MaskFrom::kDst) {
    e.Report(e.Dst().column, ErrorCode::kModeNotAllowed);
  }
}

// Bcc, BRA, BSR to an absolute target: the displacement in the low byte of
// the operation word (.S) or in the word after it.
void Branch(Encoding& e) {
  const bool short_form = e.s.OpSize == kSizeByte;
  const LongHex displacement =
      e.Target(e.Src(), e.line.SrcColumn,
               short_form ? kShortBranchLimit : kWordBranchLimit, short_form);
  e.Unused(e.Dst());
  if (short_form) {
    // Out of reach the byte is meaningless; the low byte does.
    if (const std::optional<std::int16_t> v = LongHexToInt(displacement)) {
      e.s.OpWord |= static_cast<std::uint16_t>(*v) & kLowByte;
    } else {
      e.s.OpWord |= displacement.Low16() & kLowByte;
    }
  } else {
    e.hasDisplacement = true;
    e.displacement = displacement;
  }
}

// DBcc Dn,target: Dn in bits 2-0, the displacement in the next word.
void DecrementBranch(Encoding& e) {
  std::uint16_t reg = 0;
  if (e.Src().mode == Mode::kDataReg) {
    reg = Reg(e.Src());
  } else {
    e.Refuse(e.Src(), ErrorCode::kModeNotAllowed);
  }
  e.hasDisplacement = true;
  e.displacement = e.Target(e.Dst(), e.line.DstColumn, kWordBranchLimit, false);
  e.s.OpWord |= reg;
}

// ---------------------------------------------------------------------------
// The rules that are data: an operand that must be a register of given
// kinds (its number placed in a field), an immediate of a given size, an
// operand through the effective-address field with a forbidden set, an
// operand that must be absent, the byte form refused, the size field. The
// parts run in that order; the effective address only once the register
// is right.

enum class Side : std::uint8_t { kNone, kSrc, kDst };
enum class RegField : std::uint8_t { kNone, kHigh, kLow };  // 11-9, 2-0
enum class NoByte : std::uint8_t { kNever, kAlways, kSrcAddrReg, kDstAddrReg };

using ModeSet = std::uint32_t;
constexpr ModeSet Bit(Mode m) { return ModeSet{1} << ModeNumber(m); }
constexpr ModeSet kDn = Bit(Mode::kDataReg);
constexpr ModeSet kAn = Bit(Mode::kAddrReg);

constexpr bool kPlacedAnyway = true;

struct RegisterPart {
  Side side = Side::kNone;
  ModeSet accepted = 0;
  RegField field = RegField::kNone;
  ErrorCode error = ErrorCode::kModeNotAllowed;
  bool placeAlways = false;  // the field is set whatever the operand
};

// An immediate of a fixed size.
struct ImmediatePart {
  Side side = Side::kNone;
  std::uint8_t size = kSizeWord;
  ErrorCode error = ErrorCode::kOperandFormat;
};

struct EaPart {
  Side side = Side::kNone;
  std::uint16_t forbidden = kForbidNone;
};

struct SizePart {
  bool used = false;
  std::uint16_t byteBits = 0, wordBits = 0, longBits = 0;
};

struct OperandRule {
  RegisterPart reg{};
  ImmediatePart imm{};
  EaPart ea{};
  bool unusedSrc = false;
  bool unusedDst = false;
  NoByte noByte = NoByte::kNever;
  SizePart size{};
};

constexpr SizePart Sizes(std::uint16_t byte_bits, std::uint16_t word_bits,
                         std::uint16_t long_bits) {
  return {true, byte_bits, word_bits, long_bits};
}
constexpr SizePart kSizeField = Sizes(0, kSizeFieldWord, kSizeFieldLong);

OperandInfo& Operand(Encoding& e, Side side) {
  return side == Side::kSrc ? e.Src() : e.Dst();
}

void ApplyOperandRule(Encoding& e, const OperandRule& r) {
  bool register_right = true;
  if (r.reg.side != Side::kNone) {
    OperandInfo& op = Operand(e, r.reg.side);
    register_right = (r.reg.accepted & Bit(op.mode)) != 0;
    if (register_right || r.reg.placeAlways) {
      if (r.reg.field == RegField::kHigh) e.s.OpWord |= HighReg(op);
      if (r.reg.field == RegField::kLow) e.s.OpWord |= Reg(op);
    }
    if (!register_right) e.Refuse(op, r.reg.error);
  }
  if (r.imm.side != Side::kNone) {
    OperandInfo& op = Operand(e, r.imm.side);
    if (op.mode == Mode::kImmediate) {
      e.CheckImmediate(op, r.imm.size);
    } else {
      e.Refuse(op, r.imm.error);
    }
  }
  if (r.ea.side != Side::kNone && register_right) {
    e.EncodeEA(Operand(e, r.ea.side), r.ea.forbidden);
  }
  if (r.unusedSrc) e.Unused(e.Src());
  if (r.unusedDst) e.Unused(e.Dst());
  const bool no_byte =
      r.noByte == NoByte::kAlways ||
      (r.noByte == NoByte::kSrcAddrReg && e.Src().mode == Mode::kAddrReg) ||
      (r.noByte == NoByte::kDstAddrReg && e.Dst().mode == Mode::kAddrReg);
  if (no_byte) e.ByteSizeError(e.line.OpcodeColumn);
  if (r.size.used) {
    e.SizeBits(r.size.byteBits, r.size.wordBits, r.size.longBits);
  }
}

// ---------------------------------------------------------------------------
// The table. A rule applies to an entry that has all of its format and
// operand bits, none of the excluded ones and, where it names one, the
// base operation word; the rules run in this order, each on the operation
// word the ones before it left.

struct Key {
  std::uint16_t format = 0;
  std::uint16_t operands = 0;
  std::uint16_t notFormat = 0;
  std::uint16_t notOperands = 0;
  std::uint16_t word = 0;  // 0: any
};

constexpr std::uint16_t kAllBits = 0xFFFF;
constexpr std::uint16_t kBranches = kFmtBranch | kFmtDbcc;

struct Rule {
  Key key;
  void (*apply)(Encoding&) = nullptr;  // else the operand rule
  OperandRule operands{};
};

using E = ErrorCode;
using S = Side;
using F = RegField;

// A row is its key, then a rule function or an operand rule: reg =
// {operand, register kinds it must be, field of its number, error}, imm =
// {operand, size, error}, ea = {operand, kinds the field refuses},
// unusedSrc, unusedDst, noByte (at the opcode), size = Sizes(byte, word,
// long bits). A refused operand is reported at
// its own column, an absent one once at the opcode.
constexpr Rule kRules[] = {
    {{.notFormat = kFmtBranch}, CheckSize},
    // The returns, TRAPV, NOP, RESET and ILLEGAL.
    {{.notFormat = kAllBits, .notOperands = kAllBits},
     nullptr,
     {.unusedSrc = true, .unusedDst = true}},
    // STOP #data.
    {{.word = kWordStop},
     nullptr,
     {.imm = {S::kSrc, kSizeWord, E::kOperandFormat}, .unusedDst = true}},
    // LINK An,#displacement.
    {{.word = kWordLink},
     nullptr,
     {.reg = {S::kSrc, kAn, F::kLow, E::kModeNotAllowed, kPlacedAnyway},
      .imm = {S::kDst, kSizeWord, E::kModeNotAllowed}}},
    // SWAP Dn (PEA shares the word and is a control instruction).
    {{.notOperands = kOpControl, .word = kWordSwap},
     nullptr,
     {.reg = {S::kSrc, kDn, F::kLow, E::kOperandFormat, kPlacedAnyway},
      .unusedDst = true}},
    // UNLK An.
    {{.word = kWordUnlk},
     nullptr,
     {.reg = {S::kSrc, kAn, F::kLow, E::kOperandFormat, kPlacedAnyway},
      .unusedDst = true}},
    {{.format = kFmtPair | kFmtAreg}, RegisterPair},
    {{.format = kFmtQuick}, QuickCount},
    {{.format = kFmtShift}, Shift},
    {{.format = kFmtTrap}, Trap},
    {{.format = kFmtMoveq}, Moveq},
    {{.format = kFmtArith}, Arith},
    // ADDA, SUBA, CMPA <ea>,An.
    {{.format = kFmtAddrArith},
     nullptr,
     {.reg = {S::kDst, kAn, F::kHigh},
      .noByte = NoByte::kAlways,
      .size = Sizes(0, 0x00C0, 0x01C0)}},
    // CMP <ea>,Dn.
    {{.format = kFmtCmp},
     nullptr,
     {.reg = {S::kDst, kDn, F::kHigh},
      .noByte = NoByte::kSrcAddrReg,
      .size = kSizeField}},
    // EOR Dn,<ea>.
    {{.format = kFmtEor},
     nullptr,
     {.reg = {S::kSrc, kDn, F::kHigh}, .size = Sizes(0x0100, 0x0140, 0x0180)}},
    // EXT Dn.
    {{.format = kFmtExt},
     nullptr,
     {.reg = {S::kSrc, kDn, F::kLow},
      .unusedDst = true,
      .noByte = NoByte::kAlways,
      .size = Sizes(0, 0x0080, 0x00C0)}},
    {{.format = kFmtMovep}, Movep},
    {{.format = kFmtExg}, Exg},
    {{.operands = kOpBitNumber}, BitNumber},
    {{.operands = kOpSizeField}, nullptr, {.size = kSizeField}},
    {{.operands = kOpMovemSize},
     nullptr,
     {.noByte = NoByte::kAlways, .size = Sizes(0, 0, kMovemLong)}},
    {{.operands = kOpMoveSize},
     nullptr,
     {.size = Sizes(0x1000, 0x3000, 0x2000)}},
    {{.operands = kOpMovea}, Movea},
    // Any source into Dn or An.
    {{.operands = kOpAnySrc},
     nullptr,
     {.reg = {S::kDst, kDn | kAn}, .ea = {S::kSrc, kForbidNone}}},
    // A data source into Dn.
    {{.operands = kOpDataSrc},
     nullptr,
     {.reg = {S::kDst, kDn, F::kHigh}, .ea = {S::kSrc, kForbidDataSource}}},
    // BTST's data destination.
    {{.operands = kOpDataDst}, nullptr, {.ea = {S::kDst, kForbidDataDest}}},
    // The alterable destination of the quick forms.
    {{.operands = kOpAlterDst},
     nullptr,
     {.ea = {S::kDst, kForbidAlterable}, .noByte = NoByte::kDstAddrReg}},
    // CLR, NEG, NEGX, NOT, TST, NBCD, TAS, Scc <ea>: taken for a source, an
    // operand before a comma would be dropped.
    {{.operands = kOpDataAlter,
      .notFormat = kFmtEor,
      .notOperands = kOpImmForm},
     nullptr,
     {.ea = {S::kSrc, kForbidDataAlterable}, .unusedDst = true}},
    {{.operands = kOpDataAlter | kOpImmForm}, DataAlterableDestination},
    {{.format = kFmtEor, .operands = kOpDataAlter, .notOperands = kOpImmForm},
     DataAlterableDestination},
    // JMP, JSR, PEA <ea>; LEA <ea>,An.
    {{.operands = kOpControl}, nullptr, {.ea = {S::kSrc, kForbidControl}}},
    {{.format = kFmtAreg, .operands = kOpControl},
     nullptr,
     {.reg = {S::kDst, kAn, F::kHigh}}},
    {{.operands = kOpControl, .notFormat = kFmtAreg},
     nullptr,
     {.unusedDst = true}},
    {{.operands = kOpLogic}, Logic},
    {{.operands = kOpAddSub}, AddSub},
    {{.operands = kOpMovem}, Movem},
    {{.operands = kOpMove}, Move},
    {{.operands = kOpBitNumber}, BitNumberRange},
    {{.operands = kImmediateGroup}, ImmediateData},
    {{.operands = kImmediateGroup}, ImmediateToStatus},
    {{.notFormat = kBranches}, StrayRegisterList},
    {{.format = kFmtBranch}, Branch},
    {{.format = kFmtDbcc}, DecrementBranch},
};

constexpr bool Applies(const Key& k, std::uint16_t format,
                       std::uint16_t operands, std::uint16_t word) {
  return (format & k.format) == k.format &&
         (operands & k.operands) == k.operands && (format & k.notFormat) == 0 &&
         (operands & k.notOperands) == 0 && (k.word == 0 || word == k.word);
}

static_assert(std::size(kRules) <= 64, "a rule set is one 64-bit word");

using RuleSet = std::uint64_t;  // bit i: kRules[i]

constexpr int kKeyBits = 32;  // the format bits above the operand bits

constexpr std::uint32_t KeyBits(std::uint16_t format, std::uint16_t operands) {
  return (std::uint32_t{format} << 16) | operands;
}

// The candidates by the bits an entry has: the rules that need each bit,
// and those that need none. Only these are matched in full.
struct RuleIndex {
  RuleSet needNoBit = 0;
  std::array<RuleSet, kKeyBits> needBit{};
};

constexpr RuleIndex IndexRules() {
  RuleIndex index;
  for (std::size_t i = 0; i < std::size(kRules); ++i) {
    const std::uint32_t needed =
        KeyBits(kRules[i].key.format, kRules[i].key.operands);
    const RuleSet rule = RuleSet{1} << i;
    if (needed == 0) {
      index.needNoBit |= rule;
    } else {
      // Any one of the bits a rule needs makes it a candidate.
      index.needBit[static_cast<std::size_t>(std::countr_zero(needed))] |= rule;
    }
  }
  return index;
}

constexpr RuleIndex kRuleIndex = IndexRules();

RuleSet RulesFor(std::uint16_t format, std::uint16_t operands,
                 std::uint16_t word) {
  RuleSet candidates = kRuleIndex.needNoBit;
  for (std::uint32_t bits = KeyBits(format, operands); bits != 0;
       bits &= bits - 1) {
    candidates |=
        kRuleIndex.needBit[static_cast<std::size_t>(std::countr_zero(bits))];
  }
  RuleSet rules = 0;
  for (; candidates != 0; candidates &= candidates - 1) {
    const int i = std::countr_zero(candidates);
    if (Applies(kRules[i].key, format, operands, word)) {
      rules |= RuleSet{1} << i;
    }
  }
  return rules;
}

}  // namespace

InstructionEncoder::InstructionEncoder(LineState& state, const SourceLine& line,
                                       ErrorSink& errors)
    : s_(state), line_(line), errors_(errors) {}

std::uint64_t InstructionEncoder::RulesOfEntry() {
  // The entry's three words as one key, spread over the slots; a collision
  // only matches the rules again.
  constexpr std::uint64_t kSpread = 0x9E3779B97F4A7C15u;
  constexpr int kSlotShift = 64 - std::countr_zero(kRuleCacheSlots);
  const std::uint64_t key = std::uint64_t{s_.OpWord} |
                            (std::uint64_t{s_.FormatFlags} << 16) |
                            (std::uint64_t{s_.OperandFlags} << 32);
  CachedRules& slot = rule_cache_[(key * kSpread) >> kSlotShift];
  if (slot.key != key) {
    slot.key = key;
    slot.rules = RulesFor(s_.FormatFlags, s_.OperandFlags, s_.OpWord);
  }
  return slot.rules;
}

void InstructionEncoder::Encode(const InstructionLayout& layout,
                                LongHex location_counter,
                                std::string_view src_text,
                                std::string_view dst_text, ObjectCode& code) {
  Encoding e(s_, line_, errors_, layout, location_counter, src_text, dst_text);
  for (RuleSet rules = RulesOfEntry(); rules != 0; rules &= rules - 1) {
    const Rule& rule = kRules[std::countr_zero(rules)];
    if (rule.apply != nullptr) {
      rule.apply(e);
    } else {
      ApplyOperandRule(e, rule.operands);
    }
  }

  // The code parts, to the layout: the operation word (and the mask), the
  // source's words (or the displacement), the destination's.
  code.Code1 = LongHex(s_.OpWord);
  code.Digits1 = kOperationWordDigits;
  if (layout.MaskBytes != 0) {
    code.Code1 = LongHex((std::uint32_t{s_.OpWord} << 16) | e.mask);
    code.Digits1 =
        static_cast<std::uint16_t>(kOperationWordDigits + 2 * layout.MaskBytes);
  }
  code.Code2 = e.hasDisplacement                    ? e.displacement
               : s_.Src.mode == Mode::kRegisterList ? LongHex{}
                                                    : s_.Src.value;
  code.Digits2 = static_cast<std::uint16_t>(2 * layout.SrcBytes);
  code.Code3 = s_.Dst.mode == Mode::kRegisterList ? LongHex{} : s_.Dst.value;
  code.Digits3 = static_cast<std::uint16_t>(2 * layout.DstBytes);
}

}  // namespace vasko
