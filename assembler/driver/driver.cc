#include "assembler/driver/driver.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>

#include "assembler/codegen/code_generator.h"
#include "assembler/codegen/object_code.h"
#include "assembler/errors/error_reporter.h"
#include "assembler/listing/listing.h"
#include "assembler/location/pass_state.h"
#include "assembler/operands/classify.h"
#include "assembler/operands/expression.h"
#include "assembler/source/source_line.h"
#include "assembler/source/source_reader.h"
#include "assembler/srecord/srecord_writer.h"
#include "assembler/symbols/symbol_table.h"
#include "common/long_hex.h"
#include "common/text.h"
#include "optable/opcode_table.h"

namespace vasko {
namespace {

constexpr std::string_view kSourceExtension = ".ASM";
constexpr std::string_view kListExtension = ".LST";
constexpr std::string_view kSrecExtension = ".S";

constexpr std::string_view kPrompt = "Enter Source Filename: ";
constexpr std::string_view kSourceLabel = "Source File : ";
constexpr std::string_view kListLabel = "List File : ";
constexpr std::string_view kSrecLabel = "Srec File : ";
constexpr std::string_view kBannerTitle = "         68000 Cross Assembler";
constexpr std::string_view kBannerProgram =
    "         vasko: a two-pass cross assembler for the Motorola 68000";
constexpr std::string_view kBannerCopyright =
    "         Copyright (c) 2026 the vasko developers";
constexpr std::string_view kAssembling = "Assembling ";
constexpr std::string_view kPassOne = "PASS 1";
constexpr std::string_view kPassTwo = "PASS 2";
constexpr std::string_view kEndingSRecord = "Ending S record.";
constexpr std::string_view kClosingFiles = "Closing Files";

constexpr std::string_view kNoSourceFile = "No Source File : ";
constexpr std::string_view kCannotCreate = "Cannot create disk files!";
constexpr std::string_view kCannotReset =
    "Unable to 'Reset' Source file for 2nd pass.";
constexpr std::string_view kCloseFailed = "Error Closing files ...";
// Between a file's name and the system's reason it failed.
constexpr std::string_view kReasonSeparator = ": ";
// Creating an output file under the source's own name would destroy the
// source before it is read.
constexpr std::string_view kListIsSource =
    "List File would overwrite Source File : ";
constexpr std::string_view kSrecIsSource =
    "Srec File would overwrite Source File : ";
constexpr std::string_view kSrecIsList =
    "Srec File would overwrite List File : ";

// The name becomes head followed by tail, cut to the array.
void SetJoined(FileName& name, std::string_view head, std::string_view tail) {
  std::size_t n = 0;
  for (std::string_view part : {head, tail}) {
    for (const char c : part) {
      if (n == name.size()) return;
      name[n++] = c;
    }
  }
  std::fill(name.begin() + static_cast<std::ptrdiff_t>(n), name.end(), '\0');
}

bool IsEndLine(const SourceFields& fields) {
  return IsEndOpcode(fields.Opcode);
}

// The modules of one assembly, wired together, and the driver's own state.
class Driver {
 public:
  Driver(Console& console, FileSystem& files)
      : console_(console),
        files_(files),
        reader_(console),
        errors_(console, reader_.Line()),
        evaluator_(symbols_, pass_, reader_.Line(), errors_),
        classifier_(evaluator_, pass_, errors_),
        codegen_(opcodes_, symbols_, evaluator_, classifier_, reader_.Line(),
                 pass_, errors_),
        listing_(reader_.Line(), symbols_) {}

  int Run() {
    opcodes_.LoadOpcodeTable(files_, console_);
    Dialogue();
    PassOne();
    Line(kPassTwo);
    RestartSource();
    symbol_count_ = symbols_.SortSymbols();
    listing_.ListingTitle(*list_file_);
    srecords_.StartSRecordFile(*srec_file_, TextView(source_name_));
    try {
      PassTwo();
    } catch (const ProgramStop&) {
      // A stop leaves a device every full record, also the one that waits
      // for the next code line.
      srecords_.WriteFullBlock(*srec_file_);
      throw;
    }
    Closing();
    return errors_.ErrorCount() == 0 ? kStatusClean : kStatusErrors;
  }

