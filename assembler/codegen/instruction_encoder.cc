#include "assembler/codegen/instruction_encoder.h"

#include <cstdint>
#include <optional>

#include "assembler/codegen/instruction_forms.h"
#include "assembler/operands/classify.h"
#include "assembler/operands/register_mask.h"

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
constexpr std::uint8_t kLastRegisterMode = 6;
constexpr std::uint8_t kFirstModeSeven = 7;
constexpr std::uint16_t kLowByte = 0x00FF;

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

constexpr bool IsAbsolute(Mode m) {
  return m == Mode::kAbsShort || m == Mode::kAbsLong;
}

// The modes whose extension words CheckExtension looks at: the cases of
// CheckExtensionWords.
constexpr ModeSet kCheckedExtensions =
    modes::kAbsShort | modes::kDisplacement | modes::kPcDisplacement |
    modes::kIndexed | modes::kPcIndexed | modes::kImmediate;

constexpr bool IsBranchFamily(Family family) {
  return family == Family::kBranch || family == Family::kDbcc;
}

// ---------------------------------------------------------------------------
// One line under encoding by its form: the state, where its errors go, and
// what the places hand on to the code parts.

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

  void Run(const Form& form) {
    s.OpWord = static_cast<std::uint16_t>((s.OpWord & form.keep) | form.set);
    // Tests in turn rather than a jump through a table, which the varying
    // instructions of a program mispredict.
    for (unsigned steps = form.steps; steps != 0; steps >>= kStepBits) {
      const auto step = static_cast<Step>(steps & kStepMask);
      if (step == Step::kSrc) {
        Apply(form.src, s.Src, s.Dst);
      } else if (step == Step::kDst) {
        Apply(form.dst, s.Dst, s.Src);
      } else {
        CheckSize(form);
      }
    }
    s.OpWord |= SizeBitsOf(form.size);
    // A register list is no effective address: where it is not MOVEM's
    // mask, it is refused once the rest of the line is through. Most lines
    // have none, which is asked first: about 10 instructions a line.
    if (s.Src.mode == Mode::kRegisterList ||
        s.Dst.mode == Mode::kRegisterList) {
      RefuseLists(form);
    }
  }

 private:
  void Report(std::uint16_t column, ErrorCode code) {
    errors_.ReportError(column, code);
  }

  [[gnu::noinline]] void RefuseLists(const Form& form) {
    if (IsBranchFamily(form.family)) return;
    if (s.Src.mode == Mode::kRegisterList && layout.Mask != MaskFrom::kSrc) {
      Report(s.Src.column, ErrorCode::kModeNotAllowed);
    }
    if (s.Dst.mode == Mode::kRegisterList && layout.Mask != MaskFrom::kDst) {
      Report(s.Dst.column, ErrorCode::kModeNotAllowed);
    }
  }

  // An operand the form needs is absent: one report at the opcode per line,
  // as an absent field has no column of its own.
  void Missing(const OperandInfo& op) {
    // Written (its field not empty) but not classified: the classification
    // has reported it.
    const bool written = (&op == &s.Src && !srcText.empty()) ||
                         (&op == &s.Dst && !dstText.empty());
    if (written || missing_reported_) return;
    missing_reported_ = true;
    Report(line.OpcodeColumn, ErrorCode::kOperandFormat);
  }

  // "Operand Size error." when the line names a size the form does not
  // have.
  void CheckSize(const Form& form) {
    if (!s.SizeWritten || (form.sizes & s.OpSize) != 0) return;
    if (form.sizeReport != SizeReport::kOpcode) {
      Report(line.SrcColumn, ErrorCode::kOperandSize);
    }
    if (form.sizeReport != SizeReport::kSource) {
      Report(line.OpcodeColumn, ErrorCode::kOperandSize);
    }
  }

  std::uint16_t SizeBitsOf(const SizeBits& size) const {
    return size.bits[kSizeClasses[s.OpSize]];
  }

  void Refuse(Refusal refusal, const OperandInfo& op) {
    if (op.mode == Mode::kNoOperand) {
      Missing(op);
      return;
    }
    switch (refusal) {
      case Refusal::kNone: break;
      case Refusal::kModeEa:
        if (op.mode == Mode::kRegisterList) break;
        Report(op.column, ErrorCode::kModeNotAllowed);
        break;
      case Refusal::kMode: Report(op.column, ErrorCode::kModeNotAllowed); break;
      case Refusal::kFormat:
        Report(op.column, ErrorCode::kOperandFormat);
        break;
      case Refusal::kModeAtSource:
        Report(line.SrcColumn, ErrorCode::kModeNotAllowed);
        break;
      case Refusal::kFormatAtSource:
        Report(line.SrcColumn, ErrorCode::kOperandFormat);
        break;
    }
  }

  // One operand through its slot: placed when the slot accepts it, else
  // refused (and still placed where the slot says always). An accepted
  // operand in the common places is placed here, in line, the rest out of
  // line: about 16 instructions a line fewer (0.8% of a run).
  void Apply(const Slot& slot, OperandInfo& op, const OperandInfo& other) {
    if (!Contains(slot.accepts, op.mode)) {
      ApplyRefused(slot, op, other);
      return;
    }
    // Tested in turn, as in Run.
    const Place place = slot.place;
    if (place == Place::kEffectiveAddress) {
      EffectiveAddress(op);
    } else if (place == Place::kRegisterHigh) {
      s.OpWord |= HighReg(op);
    } else if (place == Place::kMoveDestination) {
      MoveDestination(op);
    } else if (place != Place::kNone) {
      Insert(place, op, other);
    }
  }

  [[gnu::noinline]] void ApplyRefused(const Slot& slot, OperandInfo& op,
                                      const OperandInfo& other) {
    Refuse(slot.refusal, op);
    // MOVE's destination is range-checked even when refused.
    if (slot.place == Place::kMoveDestination) CheckExtension(op);
    if (slot.always) Insert(slot.place, op, other);
  }

  [[gnu::noinline]] void Insert(Place place, OperandInfo& op,
                                const OperandInfo& other) {
    switch (place) {
      case Place::kNone:
      case Place::kDropped: break;
      case Place::kEffectiveAddress: EffectiveAddress(op); break;
      case Place::kMoveDestination: MoveDestination(op); break;
      case Place::kRegisterHigh: s.OpWord |= HighReg(op); break;
      case Place::kRegisterLow: s.OpWord |= Reg(op); break;
      case Place::kQuickCount: QuickCount(op); break;
      case Place::kQuickByte: QuickByte(op); break;
      case Place::kVector: Vector(op); break;
      case Place::kImmediateWord: CheckImmediate(op, kSizeWord); break;
      case Place::kImmediateByte: CheckImmediate(op, kSizeByte); break;
      case Place::kImmediateSized: CheckImmediate(op, s.OpSize); break;
      case Place::kDisplacement:
        s.OpWord |= Reg(op);
        CheckExtension(op);
        break;
      case Place::kMask: Mask(op, other); break;
      case Place::kBitNumber: BitNumber(op, other); break;
      case Place::kBranchTarget: Branch(op); break;
      case Place::kCounter:
        if (op.mode == Mode::kDataReg) s.OpWord |= Reg(op);
        break;
      case Place::kCounterTarget:
        hasDisplacement = true;
        displacement = Target(op, kWordBranchLimit, false);
        break;
    }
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
  // register of the indexed modes into the brief word's high byte. The
  // register modes, most operands, have nothing to check and skip the call:
  // about 15 instructions a line.
  void CheckExtension(OperandInfo& op) {
    if (Contains(kCheckedExtensions, op.mode)) CheckExtensionWords(op);
  }

  [[gnu::noinline]] void CheckExtensionWords(OperandInfo& op) {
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
            (op.index_reg & kRegisterField) << kIndexRegShift);
        if (op.index_kind == kIndexAddress) brief |= kIndexAddressBit;
        if (op.index_size == kSizeLong) brief |= kIndexLongBit;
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

  // Mode and register at 5-0; the forms accept only the modes 0 to 11.
  void EffectiveAddress(OperandInfo& op) {
    const std::uint8_t m = ModeNumber(op.mode);
    if (m <= kLastRegisterMode) {
      s.OpWord |= static_cast<std::uint16_t>((m << kModeShift) | Reg(op));
    } else {
      s.OpWord |=
          static_cast<std::uint16_t>(kModeSeven | (m - kFirstModeSeven));
    }
    CheckExtension(op);
  }

  // MOVE's destination: register at 11-9, mode at 8-6.
  void MoveDestination(OperandInfo& op) {
    const std::uint8_t m = ModeNumber(op.mode);
    if (m <= kLastRegisterMode) {
      s.OpWord |=
          static_cast<std::uint16_t>((m << kMoveModeShift) | HighReg(op));
    } else {
      s.OpWord |= static_cast<std::uint16_t>(
          kMoveModeSeven | ((m - kFirstModeSeven) << kHighRegisterShift));
    }
    CheckExtension(op);
  }

  // Count 1..8 of the quick and shift forms at 11-9, 8 as 0.
  void QuickCount(const OperandInfo& op) {
    const std::optional<std::int16_t> v = LongHexToInt(op.value);
    if (!v || *v < kQuickMin || *v > kQuickMax) {
      Report(line.SrcColumn, ErrorCode::kOperandSize);
      return;
    }
    if (*v < kQuickMax) {
      s.OpWord |= static_cast<std::uint16_t>(*v << kHighRegisterShift);
    }
  }

  // MOVEQ's byte at 7-0; out of range, the low byte all the same.
  void QuickByte(const OperandInfo& op) {
    const std::optional<std::int16_t> v = LongHexToInt(op.value);
    if (!v || *v < kByteMin || *v > kByteMax) {
      Report(line.SrcColumn, ErrorCode::kOperandSize);
    }
    s.OpWord |= static_cast<std::uint16_t>(op.value.Low16() & kLowByte);
  }

  // TRAP's vector 0..15 at 3-0.
  void Vector(const OperandInfo& op) {
    const std::optional<std::int16_t> v = LongHexToInt(op.value);
    if (v && *v >= 0 && *v <= kTrapMax) {
      s.OpWord |= static_cast<std::uint16_t>(*v);
    } else {
      Report(line.SrcColumn, ErrorCode::kOperandSize);
    }
  }

  // Exception: MOVEM's list becomes the mask word, reversed towards -(An).
  // Out of line, as are Branch and RelativeDisplacement, so that Insert
  // stays small for its other places: about 2 instructions a line.
  [[gnu::noinline]] void Mask(const OperandInfo& op, const OperandInfo& other) {
    const bool from_src = &op == &s.Src;
    mask = RegisterMask(from_src ? srcText : dstText,
                        other.mode == Mode::kPreDecrement,
                        from_src ? line.SrcColumn : line.DstColumn, errors_)
               .value_or(mask);
  }

  // Exception: the bit number, 0..31 of a data register, 0..7 of a byte in
  // memory.
  void BitNumber(const OperandInfo& op, const OperandInfo& other) {
    const std::int16_t last =
        other.mode == Mode::kDataReg ? kRegisterBitMax : kMemoryBitMax;
    const std::optional<std::int16_t> v = LongHexToInt(op.value);
    if (!v || *v < 0 || *v > last) Report(op.column, ErrorCode::kOperandSize);
  }

  // The distance from the word after the operation word to target, checked
  // against limit (grown by one backwards) and reported at column. Out of
  // line (see Mask).
  [[gnu::noinline]] LongHex RelativeDisplacement(LongHex target,
                                                 std::uint16_t limit,
                                                 std::uint16_t column,
                                                 bool short_form) {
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

  // Exception: the displacement to an address the slot accepted; to a
  // refused target none.
  LongHex Target(const OperandInfo& op, std::uint16_t limit, bool short_form) {
    if (!IsAbsolute(op.mode)) return LongHex{};
    return RelativeDisplacement(op.value, limit, op.column, short_form);
  }

  // Exception: Bcc, BRA, BSR; the displacement in the low byte of the
  // operation word (.S) or in the word after it. Out of line (see Mask).
  [[gnu::noinline]] void Branch(const OperandInfo& op) {
    const bool short_form = s.OpSize == kSizeByte;
    const LongHex d = Target(
        op, short_form ? kShortBranchLimit : kWordBranchLimit, short_form);
    if (!short_form) {
      hasDisplacement = true;
      displacement = d;
    } else if (const std::optional<std::int16_t> v = LongHexToInt(d)) {
      s.OpWord |= static_cast<std::uint16_t>(*v) & kLowByte;
    } else {
      // Out of reach the byte is meaningless; the low byte does.
      s.OpWord |= d.Low16() & kLowByte;
    }
  }

  ErrorSink& errors_;
  bool missing_reported_ = false;
};

}  // namespace

