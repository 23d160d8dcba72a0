// The instruction forms: every instruction as rows of the operand modes and
// sizes it accepts, the bits of its operation word and the place each
// operand's fields go, grouped by family (what the opcode entry's flags
// say). The encoder fills the places of the row a line matches; the layout
// counts its bytes from the same row.
#ifndef VASKO_ASSEMBLER_CODEGEN_INSTRUCTION_FORMS_H_
#define VASKO_ASSEMBLER_CODEGEN_INSTRUCTION_FORMS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "assembler/codegen/line_state.h"
#include "assembler/operands/operand.h"

namespace vasko {

// Sets of operand modes: bit n is OperandMode n (kNoOperand included, as an
// operand that is absent).
using ModeSet = std::uint32_t;

constexpr ModeSet ModeBit(OperandMode mode) {
  return ModeSet{1} << ModeNumber(mode);
}
constexpr bool Contains(ModeSet set, OperandMode mode) {
  return (set & ModeBit(mode)) != 0;
}

// The addressing-mode categories of the 68000 manual, and single modes.
namespace modes {
using M = OperandMode;
inline constexpr ModeSet kNone = 0;
inline constexpr ModeSet kAbsent = ModeBit(M::kNoOperand);
inline constexpr ModeSet kDn = ModeBit(M::kDataReg);
inline constexpr ModeSet kAn = ModeBit(M::kAddrReg);
inline constexpr ModeSet kIndirect = ModeBit(M::kAddrIndirect);
inline constexpr ModeSet kPostIncrement = ModeBit(M::kPostIncrement);
inline constexpr ModeSet kPreDecrement = ModeBit(M::kPreDecrement);
inline constexpr ModeSet kDisplacement = ModeBit(M::kDisplacement);
inline constexpr ModeSet kIndexed = ModeBit(M::kIndexed);
inline constexpr ModeSet kAbsShort = ModeBit(M::kAbsShort);
inline constexpr ModeSet kAbsLong = ModeBit(M::kAbsLong);
inline constexpr ModeSet kPcDisplacement = ModeBit(M::kPcDisplacement);
inline constexpr ModeSet kPcIndexed = ModeBit(M::kPcIndexed);
inline constexpr ModeSet kImmediate = ModeBit(M::kImmediate);
inline constexpr ModeSet kList = ModeBit(M::kRegisterList);
inline constexpr ModeSet kSr = ModeBit(M::kStatusReg);
inline constexpr ModeSet kCcr = ModeBit(M::kCondCodeReg);
inline constexpr ModeSet kUsp = ModeBit(M::kUserStackPtr);
inline constexpr ModeSet kAbsolute = kAbsShort | kAbsLong;
// Every mode an effective-address field encodes.
inline constexpr ModeSet kAll =
    kDn | kAn | kIndirect | kPostIncrement | kPreDecrement | kDisplacement |
    kIndexed | kAbsolute | kPcDisplacement | kPcIndexed | kImmediate;
inline constexpr ModeSet kData = kAll & ~kAn;
inline constexpr ModeSet kMemory = kData & ~kDn;
inline constexpr ModeSet kControl = kIndirect | kDisplacement | kIndexed |
                                    kAbsolute | kPcDisplacement | kPcIndexed;
inline constexpr ModeSet kAlterable =
    kAll & ~(kPcDisplacement | kPcIndexed | kImmediate);
inline constexpr ModeSet kDataAlterable = kAlterable & ~kAn;
inline constexpr ModeSet kMemoryAlterable = kDataAlterable & ~kDn;
inline constexpr ModeSet kControlAlterable = kControl & kAlterable;
// Any operand at all, absent included.
inline constexpr ModeSet kAny =
    ModeSet{(1u << (ModeNumber(M::kNoOperand) + 1)) - 1};
inline constexpr ModeSet kPresent = kAny & ~kAbsent;
}  // namespace modes

// The family of an opcode entry, from its flags (and, for the entries that
// share their flags with others, the whole base word).
Family FamilyOf(std::uint16_t base_word, std::uint16_t format_flags,
                std::uint16_t operand_flags);

// Where an operand's fields go.
enum class Place : std::uint8_t {
  kNone,              // nothing inserted; its extension words still follow
  kDropped,           // nothing inserted, nothing emitted
  kEffectiveAddress,  // mode and register at 5-0, then its extension words
  kMoveDestination,   // MOVE's swapped fields: register 11-9, mode 8-6
  kRegisterHigh,      // register number at 11-9
  kRegisterLow,       // register number at 2-0
  kQuickCount,        // #1..8 at 11-9, 8 as 0
  kQuickByte,         // MOVEQ's #-128..127 at 7-0
  kVector,            // TRAP's #0..15 at 3-0
  kImmediateWord,     // an immediate word after the operation word
  kImmediateByte,     // an immediate byte, in a word
  kImmediateSized,    // an immediate of the operation size
  kDisplacement,      // MOVEP's d(An): register at 2-0, the displacement word
  kMask,              // MOVEM's register list: the mask word
  kBitNumber,         // the bit number, a word: 0..31 of Dn, 0..7 of memory
  kBranchTarget,      // the displacement in 7-0 (.S) or in a word
  kCounter,           // DBcc's Dn at 2-0; the displacement word follows
  kCounterTarget,     // DBcc's target, measured into that word
};

// What a slot does with an operand it refuses. An absent operand is always
// reported as missing, once per line, at the opcode.
enum class Refusal : std::uint8_t {
  kNone,
  kMode,          // "This addressing mode is not allowed here." at the operand
  kModeEa,        // the same, but a register list is left to the final check
  kFormat,        // "Error in operand format." at the operand
  kModeAtSource,  // the mode error at the source's column
  kFormatAtSource,  // the format error at the source's column
};

// One operand of a form: the modes it accepts (their fields to place) and
// the modes it refuses. Where `always` says so, the place of a refused
// operand is still filled and counted (a register number, a branch's
// displacement word).
struct Slot {
  ModeSet accepts = modes::kNone;
  Place place = Place::kNone;
  ModeSet refuses = modes::kNone;
  Refusal refusal = Refusal::kNone;
  bool always = false;
};

// The class of each operation size: byte, word, long (0, 1, 2); a size
// other than 1, 2 or 4 counts as a word. Read by the size, with no test:
// about 1 mispredicted branch a line.
inline constexpr std::size_t kSizeClassCount = 3;
inline constexpr auto kSizeClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  classes.fill(1);
  classes[kSizeByte] = 0;
  classes[kSizeLong] = 2;
  return classes;
}();

