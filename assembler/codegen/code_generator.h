// Code generation: pass 1 sizing and label definition, pass 2 with the
// pseudo-operations, the table-driven instruction encoder and the relative
// branches. Every line advances the location counter by the same amount in
// both passes.
#ifndef VASKO_ASSEMBLER_CODEGEN_CODE_GENERATOR_H_
#define VASKO_ASSEMBLER_CODEGEN_CODE_GENERATOR_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "assembler/codegen/instruction_encoder.h"
#include "assembler/codegen/instruction_layout.h"
#include "assembler/codegen/line_state.h"
#include "assembler/codegen/object_code.h"
#include "assembler/errors/error_reporter.h"
#include "assembler/location/pass_state.h"
#include "assembler/operands/classify.h"
#include "assembler/operands/expression.h"
#include "assembler/source/source_line.h"
#include "assembler/symbols/symbol_table.h"
#include "common/error_code.h"
#include "common/long_hex.h"
#include "optable/opcode_table.h"

namespace vasko {

class CodeGenerator {
 public:
  CodeGenerator(const OpcodeTable& opcodes, SymbolTable& symbols,
                Evaluator& evaluator, OperandClassifier& classifier,
                const SourceLine& line, PassState& pass, ErrorSink& errors);

  // Defines the line's label and sets pass.Advance to the line's length.
  // pass.LocationCounter is moved by ORG, DC's and EVEN's alignment and the
  // alignment of instructions. The counter is the pass state's, not a
  // parameter that always named it: about 3 instructions a line.
  void PassOneLine(const SourceFields& fields);
  // Sets code (every field) and pass.Advance; pass.LocationCounter is moved
  // by ORG and by alignment so that it is the address of the line's first
  // byte.
  void PassTwoLine(const SourceFields& fields, ObjectCode& code);

 private:
  // One pseudo-operation: its name, whether it takes a size suffix (the
  // others take none), how many operand fields it uses (a further one is an
  // error), whether its label names the line's address (EQU's names the
  // value), and its step in each pass, which reads the source operand as
  // split. The pass-1 step returns the label's value; the pass-2 step fills
  // code, reset on entry; both may move the location counter and set
  // pass.Advance.
  struct PseudoOperation {
    PackedMnemonic name;
    bool takes_size;
    int operands;
    bool label_is_address;
    LongHex (CodeGenerator::*pass_one)(const SourceFields& fields,
                                       LongHex& location_counter);
    void (CodeGenerator::*pass_two)(const SourceFields& fields,
                                    LongHex& location_counter,
                                    ObjectCode& code);
  };
  // END's operands are not read: a start address is allowed and ignored.
  static constexpr int kOperandsIgnored = -1;
  static const PseudoOperation kPseudoOperations[];
  // The rows by the hash of their names, built at compile time.
  static constexpr auto PseudoIndex();
  static const PseudoOperation* FindPseudoOperation(const PackedMnemonic& name);

