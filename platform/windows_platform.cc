#include "platform/windows_platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/buffered_file.h"

namespace vasko {

namespace {

// ReadFile and WriteFile count in DWORDs; larger requests go in parts.
constexpr std::size_t kLargestTransfer = std::size_t{1} << 30;
// GetModuleFileName's longest path, in characters.
constexpr DWORD kLongestPath = 32768;

// Names tried for one temporary file before Create gives up: only files
// left behind by killed runs of the same process id can be in the way.
constexpr int kTempAttempts = 100;

// Writes all of data; false when the handle refuses any of it.
bool WriteAll(HANDLE handle, const char* data, std::size_t count) {
  while (count > 0) {
    const auto part = static_cast<DWORD>(std::min(count, kLargestTransfer));
    DWORD written = 0;
    if (!::WriteFile(handle, data, part, &written, nullptr)) return false;
    if (written == 0) {
      ::SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    data += written;
    count -= written;
  }
  return true;
}

// One read; -1 on an error, 0 at the end (a pipe whose writer has gone ends
// it too).
std::ptrdiff_t ReadSome(HANDLE handle, void* data, std::size_t count) {
  const auto part = static_cast<DWORD>(std::min(count, kLargestTransfer));
  DWORD n = 0;
  if (::ReadFile(handle, data, part, &n, nullptr)) {
    return static_cast<std::ptrdiff_t>(n);
  }
  return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

// The system's words for an error, without the closing period and line
// end; empty for no error.
std::string Reason(DWORD error) {
  if (error == 0) return "";
  char* text = nullptr;
  const DWORD n = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string reason = n > 0 && text != nullptr
                           ? std::string(text, n)
                           : "error " + std::to_string(error);
  ::LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  return reason;
}

// ---------------------------------------------------------------------------
// Console control events.

// The temporary files of the unfinished outputs. A console control event
// (^C, Ctrl+Break, the window closed, logoff, shutdown) arrives on a thread
// of its own and removes them before the program ends; the files are open
// for deletion, so they go when the ending program closes them.
class UnfinishedOutputs {
 public:
  void Add(const std::string& path) {
    const std::lock_guard<std::mutex> lock(mutex_);
    paths_.push_back(path);
  }
  void Remove(const std::string& path) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = std::find(paths_.begin(), paths_.end(), path);
    if (found != paths_.end()) paths_.erase(found);
  }
  void DeleteAll() {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& path : paths_) ::DeleteFileA(path.c_str());
    paths_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> paths_;
};

UnfinishedOutputs& Unfinished() {
  static UnfinishedOutputs outputs;
  return outputs;
}

// The console input whose mode a key wait has changed, and the mode to put
// back; the control handler can reach only this and the unfinished outputs.
std::atomic<HANDLE> waiting_input{nullptr};
std::atomic<DWORD> saved_input_mode{0};

// ^C during a key wait, from a console that signals it even with ^C
// processing off (Wine's on a terminal, another program's
// GenerateConsoleCtrlEvent), reaches the wait as the key it is. Any other
// event, and ^C during the run, puts the console mode back, removes the
// unfinished outputs and then takes its normal course, which ends the
// program.
BOOL WINAPI OnControlEvent(DWORD event) {
  const HANDLE input = waiting_input.load();
  if (input != nullptr && event == CTRL_C_EVENT) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = TRUE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = 'C';
    record.Event.KeyEvent.uChar.AsciiChar = kControlC;
    record.Event.KeyEvent.dwControlKeyState = LEFT_CTRL_PRESSED;
    DWORD written = 0;
    if (::WriteConsoleInputA(input, &record, 1, &written) && written == 1) {
      return TRUE;
    }
  }
  if (input != nullptr && waiting_input.exchange(nullptr) != nullptr) {
    ::SetConsoleMode(input, saved_input_mode.load());
  }
  Unfinished().DeleteAll();
  return FALSE;
}

// Once per process, for the console and the file system alike.
void PrepareControlEvents() {
  static const bool kPrepared =
      ::SetConsoleCtrlHandler(OnControlEvent, TRUE) != 0;
  (void)kPrepared;
}

// Line input, echo and ^C processing off for one key; the saved mode comes
// back however the wait ends.
class KeyMode {
 public:
  KeyMode(HANDLE input, DWORD saved) : input_(input), saved_(saved) {
    saved_input_mode.store(saved);
    waiting_input.store(input);
    const DWORD raw =
        saved & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                    ENABLE_PROCESSED_INPUT);
    ::SetConsoleMode(input, raw);
  }
  ~KeyMode() {
    if (waiting_input.exchange(nullptr) != nullptr) {
      ::SetConsoleMode(input_, saved_);
    }
  }
  KeyMode(const KeyMode&) = delete;
  KeyMode& operator=(const KeyMode&) = delete;

