#include "assembler/codegen/instruction_encoder.h"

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
constexpr std::uint16_t kOperationWordBytes = 2;
constexpr std::uint16_t kOperationWordDigits = 4;
constexpr std::uint16_t kBranchBaseOffset = 2;
constexpr std::uint16_t kShortBranchBytes = 2;
constexpr std::uint16_t kWordBranchBytes = 4;
constexpr std::uint16_t kDisplacementDigits = 4;

constexpr std::uint16_t Reg(const OperandInfo& op) {
  return static_cast<std::uint16_t>(op.reg & kRegisterField);
}

constexpr std::uint16_t HighReg(const OperandInfo& op) {
  return static_cast<std::uint16_t>(Reg(op) << kHighRegisterShift);
}

constexpr bool Has(std::uint16_t flags, std::uint16_t bit) {
  return (flags & bit) != 0;
}

constexpr bool ImmediateInOpWord(const LineState& s) {
  return s.Src.mode == Mode::kImmediate &&
         Has(s.FormatFlags, kFmtQuick | kFmtShift | kFmtTrap | kFmtMoveq);
}

constexpr bool IsJump(std::uint16_t opWord) {
  return opWord == kWordJmp || opWord == kWordJsr;
}

// SR, CCR and USP: no effective-address field can name them.
constexpr bool IsSpecialRegister(Mode m) {
  return m == Mode::kStatusReg || m == Mode::kCondCodeReg ||
         m == Mode::kUserStackPtr;
}

// ADDI, ANDI, CMPI, EORI, ORI, SUBI: their data is always an immediate.
constexpr std::uint16_t kImmediateGroup =
    kOpSizeField | kOpDataAlter | kOpImmForm;

constexpr bool IsImmediateGroup(std::uint16_t operandFlags) {
  return (operandFlags & kImmediateGroup) == kImmediateGroup;
}

constexpr bool IsAbsolute(Mode m) {
  return m == Mode::kAbsShort || m == Mode::kAbsLong;
}

// The entries without flags: the returns, TRAPV, NOP, RESET, ILLEGAL.
constexpr bool IsBare(const LineState& s) {
  return s.FormatFlags == 0 && s.OperandFlags == 0;
}

// CLR, NEG, NEGX, NOT, TST, NBCD, TAS and Scc: the data-alterable entries
// that take no immediate and are not EOR.
constexpr bool IsOneOperand(const LineState& s) {
  return Has(s.OperandFlags, kOpDataAlter) &&
         !Has(s.OperandFlags, kOpImmForm) && !Has(s.FormatFlags, kFmtEor);
}

// The bit number is one word whatever the suffix, which sizes the operand.
constexpr std::uint8_t SourceSize(const LineState& s) {
  return Has(s.OperandFlags, kOpBitNumber) && s.Src.mode == Mode::kImmediate
             ? kSizeWord
             : s.OpSize;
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

}  // namespace

void ForceShortJump(LineState& state) {
  if (IsJump(state.OpWord) && state.OpSize == kSizeByte &&
      state.Src.mode == Mode::kAbsLong) {
    state.Src.mode = Mode::kAbsShort;
  }
}

bool HasSizeSuffix(std::string_view opcode) {
  return opcode.find('.') != std::string_view::npos;
}

void SizeInstruction(LineState& state) {
  state.InstrLength = kOperationWordBytes;
  if (Has(state.FormatFlags, kFmtBranch)) {
    if (state.OpSize != kSizeByte) state.InstrLength += 2;
    return;
  }
  if (Has(state.FormatFlags, kFmtDbcc)) {
    state.InstrLength += 2;
    return;
  }
  ForceShortJump(state);
  CountExtension(state.Src.mode, SourceSize(state), state.InstrLength, false);
  CountExtension(state.Dst.mode, state.OpSize, state.InstrLength, false);
  if (ImmediateInOpWord(state)) {
    state.InstrLength = kOperationWordBytes;
    CountExtension(state.Dst.mode, state.OpSize, state.InstrLength, false);
  }
}

InstructionEncoder::InstructionEncoder(LineState& state, PassState& pass,
                                       const SourceLine& line,
                                       ErrorSink& errors)
    : s_(state), pass_(pass), line_(line), errors_(errors) {}

void InstructionEncoder::SizeBits(std::uint16_t byteBits,
                                  std::uint16_t wordBits,
                                  std::uint16_t longBits) {
  switch (s_.OpSize) {
    case kSizeByte:
      s_.OpWord |= byteBits;
      break;
    case kSizeLong:
      s_.OpWord |= longBits;
      break;
    default:
      s_.OpWord |= wordBits;
      break;
  }
}

