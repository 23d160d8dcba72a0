#include "assembler/codegen/instruction_forms.h"

#include <bit>
#include <cstddef>
#include <iterator>

#include "assembler/operands/classify.h"
#include "optable/opcode_record.h"

namespace vasko {

namespace {

using namespace modes;  // NOLINT(google-build-using-namespace)
using F = Family;
using P = Place;
using R = Refusal;
using St = Step;

// ADDI, ANDI, CMPI, EORI, ORI, SUBI share their flags; ANDI, EORI and ORI
// alone have the forms to CCR and SR.
constexpr std::uint16_t kImmediateGroup =
    kOpSizeField | kOpDataAlter | kOpImmForm;
constexpr std::uint16_t kWordOri = 0x0000;
constexpr std::uint16_t kWordAndi = 0x0200;
constexpr std::uint16_t kWordEori = 0x0A00;

// An operand slot that takes modes into a place.
constexpr Slot Take(ModeSet accepts, Place place = P::kNone) {
  return {accepts, place, kNone, R::kNone, false};
}
// One that takes modes and refuses every other.
constexpr Slot TakeOrRefuse(ModeSet accepts, Place place, Refusal refusal) {
  return {accepts, place, kAny & ~accepts, refusal, false};
}
// One that refuses the modes given.
constexpr Slot Refuse(ModeSet refuses, Refusal refusal) {
  return {kNone, P::kNone, refuses, refusal, false};
}
// A slot whose place is filled even for an operand it refuses.
constexpr Slot Always(Slot slot) {
  slot.always = true;
  return slot;
}

constexpr SizeBits kNoSizeBits{};
constexpr SizeBits kSizeField{0x0000, 0x0040, 0x0080};  // bits 7-6
constexpr SizeBits kEorSizes{0x0100, 0x0140, 0x0180};
constexpr SizeBits kAddressSizes{0x0000, 0x00C0, 0x01C0};  // bits 8-6
constexpr SizeBits kExtSizes{0x0000, 0x0080, 0x00C0};
constexpr SizeBits kMovepToMemory{0x0000, 0x0180, 0x01C0};
constexpr SizeBits kMovepToRegister{0x0000, 0x0100, 0x0140};
constexpr SizeBits kMovemSizes{0x0000, 0x0000, 0x0040};
constexpr SizeBits kMoveSizes{0x1000, 0x3000, 0x2000};  // bits 13-12
constexpr SizeBits kMoveaSizes{0x0000, 0x3000, 0x2000};

// The orders of the checks: size, source, destination, and the others.
constexpr Steps kPlain{St::kSize, St::kSrc, St::kDst, St::kEnd};
constexpr Steps kSizeDstSrc{St::kSize, St::kDst, St::kSrc, St::kEnd};
constexpr Steps kDstSizeSrc{St::kDst, St::kSize, St::kSrc, St::kEnd};
constexpr Steps kDstSizeDst{St::kDst, St::kSize, St::kDst, St::kEnd};
constexpr Steps kSrcSizeDst{St::kSrc, St::kSize, St::kDst, St::kEnd};
constexpr Steps kSrcDstSize{St::kSrc, St::kDst, St::kSize, St::kEnd};
constexpr Steps kSizeSrcDstSrc{St::kSize, St::kSrc, St::kDst, St::kSrc};
constexpr Steps kSizeDstDst{St::kSize, St::kDst, St::kDst, St::kEnd};

// BTST's destination in memory: any but an immediate.
constexpr ModeSet kBitTestMemory = kMemory & ~kImmediate;

constexpr std::uint16_t kKeepAll = 0xFFFF;

// A row: family, sizes, source, destination, then what it changes of the
// defaults: the bits set, the size bits, the steps, where a size error goes
// and the base word's bits kept.
constexpr Form Make(Family family, std::uint8_t sizes, Slot src, Slot dst,
                    std::uint16_t set = 0, SizeBits size = kNoSizeBits,
                    Steps steps = kPlain,
                    SizeReport report = SizeReport::kOpcode,
                    std::uint16_t keep = kKeepAll) {
  Form f;
  f.family = family;
  f.sizes = sizes;
  f.src = src;
  f.dst = dst;
  f.keep = keep;
  f.set = set;
  f.size = size;
  f.sizeReport = report;
  f.steps = PackSteps(steps);
  return f;
}

constexpr Slot kNoSecond = TakeOrRefuse(kAbsent, P::kNone, R::kFormat);
constexpr Slot kAnything = Take(kAny);
// Any operand, but an absent one is missing.
constexpr Slot kMaybeMissing = TakeOrRefuse(kPresent, P::kNone, R::kFormat);
constexpr Slot kMaybeMissingHigh =
    TakeOrRefuse(kPresent, P::kRegisterHigh, R::kFormat);

// The table. A line takes the first row of its family whose two slots take
// its operands, each accepted (its fields go to the slot's place) or
// refused (its error reported, the place left empty unless the slot says
// Always). A family's first rows are its forms; the rows after them are
// its nearest forms for the lines no form accepts, and say exactly what
// they refuse and where the caret goes. An absent operand that a slot
// refuses is reported once, at the opcode. The checks run in the row's
// steps: the size the line names against the row's sizes, then the
// operands; the size bits come last, and a register list that is not
// MOVEM's mask is refused after everything else.
// clang-format off
constexpr Form kForms[] = {
    // RTE 4E73, RTR 4E77, RTS 4E75, TRAPV 4E76, NOP 4E71, RESET 4E70,
    // ILLEGAL 4AFC: the base word alone.
    Make(F::kNoOperand, kUnsized, kNoSecond, kNoSecond),

    // STOP #data: 0100 1110 0111 0010, then the word.
    Make(F::kStop, kUnsized,
         TakeOrRefuse(kImmediate, P::kImmediateWord, R::kFormat), kNoSecond),

    // LINK An,#d: 0100 1110 0101 0 rrr (rrr: An at 2-0), then the word.
    Make(F::kLink, kWordOnly,
         Always(TakeOrRefuse(kAn, P::kRegisterLow, R::kMode)),
         TakeOrRefuse(kImmediate, P::kImmediateWord, R::kMode)),

    // SWAP Dn: 0100 1000 0100 0 rrr.
    Make(F::kSwap, kWordOnly,
         Always(TakeOrRefuse(kDn, P::kRegisterLow, R::kFormat)), kNoSecond),

    // UNLK An: 0100 1110 0101 1 rrr.
    Make(F::kUnlk, kUnsized,
         Always(TakeOrRefuse(kAn, P::kRegisterLow, R::kFormat)), kNoSecond),

    // ABCD, SBCD Dy,Dx and -(Ay),-(Ax): 1x00 xxx 1 0000 m yyy (x at 11-9,
    // y at 2-0, m = 1 for -(An)). Both registers go in whatever the
    // operands; a source of another kind leaves the destination unchecked.
    Make(F::kBcd, kByteOnly, Take(kDn, P::kRegisterLow),
         Always(TakeOrRefuse(kDn, P::kRegisterHigh, R::kMode))),
    Make(F::kBcd, kByteOnly, Take(kPreDecrement, P::kRegisterLow),
         Always(TakeOrRefuse(kPreDecrement, P::kRegisterHigh, R::kMode)),
         0x0008),
    Make(F::kBcd, kByteOnly,
         Always(TakeOrRefuse(kNone, P::kRegisterLow, R::kFormat)),
         Take(kAny, P::kRegisterHigh)),

    // ADDX, SUBX: 1x01 xxx 1 ss 00 m yyy.
    Make(F::kExtended, kAnySize, Take(kDn, P::kRegisterLow),
         Always(TakeOrRefuse(kDn, P::kRegisterHigh, R::kMode)), 0, kSizeField),
    Make(F::kExtended, kAnySize, Take(kPreDecrement, P::kRegisterLow),
         Always(TakeOrRefuse(kPreDecrement, P::kRegisterHigh, R::kMode)),
         0x0008, kSizeField),
    Make(F::kExtended, kAnySize,
         Always(TakeOrRefuse(kNone, P::kRegisterLow, R::kFormat)),
         Take(kAny, P::kRegisterHigh), 0, kSizeField),

    // CMPM (Ay)+,(Ax)+: 1011 xxx 1 ss 001 yyy.
    Make(F::kCmpm, kAnySize, Take(kPostIncrement, P::kRegisterLow),
         Always(TakeOrRefuse(kPostIncrement, P::kRegisterHigh, R::kMode)), 0,
         kSizeField),
    Make(F::kCmpm, kAnySize,
         Always(TakeOrRefuse(kNone, P::kRegisterLow, R::kFormat)),
         Take(kAny, P::kRegisterHigh), 0, kSizeField),

    // ADDQ, SUBQ #1..8,<ea>: 0101 ddd o ss mmmrrr (ddd: the count, 8 as 0).
    // To An there is no byte form.
    Make(F::kQuick, kWordLong,
         TakeOrRefuse(kImmediate, P::kQuickCount, R::kFormat),
         Take(kAn, P::kEffectiveAddress), 0, kSizeField, kSrcDstSize),
    Make(F::kQuick, kAnySize,
         TakeOrRefuse(kImmediate, P::kQuickCount, R::kFormat),
         TakeOrRefuse(kDataAlterable, P::kEffectiveAddress, R::kModeEa), 0,
         kSizeField),

    // Shifts and rotates. The base word holds both type fields, tt at 4-3
    // for the register form and at 10-9 for the memory form:
    //   register: 1110 ccc d ss i tt rrr (ccc: count or Dx, i = 1 for Dx)
    //   memory:   1110 0tt d 11 mmmrrr, a word
    Make(F::kShift, kAnySize, Take(kDn, P::kRegisterHigh),
         Take(kDn, P::kRegisterLow), 0x0020, kSizeField, kPlain,
         SizeReport::kOpcode, 0xF9FF),
    Make(F::kShift, kAnySize, Take(kImmediate, P::kQuickCount),
         Take(kDn, P::kRegisterLow), 0, kSizeField, kPlain, SizeReport::kOpcode,
         0xF9FF),
    Make(F::kShift, kAnySize, Refuse(kAny, R::kFormat),
         Take(kDn, P::kRegisterLow), 0, kSizeField, kPlain, SizeReport::kOpcode,
         0xF9FF),
    Make(F::kShift, kWordOnly,
         Always(Slot{kNone, P::kDropped, kImmediate, R::kModeEa, false}),
         Take(kAbsent), 0x00C0, kNoSizeBits, kPlain, SizeReport::kOpcode,
         0xFFE7),
    Make(F::kShift, kWordOnly,
         TakeOrRefuse(kMemoryAlterable, P::kEffectiveAddress, R::kModeEa),
         Take(kAbsent), 0x00C0, kNoSizeBits, kPlain, SizeReport::kOpcode,
         0xFFE7),
    Make(F::kShift, kAnySize, Take(kImmediate, P::kDropped),
         Refuse(kAn, R::kMode)),
    Make(F::kShift, kAnySize, kMaybeMissing, Refuse(kAn, R::kMode)),
    Make(F::kShift, kAnySize, Take(kImmediate, P::kDropped),
         Refuse(kAny, R::kFormatAtSource)),
    Make(F::kShift, kAnySize, kAnything, Refuse(kAny, R::kFormatAtSource)),

    // TRAP #0..15: 0100 1110 0100 vvvv.
    Make(F::kTrap, kUnsized, TakeOrRefuse(kImmediate, P::kVector, R::kFormat),
         kNoSecond),

    // MOVEQ #-128..127,Dn: 0111 rrr 0 dddddddd.
    Make(F::kMoveq, kLongOnly, Take(kImmediate, P::kQuickByte),
         Take(kDn, P::kRegisterHigh)),
    Make(F::kMoveq, kLongOnly,
         TakeOrRefuse(kImmediate, P::kDropped, R::kFormat),
         TakeOrRefuse(kDn, P::kNone, R::kFormat)),

    // ADD, SUB: 1x01 rrr d ss mmmrrr, d = 0 for <ea>,Dn, 1 for Dn,<ea>.
    // The Dn,<ea> direction is taken for any line whose destination is not
    // Dn, with the source's register number.
    Make(F::kAddSub, kWordLong, Take(kAn, P::kEffectiveAddress),
         Take(kDn, P::kRegisterHigh), 0, kSizeField, kPlain,
         SizeReport::kSourceAndOpcode),
    Make(F::kAddSub, kAnySize,
         TakeOrRefuse(kAll, P::kEffectiveAddress, R::kModeEa),
         Take(kDn, P::kRegisterHigh), 0, kSizeField),
    Make(F::kAddSub, kAnySize, Take(kDn, P::kRegisterHigh),
         TakeOrRefuse(kMemoryAlterable, P::kEffectiveAddress, R::kModeEa),
         0x0100, kSizeField),
    Make(F::kAddSub, kAnySize, Always(kMaybeMissingHigh),
         Refuse(kAn, R::kMode), 0x0100, kSizeField),
    Make(F::kAddSub, kAnySize,
         Always(Slot{kNone, P::kRegisterHigh, kAny, R::kModeAtSource, false}),
         Take(kPresent), 0x0100, kSizeField),
    Make(F::kAddSub, kAnySize, Always(kMaybeMissingHigh),
         Refuse(kAbsent, R::kFormat), 0x0100, kSizeField),

    // AND, OR: 1x00 rrr d ss mmmrrr, as ADD but a data source.
    Make(F::kAndOr, kWordLong, Refuse(kAn, R::kMode), Take(kDn, P::kRegisterHigh),
         0, kSizeField, kPlain, SizeReport::kSource),
    Make(F::kAndOr, kAnySize,
         TakeOrRefuse(kData, P::kEffectiveAddress, R::kModeEa),
         Take(kDn, P::kRegisterHigh), 0, kSizeField),
    Make(F::kAndOr, kAnySize, Take(kDn, P::kRegisterHigh),
         TakeOrRefuse(kMemoryAlterable, P::kEffectiveAddress, R::kModeEa),
         0x0100, kSizeField),
    Make(F::kAndOr, kAnySize, Always(kMaybeMissingHigh),
         Refuse(kAn, R::kMode), 0x0100, kSizeField),
    Make(F::kAndOr, kAnySize,
         Always(Slot{kNone, P::kRegisterHigh, kAny, R::kFormatAtSource, false}),
         Take(kPresent), 0x0100, kSizeField),
    Make(F::kAndOr, kAnySize, Always(kMaybeMissingHigh),
         Refuse(kAbsent, R::kFormat), 0x0100, kSizeField),

    // ADDA, SUBA, CMPA <ea>,An: 1x01 rrr s11 mmmrrr (s = 1 for .L). A
    // destination that is not An is refused before the size; one that is no
    // register either, once more after it.
    Make(F::kAddressArith, kWordLong,
         TakeOrRefuse(kAll, P::kEffectiveAddress, R::kModeEa),
         Take(kAn, P::kRegisterHigh), 0, kAddressSizes, kDstSizeSrc),
    Make(F::kAddressArith, kWordLong,
         TakeOrRefuse(kAll, P::kEffectiveAddress, R::kModeEa),
         Refuse(kDn, R::kMode), 0, kAddressSizes, kDstSizeSrc),
    Make(F::kAddressArith, kWordLong, kAnything, Refuse(kAny, R::kMode), 0,
         kAddressSizes, kDstSizeDst),

    // CMP <ea>,Dn: 1011 rrr 0ss mmmrrr; from An no byte form.
    Make(F::kCmp, kWordLong, Take(kAn, P::kEffectiveAddress),
         Take(kDn, P::kRegisterHigh), 0, kSizeField, kDstSizeSrc),
    Make(F::kCmp, kAnySize,
         TakeOrRefuse(kAll, P::kEffectiveAddress, R::kModeEa),
         Take(kDn, P::kRegisterHigh), 0, kSizeField),
    Make(F::kCmp, kWordLong, Take(kAn, P::kEffectiveAddress),
         Refuse(kAn, R::kMode), 0, kSizeField, kDstSizeSrc),
    Make(F::kCmp, kAnySize,
         TakeOrRefuse(kAll, P::kEffectiveAddress, R::kModeEa),
         Refuse(kAn, R::kMode), 0, kSizeField, kSizeDstSrc),
    Make(F::kCmp, kWordLong, Take(kAn), Refuse(kAny, R::kMode), 0, kSizeField,
         kDstSizeDst),
    Make(F::kCmp, kAnySize, kAnything, Refuse(kAny, R::kMode), 0, kSizeField,
         kSizeDstDst),

    // EOR Dn,<ea>: 1011 rrr 1ss mmmrrr. A source that is not Dn is refused
    // by the register rule and, when the destination would have taken it,
    // by the destination's.
    Make(F::kEor, kAnySize, Take(kDn, P::kRegisterHigh),
         TakeOrRefuse(kDataAlterable, P::kEffectiveAddress, R::kModeEa), 0,
         kEorSizes),
    Make(F::kEor, kAnySize, Refuse(kImmediate, R::kMode),
         TakeOrRefuse(kDataAlterable, P::kEffectiveAddress, R::kModeEa), 0,
         kEorSizes),
    Make(F::kEor, kAnySize, Refuse(kAny, R::kMode), Refuse(kAbsent, R::kFormat),
         0, kEorSizes),
    Make(F::kEor, kAnySize, Refuse(kAny, R::kMode), Take(kPresent), 0,
         kEorSizes, kSizeSrcDstSrc),

    // EXT.W, EXT.L Dn: 0100 100 01s 000 rrr.
    Make(F::kExt, kWordLong, TakeOrRefuse(kDn, P::kRegisterLow, R::kMode),
         kNoSecond, 0, kExtSizes, kSrcDstSize),

    // MOVEP: 0000 ddd 1ms 001 aaa, then the displacement (m = 1 to memory).
    Make(F::kMovep, kWordLong, Take(kDn, P::kRegisterHigh),
         Take(kDisplacement, P::kDisplacement), 0, kMovepToMemory),
    Make(F::kMovep, kWordLong, Take(kDisplacement, P::kDisplacement),
         Take(kDn, P::kRegisterHigh), 0, kMovepToRegister),
    Make(F::kMovep, kAnySize, kMaybeMissing, Refuse(kAn, R::kMode)),
    Make(F::kMovep, kAnySize, Refuse(kAbsent, R::kFormat), kMaybeMissing),
    Make(F::kMovep, kAnySize, kAnything, Refuse(kAbsent, R::kFormat)),
    Make(F::kMovep, kAnySize, Refuse(kAny, R::kModeAtSource), kAnything),

    // EXG: 1100 xxx 1 ooooo yyy; o = 01000 data, 01001 address, 10001 a
    // data and an address register, the data register at 11-9.
    Make(F::kExg, kLongOnly, Take(kDn, P::kRegisterHigh),
         Take(kDn, P::kRegisterLow), 0x0040),
    Make(F::kExg, kLongOnly, Take(kAn, P::kRegisterHigh),
         Take(kAn, P::kRegisterLow), 0x0048),
    Make(F::kExg, kLongOnly, Take(kAn, P::kRegisterLow),
         Take(kDn, P::kRegisterHigh), 0x0088),
    Make(F::kExg, kLongOnly, Take(kDn, P::kRegisterHigh),
         Take(kAn, P::kRegisterLow), 0x0088),
    Make(F::kExg, kLongOnly, Refuse(kAbsent, R::kFormat), kMaybeMissing),
    Make(F::kExg, kLongOnly, kAnything, Refuse(kAbsent, R::kFormat)),
    Make(F::kExg, kLongOnly, Refuse(kAny, R::kModeAtSource), kAnything),

    // BCHG, BCLR, BSET: dynamic 0000 rrr 1tt mmmrrr, static 0000 100 0tt
    // mmmrrr and the bit number's word. Long to Dn, byte to memory. The
    // bit number's range is checked after the destination.
    Make(F::kBitChange, kLongOnly, Take(kDn, P::kRegisterHigh),
         Take(kDn, P::kEffectiveAddress), 0x0100),
    Make(F::kBitChange, kByteOnly, Take(kDn, P::kRegisterHigh),
         Take(kMemoryAlterable, P::kEffectiveAddress), 0x0100),
    Make(F::kBitChange, kByteLong, Take(kDn, P::kRegisterHigh),
         Refuse(kAbsent, R::kModeEa), 0x0100),
    Make(F::kBitChange, kByteOnly, Take(kDn, P::kRegisterHigh),
         Refuse(kAny, R::kModeEa), 0x0100),
    Make(F::kBitChange, kLongOnly, Take(kImmediate, P::kBitNumber),
         Take(kDn, P::kEffectiveAddress), 0x0800, kNoSizeBits, kSizeDstSrc),
    Make(F::kBitChange, kByteOnly, Take(kImmediate, P::kBitNumber),
         Take(kMemoryAlterable, P::kEffectiveAddress), 0x0800, kNoSizeBits,
         kSizeDstSrc),
    Make(F::kBitChange, kByteLong, Take(kImmediate, P::kBitNumber),
         Refuse(kAbsent, R::kModeEa), 0x0800, kNoSizeBits, kSizeDstSrc),
    Make(F::kBitChange, kByteOnly, Take(kImmediate, P::kBitNumber),
         Refuse(kAny, R::kModeEa), 0x0800, kNoSizeBits, kSizeDstSrc),
    Make(F::kBitChange, kByteLong, Refuse(kAny, R::kMode),
         Refuse(kAbsent, R::kFormat)),
    Make(F::kBitChange, kLongOnly, Refuse(kAny, R::kMode), Take(kDn), 0,
         kNoSizeBits, kSizeSrcDstSrc),
    Make(F::kBitChange, kByteOnly, Refuse(kAny, R::kMode), kAnything, 0,
         kNoSizeBits, kSizeSrcDstSrc),

    // BTST: as BCHG with tt = 00, to any data destination but #.
    Make(F::kBitTest, kLongOnly, Take(kDn, P::kRegisterHigh),
         Take(kDn, P::kEffectiveAddress), 0x0100),
    Make(F::kBitTest, kByteOnly, Take(kDn, P::kRegisterHigh),
         Take(kBitTestMemory, P::kEffectiveAddress), 0x0100),
    Make(F::kBitTest, kByteLong, Take(kDn, P::kRegisterHigh),
         Refuse(kAbsent, R::kModeEa), 0x0100),
    Make(F::kBitTest, kByteOnly, Take(kDn, P::kRegisterHigh),
         Refuse(kAny, R::kModeEa), 0x0100),
    Make(F::kBitTest, kLongOnly, Take(kImmediate, P::kBitNumber),
         Take(kDn, P::kEffectiveAddress), 0x0800, kNoSizeBits, kSizeDstSrc),
    Make(F::kBitTest, kByteOnly, Take(kImmediate, P::kBitNumber),
         Take(kBitTestMemory, P::kEffectiveAddress), 0x0800, kNoSizeBits,
         kSizeDstSrc),
    Make(F::kBitTest, kByteLong, Take(kImmediate, P::kBitNumber),
         Refuse(kAbsent, R::kModeEa), 0x0800, kNoSizeBits, kSizeDstSrc),
    Make(F::kBitTest, kByteOnly, Take(kImmediate, P::kBitNumber),
         Refuse(kAny, R::kModeEa), 0x0800, kNoSizeBits, kSizeDstSrc),
    Make(F::kBitTest, kLongOnly, Refuse(kAny, R::kMode),
         Take(kDn, P::kEffectiveAddress)),
    Make(F::kBitTest, kByteOnly, Refuse(kAny, R::kMode),
         Take(kBitTestMemory, P::kEffectiveAddress)),
    Make(F::kBitTest, kByteLong, Refuse(kAny, R::kMode),
         Refuse(kAbsent, R::kModeEa)),
    Make(F::kBitTest, kByteOnly, Refuse(kAny, R::kMode),
         Refuse(kAny, R::kModeEa)),

    // ADDI, SUBI, CMPI #data,<ea>: 0000 ooo0 ss mmmrrr, then the data of
    // the operation size. They have no status forms.
    Make(F::kImmediateArith, kAnySize, Take(kImmediate, P::kImmediateSized),
         Refuse(kCcr | kSr, R::kMode), 0, kSizeField),
    Make(F::kImmediateArith, kAnySize, Take(kImmediate, P::kImmediateSized),
         TakeOrRefuse(kDataAlterable, P::kEffectiveAddress, R::kModeEa), 0,
         kSizeField, kSizeDstSrc),
    Make(F::kImmediateArith, kAnySize, Take(kAbsent), Refuse(kAbsent, R::kFormat),
         0, kSizeField),
    Make(F::kImmediateArith, kAnySize, Refuse(kAbsent, R::kFormat), kAnything,
         0, kSizeField),
    Make(F::kImmediateArith, kAnySize, Refuse(kAny, R::kModeAtSource),
         Take(kAbsent), 0, kSizeField),
    Make(F::kImmediateArith, kAnySize, Refuse(kAny, R::kModeAtSource),
         TakeOrRefuse(kDataAlterable, P::kEffectiveAddress, R::kModeEa), 0,
         kSizeField),

    // ANDI, ORI, EORI: the same, and #data to CCR (0000 ooo0 0011 1100, a
    // byte) or SR (0000 ooo0 0111 1100, a word).
    Make(F::kImmediateLogic, kByteOnly, Take(kImmediate, P::kImmediateByte),
         Take(kCcr), 0x003C),
    Make(F::kImmediateLogic, kWordOnly, Take(kImmediate, P::kImmediateWord),
         Take(kSr), 0x007C),
    Make(F::kImmediateLogic, kAnySize, Take(kImmediate, P::kImmediateSized),
         TakeOrRefuse(kDataAlterable, P::kEffectiveAddress, R::kModeEa), 0,
         kSizeField, kSizeDstSrc),
    Make(F::kImmediateLogic, kAnySize, Take(kAbsent), Refuse(kAbsent, R::kFormat),
         0, kSizeField),
    Make(F::kImmediateLogic, kAnySize, Refuse(kAbsent, R::kFormat), kAnything,
         0, kSizeField),
    Make(F::kImmediateLogic, kAnySize, Refuse(kAny, R::kModeAtSource),
         Take(kAbsent), 0, kSizeField),
    Make(F::kImmediateLogic, kAnySize, Refuse(kAny, R::kModeAtSource),
         TakeOrRefuse(kDataAlterable, P::kEffectiveAddress, R::kModeEa), 0,
         kSizeField),

    // CLR, NEG, NEGX, NOT, TST <ea>: 0100 oooo ss mmmrrr.
    Make(F::kSizedDataAlterable, kAnySize,
         TakeOrRefuse(kDataAlterable, P::kEffectiveAddress, R::kModeEa),
         kNoSecond, 0, kSizeField),
    // NBCD, TAS, Scc <ea>: a byte, no size field.
    Make(F::kByteDataAlterable, kByteOnly,
         TakeOrRefuse(kDataAlterable, P::kEffectiveAddress, R::kModeEa),
         kNoSecond),

    // MOVEM: 0100 1d00 1s mmmrrr, then the mask (d = 1 to the registers).
    Make(F::kMovem, kWordLong, Take(kList, P::kMask),
         TakeOrRefuse(kControlAlterable | kPreDecrement, P::kEffectiveAddress,
                      R::kModeEa),
         0, kMovemSizes, kSizeDstSrc),
    Make(F::kMovem, kWordLong,
         TakeOrRefuse(kControl | kPostIncrement, P::kEffectiveAddress,
                      R::kModeEa),
         Take(kList, P::kMask), 0x0400, kMovemSizes),
    Make(F::kMovem, kWordLong, Refuse(kAny, R::kFormat), kAnything, 0,
         kMovemSizes),

    // MOVE: the special forms are whole words of their own (to CCR 0100
    // 0100 11 mmmrrr, to SR 0100 0110 11, from SR 0100 0000 11, to USP
    // 0100 1110 0110 0 rrr, from USP 0100 1110 0110 1 rrr); the general
    // MOVE is 00ss RRR MMM mmmrrr, the destination's fields swapped.
    Make(F::kMove, kWordOnly,
         TakeOrRefuse(kData, P::kEffectiveAddress, R::kModeEa), Take(kCcr),
         0x44C0, kNoSizeBits, kPlain, SizeReport::kOpcode, 0),
    Make(F::kMove, kWordOnly,
         TakeOrRefuse(kData, P::kEffectiveAddress, R::kModeEa), Take(kSr),
         0x46C0, kNoSizeBits, kPlain, SizeReport::kOpcode, 0),
    Make(F::kMove, kWordOnly, Take(kSr),
         TakeOrRefuse(kDataAlterable, P::kEffectiveAddress, R::kModeEa),
         0x40C0, kNoSizeBits, kPlain, SizeReport::kOpcode, 0),
    Make(F::kMove, kLongOnly, TakeOrRefuse(kAn, P::kRegisterLow, R::kMode),
         Take(kUsp), 0x4E60, kNoSizeBits, kPlain, SizeReport::kOpcode, 0),
    Make(F::kMove, kLongOnly, Take(kUsp),
         TakeOrRefuse(kAn, P::kRegisterLow, R::kMode), 0x4E68, kNoSizeBits,
         kPlain, SizeReport::kOpcode, 0),
    Make(F::kMove, kWordLong, Take(kAn, P::kEffectiveAddress),
         TakeOrRefuse(kDataAlterable, P::kMoveDestination, R::kMode), 0,
         kMoveSizes, kSrcSizeDst, SizeReport::kSource),
    Make(F::kMove, kAnySize,
         TakeOrRefuse(kAll, P::kEffectiveAddress, R::kModeEa),
         TakeOrRefuse(kDataAlterable, P::kMoveDestination, R::kMode), 0,
         kMoveSizes),

    // MOVEA <ea>,An: 00ss rrr 001 mmmrrr. The register goes in whatever
    // the destination.
    Make(F::kMovea, kWordLong,
         TakeOrRefuse(kAll, P::kEffectiveAddress, R::kModeEa),
         Take(kAn, P::kRegisterHigh), 0, kMoveaSizes, kDstSizeSrc),
    Make(F::kMovea, kWordLong,
         TakeOrRefuse(kAll, P::kEffectiveAddress, R::kModeEa),
         Always(Slot{kNone, P::kRegisterHigh, kDn, R::kMode, false}), 0,
         kMoveaSizes, kDstSizeSrc),
    Make(F::kMovea, kWordLong, kAnything,
         Always(Slot{kNone, P::kRegisterHigh, kAny, R::kMode, false}), 0,
         kMoveaSizes),

    // CHK, DIVS, DIVU, MULS, MULU <ea>,Dn: xxxx rrr ooo mmmrrr, a word.
    Make(F::kDataToDn, kWordOnly,
         TakeOrRefuse(kData, P::kEffectiveAddress, R::kModeEa),
         Take(kDn, P::kRegisterHigh)),
    Make(F::kDataToDn, kWordOnly, kAnything, Refuse(kAny, R::kMode)),

    // JMP, JSR <ea>: 0100 1110 1x mmmrrr; .S asks for an absolute short
    // address, .L for a long one, and an address written with the other
    // length contradicts it.
    Make(F::kJump, kByteOnly, Take(kAbsShort, P::kEffectiveAddress),
         kNoSecond),
    Make(F::kJump, kLongOnly, Take(kAbsLong, P::kEffectiveAddress), kNoSecond),
    Make(F::kJump, kUnsized,
         TakeOrRefuse(kControl, P::kEffectiveAddress, R::kModeEa), kNoSecond),

    // PEA <ea>: 0100 1000 01 mmmrrr.
    Make(F::kPea, kLongOnly,
         TakeOrRefuse(kControl, P::kEffectiveAddress, R::kModeEa), kNoSecond),

    // LEA <ea>,An: 0100 rrr 111 mmmrrr.
    Make(F::kLea, kLongOnly,
         TakeOrRefuse(kControl, P::kEffectiveAddress, R::kModeEa),
         TakeOrRefuse(kAn, P::kRegisterHigh, R::kMode)),

    // Bcc, BRA, BSR label: 0110 cccc dddddddd; with a zero byte, the word
    // after it holds the displacement. Only an address is a target: a
    // register or memory operand has no value, or not the one the branch
    // would go to. A refused target keeps the line's length.
    Make(F::kBranch, kAnySize,
         Always(TakeOrRefuse(kAbsolute, P::kBranchTarget, R::kMode)),
         Always(TakeOrRefuse(kAbsent, P::kDropped, R::kFormat))),

    // DBcc Dn,label: 0101 cccc 1100 1 rrr, then the displacement.
    Make(F::kDbcc, kWordOnly, Always(TakeOrRefuse(kDn, P::kCounter, R::kMode)),
         Always(TakeOrRefuse(kAbsolute, P::kCounterTarget, R::kMode))),
};
// clang-format on

constexpr bool SortedByFamily() {
  for (std::size_t i = 1; i < std::size(kForms); ++i) {
    if (kForms[i].family < kForms[i - 1].family) return false;
  }
  return true;
}
static_assert(SortedByFamily(), "a family's rows stand together");

struct Span {
  std::size_t first = 0;
  std::size_t count = 0;
};

constexpr auto IndexFamilies() {
  std::array<Span, static_cast<std::size_t>(Family::kCount)> spans{};
  for (std::size_t i = 0; i < std::size(kForms); ++i) {
    Span& span = spans[static_cast<std::size_t>(kForms[i].family)];
    if (span.count == 0) span.first = i;
    ++span.count;
  }
  return spans;
}

constexpr auto kFamilies = IndexFamilies();

constexpr bool EveryFamilyHasRows() {
  for (const Span& span : kFamilies) {
    if (span.count == 0) return false;
  }
  return true;
}
static_assert(EveryFamilyHasRows());

// The place a slot fills for an operand of a mode: its own where it accepts
// the mode or fills it always, none where it refuses it. Both the bytes and
// the word bits follow it.
constexpr Place FilledPlace(const Slot& slot, OperandMode mode) {
  return slot.always || Contains(slot.accepts, mode) ? slot.place : P::kNone;
}

// The bytes of an operand in the place its slot gives it; a place inside
// the operation word adds none.
constexpr Bytes BytesIn(const Slot& slot, OperandMode mode) {
  const Place place = FilledPlace(slot, mode);
  switch (place) {
    case P::kMask: return Bytes::kMask;
    case P::kQuickCount:
    case P::kQuickByte:
    case P::kVector:
    case P::kDropped:
    case P::kCounterTarget: return Bytes::kNone;
    case P::kBranchTarget: return Bytes::kBranch;
    // DBcc's displacement word, counted with the source where the listing
    // shows it.
    case P::kCounter: return Bytes::kWord;
    // The bit number is one word whatever the suffix, which sizes the
    // destination.
    case P::kBitNumber:
      return ExtensionBytes(mode, kSizeWord) == 0 ? Bytes::kNone : Bytes::kWord;
    default: break;
  }
  if (mode == OperandMode::kImmediate) return Bytes::kSized;
  switch (ExtensionBytes(mode, kSizeWord)) {
    case 0: return Bytes::kNone;
    case 2: return Bytes::kWord;
    default: return Bytes::kLong;
  }
}

constexpr std::uint16_t kWordBytes = 2;
constexpr std::uint16_t kLongBytes = 4;

// The bytes of a kind at an operation size.
constexpr std::uint16_t BytesOf(Bytes bytes, std::uint8_t size) {
  switch (bytes) {
    case Bytes::kWord: return kWordBytes;
    case Bytes::kLong: return kLongBytes;
    case Bytes::kSized: return size == kSizeLong ? kLongBytes : kWordBytes;
    // .S is the short branch, its displacement in the operation word.
    case Bytes::kBranch: return size == kSizeByte ? 0 : kWordBytes;
    default: return 0;
  }
}

// The row that each pair of operand modes matches in each family, and the
// bytes of its places, worked out from the rows when the program is built:
// matching a line is one look-up, not a search among its family's rows
// (about 3% of a run's instructions), and its layout needs no decision on
// places. A cell is the row's number, which list is the mask, then for
// each size class (byte, word, long) the bytes of the source and of the
// destination and the line's length, so that the layout reads its counts
// with no decision on kinds (about 1% of a run's instructions) and its
// length with no sum (about 10 instructions a line).
constexpr std::size_t kModeCount = ModeNumber(OperandMode::kNoOperand) + 1;
constexpr std::size_t kFamilyCount = static_cast<std::size_t>(Family::kCount);
constexpr int kRowBits = 8;
constexpr int kMaskBits = 2;
constexpr int kBytesBits = 3;
constexpr int kLengthBits = 4;
constexpr int kLengthShift = 2 * kBytesBits;
constexpr int kFirstClassShift = kRowBits + kMaskBits;
constexpr int kClassBits = 2 * kBytesBits + kLengthBits;
constexpr std::uint8_t kClassSizes[kSizeClassCount] = {kSizeByte, kSizeWord,
                                                       kSizeLong};
static_assert(kFirstClassShift + std::size(kClassSizes) * kClassBits <= 64);
static_assert(kLongBytes < (1u << kBytesBits));
static_assert(kOperationWordBytes + kMaskWordBytes + 2 * kLongBytes <
              (1u << kLengthBits));
static_assert(std::size(kForms) <= 256);
using Cell = std::uint64_t;
using ModeRows = std::array<std::array<Cell, kModeCount>, kModeCount>;

// The shift to each operation size's class in a cell; a size other than 1,
// 2 or 4 counts as a word. Read by the size rather than worked out from
// kSizeClasses: about 4 instructions a line.
constexpr auto kClassShifts = [] {
  std::array<std::uint8_t, 256> shifts{};
  for (std::size_t size = 0; size < shifts.size(); ++size) {
    shifts[size] = static_cast<std::uint8_t>(kFirstClassShift +
                                             kClassBits * kSizeClasses[size]);
  }
  return shifts;
}();

// The classes' bytes of each pair of kinds, worked out once rather than for
// every cell.
constexpr std::size_t kKindCount = static_cast<std::size_t>(Bytes::kMask) + 1;
constexpr auto kClassBytes = [] {
  std::array<std::array<Cell, kKindCount>, kKindCount> pairs{};
  for (std::size_t src = 0; src < kKindCount; ++src) {
    for (std::size_t dst = 0; dst < kKindCount; ++dst) {
      const bool masked = static_cast<Bytes>(src) == Bytes::kMask ||
                          static_cast<Bytes>(dst) == Bytes::kMask;
      for (std::size_t c = 0; c < std::size(kClassSizes); ++c) {
        const unsigned src_bytes =
            BytesOf(static_cast<Bytes>(src), kClassSizes[c]);
        const unsigned dst_bytes =
            BytesOf(static_cast<Bytes>(dst), kClassSizes[c]);
        const unsigned length = kOperationWordBytes +
                                (masked ? kMaskWordBytes : 0) + src_bytes +
                                dst_bytes;
        pairs[src][dst] |=
            Cell{src_bytes | dst_bytes << kBytesBits | length << kLengthShift}
            << (kClassBits * c);
      }
    }
  }
  return pairs;
}();

// The byte kinds of every row's slots for every mode, worked out first so
// that the table below only looks them up.
using RowBytes = std::array<std::array<Bytes, kModeCount>, 2>;
constexpr auto kRowBytes = [] {
  std::array<RowBytes, std::size(kForms)> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    for (std::size_t m = 0; m < kModeCount; ++m) {
      bytes[i][0][m] = BytesIn(kForms[i].src, static_cast<OperandMode>(m));
      bytes[i][1][m] = BytesIn(kForms[i].dst, static_cast<OperandMode>(m));
    }
  }
  return bytes;
}();

constexpr bool Takes(const Slot& slot, OperandMode mode) {
  return Contains(slot.accepts | slot.refuses, mode);
}

using ModeRowNumbers =
    std::array<std::array<std::uint8_t, kModeCount>, kModeCount>;

// The row each pair of modes matches in each family, by itself: the
// compilers limit the steps of one constant's evaluation, and the search
// with the cells' bytes would exceed that.
constexpr std::array<ModeRowNumbers, kFamilyCount> IndexRows() {
  std::array<ModeRowNumbers, kFamilyCount> rows{};
  for (std::size_t f = 0; f < kFamilyCount; ++f) {
    const Span span = kFamilies[f];
    for (std::size_t s = 0; s < kModeCount; ++s) {
      for (std::size_t d = 0; d < kModeCount; ++d) {
        const auto src = static_cast<OperandMode>(s);
        const auto dst = static_cast<OperandMode>(d);
        // Every family ends in rows that take any operands.
        std::size_t row = span.first + span.count - 1;
        for (std::size_t i = span.first; i < span.first + span.count; ++i) {
          if (Takes(kForms[i].src, src) && Takes(kForms[i].dst, dst)) {
            row = i;
            break;
          }
        }
        rows[f][s][d] = static_cast<std::uint8_t>(row);
      }
    }
  }
  return rows;
}

constexpr auto kRows = IndexRows();

constexpr std::array<ModeRows, kFamilyCount> IndexMatches() {
  std::array<ModeRows, kFamilyCount> matches{};
  for (std::size_t f = 0; f < kFamilyCount; ++f) {
    for (std::size_t s = 0; s < kModeCount; ++s) {
      for (std::size_t d = 0; d < kModeCount; ++d) {
        const std::size_t row = kRows[f][s][d];
        const Bytes src_bytes = kRowBytes[row][0][s];
        const Bytes dst_bytes = kRowBytes[row][1][d];
        const MaskFrom mask = src_bytes == Bytes::kMask   ? MaskFrom::kSrc
                              : dst_bytes == Bytes::kMask ? MaskFrom::kDst
                                                          : MaskFrom::kNone;
        matches[f][s][d] = row | Cell{static_cast<unsigned>(mask)} << kRowBits |
                           kClassBytes[static_cast<std::size_t>(src_bytes)]
                                      [static_cast<std::size_t>(dst_bytes)]
                               << kFirstClassShift;
      }
    }
  }
  return matches;
}

constexpr auto kMatches = IndexMatches();

// The fields of the operation word that the places fill.
constexpr int kHighRegisterShift = 9;
constexpr int kModeShift = 3;
constexpr int kMoveModeShift = 6;
constexpr std::uint16_t kModeSeven = 0x0038;
constexpr std::uint16_t kMoveModeSeven = 0x01C0;
constexpr std::uint8_t kLastRegisterMode = 6;
constexpr std::uint8_t kFirstModeSeven = 7;

// A mode's bits, and the register number moved up by register_shift.
constexpr WordBits Bits(unsigned mode_bits, int register_shift) {
  return static_cast<std::uint16_t>(mode_bits) | (WordBits{1} << register_shift)
                                                     << kRegisterFactorShift;
}
// A mode's bits alone.
constexpr WordBits Bits(unsigned mode_bits) {
  return static_cast<std::uint16_t>(mode_bits);
}

// The bits of a place for a mode. An effective address has its mode and
// register at 5-0 (mode 7 and the mode's number past 7 in place of the
// register for the modes without one); MOVE's destination has them
// swapped, the register at 11-9, the mode at 8-6; the register places take
// the number alone.
constexpr WordBits PlaceBits(Place place, OperandMode mode) {
  const std::uint8_t m = ModeNumber(mode);
  const bool has_register = m <= kLastRegisterMode;
  switch (place) {
    case P::kEffectiveAddress:
      return has_register ? Bits(m << kModeShift, 0)
                          : Bits(kModeSeven | (m - kFirstModeSeven));
    case P::kMoveDestination:
      return has_register ? Bits(m << kMoveModeShift, kHighRegisterShift)
                          : Bits(kMoveModeSeven |
                                 ((m - kFirstModeSeven) << kHighRegisterShift));
    case P::kRegisterHigh: return Bits(0, kHighRegisterShift);
    case P::kRegisterLow:
    case P::kDisplacement: return Bits(0, 0);
    // DBcc's counter, a data register where one was written.
    case P::kCounter:
      return mode == OperandMode::kDataReg ? Bits(0, 0) : Bits(0);
    default: return Bits(0);
  }
}

// Whether the slot does more with an operand of the mode than its bits.
constexpr bool Acts(const Slot& slot, OperandMode mode) {
  if (!Contains(slot.accepts, mode)) return true;
  switch (slot.place) {
    case P::kNone:
    case P::kDropped:
    case P::kRegisterHigh:
    case P::kRegisterLow:
    case P::kCounter: return false;
    case P::kEffectiveAddress:
    case P::kMoveDestination:
    case P::kDisplacement: return Contains(kCheckedExtensions, mode);
    default: return true;
  }
}

constexpr WordBits SlotBits(const Slot& slot, OperandMode mode) {
  const WordBits bits = PlaceBits(FilledPlace(slot, mode), mode);
  const WordBits refused = Contains(slot.accepts, mode) ? 0 : kRefused;
  const WordBits list = mode == OperandMode::kRegisterList ? kListOperand : 0;
  return (Acts(slot, mode) ? bits | kActs : bits) | refused | list;
}

// Each side's modes padded to a power of two, so that a row is found with a
// shift rather than a product (about 3 instructions a line).
constexpr std::size_t kModeSlots = std::bit_ceil(kModeCount);
using ModeWordBits = std::array<WordBits, kModeSlots>;
struct RowWordBits {
  ModeWordBits src;
  ModeWordBits dst;
};

constexpr auto kWordBits = [] {
  std::array<RowWordBits, std::size(kForms)> rows{};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (std::size_t m = 0; m < kModeCount; ++m) {
      rows[i].src[m] = SlotBits(kForms[i].src, static_cast<OperandMode>(m));
      rows[i].dst[m] = SlotBits(kForms[i].dst, static_cast<OperandMode>(m));
    }
  }
  return rows;
}();