// The bits the size sets, by its class: byte, word, long.
struct SizeBits {
  std::array<std::uint16_t, kSizeClassCount> bits{};
};

// Where a size the form does not have is reported.
enum class SizeReport : std::uint8_t { kOpcode, kSource, kSourceAndOpcode };

// The order of a form's checks: the size, the source, the destination.
enum class Step : std::uint8_t { kEnd, kSize, kSrc, kDst };
using Steps = std::array<Step, 4>;

// A form's steps packed: the operands' in order, one bit each (set: the
// destination's) below a one that ends them, and beside them the size
// check's place, a bit at the operand step it comes before (or at the end
// for a check after the last). The encoder shifts through the operands, and
// a refused size is reported at its bit: a size that the form has costs no
// step of its own (about 1.5 mispredicted branches a line fewer).
struct StepCode {
  std::uint8_t operands = 1;
  std::uint8_t size = 1;
};
constexpr StepCode PackSteps(const Steps& steps) {
  StepCode code{0, 0};
  unsigned at = 0;
  bool ended = false;
  bool sized = false;
  for (const Step step : steps) {
    if (step == Step::kEnd) {
      ended = true;
    } else if (ended) {
      throw "a step after the end";
    } else if (step == Step::kSize) {
      if (sized) throw "two size checks";
      sized = true;
      code.size = static_cast<std::uint8_t>(1u << at);
    } else {
      if (step == Step::kDst) code.operands |= 1u << at;
      ++at;
    }
  }
  if (!sized) throw "no size check";
  code.operands |= 1u << at;
  return code;
}