void InstructionEncoder::ByteSizeError(std::uint16_t column) {
  if (s_.OpSize == kSizeByte) Report(column, ErrorCode::kOperandSize);
}

void InstructionEncoder::EncodeQuickCount() {
  std::int16_t v = 0;
  if (!LongHexToInt(s_.Src.value, v) || v < kQuickMin || v > kQuickMax) {
    Report(line_.SrcColumn, ErrorCode::kOperandSize);
    return;
  }
  // 8 is written as 0.
  if (v < kQuickMax) {
    s_.OpWord |= static_cast<std::uint16_t>(v << kHighRegisterShift);
  }
}

void InstructionEncoder::CheckExtension(OperandInfo& op) {
  const bool fits = LongHexToInt(op.value, s_.ShortValue);
  switch (op.mode) {
    case Mode::kAbsShort:
    case Mode::kDisplacement:
    case Mode::kPcDisplacement:
      if (!fits) Report(op.column, ErrorCode::kOperandSize);
      break;
    case Mode::kIndexed:
    case Mode::kPcIndexed: {
      if (!fits || s_.ShortValue < kByteMin || s_.ShortValue > kByteMax) {
        Report(op.column, ErrorCode::kOperandSize);
      }
      std::uint16_t brief = static_cast<std::uint16_t>(
          (op.indexReg & kRegisterField) << kIndexRegShift);
      if (op.indexKind == kIndexAddress) brief |= kIndexAddressBit;
      if (op.indexSize == kSizeLong) brief |= kIndexLongBit;
      CardToLongHex(brief, s_.Work1);
      // The high byte of the extension word names the index register; the
      // low byte keeps the displacement.
      op.value.SetCell(3, s_.Work1.Cell(3));
      op.value.SetCell(4, s_.Work1.Cell(4));
      break;
    }
    case Mode::kImmediate:
      CheckImmediate(op, s_.OpSize);
      break;
    default:
      break;
  }
}

void InstructionEncoder::CheckImmediate(const OperandInfo& op,
                                        std::uint8_t size) {
  if (size == kSizeLong) return;
  std::int16_t v = 0;
  if (!LongHexToInt(op.value, v) ||
      (size == kSizeByte && (v < kByteMin || v > kByteMax))) {
    Report(op.column, ErrorCode::kOperandSize);
  }
}

void InstructionEncoder::Missing(const OperandInfo& op) {
  // Written but not classified: the classification has reported it.
  const bool written =
      (&op == &s_.Src && s_.SrcWritten) || (&op == &s_.Dst && s_.DstWritten);
  if (written || missingReported_) return;
  missingReported_ = true;
  Report(line_.OpcodeColumn, ErrorCode::kOperandFormat);
}

void InstructionEncoder::MissingEither() {
  if (s_.Src.mode == Mode::kNoOperand) Missing(s_.Src);
  if (s_.Dst.mode == Mode::kNoOperand) Missing(s_.Dst);
}

void InstructionEncoder::Refuse(const OperandInfo& op, ErrorCode code) {
  if (op.mode == Mode::kNoOperand) {
    Missing(op);
  } else {
    Report(op.column, code);
  }
}

void InstructionEncoder::Unused(const OperandInfo& op) {
  // Its extension words would be emitted for nothing, or executed.
  if (op.mode != Mode::kNoOperand) Report(op.column, ErrorCode::kOperandFormat);
}

void InstructionEncoder::CheckSize() {
  const std::uint8_t sizes = SizesOf(s_);
  if (s_.SizeWritten && (sizes & s_.OpSize) == 0) {
    Report(line_.OpcodeColumn, ErrorCode::kOperandSize);
  }
}

void InstructionEncoder::CheckImmediateData() {
  const OperandInfo& src = s_.Src;
  if (src.mode != Mode::kImmediate) return;
  if (Has(s_.OperandFlags, kOpBitNumber)) {
    // Bits 0..31 of a data register, 0..7 of a byte in memory.
    const std::int16_t last =
        s_.Dst.mode == Mode::kDataReg ? kRegisterBitMax : kMemoryBitMax;
    std::int16_t v = 0;
    if (!LongHexToInt(src.value, v) || v < 0 || v > last) {
      Report(src.column, ErrorCode::kOperandSize);
    }
    return;
  }
  if (!IsImmediateGroup(s_.OperandFlags)) return;
  std::uint8_t size = s_.OpSize;
  if (!Has(s_.OpWord, kNoStatusForm)) {
    // The condition codes are a byte, the status register a word.
    if (s_.Dst.mode == Mode::kCondCodeReg) size = kSizeByte;
    if (s_.Dst.mode == Mode::kStatusReg) size = kSizeWord;
  }
  CheckImmediate(src, size);
}

