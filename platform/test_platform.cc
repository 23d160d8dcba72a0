/*
 * Gives tests a console and files whose input is scripted, whose output can be inspected and whose
 * failures are chosen in advance. The console and the memory input walk a string by a position,
 * while the raw file records its calls in a log. The faulty file system hands the work to a
 * NativeFileSystem and wraps the files it gets back; the wrappers add injected failures and report
 * closes and commits to their owner, which must therefore outlive them. Faults are looked up by
 * name and have to be set before the call they should hit. A temporary folder, removed with its
 * object, holds real files for a test.
 */
#include "platform/test_platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

#include "platform/native_platform.h"

namespace vasko {

ScriptedConsole::ScriptedConsole(std::string input)
    : input_(std::move(input)) {}

void ScriptedConsole::Write(std::string_view text) { output_.append(text); }

void ScriptedConsole::WriteChar(char c) { output_.push_back(c); }

// A line ends at CR, LF, CRLF or the end of the script; the line end is consumed but not returned.
std::string ScriptedConsole::ReadFileName() {
  std::string name;
  while (position_ < input_.size()) {
    const char c = input_[position_++];
    if (c == '\n') break;
    if (c == '\r') {
      if (position_ < input_.size() && input_[position_] == '\n') ++position_;
      break;
    }
    // Characters past kFileNameLength are dropped but still consumed, so the next read starts
    // after this line.
    if (name.size() < kFileNameLength) name.push_back(c);
  }
  return name;
}

// Every wait is counted, also one after the script has run out; that one gets a space, so a test
// never hangs here.
char ScriptedConsole::WaitKey() {
  ++keys_waited_;
  if (position_ >= input_.size()) return ' ';
  return input_[position_++];
}

void ScriptedConsole::Flush() {}

// The end is sticky: once eof_ is set, each call returns '\0'. CR, LF and CRLF each come back as a
// single kEndOfLine, so "a\r\nb" reads as 'a', kEndOfLine, 'b'.
char MemoryInputFile::ReadChar() {
  if (eof_ || pos_ >= bytes_.size()) {
    eof_ = true;
    return '\0';
  }
  const char c = bytes_[pos_++];
  if (c == kEndOfFileByte) {
    eof_ = true;
    return '\0';
  }
  if (c == '\r') {
    if (pos_ < bytes_.size() && bytes_[pos_] == '\n') ++pos_;
    return kEndOfLine;
  }
  return c == '\n' ? kEndOfLine : c;
}

// The buffer needs capacity + 1 bytes, since the terminator follows the kept text. The rest of a
// longer line is skipped: "abcdef\r\n" with capacity 4 gives "abcd" and moves the position to 8.
// The next call then returns an empty line with the end flag set.
LineRead MemoryInputFile::ReadLine(char* line, std::size_t capacity) {
  if (eof_) {
    line[0] = '\0';
    return {0, true};
  }
  // With no line end left the search gives npos, the largest value, and min turns that into the
  // size of the text.
  const std::size_t end =
      std::min(bytes_.find_first_of("\r\n\x1A", pos_), bytes_.size());
  const std::size_t kept = std::min(end - pos_, capacity);
  bytes_.copy(line, kept, pos_);
  line[kept] = '\0';
  pos_ = end;
  if (pos_ == bytes_.size() || bytes_[pos_] == kEndOfFileByte) {
    eof_ = true;
  } else if (bytes_[pos_++] == '\r' && pos_ < bytes_.size() &&
             bytes_[pos_] == '\n') {
    ++pos_;
  }
  return {kept, eof_};
}

std::size_t MemoryInputFile::ReadBlock(void* data, std::size_t count) {
  // The position never passes the size, so the subtraction cannot wrap. Bytes are copied raw, line
  // ends and the end-of-file byte included, and only a short read sets eof_.
  const std::size_t done = std::min(count, bytes_.size() - pos_);
  bytes_.copy(static_cast<char*>(data), done, pos_);
  pos_ += done;
  if (done < count) eof_ = true;
  return done;
}

namespace {

// The reasons the injected faults give, in the system's words.
std::string InjectedReason(int error) {
  return std::generic_category().message(error);
}

bool Listed(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The error number of the calling thread's last failed MemoryRawFile call.
thread_local int memory_raw_error = 0;

}  // namespace

MemoryRawFile::MemoryRawFile(RawFileLog& log) : log_(log) {
  // Keeps an error left by an earlier file on this thread from showing up as this one's.
  memory_raw_error = 0;
}

MemoryRawFile::~MemoryRawFile() { Log("destroy"); }

std::ptrdiff_t MemoryRawFile::ReadSome(void* /*data*/, std::size_t /*count*/) {
  return 0;
}

// The hook runs before the call is logged. A failing write is logged with its count, but its bytes
// are not added to the log's.
bool MemoryRawFile::WriteAll(const char* data, std::size_t count) {
  ++writes_;
  if (log_.before_write) log_.before_write(writes_);
  Log("write", count);
  if (writes_ == log_.failing_write) {
    memory_raw_error = ENOSPC;
    return false;
  }
  log_.bytes.append(data, count);
  return true;
}

bool MemoryRawFile::Close() {
  Log("close");
  if (!log_.failing_close) return true;
  memory_raw_error = EIO;
  return false;
}

bool MemoryRawFile::Commit() {
  Log("commit");
  return true;
}

// Has to be asked on the thread whose call failed.
std::string MemoryRawFile::LastFailure() const {
  return memory_raw_error == 0 ? "" : InjectedReason(memory_raw_error);
}

void MemoryRawFile::Log(std::string what, std::size_t count) {
  // The thread id lets a test tell which thread made each call.
  log_.calls.push_back({std::move(what), count, std::this_thread::get_id()});
}

class FaultyFileSystem::Input final : public InputFile {
 public:
  Input(FaultyFileSystem& owner, std::string name,
        std::unique_ptr<InputFile> file)
      : owner_(owner), name_(std::move(name)), file_(std::move(file)) {}
  char ReadChar() override { return file_->ReadChar(); }
  bool Eof() const override { return file_->Eof(); }
  LineRead ReadLine(char* line, std::size_t capacity) override {
    return file_->ReadLine(line, capacity);
  }
  std::size_t ReadBlock(void* data, std::size_t count) override {
    return file_->ReadBlock(data, count);
  }
  bool Close() override {
    const bool closed = file_->Close();
    // Listed before the fault is checked, so a close that is made to fail is recorded too; the
    // real file has been closed by then.
    owner_.closes_.push_back(name_);
    if (Strikes(owner_.close_faults_, owner_.close_counts_, name_)) {
      injected_ = InjectedReason(EIO);
      return false;
    }
    return closed;
  }
  std::string FailureReason() const override {
    return injected_.empty() ? file_->FailureReason() : injected_;
  }

