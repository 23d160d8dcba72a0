#include "assembler/codegen/instruction_encoder.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "assembler/codegen/instruction_forms.h"
#include "assembler/operands/classify.h"
#include "assembler/operands/register_mask.h"

namespace vasko {

namespace {

using Mode = OperandMode;

constexpr std::uint16_t kRegisterField = 0x7;
constexpr int kQuickCountShift = 9;
constexpr int kIndexRegShift = 12;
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

// What an operand puts in the operation word: its mode's bits and its
// register number in its field.
constexpr std::uint16_t Placed(WordBits bits, const OperandInfo& op) {
  return static_cast<std::uint16_t>(
      ModeBitsOf(bits) | (op.reg & kRegisterField) * RegisterFactorOf(bits));
}

constexpr bool IsAbsolute(Mode m) {
  return m == Mode::kAbsShort || m == Mode::kAbsLong;
}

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
           const SourceFields& fields)
      : s(state),
        line(line),
        srcBits(layout.SrcBits),
        dstBits(layout.DstBits),
        maskFrom(layout.Mask),
        address(address),
        fields(fields),
        errors_(errors) {}

  LineState& s;
  const SourceLine& line;
  // What the layout gives the steps, copied rather than referred to, so
  // that the layout itself need not stand in memory (about 2 instructions
  // a line).
  const WordBits srcBits;
  const WordBits dstBits;
  const MaskFrom maskFrom;
  const LongHex address;  // of the operation word
  // The operand fields as split: an empty one was not written.
  const SourceFields& fields;
  // A branch's displacement word and MOVEM's mask word, and whether a
  // missing operand was reported, side by side so that they are cleared in
  // one store (about 3 instructions a line).
  LongHex displacement{};
  std::uint16_t mask = 0;
  bool hasDisplacement = false;
  bool missingReported = false;

  // The word's bits from the form, the operands and the size at once; the
  // steps add those that depend on values.
  void Run(const Form& form) {
    s.OpWord = static_cast<std::uint16_t>(
        (s.OpWord & form.keep) | form.set | Placed(srcBits, s.Src) |
        Placed(dstBits, s.Dst) | SizeBitsOf(form.size));
    const WordBits both = srcBits | dstBits;
    const bool size_refused = SizeRefused(form);
    if ((both & kActs) != 0 || size_refused) Steps(form, size_refused);
    // A register list is no effective address: where it is not MOVEM's
    // mask, it is refused once the rest of the line is through. Most lines
    // have none, which the word bits tell: about 12 instructions a line.
    if ((both & kListOperand) != 0) RefuseLists(form);
  }

 private:
  void Report(std::uint16_t column, ErrorCode code) {
    errors_.ReportError(column, code);
  }

  [[gnu::noinline]] void RefuseLists(const Form& form) {
    if (IsBranchFamily(form.family)) return;
    if (s.Src.mode == Mode::kRegisterList && maskFrom != MaskFrom::kSrc) {
      Report(s.Src.column, ErrorCode::kModeNotAllowed);
    }
    if (s.Dst.mode == Mode::kRegisterList && maskFrom != MaskFrom::kDst) {
      Report(s.Dst.column, ErrorCode::kModeNotAllowed);
    }
  }

  // An operand the form needs is absent: one report at the opcode per line,
  // as an absent field has no column of its own.
  void Missing(const OperandInfo& op) {
    // Written (its field not empty) but not classified: the classification
    // has reported it.
    const bool written = (&op == &s.Src && fields.Src.length != 0) ||
                         (&op == &s.Dst && fields.Dst.length != 0);
    if (written || missingReported) return;
    missingReported = true;
    Report(line.OpcodeColumn, ErrorCode::kOperandFormat);
  }