void InstructionEncoder::EncodeEA(OperandInfo& op, std::uint16_t forbidden) {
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
    s_.OpWord |= static_cast<std::uint16_t>((m << kModeShift) | Reg(op));
  } else {
    s_.OpWord |= static_cast<std::uint16_t>(kModeSeven | (m - kFirstModeSeven));
  }
  CheckExtension(op);
}

void InstructionEncoder::EncodeFormat() {
  const std::uint16_t base = s_.OpWord;
  const std::uint16_t fmt = s_.FormatFlags;
  OperandInfo& src = s_.Src;
  OperandInfo& dst = s_.Dst;

  // R1: the returns, TRAPV, NOP, RESET and ILLEGAL take no operand.
  if (IsBare(s_)) {
    Unused(src);
    Unused(dst);
  }
  // R2: STOP #data, a word.
  if (base == kWordStop) {
    if (src.mode == Mode::kImmediate) {
      CheckImmediate(src, kSizeWord);
    } else {
      Refuse(src, ErrorCode::kOperandFormat);
    }
    Unused(dst);
  }
  // R3: LINK An,#displacement, a word.
  if (base == kWordLink) {
    s_.OpWord |= Reg(src);
    if (src.mode != Mode::kAddrReg) Refuse(src, ErrorCode::kModeNotAllowed);
    if (dst.mode == Mode::kImmediate) {
      CheckImmediate(dst, kSizeWord);
    } else {
      Refuse(dst, ErrorCode::kModeNotAllowed);
    }
  }
  // R4: SWAP Dn (PEA shares the word and is a control instruction).
  if (base == kWordSwap && !Has(s_.OperandFlags, kOpControl)) {
    s_.OpWord |= Reg(src);
    if (src.mode != Mode::kDataReg) Refuse(src, ErrorCode::kOperandFormat);
    Unused(dst);
  }
  // R5: UNLK An.
  if (base == kWordUnlk) {
    s_.OpWord |= Reg(src);
    if (src.mode != Mode::kAddrReg) Refuse(src, ErrorCode::kOperandFormat);
    Unused(dst);
  }
  // R6: register pairs.
  if (Has(fmt, kFmtPair) && Has(fmt, kFmtAreg)) {
    s_.OpWord |= static_cast<std::uint16_t>(Reg(src) | HighReg(dst));
    if (Has(fmt, kFmtBcdX)) {
      if (src.mode == Mode::kDataReg) {
        if (dst.mode != Mode::kDataReg) {
          Refuse(dst, ErrorCode::kModeNotAllowed);
        }
      } else if (src.mode == Mode::kPreDecrement) {
        s_.OpWord |= kPredecrementPair;
        if (dst.mode != Mode::kPreDecrement) {
          Refuse(dst, ErrorCode::kModeNotAllowed);
        }
      } else {
        Refuse(src, ErrorCode::kOperandFormat);
      }
    } else if (src.mode == Mode::kPostIncrement) {
      if (dst.mode != Mode::kPostIncrement) {
        Refuse(dst, ErrorCode::kModeNotAllowed);
      }
    } else {
      Refuse(src, ErrorCode::kOperandFormat);
    }
  }
  // R7: ADDQ, SUBQ.
  if (Has(fmt, kFmtQuick)) {
    if (src.mode == Mode::kImmediate) {
      EncodeQuickCount();
    } else {
      Refuse(src, ErrorCode::kOperandFormat);
    }
  }
  // R8: shifts and rotates, register or memory form.
  if (Has(fmt, kFmtShift)) {
    if (dst.mode == Mode::kDataReg) {
      s_.OpWord = static_cast<std::uint16_t>(
          (s_.OpWord & kShiftKeepRegisterForm) | Reg(dst));
      SizeBits(0, kSizeFieldWord, kSizeFieldLong);
      if (src.mode == Mode::kDataReg) {
        s_.OpWord |=
            static_cast<std::uint16_t>(kShiftRegisterCount | HighReg(src));
      } else if (src.mode == Mode::kImmediate) {
        EncodeQuickCount();
      } else {
        Refuse(src, ErrorCode::kOperandFormat);
      }
    } else if (dst.mode == Mode::kNoOperand) {
      s_.OpWord = static_cast<std::uint16_t>(
          (s_.OpWord & kShiftKeepMemoryForm) | kShiftMemorySize);
      EncodeEA(src, kForbidMemoryAlterable);
    } else {
      Report(line_.SrcColumn, ErrorCode::kOperandFormat);
    }
  }
  // R9: TRAP #vector.
  if (Has(fmt, kFmtTrap)) {
    if (src.mode == Mode::kImmediate) {
      std::int16_t v = 0;
      if (LongHexToInt(src.value, v) && v >= 0 && v <= kTrapMax) {
        s_.OpWord |= static_cast<std::uint16_t>(v);
      } else {
        Report(line_.SrcColumn, ErrorCode::kOperandSize);
      }
    } else {
      Refuse(src, ErrorCode::kOperandFormat);
    }
    Unused(dst);
  }
  // R10: MOVEQ #data,Dn.
  if (Has(fmt, kFmtMoveq)) {
    if (src.mode == Mode::kImmediate && dst.mode == Mode::kDataReg) {
      std::int16_t v = 0;
      if (!LongHexToInt(src.value, v) || v < kByteMin || v > kByteMax) {
        Report(line_.SrcColumn, ErrorCode::kOperandSize);
      }
      s_.OpWord |= static_cast<std::uint16_t>((src.value.Low16() & kLowByte) |
                                              HighReg(dst));
    } else {
      if (src.mode != Mode::kImmediate) {
        Refuse(src, ErrorCode::kOperandFormat);
      }
      if (dst.mode != Mode::kDataReg) Refuse(dst, ErrorCode::kOperandFormat);
    }
  }
  // R11: ADD, SUB, AND, OR.
  if (Has(fmt, kFmtArith)) {
    if (dst.mode == Mode::kDataReg) {
      s_.OpWord |= HighReg(dst);
      if (src.mode == Mode::kAddrReg) ByteSizeError(line_.SrcColumn);
    } else {
      s_.OpWord |=
          static_cast<std::uint16_t>(HighReg(src) | kDirectionToMemory);
    }
    SizeBits(0, kSizeFieldWord, kSizeFieldLong);
  }
  // R12: ADDA, SUBA, CMPA.
  if (Has(fmt, kFmtAddrArith)) {
    if (dst.mode == Mode::kAddrReg) {
      s_.OpWord |= HighReg(dst);
    } else {
      Refuse(dst, ErrorCode::kModeNotAllowed);
    }
    ByteSizeError(line_.OpcodeColumn);
    SizeBits(0, 0x00C0, 0x01C0);
  }
  // R13: CMP.
  if (Has(fmt, kFmtCmp)) {
    if (dst.mode == Mode::kDataReg) {
      s_.OpWord |= HighReg(dst);
    } else {
      Refuse(dst, ErrorCode::kModeNotAllowed);
    }
    if (src.mode == Mode::kAddrReg) ByteSizeError(line_.OpcodeColumn);
    SizeBits(0, kSizeFieldWord, kSizeFieldLong);
  }
  // R14: EOR.
  if (Has(fmt, kFmtEor)) {
    if (src.mode == Mode::kDataReg) {
      s_.OpWord |= HighReg(src);
    } else {
      Refuse(src, ErrorCode::kModeNotAllowed);
    }
    SizeBits(0x0100, 0x0140, 0x0180);
  }
  // R15: EXT.
  if (Has(fmt, kFmtExt)) {
    if (src.mode == Mode::kDataReg) {
      s_.OpWord |= Reg(src);
    } else {
      Refuse(src, ErrorCode::kModeNotAllowed);
    }
    Unused(dst);
    ByteSizeError(line_.OpcodeColumn);
    SizeBits(0, 0x0080, 0x00C0);
  }
  // R16: MOVEP Dn,d(An) and d(An),Dn.
  if (Has(fmt, kFmtMovep)) {
    if (src.mode == Mode::kDataReg && dst.mode == Mode::kDisplacement) {
      ByteSizeError(line_.OpcodeColumn);
      SizeBits(0, 0x0180, 0x01C0);
      s_.OpWord |= static_cast<std::uint16_t>(HighReg(src) | Reg(dst));
      CheckExtension(dst);
    } else if (src.mode == Mode::kDisplacement && dst.mode == Mode::kDataReg) {
      ByteSizeError(line_.OpcodeColumn);
      SizeBits(0, 0x0100, 0x0140);
      s_.OpWord |= static_cast<std::uint16_t>(Reg(src) | HighReg(dst));
      CheckExtension(src);
    } else if (src.mode == Mode::kNoOperand || dst.mode == Mode::kNoOperand) {
      MissingEither();
    } else {
      Report(line_.SrcColumn, ErrorCode::kModeNotAllowed);
    }
  }
}