 private:
  void Line(std::string_view text, std::string_view tail = {}) {
    console_.Write(text);
    console_.Write(tail);
    console_.EndLine();
  }

  [[noreturn]] void Stop(std::string_view text, std::string_view tail = {}) {
    Line(text, tail);
    StopProgram(console_);
  }

  void Dialogue() {
    console_.EndLine();
    console_.Write(kPrompt);
    FileName typed{};
    SetText(typed, console_.ReadFileName());
    console_.EndLine();
    const FileNames names = DeriveFileNames(typed);
    source_name_ = names.SourceName;
    list_name_ = names.ListName;
    srec_name_ = names.SrecName;
    console_.EndLine();
    Line(kSourceLabel, TextView(source_name_));
    Line(kListLabel, TextView(list_name_));
    Line(kSrecLabel, TextView(srec_name_));
    OpenFiles();
    console_.EndLine();
    Line(kBannerTitle);
    Line(kBannerProgram);
    Line(kBannerCopyright);
    console_.EndLine();
    Line(kAssembling, TextView(source_name_));
    console_.EndLine();
    console_.EndLine();
    Line(kPassOne);
  }

  void OpenFiles() {
    const std::string_view source = TextView(source_name_);
    source_file_ = files_.Open(source);
    if (!source_file_) {
      console_.EndLine();
      Stop(kNoSourceFile, source);
    }
    RefuseClash(list_name_, kListIsSource);
    RefuseClash(srec_name_, kSrecIsSource);
    // Two outputs that are one file on disk would interleave their bytes.
    if (files_.SameFile(TextView(list_name_), TextView(srec_name_))) {
      console_.EndLine();
      Stop(kSrecIsList, TextView(srec_name_));
    }
    list_file_ = files_.Create(TextView(list_name_), FileKind::kText);
    if (!list_file_) {
      console_.EndLine();
      Stop(kCannotCreate);
    }
    srec_file_ = files_.Create(TextView(srec_name_), FileKind::kText);
    if (!srec_file_) {
      console_.EndLine();
      Stop(kCannotCreate);
    }
  }

  // Stops, before any file is created, when an output name is the source
  // itself: the same text, or an existing file reached through a link or a
  // case variant of the name.
  void RefuseClash(const FileName& output, std::string_view message) {
    const std::string_view source = TextView(source_name_);
    const std::string_view name = TextView(output);
    if (name == source || files_.SameFile(source, name)) {
      console_.EndLine();
      Stop(message, name);
    }
  }

  void PassOne() {
    pass_.LocationCounter = LongHex();
    bool end_of_source = false;
    do {
      end_of_source = reader_.GetLine(*source_file_, errors_, fields_);
      codegen_.PassOneLine(fields_);
      AdvanceLocation(pass_, pass_.LocationCounter);
    } while (!end_of_source && !IsEndLine(fields_));
  }

  // The error prompt state is kept: an operator who answered it in pass 1
  // is not asked again.
  void RestartSource() {
    const bool closed = source_file_->Close();
    source_file_.reset();
    if (closed) source_file_ = files_.Open(TextView(source_name_));
    if (!source_file_) Stop(kCannotReset);
    pass_.PassTwo = true;
    pass_.LocationCounter = LongHex();
    errors_.SetErrorCount(0);
    reader_.SetLineNumber(0);
  }

  void PassTwo() {
    bool end_of_source = false;
    ObjectCode code;
    do {
      end_of_source = reader_.GetLine(*source_file_, errors_, fields_);
      codegen_.PassTwoLine(fields_, code);
      listing_.ListLine(*list_file_, pass_.LocationCounter, code);
      srecords_.AddLineToSRecords(*srec_file_, pass_.LocationCounter, code);
      AdvanceLocation(pass_, pass_.LocationCounter);
    } while (!end_of_source && !IsEndLine(fields_));
  }