  LongHex OrgPassOne(const SourceFields& fields, LongHex& location_counter);
  LongHex EquPassOne(const SourceFields& fields, LongHex& location_counter);
  LongHex DcPassOne(const SourceFields& fields, LongHex& location_counter);
  LongHex DsPassOne(const SourceFields& fields, LongHex& location_counter);
  LongHex EvenPassOne(const SourceFields& fields, LongHex& location_counter);
  LongHex EndPassOne(const SourceFields& fields, LongHex& location_counter);
  void OrgPassTwo(const SourceFields& fields, LongHex& location_counter,
                  ObjectCode& code);
  void EquPassTwo(const SourceFields& fields, LongHex& location_counter,
                  ObjectCode& code);
  void DcPassTwo(const SourceFields& fields, LongHex& location_counter,
                 ObjectCode& code);
  void DsPassTwo(const SourceFields& fields, LongHex& location_counter,
                 ObjectCode& code);
  void EvenPassTwo(const SourceFields& fields, LongHex& location_counter,
                   ObjectCode& code);
  void EndPassTwo(const SourceFields& fields, LongHex& location_counter,
                  ObjectCode& code);
  // Returns the string's length in bytes.
  std::uint16_t PassTwoString(const SourceFields& fields, ObjectCode& code);
  // The suffix and the operand fields against what the row allows.
  void CheckPseudoOperands(const PseudoOperation& pseudo, bool suffixed,
                           bool suffix_names_size, const SourceFields& fields);
  // An operation written in column 1 with nothing after it reads as a label
  // alone, which defines nothing: the line would silently be lost. Such a
  // label, the name of a pseudo-operation or mnemonic with or without a
  // suffix, is "No such op-code" (the line has no operation); any other is
  // left alone. Both passes report it, and the line stays empty.
  // The label is not empty; a comment or an empty line is not asked, with
  // no call (about 1 instruction a line).
  void RefuseOperationAlone(const LabelText& label);
  // The operation a line names: a pseudo-operation, or an instruction
  // whose entry's words and family it sets in the state, or neither
  // (nothing changed).
  struct Operation {
    const PseudoOperation* pseudo = nullptr;
    bool instruction = false;
  };
  // The opcode table is asked first, the pseudo-operations only when it
  // misses or its entry bears one's name (which wins): one probe for an
  // instruction line rather than two, about 1% of a run's instructions. In
  // line in both passes, its first-line work apart.
  [[gnu::always_inline]] Operation FindOperation(const PackedMnemonic& opcode);
  [[gnu::noinline]] std::uint8_t FirstUse(std::size_t position);
  // Out of line, so that a line that finds its mnemonic loads nothing for
  // the report: about 4 instructions a line.
  [[gnu::noinline]] void ReportNoSuchOpcode();
  // In line in both passes: a call of its own costs about 15 instructions a
  // line.
  [[gnu::always_inline]] void Classify(const SourceFields& fields);
  // The source operand's value.
  LongHex Evaluate(const SourceFields& fields);
  // ORG, EQU and DS operands in each pass, in source order: pass 1 notes the
  // value of one that met an undefined symbol, and pass 2 holds that line to
  // it, reporting when the now defined symbol gives another value.
  void NotePassOneValue(const LongHex& value);
  LongHex HoldToPassOne(const LongHex& value);
  const OpcodeTable& opcodes_;
  SymbolTable& symbols_;
  Evaluator& evaluator_;
  OperandClassifier& classifier_;
  const SourceLine& line_;
  PassState& pass_;
  ErrorSink& errors_;
  LineState state_;
  // What each opcode entry met so far is, by its position: kUnseen, then
  // kPseudoName when its name is a pseudo-operation's, else its family. The
  // slot after the entries, kNotFound's, stays kUnseen: a line that no
  // entry holds takes the rare way with no test of its own.
  static constexpr std::uint8_t kUnseen = 0xFF;
  static constexpr std::uint8_t kPseudoName = 0xFE;
  static_assert(static_cast<std::uint8_t>(Family::kCount) < kPseudoName);
  static_assert(OpcodeTable::kNotFound == kOpcodeCount);
  std::array<std::uint8_t, kOpcodeCount + 1> uses_;
  InstructionEncoder encoder_;

  struct UnresolvedValue {
    std::uint64_t ordinal;  // among the ORG, EQU and DS lines of the pass
    LongHex value;
  };
  // Every undefined symbol in pass 1 is a counted error, and pass 1 stops
  // after kMaxErrors of them, so this many entries always suffice.
  std::array<UnresolvedValue, kMaxErrors> unresolved_{};
  std::size_t unresolved_count_ = 0;
  std::size_t unresolved_next_ = 0;
  std::uint64_t value_lines_pass_one_ = 0;
  std::uint64_t value_lines_pass_two_ = 0;
};

}  // namespace vasko

#endif  // VASKO_ASSEMBLER_CODEGEN_CODE_GENERATOR_H_