void InstructionEncoder::EncodeGeneralMove() {
  OperandInfo& src = s_.Src;
  OperandInfo& dst = s_.Dst;
  EncodeEA(src, kForbidMoveSource);
  if (src.mode == Mode::kAddrReg) ByteSizeError(line_.SrcColumn);
  // The destination's fields are swapped: register in 11-9, mode in 8-6.
  const std::uint8_t m = ModeNumber(dst.mode);
  if (m > kLastEaMode || dst.mode == Mode::kAddrReg ||
      dst.mode == Mode::kPcDisplacement || dst.mode == Mode::kPcIndexed ||
      dst.mode == Mode::kImmediate) {
    Refuse(dst, ErrorCode::kModeNotAllowed);
  } else if (m <= kLastRegisterMode) {
    s_.OpWord |=
        static_cast<std::uint16_t>((m << kMoveModeShift) | HighReg(dst));
  } else {
    s_.OpWord |= static_cast<std::uint16_t>(
        kMoveModeSeven | ((m - kFirstModeSeven) << kHighRegisterShift));
  }
  CheckExtension(dst);
}

void InstructionEncoder::EncodeOperandRules(std::string_view srcText,
                                            std::string_view dstText,
                                            std::uint16_t& maskWord,
                                            bool& hasMask, int& maskList) {
  const std::uint16_t ops = s_.OperandFlags;
  OperandInfo& src = s_.Src;
  OperandInfo& dst = s_.Dst;

  // O1: bit number from Dn or #.
  if (Has(ops, kOpBitNumber)) {
    if (src.mode == Mode::kDataReg) {
      s_.OpWord |= static_cast<std::uint16_t>(kDynamicBit | HighReg(src));
    } else if (src.mode == Mode::kImmediate) {
      s_.OpWord |= kStaticBit;
    } else {
      Refuse(src, ErrorCode::kModeNotAllowed);
    }
  }
  // O2 to O5: the size fields.
  if (Has(ops, kOpSizeField)) SizeBits(0, kSizeFieldWord, kSizeFieldLong);
  if (Has(ops, kOpMovemSize)) {
    ByteSizeError(line_.OpcodeColumn);
    SizeBits(0, 0, kMovemLong);
  }
  if (Has(ops, kOpMoveSize)) SizeBits(0x1000, 0x3000, 0x2000);
  if (Has(ops, kOpMovea)) {
    s_.OpWord |= HighReg(dst);
    // A data register would land in the address register's field; the
    // other kinds are refused with the source below.
    if (dst.mode == Mode::kDataReg) {
      Report(line_.DstColumn, ErrorCode::kModeNotAllowed);
    }
    ByteSizeError(line_.OpcodeColumn);
    SizeBits(0, 0x3000, 0x2000);
  }
  // O6: any source into Dn or An.
  if (Has(ops, kOpAnySrc)) {
    if (dst.mode == Mode::kDataReg || dst.mode == Mode::kAddrReg) {
      EncodeEA(src, kForbidNone);
    } else {
      Refuse(dst, ErrorCode::kModeNotAllowed);
    }
  }
  // O7: data source into Dn.
  if (Has(ops, kOpDataSrc)) {
    if (dst.mode == Mode::kDataReg) {
      EncodeEA(src, kForbidDataSource);
      s_.OpWord |= HighReg(dst);
    } else {
      Refuse(dst, ErrorCode::kModeNotAllowed);
    }
  }
  // O8: BTST's data destination.
  if (Has(ops, kOpDataDst)) EncodeEA(dst, kForbidDataDest);
  // O9: alterable destination of the quick forms.
  if (Has(ops, kOpAlterDst)) {
    EncodeEA(dst, kForbidAlterable);
    if (dst.mode == Mode::kAddrReg) ByteSizeError(line_.OpcodeColumn);
  }
  // O10: data-alterable operand, alone or after # or Dn.
  if (IsOneOperand(s_)) {
    EncodeEA(src, kForbidDataAlterable);
    // Taken for a source, the operand before the comma would be dropped.
    Unused(dst);
  } else if (Has(ops, kOpDataAlter)) {
    // The immediate group, the bit operations and EOR take a destination.
    if (IsImmediateGroup(ops) && src.mode != Mode::kImmediate &&
        src.mode != Mode::kNoOperand) {
      // Without # the processor would take the next word as the data.
      Report(line_.SrcColumn, ErrorCode::kModeNotAllowed);
      if (dst.mode != Mode::kNoOperand) EncodeEA(dst, kForbidDataAlterable);
    } else if (dst.mode == Mode::kNoOperand) {
      Missing(dst);
    } else if (src.mode == Mode::kImmediate || src.mode == Mode::kDataReg) {
      // CCR and SR after an immediate are the status forms of the next step.
      if (!(IsImmediateGroup(ops) && src.mode == Mode::kImmediate &&
            (dst.mode == Mode::kCondCodeReg || dst.mode == Mode::kStatusReg))) {
        EncodeEA(dst, kForbidDataAlterable);
      }
    } else {
      Refuse(src, ErrorCode::kModeNotAllowed);
    }
  }
  // O11: control source; LEA's destination is An, the others have none.
  if (Has(ops, kOpControl)) {
    EncodeEA(src, kForbidControl);
    if (Has(s_.FormatFlags, kFmtAreg)) {
      if (dst.mode == Mode::kAddrReg) {
        s_.OpWord |= HighReg(dst);
      } else {
        Refuse(dst, ErrorCode::kModeNotAllowed);
      }
    } else {
      Unused(dst);
    }
  }
  // O12: AND, OR.
  if (Has(ops, kOpLogic)) {
    if (dst.mode == Mode::kDataReg) {
      EncodeEA(src, kForbidDataSource);
    } else if (src.mode == Mode::kDataReg) {
      EncodeEA(dst, kForbidMemoryAlterable);
    } else if (src.mode == Mode::kNoOperand || dst.mode == Mode::kNoOperand) {
      MissingEither();
    } else {
      Report(line_.SrcColumn, ErrorCode::kOperandFormat);
    }
  }
  // O13: ADD, SUB.
  if (Has(ops, kOpAddSub)) {
    if (dst.mode == Mode::kDataReg) {
      EncodeEA(src, kForbidNone);
      if (src.mode == Mode::kAddrReg) ByteSizeError(line_.OpcodeColumn);
    } else if (src.mode == Mode::kDataReg) {
      EncodeEA(dst, kForbidMemoryAlterable);
    } else if (src.mode == Mode::kNoOperand || dst.mode == Mode::kNoOperand) {
      MissingEither();
    } else {
      Report(line_.SrcColumn, ErrorCode::kModeNotAllowed);
    }
  }
  // O14: MOVEM; the mask word follows the operation word.
  if (Has(ops, kOpMovem)) {
    std::uint16_t mask = 0;
    if (src.mode == Mode::kRegisterList) {
      EncodeEA(dst, kForbidMovemToMemory);
      RegisterMask(srcText, dst.mode == Mode::kPreDecrement, line_.SrcColumn,
                   mask, errors_);
      hasMask = true;
      maskList = 0;
    } else if (dst.mode == Mode::kRegisterList) {
      EncodeEA(src, kForbidMovemToRegisters);
      RegisterMask(dstText, src.mode == Mode::kPreDecrement, line_.DstColumn,
                   mask, errors_);
      s_.OpWord |= kMovemToRegisters;
      hasMask = true;
      maskList = 1;
    } else {
      // No list, so no mask word: pass 1 counted none.
      Refuse(src, ErrorCode::kOperandFormat);
    }
    maskWord = mask;
  }
  // O15: MOVE, with the special registers first.
  if (Has(ops, kOpMove)) {
    if (dst.mode == Mode::kCondCodeReg) {
      s_.OpWord = kWordMoveToCcr;
      EncodeEA(src, kForbidDataSource);
    } else if (dst.mode == Mode::kStatusReg) {
      s_.OpWord = kWordMoveToSr;
      EncodeEA(src, kForbidDataSource);
    } else if (src.mode == Mode::kStatusReg) {
      s_.OpWord = kWordMoveFromSr;
      EncodeEA(dst, kForbidDataAlterable);
    } else if (dst.mode == Mode::kUserStackPtr) {
      s_.OpWord = kWordMoveToUsp;
      if (src.mode == Mode::kAddrReg) {
        s_.OpWord |= Reg(src);
      } else {
        Refuse(src, ErrorCode::kModeNotAllowed);
      }
    } else if (src.mode == Mode::kUserStackPtr) {
      s_.OpWord = kWordMoveFromUsp;
      if (dst.mode == Mode::kAddrReg) {
        s_.OpWord |= Reg(dst);
      } else {
        Refuse(dst, ErrorCode::kModeNotAllowed);
      }
    } else {
      EncodeGeneralMove();
    }
  }
}