constexpr bool Has(std::uint16_t flags, std::uint16_t bit) {
  return (flags & bit) != 0;
}

}  // namespace

Family FamilyOf(std::uint16_t base_word, std::uint16_t format_flags,
                std::uint16_t operand_flags) {
  const std::uint16_t fmt = format_flags;
  const std::uint16_t ops = operand_flags;
  if (fmt == 0 && ops == 0) return F::kNoOperand;
  if (Has(fmt, kFmtBranch)) return F::kBranch;
  if (Has(fmt, kFmtDbcc)) return F::kDbcc;
  if (Has(fmt, kFmtPair) && Has(fmt, kFmtAreg)) {
    if (!Has(fmt, kFmtBcdX)) return F::kCmpm;
    return Has(ops, kOpSizeField) ? F::kExtended : F::kBcd;
  }
  if (Has(fmt, kFmtQuick)) return F::kQuick;
  if (Has(fmt, kFmtShift)) return F::kShift;
  if (Has(fmt, kFmtTrap)) return F::kTrap;
  if (Has(fmt, kFmtMoveq)) return F::kMoveq;
  if (Has(fmt, kFmtArith)) return Has(ops, kOpAddSub) ? F::kAddSub : F::kAndOr;
  if (Has(fmt, kFmtAddrArith)) return F::kAddressArith;
  if (Has(fmt, kFmtCmp)) return F::kCmp;
  if (Has(fmt, kFmtEor)) return F::kEor;
  if (Has(fmt, kFmtExt)) return F::kExt;
  if (Has(fmt, kFmtMovep)) return F::kMovep;
  if (Has(fmt, kFmtExg)) return F::kExg;
  if (Has(ops, kOpBitNumber)) {
    return Has(ops, kOpDataDst) ? F::kBitTest : F::kBitChange;
  }
  if (Has(ops, kOpMovem)) return F::kMovem;
  if (Has(ops, kOpMove)) return F::kMove;
  if (Has(ops, kOpMovea)) return F::kMovea;
  if (Has(ops, kOpDataSrc)) return F::kDataToDn;
  if (Has(ops, kOpControl)) {
    if (Has(fmt, kFmtAreg)) return F::kLea;
    return base_word == kWordJmp || base_word == kWordJsr ? F::kJump : F::kPea;
  }
  if ((ops & kImmediateGroup) == kImmediateGroup) {
    return base_word == kWordOri || base_word == kWordAndi ||
                   base_word == kWordEori
               ? F::kImmediateLogic
               : F::kImmediateArith;
  }
  if (Has(ops, kOpDataAlter)) {
    return Has(ops, kOpSizeField) ? F::kSizedDataAlterable
                                  : F::kByteDataAlterable;
  }
  // The entries with the pair flag alone, and STOP.
  switch (base_word) {
    case kWordLink: return F::kLink;
    case kWordSwap: return F::kSwap;
    case kWordUnlk: return F::kUnlk;
    default: return F::kStop;
  }
}