 private:
  FaultyFileSystem& owner_;
  std::string name_;
  std::unique_ptr<InputFile> file_;
  std::string injected_;
};

class FaultyFileSystem::Output final : public OutputFile {
 public:
  Output(FaultyFileSystem& owner, std::string name,
         std::unique_ptr<OutputFile> file)
      : owner_(owner), name_(std::move(name)), file_(std::move(file)) {
    // The limit is copied once, here; a FailWrite made after the file was created does not affect
    // it.
    const auto fault = owner_.write_faults_.find(name_);
    if (fault != owner_.write_faults_.end()) room_ = fault->second;
  }
  void WriteChar(char c) override { WriteBlock(&c, 1); }
  // Writes only what still fits and reports nothing until Close. With room for 5 bytes, writes of
  // 3 and 4 keep 3 and then 2, and the second one sets full_.
  void WriteBlock(const void* data, std::size_t count) override {
    const std::size_t kept = std::min(count, room_);
    if (kept < count) full_ = true;
    room_ -= kept;
    file_->WriteBlock(data, kept);
  }
  bool Close() override {
    const bool closed = file_->Close();
    owner_.closes_.push_back(name_);
    // A full file takes precedence, and its close is then not counted towards a close fault.
    if (full_) {
      injected_ = InjectedReason(ENOSPC);
    } else if (Strikes(owner_.close_faults_, owner_.close_counts_, name_)) {
      injected_ = InjectedReason(EIO);
    }
    return closed && injected_.empty();
  }
  bool Commit() override {
    // An injected fault returns before the real commit, so the final file is not put in place by
    // this call.
    if (Listed(owner_.commit_faults_, name_)) {
      injected_ = InjectedReason(EACCES);
      return false;
    }
    if (!file_->Commit()) return false;
    owner_.commits_.push_back(name_);
    return true;
  }
  std::string FailureReason() const override {
    return injected_.empty() ? file_->FailureReason() : injected_;
  }

