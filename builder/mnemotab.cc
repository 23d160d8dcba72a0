#include "builder/mnemotab.h"

#include "optable/opcode_record.h"
#include "optable/opcode_rows.h"

namespace vasko {

namespace {

// The run went to its end but the file could not be completed (the one
// there before stays): not a success, and not a stop either.
constexpr int kCloseFailedStatus = 1;

}  // namespace

int Mnemotab(Console& console, FileSystem& files) {
  auto file = files.Create(kOpcodeFileName, FileKind::kBinary);
  if (file == nullptr) {
    console.Write("Unable To Create Opcode File.");
    console.EndLine();
    StopProgram(console);
  }
  for (const OpcodeRecord& row : OpcodeRows()) {
    const RecordBytes bytes = EncodeRecord(row);
    file->WriteBlock(bytes.data(), bytes.size());
  }
  if (!file->Close() || !file->Commit()) {
    console.Write("Unable to Close OpCode File.");
    console.EndLine();
    return kCloseFailedStatus;
  }
  return 0;
}

}  // namespace vasko