void InstructionEncoder::EncodeImmediateToStatus() {
  if (s_.Src.mode != Mode::kImmediate || !IsImmediateGroup(s_.OperandFlags)) {
    return;
  }
  if (s_.Dst.mode != Mode::kCondCodeReg && s_.Dst.mode != Mode::kStatusReg) {
    return;
  }
  if (Has(s_.OpWord, kNoStatusForm)) {
    Report(line_.DstColumn, ErrorCode::kModeNotAllowed);
    return;
  }
  // The status forms have no size field.
  s_.OpWord = static_cast<std::uint16_t>(
      (s_.OpWord & kImmediateGroupKeep) |
      (s_.Dst.mode == Mode::kCondCodeReg ? kToCcrField : kToSrField));
}

void InstructionEncoder::EncodeInstruction(std::string_view srcText,
                                           std::string_view dstText,
                                           ObjectCode& code) {
  std::uint16_t maskWord = 0;
  bool hasMask = false;
  int maskList = -1;  // 0: the source list became the mask, 1: the dest's

  missingReported_ = false;
  CheckSize();
  EncodeFormat();

  // EXG: the data register always goes to bits 11-9.
  if (Has(s_.FormatFlags, kFmtExg)) {
    const Mode sm = s_.Src.mode;
    const Mode dm = s_.Dst.mode;
    if (sm == Mode::kDataReg && dm == Mode::kDataReg) {
      s_.OpWord |=
          static_cast<std::uint16_t>(kExgData | HighReg(s_.Src) | Reg(s_.Dst));
    } else if (sm == Mode::kAddrReg && dm == Mode::kAddrReg) {
      s_.OpWord |= static_cast<std::uint16_t>(kExgAddress | HighReg(s_.Src) |
                                              Reg(s_.Dst));
    } else if (sm == Mode::kAddrReg && dm == Mode::kDataReg) {
      s_.OpWord |=
          static_cast<std::uint16_t>(kExgMixed | HighReg(s_.Dst) | Reg(s_.Src));
    } else if (sm == Mode::kDataReg && dm == Mode::kAddrReg) {
      s_.OpWord |=
          static_cast<std::uint16_t>(kExgMixed | HighReg(s_.Src) | Reg(s_.Dst));
    } else if (sm == Mode::kNoOperand || dm == Mode::kNoOperand) {
      MissingEither();
    } else {
      Report(line_.SrcColumn, ErrorCode::kModeNotAllowed);
    }
  }

  EncodeOperandRules(srcText, dstText, maskWord, hasMask, maskList);
  CheckImmediateData();
  if (hasMask) {
    code.Digits1 += kOperationWordDigits;
    s_.InstrLength += 2;
  }
  EncodeImmediateToStatus();

  // The object code: operation word (and mask), then the extension words of
  // both operands by their kinds, used by the instruction or not.
  CardToLongHex(s_.OpWord, code.Code1);
  s_.InstrLength += kOperationWordBytes;
  code.Digits1 += kOperationWordDigits;
  if (code.Digits1 > kOperationWordDigits) {
    code.Code1 = LongHex((std::uint32_t{s_.OpWord} << 16) | maskWord);
  }
  code.Digits2 =
      CountExtension(s_.Src.mode, SourceSize(s_), s_.InstrLength, true);
  code.Code2 = s_.Src.value;
  code.Digits3 = CountExtension(s_.Dst.mode, s_.OpSize, s_.InstrLength, true);
  code.Code3 = s_.Dst.value;

  // Pass 1 gave every register list a word; one that is not MOVEM's mask
  // keeps its place as a zero word.
  if (s_.Src.mode == Mode::kRegisterList && maskList != 0) {
    Report(s_.Src.column, ErrorCode::kModeNotAllowed);
    code.Code2 = pass_.Zero;
    code.Digits2 = kDisplacementDigits;
    s_.InstrLength += 2;
  }
  if (s_.Dst.mode == Mode::kRegisterList && maskList != 1) {
    Report(s_.Dst.column, ErrorCode::kModeNotAllowed);
    code.Code3 = pass_.Zero;
    code.Digits3 = kDisplacementDigits;
    s_.InstrLength += 2;
  }

  if (ImmediateInOpWord(s_)) {
    s_.InstrLength =
        static_cast<std::uint16_t>(s_.InstrLength - code.Digits2 / 2);
    code.Digits2 = 0;
  }
  CardToLongHex(s_.InstrLength, pass_.Advance);
}