// Sizes as a set of OpSize values; none: the instruction takes no suffix.
inline constexpr std::uint8_t kUnsized = 0;
inline constexpr std::uint8_t kByteOnly = kSizeByte;
inline constexpr std::uint8_t kWordOnly = kSizeWord;
inline constexpr std::uint8_t kLongOnly = kSizeLong;
inline constexpr std::uint8_t kWordLong = kSizeWord | kSizeLong;
inline constexpr std::uint8_t kByteLong = kSizeByte | kSizeLong;
inline constexpr std::uint8_t kAnySize = kSizeByte | kSizeWord | kSizeLong;

struct Form {
  Family family = Family::kNoOperand;
  std::uint8_t sizes = kAnySize;
  Slot src{};
  Slot dst{};
  // The operation word: the base word's bits under keep, then set.
  std::uint16_t keep = 0xFFFF;
  std::uint16_t set = 0;
  SizeBits size{};
  SizeReport sizeReport = SizeReport::kOpcode;
  StepCode steps = PackSteps({Step::kSize, Step::kSrc, Step::kDst, Step::kEnd});
};

// The modes whose extension words the encoder checks (their range, and the
// index register of the indexed modes).
inline constexpr ModeSet kCheckedExtensions =
    modes::kAbsShort | modes::kDisplacement | modes::kPcDisplacement |
    modes::kIndexed | modes::kPcIndexed | modes::kImmediate;

// What an operand of a mode puts in the operation word through a form's
// slot (where the slot accepts it or places it always), in one word: the
// bits its mode sets there (the low half), kActs where the slot does more
// with it (a refusal, an extension word to check, a place of its own),
// which the encoder does in the form's steps, kRefused where the slot
// refuses it, kListOperand where it is a register list, and at the top the
// factor that moves its register number to its field (0 where it has none),
// read with a shift alone.
using WordBits = std::uint32_t;
inline constexpr WordBits kActs = WordBits{1} << 16;
inline constexpr WordBits kRefused = WordBits{1} << 17;
inline constexpr WordBits kListOperand = WordBits{1} << 18;
inline constexpr int kRegisterFactorShift = 19;
constexpr std::uint16_t ModeBitsOf(WordBits w) {
  return static_cast<std::uint16_t>(w);
}
constexpr std::uint16_t RegisterFactorOf(WordBits w) {
  return static_cast<std::uint16_t>(w >> kRegisterFactorShift);
}

// The rows of a family, in the order they are tried.
std::span<const Form> FormsOf(Family family);

// Every row, for the tests that read the table.
std::span<const Form> AllForms();

// The bytes an operand adds after the operation word in the place its slot
// gives it (its own place where the slot accepts it or places it always,
// none where the slot refuses it).
enum class Bytes : std::uint8_t {
  kNone,
  kWord,
  kLong,
  kSized,   // an immediate: a long word for .L, else a word
  kBranch,  // a word, none for the short branch (.S and .B)
  kMask,    // none of its own: the list is MOVEM's mask word
};

// Which operand's register list is MOVEM's mask (the place of kind kMask).
enum class MaskFrom : std::uint8_t { kNone, kSrc, kDst };

// The row that applies to the line in state, the first of its family whose
// slots take both operands (accepted or refused), whose list is the mask,
// the bytes of each operand's place at the line's operation size, and the
// word bits of each operand there. The word bits are worked out for every
// row and mode when the program is built: the common places cost no
// decision on places or modes, and a line whose operands need nothing more
// takes no steps (about 0.6% of a run's instructions and 3 mispredicted
// branches a line fewer).
inline constexpr std::uint16_t kOperationWordBytes = 2;
inline constexpr std::uint16_t kMaskWordBytes = 2;
struct FormMatch {
  const Form* form;
  MaskFrom mask;
  std::uint16_t srcBytes;
  std::uint16_t dstBytes;
  // The line's bytes: the operation word, the mask word and both operands'.
  std::uint16_t length;
  WordBits srcBits;
  WordBits dstBits;
};
FormMatch MatchLine(const LineState& state);

}  // namespace vasko

#endif  // VASKO_ASSEMBLER_CODEGEN_INSTRUCTION_FORMS_H_