 private:
  HANDLE input_;
  DWORD saved_;
};

// Keys that alone are no key press: the shifts and the locks.
bool IsModifier(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL: return true;
    default: return false;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Console.

WindowsConsole::WindowsConsole()
    : WindowsConsole(::GetStdHandle(STD_INPUT_HANDLE),
                     ::GetStdHandle(STD_OUTPUT_HANDLE)) {}

WindowsConsole::WindowsConsole(void* in_handle, void* out_handle)
    : in_(in_handle), out_(out_handle) {
  PrepareControlEvents();
}

WindowsConsole::~WindowsConsole() { Flush(); }

// On a console this reads one line as the console edits it.
std::ptrdiff_t WindowsConsole::RawRead(char* data, std::size_t count) {
  return ReadSome(in_, data, count);
}

BufferedConsole::Shown WindowsConsole::RawWrite(const char* data,
                                                std::size_t count) {
  if (WriteAll(out_, data, count)) return Shown::kAll;
  const DWORD error = ::GetLastError();
  return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE ? Shown::kGone
                                                              : Shown::kLost;
}

int WindowsConsole::TerminalKey() {
  DWORD saved = 0;
  if (!::GetConsoleMode(in_, &saved)) return kNoTerminal;
  KeyMode mode(in_, saved);
  for (;;) {
    INPUT_RECORD record{};
    DWORD n = 0;
    if (!::ReadConsoleInputA(in_, &record, 1, &n)) return kKeysEnded;
    if (n == 0 || record.EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    if (!key.bKeyDown || IsModifier(key.wVirtualKeyCode)) continue;
    // A key without a character (an arrow, a function key) continues.
    const char c = key.uChar.AsciiChar;
    return c != 0 ? static_cast<unsigned char>(c) : kContinueKey;
  }
}

// ---------------------------------------------------------------------------
// Files.

namespace {

// An open file: an input, an output written directly (a device), or an
// output written to a temporary file that Commit moves over the final name.
// Destroyed uncommitted, a temporary file is removed.
class WindowsRawFile final : public RawFile {
 public:
  explicit WindowsRawFile(HANDLE handle) : handle_(handle) {}
  WindowsRawFile(HANDLE handle, std::string temp_path, std::string final_path)
      : handle_(handle),
        temp_path_(std::move(temp_path)),
        final_path_(std::move(final_path)) {}
  ~WindowsRawFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    Discard();
  }
  WindowsRawFile(const WindowsRawFile&) = delete;
  WindowsRawFile& operator=(const WindowsRawFile&) = delete;

  std::ptrdiff_t ReadSome(void* data, std::size_t count) override {
    const std::ptrdiff_t n = vasko::ReadSome(handle_, data, count);
    if (n < 0) error_ = ::GetLastError();
    return n;
  }
  bool WriteAll(const char* data, std::size_t count) override {
    if (vasko::WriteAll(handle_, data, count)) return true;
    error_ = ::GetLastError();
    return false;
  }
  bool Close() override {
    const bool closed = ::CloseHandle(handle_) != 0;
    if (!closed) error_ = ::GetLastError();
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }
  bool Commit() override {
    if (temp_path_.empty()) return true;  // a device has nothing to move
    // In one step, in place of the file that had the name, and on the disk
    // before the run reports its end.
    if (!::MoveFileExA(temp_path_.c_str(), final_path_.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      error_ = ::GetLastError();
      Discard();
      return false;
    }
    Unfinished().Remove(temp_path_);
    temp_path_.clear();
    return true;
  }
  std::string LastFailure() const override { return Reason(error_); }
  bool Direct() const override { return temp_path_.empty(); }

 private:
  void Discard() {
    if (temp_path_.empty()) return;
    ::DeleteFileA(temp_path_.c_str());
    Unfinished().Remove(temp_path_);
    temp_path_.clear();
  }

  HANDLE handle_;
  std::string temp_path_;  // empty for an input or a device
  std::string final_path_;
  DWORD error_ = 0;
};

char FoldCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A path from the root of a drive, a drive of its own ("C:NAME") or a
// network share: taken as it stands.
bool IsRooted(std::string_view name) {
  return IsSeparator(name.front()) || (name.size() >= 2 && name[1] == ':');
}

std::string Join(const std::string& folder, std::string_view part) {
  if (folder.empty()) return std::string(part);
  if (IsSeparator(folder.back()) || folder.back() == ':') {
    return folder + std::string(part);
  }
  return folder + "\\" + std::string(part);
}

// The folder part of a path with its separator ("" for the working folder)
// and the last part.
std::string FolderOf(const std::string& path) {
  const std::size_t separator = path.find_last_of("/\\");
  if (separator != std::string::npos) return path.substr(0, separator + 1);
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
  return "";
}

std::string_view LastPartOf(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  if (separator != std::string_view::npos) return path.substr(separator + 1);
  if (path.size() >= 2 && path[1] == ':') return path.substr(2);
  return path;
}

bool IsDiskFile(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  return ::GetFileType(handle) == FILE_TYPE_DISK &&
         ::GetFileInformationByHandle(handle, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Another program may read or write an input meanwhile, as on any other
// machine, and rename or delete it.
constexpr DWORD kShareAll =
    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The volume and index of the disk file at path; false when none opens.
bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  const HANDLE handle =
      ::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool found = ::GetFileType(handle) == FILE_TYPE_DISK &&
                     ::GetFileInformationByHandle(handle, &info) != 0;
  ::CloseHandle(handle);
  return found;
}

// Whether path names an existing entry under another spelling than its own
// name: another case, or its short 8.3 alias.
bool ExistsUnderAnotherName(const std::string& path) {
  WIN32_FIND_DATAA found{};
  const HANDLE search = ::FindFirstFileA(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  ::FindClose(search);
  return LastPartOf(path) != std::string_view(found.cFileName);
}

// The full path of a file that may not exist yet, for comparing places.
std::string FullPath(const std::string& path) {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    const DWORD n =
        ::GetFullPathNameA(path.c_str(), static_cast<DWORD>(buffer.size()),
                           buffer.data(), nullptr);
    if (n == 0) return "";
    if (n < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(n + 1);
  }
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return FoldCase(x) == FoldCase(y); });
}

}  // namespace

// ---------------------------------------------------------------------------
// File system.

WindowsFileSystem::WindowsFileSystem(std::string base_dir,
                                     std::string program_dir,
                                     std::string data_dir)
    : base_dir_(std::move(base_dir)),
      program_dir_(std::move(program_dir)),
      data_dir_(std::move(data_dir)) {
  PrepareControlEvents();
  if (!data_dir_.empty() && !IsRooted(data_dir_)) {
    data_dir_ = program_dir_.empty() ? "" : Join(program_dir_, data_dir_);
  }
}

bool WindowsFileSystem::MapName(std::string_view name,
                                std::string& path) const {
  // The system would stop at the zero and reach another file; a wildcard
  // names no file and would make a search match others.
  if (name.find_first_of(std::string_view("\0*?", 3)) !=
      std::string_view::npos) {
    return false;
  }
  const std::string* folder = &base_dir_;
  const char drive = name.size() >= 2 && name[1] == ':' ? FoldCase(name[0]) : 0;
  if (drive == 'A' || drive == 'B') {
    folder = drive == 'A' ? &program_dir_ : &data_dir_;
    // A drive that names no folder holds no files.
    if (folder->empty()) return false;
    name.remove_prefix(2);
    while (!name.empty() && IsSeparator(name.front())) name.remove_prefix(1);
    if (name.empty()) return false;
    path = Join(*folder, name);
    return true;
  }
  if (name.empty()) return false;
  path = IsRooted(name) ? std::string(name) : Join(*folder, name);
  return true;
}

std::unique_ptr<InputFile> WindowsFileSystem::Open(std::string_view name) {
  std::string path;
  if (!MapName(name, path)) return nullptr;
  // A folder does not open without backup semantics; a device or a pipe
  // opens but is no source: it could wait for ever or never end.
  const HANDLE handle =
      ::CreateFileA(path.c_str(), GENERIC_READ, kShareAll, nullptr,
                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  if (!IsDiskFile(handle)) {
    ::CloseHandle(handle);
    return nullptr;
  }
  return MakeBufferedInput(std::make_unique<WindowsRawFile>(handle));
}

std::unique_ptr<OutputFile> WindowsFileSystem::Create(std::string_view name,
                                                      FileKind kind) {
  std::string path;
  if (!MapName(name, path) || ExistsUnderAnotherName(path)) return nullptr;
  // The file there now: a device is written directly; a disk file that may
  // not be written (read-only, or held by another program) is not
  // replaced. Opening it for writing changes nothing in it.
  const HANDLE existing =
      ::CreateFileA(path.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (existing != INVALID_HANDLE_VALUE) {
    if (::GetFileType(existing) != FILE_TYPE_DISK) {
      return MakeBufferedOutput(std::make_unique<WindowsRawFile>(existing),
                                kind);
    }
    // The read-only attribute says so even to a user the system would let
    // write it.
    BY_HANDLE_FILE_INFORMATION info{};
    const bool read_only = !::GetFileInformationByHandle(existing, &info) ||
                           (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
    ::CloseHandle(existing);
    if (read_only) return nullptr;
  } else if (::GetLastError() != ERROR_FILE_NOT_FOUND) {
    return nullptr;
  }
  // Beside the final file, so that the move stays on one volume; the
  // process id keeps two runs at once apart, the count two files of one
  // run, and a name left by a killed run is skipped.
  const std::string stem = FolderOf(path) + "." +
                           std::string(LastPartOf(path)) + ".vasko-" +
                           std::to_string(::GetCurrentProcessId()) + "-";
  for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
    const std::string temp = stem + std::to_string(temp_count_++);
    Unfinished().Add(temp);
    // Open for deletion too, so that a control event can remove it.
    const HANDLE handle = ::CreateFileA(
        temp.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      return MakeBufferedOutput(
          std::make_unique<WindowsRawFile>(handle, temp, path), kind);
    }
    const DWORD error = ::GetLastError();
    Unfinished().Remove(temp);
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      return nullptr;
    }
  }
  return nullptr;
}

bool WindowsFileSystem::SameFile(std::string_view a, std::string_view b) {
  std::string path_a;
  std::string path_b;
  if (!MapName(a, path_a) || !MapName(b, path_b)) return false;
  BY_HANDLE_FILE_INFORMATION info_a{};
  BY_HANDLE_FILE_INFORMATION info_b{};
  const bool b_exists = FileIdentity(path_b, info_b);
  if (FileIdentity(path_a, info_a)) {
    return b_exists &&
           info_a.dwVolumeSerialNumber == info_b.dwVolumeSerialNumber &&
           info_a.nFileIndexHigh == info_b.nFileIndexHigh &&
           info_a.nFileIndexLow == info_b.nFileIndexLow;
  }
  // Neither exists yet: one file when both would be created in one place,
  // in whatever case the names are written.
  if (b_exists) return false;
  const std::string place = FullPath(path_a);
  return !place.empty() && SameIgnoringCase(place, FullPath(path_b));
}

std::string ProgramDirectory() {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = ::GetModuleFileNameA(nullptr, buffer.data(),
                                         static_cast<DWORD>(buffer.size()));
    if (n == 0) return "";
    if (n < buffer.size()) {
      std::string path(buffer.data(), n);
      const std::size_t separator = path.find_last_of("/\\");
      if (separator == std::string::npos) return "";
      // A drive's root keeps its separator: "C:\".
      path.resize(separator == 2 && path[1] == ':' ? separator + 1 : separator);
      return path;
    }
    if (buffer.size() >= kLongestPath) return "";
    buffer.resize(std::min<std::size_t>(buffer.size() * 2, kLongestPath));
  }
}

}  // namespace vasko