LongHex InstructionEncoder::RelativeDisplacement(LongHex target, LongHex base,
                                                 std::uint16_t limit,
                                                 std::uint16_t column,
                                                 bool shortForm) {
  const int order = CompareLongHex(target, base);
  LongHex limitHex;
  CardToLongHex(limit, limitHex);
  // Instructions stand at even addresses: the 68000 takes an address error
  // on a branch to an odd one (a label after byte data, say).
  bool faulty = (target.Value() & 1u) != 0;
  if (order < 0) {
    s_.Backward = true;
    AddCard(limitHex, 1);
    SubLongHex(base, target, s_.Work2);
  } else {
    s_.Backward = false;
    SubLongHex(target, base, s_.Work2);
    // A short branch cannot reach the very next word: its zero byte would
    // announce a word displacement.
    if (order == 0 && shortForm) faulty = true;
  }
  if (CompareLongHex(s_.Work2, limitHex) > 0) faulty = true;
  if (faulty) Report(column, ErrorCode::kRelativeBranch);
  if (s_.Backward) SubLongHex(pass_.Zero, s_.Work2, s_.Work2);
  return s_.Work2;
}

void InstructionEncoder::EncodeBranch(LongHex locationCounter,
                                      ObjectCode& code) {
  const bool shortForm = s_.OpSize == kSizeByte;
  s_.Work1 = locationCounter;
  AddCard(s_.Work1, kBranchBaseOffset);
  missingReported_ = false;
  LongHex displacement = pass_.Zero;
  if (s_.Src.mode == Mode::kNoOperand) {
    // No target to measure: the line keeps its length.
    Missing(s_.Src);
  } else if (!IsAbsolute(s_.Src.mode)) {
    // Only an address is a target: a register or memory operand has no
    // value, or not the one the branch would go to.
    Report(line_.SrcColumn, ErrorCode::kModeNotAllowed);
  } else {
    displacement =
        RelativeDisplacement(s_.Src.value, s_.Work1,
                             shortForm ? kShortBranchLimit : kWordBranchLimit,
                             line_.SrcColumn, shortForm);
  }
  Unused(s_.Dst);
  if (shortForm) {
    s_.InstrLength = kShortBranchBytes;
    // Out of reach the byte is meaningless; the low byte does.
    if (LongHexToInt(displacement, s_.ShortValue)) {
      s_.OpWord |= static_cast<std::uint16_t>(s_.ShortValue) & kLowByte;
    } else {
      s_.OpWord |= displacement.Low16() & kLowByte;
    }
  } else {
    s_.InstrLength = kWordBranchBytes;
    code.Code2 = displacement;
    code.Digits2 = kDisplacementDigits;
  }
  code.AddrDigits = kAddressDigits;
  code.Digits1 = kOperationWordDigits;
  CardToLongHex(s_.OpWord, code.Code1);
  CardToLongHex(s_.InstrLength, pass_.Advance);
}