std::span<const Form> FormsOf(Family family) {
  const Span span = kFamilies[static_cast<std::size_t>(family)];
  return std::span<const Form>(kForms).subspan(span.first, span.count);
}

std::span<const Form> AllForms() { return kForms; }

FormMatch MatchLine(const LineState& state) {
  constexpr unsigned kRowMask = (1u << kRowBits) - 1;
  constexpr unsigned kMaskMask = (1u << kMaskBits) - 1;
  constexpr unsigned kBytesMask = (1u << kBytesBits) - 1;
  constexpr unsigned kLengthMask = (1u << kLengthBits) - 1;
  const Cell cell =
      kMatches[static_cast<std::size_t>(state.FormFamily)]
              [ModeNumber(state.Src.mode)][ModeNumber(state.Dst.mode)];
  const auto bytes =
      static_cast<std::uint32_t>(cell >> kClassShifts[state.OpSize]);
  const std::size_t row = cell & kRowMask;
  const RowWordBits& bits = kWordBits[row];
  return {&kForms[row],
          static_cast<MaskFrom>((cell >> kRowBits) & kMaskMask),
          static_cast<std::uint16_t>(bytes & kBytesMask),
          static_cast<std::uint16_t>((bytes >> kBytesBits) & kBytesMask),
          static_cast<std::uint16_t>((bytes >> kLengthShift) & kLengthMask),
          bits.src[ModeNumber(state.Src.mode)],
          bits.dst[ModeNumber(state.Dst.mode)]};
}

}  // namespace vasko