  void Closing() {
    Line(kEndingSRecord);
    srecords_.FinishSRecordFile(*srec_file_);
    errors_.ErrorSummary();
    listing_.ErrorSummary(*list_file_, errors_.ErrorCount());
    listing_.SymbolReferenceTable(*list_file_, symbol_count_);
    Line(kClosingFiles);
    CloseFiles();
  }

  // Every file is closed, whatever became of the ones before. The outputs
  // take their names only when all three closed cleanly: a stop leaves the
  // previous files of those names as they were.
  void CloseFiles() {
    const bool source_closed = source_file_->Close();
    const bool list_closed = list_file_->Close();
    const bool srec_closed = srec_file_->Close();
    if (!source_closed || !list_closed || !srec_closed) {
      Line(kCloseFailed);
      if (!source_closed) {
        Failure(source_name_, source_file_->FailureReason());
      }
      if (!list_closed) Failure(list_name_, list_file_->FailureReason());
      if (!srec_closed) Failure(srec_name_, srec_file_->FailureReason());
      StopProgram(console_);
    }
    CommitOutput(*list_file_, list_name_);
    CommitOutput(*srec_file_, srec_name_);
  }

  void CommitOutput(OutputFile& file, const FileName& name) {
    if (file.Commit()) return;
    Line(kCloseFailed);
    Failure(name, file.FailureReason());
    StopProgram(console_);
  }

  // The file and, when the system gave one, the reason it failed.
  void Failure(const FileName& name, std::string_view reason) {
    console_.Write(TextView(name));
    if (!reason.empty()) {
      console_.Write(kReasonSeparator);
      console_.Write(reason);
    }
    console_.EndLine();
  }

  Console& console_;
  FileSystem& files_;
  SourceReader reader_;
  ErrorReporter errors_;
  OpcodeTable opcodes_;
  SymbolTable symbols_;
  PassState pass_;
  Evaluator evaluator_;
  OperandClassifier classifier_;
  CodeGenerator codegen_;
  Listing listing_;
  SRecordWriter srecords_;

  FileName source_name_{};
  FileName list_name_{};
  FileName srec_name_{};
  std::unique_ptr<InputFile> source_file_;
  std::unique_ptr<OutputFile> list_file_;
  std::unique_ptr<OutputFile> srec_file_;
  SourceFields fields_;
  std::uint16_t symbol_count_ = 0;
};

}  // namespace

FileNames DeriveFileNames(const FileName& typed) {
  FileNames names;
  FileName& source_name = names.SourceName;
  source_name = typed;
  // Position of the last '.'; 0 also stands for none, since a leading '.'
  // starts no extension.
  std::size_t dot = 0;
  std::size_t i = 0;
  while (i < source_name.size() && source_name[i] != '\0' &&
         source_name[i] != ' ') {
    source_name[i] = UpperCase(source_name[i]);
    if (source_name[i] == '.') dot = i;
    ++i;
  }
  if (i < source_name.size() && source_name[i] == ' ') {
    std::fill(source_name.begin() + static_cast<std::ptrdiff_t>(i),
              source_name.end(), '\0');
  }
  const FileName work = source_name;
  std::string_view stem = TextView(work);
  if (dot == 0) {
    SetJoined(source_name, stem, kSourceExtension);
  } else {
    stem = stem.substr(0, dot);
  }
  SetJoined(names.ListName, stem, kListExtension);
  SetJoined(names.SrecName, stem, kSrecExtension);
  return names;
}

int RunVasko(Console& console, FileSystem& files) {
  // Keeps the symbol and opcode tables off the stack.
  const auto driver = std::make_unique<Driver>(console, files);
  return driver->Run();
}

}  // namespace vasko