void InstructionEncoder::EncodeDbcc(LongHex locationCounter, ObjectCode& code) {
  missingReported_ = false;
  CheckSize();
  std::uint16_t reg = 0;
  if (s_.Src.mode == Mode::kDataReg) {
    reg = Reg(s_.Src);
  } else {
    Refuse(s_.Src, ErrorCode::kModeNotAllowed);
  }
  s_.Work1 = locationCounter;
  AddCard(s_.Work1, kBranchBaseOffset);
  LongHex displacement = pass_.Zero;
  if (s_.Dst.mode == Mode::kNoOperand) {
    Missing(s_.Dst);
  } else if (!IsAbsolute(s_.Dst.mode)) {
    Report(line_.DstColumn, ErrorCode::kModeNotAllowed);
  } else {
    displacement = RelativeDisplacement(
        s_.Dst.value, s_.Work1, kWordBranchLimit, line_.DstColumn, false);
  }
  s_.InstrLength = kWordBranchBytes;
  CardToLongHex(s_.InstrLength, pass_.Advance);
  code.AddrDigits = kAddressDigits;
  code.Digits1 = kOperationWordDigits;
  code.Digits2 = kDisplacementDigits;
  CardToLongHex(static_cast<std::uint16_t>(s_.OpWord | reg), code.Code1);
  code.Code2 = displacement;
}

}  // namespace vasko