 private:
  FaultyFileSystem& owner_;
  std::string name_;
  std::unique_ptr<OutputFile> file_;
  // The largest size there is, which stands for no limit.
  std::size_t room_ = static_cast<std::size_t>(-1);
  bool full_ = false;
  std::string injected_;
};

FaultyFileSystem::FaultyFileSystem(const std::string& folder,
                                   const std::string& program_dir,
                                   const std::string& data_dir)
    : real_(std::make_unique<NativeFileSystem>(folder, program_dir, data_dir)) {
}

FaultyFileSystem::~FaultyFileSystem() = default;

// Occurrence 1 is the first opening of that name; a second call for the same name replaces the
// earlier setting.
void FaultyFileSystem::FailOpen(std::string name, int occurrence) {
  open_faults_[std::move(name)] = occurrence;
}

void FaultyFileSystem::FailCreate(std::string name) {
  create_faults_.push_back(std::move(name));
}

void FaultyFileSystem::FailWrite(std::string name, std::size_t kept) {
  write_faults_[std::move(name)] = kept;
}

void FaultyFileSystem::FailClose(std::string name, int occurrence) {
  close_faults_[std::move(name)] = occurrence;
}

void FaultyFileSystem::FailCommit(std::string name) {
  commit_faults_.push_back(std::move(name));
}

// Counts each call per name, also for names without a fault, and strikes just once: with
// occurrence 2 the first call passes, the second fails and the third passes. Names are compared
// exactly as written, letter case included.
bool FaultyFileSystem::Strikes(std::map<std::string, int>& faults,
                               std::map<std::string, int>& counts,
                               const std::string& name) {
  const int occurrence = ++counts[name];
  const auto fault = faults.find(name);
  return fault != faults.end() && fault->second == occurrence;
}

std::unique_ptr<InputFile> FaultyFileSystem::Open(std::string_view name) {
  const std::string key(name);
  // Counted before the real file is tried, so opening a missing file uses up an occurrence as
  // well.
  if (Strikes(open_faults_, open_counts_, key)) return nullptr;
  auto file = real_->Open(name);
  if (!file) return nullptr;
  return std::make_unique<Input>(*this, key, std::move(file));
}

std::unique_ptr<OutputFile> FaultyFileSystem::Create(std::string_view name,
                                                     FileKind kind) {
  if (Listed(create_faults_, name)) return nullptr;
  auto file = real_->Create(name, kind);
  if (!file) return nullptr;
  return std::make_unique<Output>(*this, std::string(name), std::move(file));
}

bool FaultyFileSystem::SameFile(std::string_view a, std::string_view b) {
  return real_->SameFile(a, b);
}

TempDir::TempDir() {
  // A random name per try; create_directory makes only a folder that was
  // not there, so two tests never share one (mkdtemp is POSIX only).
  constexpr int kAttempts = 100;
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device seed;
  std::mt19937_64 random(seed());
  // Six letters or digits, as mkdtemp would pick: the path stays as short,
  // and tools that print it (srec_info) do not wrap their lines.
  constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
  constexpr int kRandomLetters = 6;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string name = "vasko-test-";
    for (int i = 0; i < kRandomLetters; ++i) {
      name.push_back(kLetters[random() % kLetters.size()]);
    }
    const std::filesystem::path candidate = base / name;
    std::error_code error;
    // False means either that the name is taken or that the folder could not be made; both lead to
    // another try.
    if (std::filesystem::create_directory(candidate, error)) {
      // Replacing the rights leaves access to the owner alone.
      std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace,
                                   error);
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  // Taking an error code keeps remove_all from throwing out of the destructor on a file system
  // error.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::PathOf(std::string_view name) const {
  return (std::filesystem::path(path_) / std::string(name)).string();
}

void TempDir::WriteFile(std::string_view name, std::string_view bytes) const {
  const std::filesystem::path file = PathOf(name);
  // The name may contain folders, which are made first because ofstream does not create them.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::ReadFile(std::string_view name) const {
  // A file that cannot be opened reads as an empty string; Exists tells the two apart.
  std::ifstream in(PathOf(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool TempDir::Exists(std::string_view name) const {
  return std::filesystem::exists(PathOf(name));
}

}  // namespace vasko

namespace vasko {

// Lists the top level only, subfolders included by name. Sorting is needed because the iterator's
// order is unspecified.
std::vector<std::string> TempDir::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vasko