InstructionEncoder::InstructionEncoder(LineState& state, const SourceLine& line,
                                       ErrorSink& errors)
    : s_(state), line_(line), errors_(errors) {}

void InstructionEncoder::Encode(const InstructionLayout& layout,
                                LongHex location_counter,
                                std::string_view src_text,
                                std::string_view dst_text, ObjectCode& code) {
  Encoding e(s_, line_, errors_, layout, location_counter, src_text, dst_text);
  e.Run(*layout.form);

  // The code parts, to the layout: the operation word (and the mask), the
  // source's words (or the displacement), the destination's.
  code.Code1 = LongHex(s_.OpWord);
  code.Digits1 = kOperationWordDigits;
  if (layout.Mask != MaskFrom::kNone) {
    code.Code1 = LongHex((std::uint32_t{s_.OpWord} << 16) | e.mask);
    code.Digits1 = static_cast<std::uint16_t>(kOperationWordDigits +
                                              2 * layout.MaskBytes());
  }
  code.Code2 = e.hasDisplacement                    ? e.displacement
               : s_.Src.mode == Mode::kRegisterList ? LongHex{}
                                                    : s_.Src.value;
  code.Digits2 = static_cast<std::uint16_t>(2 * layout.SrcBytes);
  code.Code3 = s_.Dst.mode == Mode::kRegisterList ? LongHex{} : s_.Dst.value;
  code.Digits3 = static_cast<std::uint16_t>(2 * layout.DstBytes);
}

}  // namespace vasko
