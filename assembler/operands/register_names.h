// The operand fields that are a register name alone (D0-D7, A0-A7, SP, SR,
// CCR and USP), a register-indirect form of an address register, or empty,
// found by one hashed probe of a field's packed characters; read where the
// fields are classified.
#ifndef VASKO_ASSEMBLER_OPERANDS_REGISTER_NAMES_H_
#define VASKO_ASSEMBLER_OPERANDS_REGISTER_NAMES_H_

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "assembler/operands/operand.h"

namespace vasko {

namespace register_names {

// SP is A7.
inline constexpr std::uint16_t kStackPointer = 7;

// A field's first eight characters, the first lowest. The field is zero
// from its end on, so a name that is the whole field packs to the same word
// as the name itself, an empty field packs to 0, and any other field to a
// word that is neither.
constexpr std::uint64_t PackName(const char* text) {
  std::uint64_t packed = 0;
  if (!std::is_constant_evaluated() &&
      std::endian::native == std::endian::little) {
    std::memcpy(&packed, text, sizeof packed);
  } else {
    for (std::size_t i = 0; i < sizeof packed; ++i) {
      packed |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
    }
  }
  return packed;
}

// The operands that are a register name alone: D0-D7, A0-A7, SP, SR, CCR and
// USP, and the empty field, by a perfect hash of the packed field. One
// multiply and one compare instead of a chain of character tests, about 2%
// of a run's instructions; the empty field among them, and the field read
// without a mask for its length, about 16 a line. The register-indirect
// forms (An), (An)+ and -(An) of A0-A7 and SP too, which ClassifyOther is
// then asked only to refuse: about 12 a line. The factor is one under which
// the 47 names take 47 of 128 slots, none of them slot 0, which every
// multiple of 0 takes.
struct RegisterSlot {
  std::uint64_t name;
  OperandMode mode;
  std::uint8_t reg;
  bool numbered;  // the mode carries reg
};

constexpr std::uint64_t kRegisterHashFactor = 0x85E38E1C18406167u;
constexpr int kRegisterSlotBits = 7;
constexpr std::size_t kRegisterSlots = std::size_t{1} << kRegisterSlotBits;
// No field of which a slot could hold the name packs to it.
constexpr std::uint64_t kNoRegisterName = ~std::uint64_t{0};

constexpr std::size_t RegisterSlotOf(std::uint64_t name) {
  return static_cast<std::size_t>((name * kRegisterHashFactor) >>
                                  (64 - kRegisterSlotBits));
}

inline constexpr auto kRegisterNames = [] {
  std::array<RegisterSlot, kRegisterSlots> slots{};
  slots.fill({kNoRegisterName, OperandMode::kNoOperand, 0, false});
  auto add = [&slots](std::string_view name, OperandMode mode, std::uint8_t reg,
                      bool numbered) {
    char padded[sizeof(std::uint64_t)] = {};
    std::copy(name.begin(), name.end(), padded);
    const std::uint64_t packed = PackName(padded);
    RegisterSlot& slot = slots[RegisterSlotOf(packed)];
    if (slot.name != kNoRegisterName) throw "two register names share a slot";
    slot = {packed, mode, reg, numbered};
  };
  auto add_indirect = [&add](std::string_view reg_name, std::uint8_t reg) {
    const char plain[] = {'(', reg_name[0], reg_name[1], ')'};
    const char post[] = {'(', reg_name[0], reg_name[1], ')', '+'};
    const char pre[] = {'-', '(', reg_name[0], reg_name[1], ')'};
    add({plain, sizeof plain}, OperandMode::kAddrIndirect, reg, true);
    add({post, sizeof post}, OperandMode::kPostIncrement, reg, true);
    add({pre, sizeof pre}, OperandMode::kPreDecrement, reg, true);
  };
  constexpr std::string_view kDigits = "01234567";
  for (std::uint8_t r = 0; r < kDigits.size(); ++r) {
    const char data[] = {'D', kDigits[r]};
    const char address[] = {'A', kDigits[r]};
    add({data, 2}, OperandMode::kDataReg, r, true);
    add({address, 2}, OperandMode::kAddrReg, r, true);
    add_indirect({address, 2}, r);
  }
  add("SP", OperandMode::kAddrReg, kStackPointer, true);
  add_indirect("SP", kStackPointer);
  add("SR", OperandMode::kStatusReg, 0, false);
  add("CCR", OperandMode::kCondCodeReg, 0, false);
  add("USP", OperandMode::kUserStackPtr, 0, false);
  add("", OperandMode::kNoOperand, 0, false);
  return slots;
}();

}  // namespace register_names

// The slot of the name the field, zero from its end on and at least eight
// characters long, may be: its name is the field's packed characters when
// the field is that name.
inline const register_names::RegisterSlot& RegisterSlotOf(const char* field) {
  return register_names::kRegisterNames[register_names::RegisterSlotOf(
      register_names::PackName(field))];
}

}  // namespace vasko

#endif  // VASKO_ASSEMBLER_OPERANDS_REGISTER_NAMES_H_
