#include "assembler/codegen/code_generator.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "common/text.h"

namespace vasko {

namespace {

constexpr char kQuote = '\'';
// DS shows the zero byte it writes at its address.
constexpr std::uint16_t kDsDigits = 2;
constexpr std::uint16_t kPartDigits = 8;
constexpr std::size_t kPartChars = kPartDigits / 2;
constexpr std::size_t kStringParts = 3;
// The three code parts hold at most this many characters of a DC string.
constexpr std::size_t kMaxStringChars = kStringParts * kPartChars;

// The opcode field read once per line and pass: the operation size, and
// whether a suffix was written and whether it names a size (the size
// written). The mnemonic without its suffix is the split's key (zeros
// behind its end, a clean table key), used where it stands rather than
// copied.
struct OpcodeField {
  std::uint8_t size = kSizeWord;
  bool suffixed = false;
  bool size_written = false;
  bool SuffixNamesSize() const { return !suffixed || size_written; }
};

// The letters a suffix names a size with, by character: one load instead of
// a search of the letters (with the key used where it stands, about 25
// instructions a line).
constexpr auto kSizeLetters = [] {
  std::array<bool, 256> letters{};
  for (const char c : std::string_view("BWLS")) {
    letters[static_cast<unsigned char>(c)] = true;
  }
  return letters;
}();

// From what the split saw of the field: the suffix's place. A suffix names
// a size when it is one of the letters, alone after the ".".
OpcodeField ReadOpcode(const SourceFields& fields) {
  OpcodeField field;
  const std::size_t cut = fields.OpcodeCut;
  field.suffixed = cut < fields.OpcodeLength;
  const char letter = field.suffixed ? fields.Opcode[cut + 1] : '\0';
  field.size = SuffixSize(letter);
  // Without a suffix the field ends at the cut.
  field.size_written = fields.OpcodeLength - cut == 2 &&
                       kSizeLetters[static_cast<unsigned char>(letter)];
  return field;
}

void AlignForSize(std::uint8_t size, LongHex& location_counter) {
  if (size == kSizeWord) AlignWord(location_counter);
  if (size == kSizeLong) AlignLong(location_counter);
}

// A DC value fits its size read as signed or as unsigned.
bool FitsDataSize(const LongHex& value, std::uint8_t size) {
  if (size == kSizeLong) return true;
  const std::uint32_t v = value.Value();
  const std::uint32_t unsigned_max = size == kSizeByte ? 0xFFu : 0xFFFFu;
  const std::uint32_t signed_min =
      size == kSizeByte ? 0xFFFFFF80u : 0xFFFF8000u;
  return v <= unsigned_max || v >= signed_min;
}

// A count read as signed.
bool IsNegative(const LongHex& n) { return (n.Value() >> 31) != 0; }

// Bytes of a DC string operand: everything between the opening quote and
// the last character, which is taken for the closing one.
std::uint16_t StringLength(const SourceFields& fields) {
  // The split measured the field (rather than again: about 3 instructions a
  // line).
  const std::size_t length = fields.Src.length;
  return length > 2 ? static_cast<std::uint16_t>(length - 2) : 0;
}

}  // namespace

CodeGenerator::CodeGenerator(const OpcodeTable& opcodes, SymbolTable& symbols,
                             Evaluator& evaluator,
                             OperandClassifier& classifier,
                             const SourceLine& line, PassState& pass,
                             ErrorSink& errors)
    : opcodes_(opcodes),
      symbols_(symbols),
      evaluator_(evaluator),
      classifier_(classifier),
      line_(line),
      pass_(pass),
      errors_(errors),
      encoder_(state_, line, errors) {
  uses_.fill(kUnseen);
}

// clang-format off
constexpr CodeGenerator::PseudoOperation CodeGenerator::kPseudoOperations[] = {
    // name                takes size  operands          label is address
    {PackMnemonic("ORG"),  false,      1,                true,
     &CodeGenerator::OrgPassOne,  &CodeGenerator::OrgPassTwo},
    {PackMnemonic("EQU"),  false,      1,                false,
     &CodeGenerator::EquPassOne,  &CodeGenerator::EquPassTwo},
    {PackMnemonic("DC"),   true,       1,                true,
     &CodeGenerator::DcPassOne,   &CodeGenerator::DcPassTwo},
    {PackMnemonic("DS"),   true,       1,                true,
     &CodeGenerator::DsPassOne,   &CodeGenerator::DsPassTwo},
    {PackMnemonic("EVEN"), false,      0,                true,
     &CodeGenerator::EvenPassOne, &CodeGenerator::EvenPassTwo},
    {PackMnemonic("END"),  false,      kOperandsIgnored, true,
     &CodeGenerator::EndPassOne,  &CodeGenerator::EndPassTwo},
};
// clang-format on

namespace {

// The pseudo-operations by a perfect hash of the packed name: a line's
// lookup is one compare instead of a search over six rows, about 14
// instructions and one mispredicted branch fewer a line. The factor is one
// under which the six names take six of the eight slots.
constexpr std::uint64_t kPseudoHashFactor = 0x442e3d437204e52dull;
constexpr int kPseudoSlotBits = 3;
constexpr std::size_t kPseudoSlots = std::size_t{1} << kPseudoSlotBits;
constexpr std::uint64_t kNoPseudoHead = std::uint64_t{1} << 8;

struct PseudoSlotEntry {
  std::uint64_t head;
  std::uint8_t row;
};

constexpr std::size_t PseudoSlot(std::uint64_t head) {
  return static_cast<std::size_t>((head * kPseudoHashFactor) >>
                                  (64 - kPseudoSlotBits));
}

}  // namespace

// Each slot holds the name that hashes there and its row; an empty one
// holds a head that no name packs into (a character after a zero).
constexpr auto CodeGenerator::PseudoIndex() {
  std::array<PseudoSlotEntry, kPseudoSlots> slots{};
  slots.fill({kNoPseudoHead, 0});
  for (std::size_t row = 0; row < std::size(kPseudoOperations); ++row) {
    const std::uint64_t head = kPseudoOperations[row].name.head;
    PseudoSlotEntry& slot = slots[PseudoSlot(head)];
    if (slot.head != kNoPseudoHead) throw "two pseudo-operations share a slot";
    slot = {head, static_cast<std::uint8_t>(row)};
  }
  return slots;
}

const CodeGenerator::PseudoOperation* CodeGenerator::FindPseudoOperation(
    const PackedMnemonic& name) {
  static constexpr auto kIndex = PseudoIndex();
  // Every pseudo-operation's name fits the head.
  const PseudoSlotEntry& slot = kIndex[PseudoSlot(name.head)];
  return slot.head == name.head ? &kPseudoOperations[slot.row] : nullptr;
}

LongHex CodeGenerator::Evaluate(const SourceFields& fields) {
  return evaluator_.Evaluate(
      std::string_view(fields.SrcOperand.data(), fields.Src.length));
}

void CodeGenerator::NotePassOneValue(const LongHex& value) {
  const std::uint64_t ordinal = value_lines_pass_one_++;
  if (evaluator_.Resolved() || unresolved_count_ == unresolved_.size()) return;
  unresolved_[unresolved_count_++] = {ordinal, value};
}

LongHex CodeGenerator::HoldToPassOne(const LongHex& value) {
  const std::uint64_t ordinal = value_lines_pass_two_++;
  if (unresolved_next_ == unresolved_count_ ||
      unresolved_[unresolved_next_].ordinal != ordinal) {
    return value;
  }
  const LongHex first = unresolved_[unresolved_next_++].value;
  if (first == value) return value;
  // The layout and the label's value come from pass 1; the line keeps them.
  errors_.ReportError(line_.SrcColumn, ErrorCode::kPassValueMismatch);
  return first;
}

void CodeGenerator::RefuseOperationAlone(const LabelText& label) {
  const std::string_view name = TextView(label);
  const PackedMnemonic key = PackMnemonic(name.substr(0, name.find('.')));
  if (FindPseudoOperation(key) != nullptr || opcodes_.HoldsMnemonic(key)) {
    // The label's field starts the line: no caret can stand under it.
    errors_.ReportError(0, ErrorCode::kNoSuchOpcode);
  }
}

inline CodeGenerator::Operation CodeGenerator::FindOperation(
    const PackedMnemonic& opcode) {
  const std::size_t position = opcodes_.FindOpcode(opcode);
  std::uint8_t use = uses_[position];
  if (use >= kPseudoName) {
    // A miss, an entry met for the first time, or one that bears a
    // pseudo-operation's name.
    if (use == kUnseen && position != OpcodeTable::kNotFound) {
      use = FirstUse(position);
    }
    if (use >= kPseudoName) return {FindPseudoOperation(opcode), false};
  }
  state_.OpWord = opcodes_.Entry(position).BaseWord;
  state_.FormFamily = static_cast<Family>(use);
  return {nullptr, true};
}

void CodeGenerator::ReportNoSuchOpcode() {
  errors_.ReportError(line_.OpcodeColumn, ErrorCode::kNoSuchOpcode);
}

// Each entry's family is worked out from its flags once, at its first line,
// not on every line: about 3% of a run's instructions.
std::uint8_t CodeGenerator::FirstUse(std::size_t position) {
  const OpcodeRecord& entry = opcodes_.Entry(position);
  const PackedMnemonic name = PackMnemonic(
      std::string_view(entry.Mnemonic.data(), entry.Mnemonic.size()));
  const std::uint8_t use =
      FindPseudoOperation(name) != nullptr
          ? kPseudoName
          : static_cast<std::uint8_t>(FamilyOf(
                entry.BaseWord, entry.FormatFlags, entry.OperandFlags));
  uses_[position] = use;
  return use;
}

inline void CodeGenerator::Classify(const SourceFields& fields) {
  state_.Src.column = line_.SrcColumn;
  state_.Dst.column = line_.DstColumn;
  classifier_.ClassifyOperand(fields.SrcOperand, fields.Src, state_.Src);
  classifier_.ClassifyOperand(fields.DstOperand, fields.Dst, state_.Dst);
}

LongHex CodeGenerator::OrgPassOne(const SourceFields& fields,
                                  LongHex& location_counter) {
  location_counter = Evaluate(fields);
  NotePassOneValue(location_counter);
  AlignWord(location_counter);
  return location_counter;
}

LongHex CodeGenerator::EquPassOne(const SourceFields& fields, LongHex&) {
  const LongHex value = Evaluate(fields);
  NotePassOneValue(value);
  return value;
}

LongHex CodeGenerator::DcPassOne(const SourceFields& fields,
                                 LongHex& location_counter) {
  AlignForSize(state_.OpSize, location_counter);
  pass_.Advance =
      LongHex(fields.SrcOperand[0] == kQuote ? StringLength(fields)
                                             : std::uint16_t{state_.OpSize});
  return location_counter;
}

LongHex CodeGenerator::DsPassOne(const SourceFields& fields,
                                 LongHex& location_counter) {
  pass_.Advance = Evaluate(fields);
  NotePassOneValue(pass_.Advance);
  if (IsNegative(pass_.Advance)) pass_.Advance = LongHex();
  return location_counter;
}

LongHex CodeGenerator::EvenPassOne(const SourceFields&,
                                   LongHex& location_counter) {
  AlignWord(location_counter);
  return location_counter;
}

LongHex CodeGenerator::EndPassOne(const SourceFields&,
                                  LongHex& location_counter) {
  return location_counter;
}

// pass.Advance is set once on each way through a line: about 4
// instructions a line fewer than clearing it first for every line.
void CodeGenerator::PassOneLine(const SourceFields& fields) {
  // A label alone on a line defines nothing.
  if (fields.Opcode[0] == '\0') {
    state_.OpSize = 0;
    pass_.Advance = LongHex();
    if (fields.Label[0] != '\0') RefuseOperationAlone(fields.Label);
    return;
  }

  const OpcodeField opcode = ReadOpcode(fields);
  state_.OpSize = opcode.size;
  const Operation operation = FindOperation(fields.OpcodeKey);
  const PseudoOperation* const pseudo = operation.pseudo;
  // An instruction's label takes the address before its alignment. Only a
  // pseudo-operation's step reads "*" before the instruction's alignment.
  LongHex& location_counter = pass_.LocationCounter;
  LongHex label_value = location_counter;
  if (pseudo) {
    pass_.Advance = LongHex();
    label_value = (this->*pseudo->pass_one)(fields, location_counter);
  }

  if (fields.Label[0] != '\0') {
    if (!symbols_.DefineSymbol(fields.Label, label_value)) {
      errors_.ReportError(0, ErrorCode::kSymbolTableFull);
    }
  }
  if (pseudo) return;

  if (!operation.instruction) ReportNoSuchOpcode();
  AlignWord(location_counter);
  Classify(fields);
  // An unknown mnemonic occupies nothing: the flags in the state belong to
  // another instruction.
  if (!operation.instruction) {
    pass_.Advance = LongHex();
    return;
  }
  ForceShortJump(state_, fields.Src);
  pass_.Advance = LongHex(LayoutInstruction(state_).Length());
}

std::uint16_t CodeGenerator::PassTwoString(const SourceFields& fields,
                                           ObjectCode& code) {
  const OperandText& src = fields.SrcOperand;
  const std::uint16_t n = StringLength(fields);
  LongHex* const parts[kStringParts] = {&code.Code3, &code.Code2, &code.Code1};
  std::uint16_t* const digits[kStringParts] = {&code.Digits3, &code.Digits2,
                                               &code.Digits1};
  // The last character is the low byte of the last part, a character a
  // byte (rather than a digit at a time: about 4 instructions a line).
  const std::size_t kept = n < kMaxStringChars ? n : kMaxStringChars;
  for (std::size_t k = 0; k < kept; ++k) {
    const auto c = static_cast<unsigned char>(src[kept - k]);
    const std::size_t part = k / kPartChars;
    *parts[part] = LongHex(parts[part]->Value() |
                           std::uint32_t{c} << (8 * (k % kPartChars)));
    *digits[part] += 2;
  }
  // Only a string longer than the line splitter lets through gets here.
  if (n > kMaxStringChars) {
    errors_.ReportError(line_.SrcColumn, ErrorCode::kOperandSize);
  }
  if (src[static_cast<std::size_t>(n) + 1] != kQuote) {
    errors_.ReportError(static_cast<std::uint16_t>(line_.SrcColumn + n + 1),
                        ErrorCode::kOperandFormat);
  }
  return n;
}

void CodeGenerator::OrgPassTwo(const SourceFields& fields,
                               LongHex& location_counter, ObjectCode&) {
  location_counter = HoldToPassOne(Evaluate(fields));
  AlignWord(location_counter);
}

void CodeGenerator::EquPassTwo(const SourceFields& fields, LongHex&,
                               ObjectCode& code) {
  code.Shows = LineShows::kValue;
  code.Value = HoldToPassOne(Evaluate(fields));
}

void CodeGenerator::DcPassTwo(const SourceFields& fields,
                              LongHex& location_counter, ObjectCode& code) {
  AlignForSize(state_.OpSize, location_counter);
  code.Shows = LineShows::kAddress;
  if (fields.SrcOperand[0] == kQuote) {
    pass_.Advance = LongHex(PassTwoString(fields, code));
    return;
  }
  code.Code2 = Evaluate(fields);
  if (!FitsDataSize(code.Code2, state_.OpSize)) {
    errors_.ReportError(line_.SrcColumn, ErrorCode::kOperandSize);
  }
  code.Digits2 = static_cast<std::uint16_t>(2 * state_.OpSize);
  pass_.Advance = LongHex(state_.OpSize);
}

void CodeGenerator::DsPassTwo(const SourceFields& fields, LongHex&,
                              ObjectCode& code) {
  pass_.Advance = HoldToPassOne(Evaluate(fields));
  // A negative count would move the next line back over bytes already
  // written: it reserves nothing.
  if (IsNegative(pass_.Advance)) {
    errors_.ReportError(line_.SrcColumn, ErrorCode::kOperandSize);
    pass_.Advance = LongHex();
  }
  code.Shows = LineShows::kAddress;
  code.Code2 = LongHex();
  // DS 0 reserves nothing: a zero byte there would land on the next line's
  // first byte.
  code.Digits2 = pass_.Advance.Value() == 0 ? 0 : kDsDigits;
}

void CodeGenerator::EvenPassTwo(const SourceFields&, LongHex& location_counter,
                                ObjectCode&) {
  AlignWord(location_counter);
}

void CodeGenerator::EndPassTwo(const SourceFields&, LongHex&,
                               ObjectCode& code) {
  code.Shows = LineShows::kAddress;
}

void CodeGenerator::CheckPseudoOperands(const PseudoOperation& pseudo,
                                        bool suffixed, bool suffix_names_size,
                                        const SourceFields& fields) {
  // END.W does not even end the source, which only a bare END does.
  if (!suffix_names_size || (!pseudo.takes_size && suffixed)) {
    errors_.ReportError(line_.OpcodeColumn, ErrorCode::kOperandSize);
  }
  if (pseudo.operands == kOperandsIgnored) return;
  if (pseudo.operands < 1 && fields.SrcOperand[0] != '\0') {
    errors_.ReportError(line_.SrcColumn, ErrorCode::kOperandFormat);
  }
  if (pseudo.operands < 2 && fields.DstOperand[0] != '\0') {
    errors_.ReportError(line_.DstColumn, ErrorCode::kOperandFormat);
  }
}

void CodeGenerator::PassTwoLine(const SourceFields& fields, ObjectCode& code) {
  // Reset whole, in a few stores, on every way but an instruction's, whose
  // code the encoder sets whole (about 2 instructions a line).
  if (fields.Opcode[0] == '\0') {
    code = ObjectCode{};
    pass_.Advance = LongHex();
    if (fields.Label[0] != '\0') RefuseOperationAlone(fields.Label);
    return;
  }

  const OpcodeField opcode = ReadOpcode(fields);
  state_.OpSize = opcode.size;
  const Operation operation = FindOperation(fields.OpcodeKey);
  const PseudoOperation* const pseudo = operation.pseudo;
  LongHex& location_counter = pass_.LocationCounter;
  if (pseudo) {
    code = ObjectCode{};
    pass_.Advance = LongHex();
    (this->*pseudo->pass_two)(fields, location_counter, code);
    CheckPseudoOperands(*pseudo, opcode.suffixed, opcode.SuffixNamesSize(),
                        fields);
  }
  if (fields.Label[0] != '\0' && (!pseudo || pseudo->label_is_address)) {
    SymbolName name = fields.Label;
    name.back() = '\0';
    // A label that is not found stands for 0.
    const std::optional<SymbolValue> defined =
        symbols_.LookupSymbol(name.data());
    if ((defined ? defined->value : LongHex()) != location_counter) {
      errors_.ReportError(0, ErrorCode::kAddressMismatch);
    }
  }
  if (pseudo) return;

  AlignWord(location_counter);
  if (!operation.instruction) ReportNoSuchOpcode();
  Classify(fields);
  if (!operation.instruction) {
    // Listed with its address, no code, as pass 1 gave it no bytes.
    code = ObjectCode{};
    pass_.Advance = LongHex();
    code.Shows = LineShows::kAddress;
    return;
  }
  // A suffix that names no size is reported once, here: the instruction's
  // own size check is not asked about it.
  state_.SizeWritten = opcode.size_written;
  if (!opcode.SuffixNamesSize()) {
    errors_.ReportError(line_.OpcodeColumn, ErrorCode::kOperandSize);
  }
  code.Shows = LineShows::kAddress;
  code.Value = LongHex();
  ForceShortJump(state_, fields.Src);
  const InstructionLayout layout = LayoutInstruction(state_);
  encoder_.Encode(layout, location_counter, fields, code);
  pass_.Advance = LongHex(layout.Length());
}

}  // namespace vasko