  // What the operands and the size need beyond their bits, in the form's
  // order of steps.
  void Steps(const Form& form, bool size_refused) {
    const unsigned refused = size_refused ? 1u : 0u;
    unsigned size = form.steps.size;
    for (unsigned operands = form.steps.operands; operands != 1;
         operands >>= 1, size >>= 1) {
      if ((size & refused) != 0) ReportSize(form);
      // An operand whose bits are all it needs is passed over.
      if ((operands & 1) != 0) {
        if ((dstBits & kActs) != 0) {
          Act(form.dst, dstBits, s.Dst, s.Src);
        }
      } else {
        if ((srcBits & kActs) != 0) {
          Act(form.src, srcBits, s.Src, s.Dst);
        }
      }
    }
    if ((size & refused) != 0) ReportSize(form);
  }

  // The line names a size the form does not have.
  bool SizeRefused(const Form& form) const {
    return s.SizeWritten && (form.sizes & s.OpSize) == 0;
  }

  // "Operand Size error." for a refused size.
  [[gnu::noinline]] void ReportSize(const Form& form) {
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

  // One operand through its slot, its bits placed: an extension word
  // checked or its own place filled when the slot accepts it, else refused
  // (and the place still filled where the slot says always).
  void Act(const Slot& slot, WordBits bits, OperandInfo& op,
           const OperandInfo& other) {
    if ((bits & kRefused) != 0) {
      ActRefused(slot, op, other);
      return;
    }
    const Place place = slot.place;
    if (place == Place::kEffectiveAddress || place == Place::kMoveDestination) {
      // An effective address acts only for the modes whose extension words
      // are checked.
      CheckExtensionWords(op);
    } else {
      Insert(place, op, other);
    }
  }

  [[gnu::noinline]] void ActRefused(const Slot& slot, OperandInfo& op,
                                    const OperandInfo& other) {
    Refuse(slot.refusal, op);
    // MOVE's destination is range-checked even when refused.
    if (slot.place == Place::kMoveDestination) CheckExtensionWords(op);
    if (slot.always) Insert(slot.place, op, other);
  }

  // What a place does beyond its bits.
  [[gnu::noinline]] void Insert(Place place, OperandInfo& op,
                                const OperandInfo& other) {
    switch (place) {
      case Place::kNone:
      case Place::kDropped:
      case Place::kRegisterHigh:
      case Place::kRegisterLow:
      case Place::kCounter: break;
      case Place::kEffectiveAddress:
      case Place::kMoveDestination:
      case Place::kDisplacement: CheckExtensionWords(op); break;
      case Place::kQuickCount: QuickCount(op); break;
      case Place::kQuickByte: QuickByte(op); break;
      case Place::kVector: Vector(op); break;
      case Place::kImmediateWord: CheckImmediate(op, kSizeWord); break;
      case Place::kImmediateByte: CheckImmediate(op, kSizeByte); break;
      case Place::kImmediateSized: CheckImmediate(op, s.OpSize); break;
      case Place::kMask: Mask(op, other); break;
      case Place::kBitNumber: BitNumber(op, other); break;
      case Place::kBranchTarget: Branch(op); break;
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
  // register of the indexed modes into the brief word's high byte; nothing
  // for a mode outside kCheckedExtensions (whose accepted operands the word
  // bits keep from the steps).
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

  // Count 1..8 of the quick and shift forms at 11-9, 8 as 0.
  void QuickCount(const OperandInfo& op) {
    const std::optional<std::int16_t> v = LongHexToInt(op.value);
    if (!v || *v < kQuickMin || *v > kQuickMax) {
      Report(line.SrcColumn, ErrorCode::kOperandSize);
      return;
    }
    if (*v < kQuickMax) {
      s.OpWord |= static_cast<std::uint16_t>(*v << kQuickCountShift);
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
    const std::string_view text =
        from_src
            ? std::string_view(fields.SrcOperand.data(), fields.Src.length)
            : std::string_view(fields.DstOperand.data(), fields.Dst.length);
    mask = RegisterMask(text, other.mode == Mode::kPreDecrement,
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
};

}  // namespace

InstructionEncoder::InstructionEncoder(LineState& state, const SourceLine& line,
                                       ErrorSink& errors)
    : s_(state), line_(line), errors_(errors) {}

void InstructionEncoder::Encode(const InstructionLayout& layout,
                                LongHex location_counter,
                                const SourceFields& fields, ObjectCode& code) {
  Encoding e(s_, line_, errors_, layout, location_counter, fields);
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
