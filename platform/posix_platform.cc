#include "platform/posix_platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include "platform/buffered_file.h"

namespace vasko {

namespace {

// Names tried for one temporary file before Create gives up: only files
// left behind by killed runs of the same process id can be in the way.
constexpr int kTempAttempts = 100;

// Writes all of data; false when the descriptor refuses any of it.
bool WriteAll(int fd, const char* data, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(fd, data, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

// One read that retries on interruption; -1 on an error, 0 at the end.
ssize_t ReadSome(int fd, void* data, std::size_t count) {
  for (;;) {
    const ssize_t n = ::read(fd, data, count);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// ---------------------------------------------------------------------------
// Terminating signals.

// Every catchable signal whose default action ends the program. Each one
// removes the unfinished outputs before the program ends by it; during a key
// wait on a terminal each one also puts the terminal back first.
constexpr std::array kFatalSignals = {
    SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGALRM, SIGUSR1,
    SIGUSR2, SIGPROF, SIGVTALRM, SIGXCPU, SIGIO,   SIGABRT,
#if defined(SIGPWR)
    SIGPWR,
#endif
};

// The unfinished outputs, by the paths of their temporary files: written
// only by the thread that creates and finishes them, read by the signal
// handler, which can reach nothing else. Each slot is free, being filled, or
// holds a path to remove.
constexpr std::size_t kUnfinishedSlots = 16;
constexpr std::size_t kUnfinishedPathBytes = 4096;
enum SlotState : int { kSlotFree, kSlotFilling, kSlotArmed };
struct UnfinishedSlot {
  std::atomic<int> state{kSlotFree};
  std::array<char, kUnfinishedPathBytes> path{};
};
static_assert(std::atomic<int>::is_always_lock_free);
std::array<UnfinishedSlot, kUnfinishedSlots> unfinished_outputs;

extern "C" void RemoveUnfinishedOutputs(int signal_number) {
  const int saved_errno = errno;
  for (UnfinishedSlot& slot : unfinished_outputs) {
    if (slot.state.load() == kSlotArmed) ::unlink(slot.path.data());
  }
  errno = saved_errno;
  // The handler was reset on entry and the signal is not blocked: raising
  // it again ends the program as the signal would have without us.
  ::raise(signal_number);
}

// A console or file that went away makes a write fail instead of ending
// the program, and every terminating signal that would end the program
// removes the unfinished outputs first. Signals the caller set to be
// ignored or handled are left so; calling it again changes nothing.
void PrepareSignals() {
  for (const int signal_number : {SIGPIPE, SIGXFSZ}) {
    struct sigaction previous {};
    ::sigaction(signal_number, nullptr, &previous);
    if (previous.sa_handler == SIG_DFL) ::signal(signal_number, SIG_IGN);
  }
  struct sigaction action {};
  action.sa_handler = RemoveUnfinishedOutputs;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (const int signal_number : kFatalSignals) {
    struct sigaction previous {};
    ::sigaction(signal_number, nullptr, &previous);
    if ((previous.sa_flags & SA_SIGINFO) == 0 &&
        previous.sa_handler == SIG_DFL) {
      ::sigaction(signal_number, &action, nullptr);
    }
  }
}

// A slot that removes path if a signal ends the program; nullptr when the
// path is too long or every slot is taken, and then only a signal would
// leave the file behind.
UnfinishedSlot* ArmRemoval(const std::string& path) {
  if (path.size() >= kUnfinishedPathBytes) return nullptr;
  for (UnfinishedSlot& slot : unfinished_outputs) {
    int expected = kSlotFree;
    if (!slot.state.compare_exchange_strong(expected, kSlotFilling)) continue;
    std::memcpy(slot.path.data(), path.c_str(), path.size() + 1);
    slot.state.store(kSlotArmed);
    return &slot;
  }
  return nullptr;
}

void Disarm(UnfinishedSlot*& slot) {
  if (slot != nullptr) slot->state.store(kSlotFree);
  slot = nullptr;
}

std::string Reason(int error) {
  return error == 0 ? std::string() : std::system_category().message(error);
}

// ---------------------------------------------------------------------------
// Key waits on a terminal.

// The signals that may end the program while a key wait holds the terminal
// in raw mode. Their handler only records the signal; the wait puts the
// terminal back and then lets the signal take its normal course.
constexpr auto kWaitSignals = kFatalSignals;

// Written only by the signal handler and read by the one waiting thread;
// a signal handler can reach nothing else.
volatile std::sig_atomic_t pending_signal = 0;

extern "C" void RecordSignal(int signal_number) {
  pending_signal = signal_number;
}

// Holds the terminal in raw mode for one key and restores the saved
// settings however the wait ends.
class RawMode {
 public:
  RawMode(int fd, const termios& saved) : fd_(fd), saved_(saved) {
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    active_ = ::tcsetattr(fd_, TCSANOW, &raw) == 0;
  }
  ~RawMode() { Restore(); }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

  void Restore() {
    if (active_) ::tcsetattr(fd_, TCSANOW, &saved_);
    active_ = false;
  }

 private:
  int fd_;
  termios saved_;
  bool active_ = false;
};

// Installs the recording handler for the wait and keeps the signals blocked
// except inside the wait itself, so one arriving just before it cannot be
// missed; puts the previous handlers and mask back.
class SignalWatch {
 public:
  SignalWatch() {
    pending_signal = 0;
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int signal_number : kWaitSignals) {
      sigaddset(&blocked, signal_number);
    }
    ::pthread_sigmask(SIG_BLOCK, &blocked, &previous_mask_);
    struct sigaction action {};
    action.sa_handler = RecordSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (std::size_t i = 0; i < kWaitSignals.size(); ++i) {
      ::sigaction(kWaitSignals[i], &action, &previous_[i]);
    }
  }
  ~SignalWatch() { Restore(); }
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // The mask to wait with: the one the program had.
  const sigset_t& WaitMask() const { return previous_mask_; }

  void Restore() {
    if (!active_) return;
    for (std::size_t i = 0; i < kWaitSignals.size(); ++i) {
      ::sigaction(kWaitSignals[i], &previous_[i], nullptr);
    }
    ::pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
    active_ = false;
  }

 private:
  std::array<struct sigaction, kWaitSignals.size()> previous_{};
  sigset_t previous_mask_{};
  bool active_ = true;
};

}  // namespace

// ---------------------------------------------------------------------------
// Console.

PosixConsole::PosixConsole(int in_fd, int out_fd)
    : in_fd_(in_fd), out_fd_(out_fd) {
  PrepareSignals();
}

PosixConsole::~PosixConsole() { Flush(); }

std::ptrdiff_t PosixConsole::RawRead(char* data, std::size_t count) {
  return ReadSome(in_fd_, data, count);
}

BufferedConsole::Shown PosixConsole::RawWrite(const char* data,
                                              std::size_t count) {
  if (WriteAll(out_fd_, data, count)) return Shown::kAll;
  return errno == EPIPE ? Shown::kGone : Shown::kLost;
}

int PosixConsole::TerminalKey() {
  termios saved{};
  if (!::isatty(in_fd_) || ::tcgetattr(in_fd_, &saved) != 0) {
    return kNoTerminal;
  }
  for (;;) {
    SignalWatch watch;
    RawMode raw(in_fd_, saved);
    pollfd ready{in_fd_, POLLIN, 0};
    const int r = ::ppoll(&ready, 1, nullptr, &watch.WaitMask());
    if (r > 0) {
      char c = 0;
      if (ReadSome(in_fd_, &c, 1) == 1) return static_cast<unsigned char>(c);
      return kKeysEnded;
    }
    if (r < 0 && errno != EINTR) return kKeysEnded;
    const int signal_number = pending_signal;
    if (signal_number == 0) continue;
    // Terminal first, then the signal as it would have come without us.
    raw.Restore();
    watch.Restore();
    ::raise(signal_number);
    // Ignored or handled elsewhere: go on waiting.
  }
}

// ---------------------------------------------------------------------------
// Files.

namespace {

// An open descriptor: an input, an output written directly (a device or a
// FIFO), or an output written to a temporary file that Commit renames over
// the final name. Destroyed uncommitted, a temporary file is removed.
class PosixRawFile final : public RawFile {
 public:
  explicit PosixRawFile(int fd) : fd_(fd) {}
  PosixRawFile(int fd, std::string temp_path, std::string final_path,
               UnfinishedSlot* removal)
      : fd_(fd),
        temp_path_(std::move(temp_path)),
        final_path_(std::move(final_path)),
        removal_(removal) {}
  ~PosixRawFile() override {
    if (fd_ >= 0) ::close(fd_);
    Discard();
  }
  PosixRawFile(const PosixRawFile&) = delete;
  PosixRawFile& operator=(const PosixRawFile&) = delete;

  std::ptrdiff_t ReadSome(void* data, std::size_t count) override {
    const ssize_t n = vasko::ReadSome(fd_, data, count);
    if (n < 0) error_ = errno;
    return n;
  }
  bool WriteAll(const char* data, std::size_t count) override {
    if (vasko::WriteAll(fd_, data, count)) return true;
    error_ = errno;
    return false;
  }
  bool Close() override {
    const bool closed = ::close(fd_) == 0;
    if (!closed) error_ = errno;
    fd_ = -1;
    return closed;
  }
  bool Commit() override {
    if (temp_path_.empty()) return true;  // a device has nothing to rename
    if (::rename(temp_path_.c_str(), final_path_.c_str()) != 0) {
      error_ = errno;
      Discard();
      return false;
    }
    Disarm(removal_);
    temp_path_.clear();
    return true;
  }
  std::string LastFailure() const override { return Reason(error_); }
  bool Direct() const override { return temp_path_.empty(); }

 private:
  // Removes the temporary file, if there still is one.
  void Discard() {
    if (temp_path_.empty()) return;
    ::unlink(temp_path_.c_str());
    Disarm(removal_);
    temp_path_.clear();
  }

  int fd_;
  std::string temp_path_;  // empty for an input or a device
  std::string final_path_;
  UnfinishedSlot* removal_ = nullptr;
  int error_ = 0;  // the failure of the call that just failed
};

char FoldCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// The entry of folder whose name matches part in any case; the smallest
// such name when several do, so the choice never depends on folder order.
bool MatchEntry(const std::string& folder, std::string_view part,
                std::string& found) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return false;
  bool matched = false;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (!SameIgnoringCase(name, part)) continue;
    if (!matched || name < found) found = name;
    matched = true;
  }
  ::closedir(dir);
  return matched;
}

std::string Join(const std::string& folder, std::string_view part) {
  if (folder.empty()) return std::string(part);
  if (folder.back() == '/') return folder + std::string(part);
  return folder + "/" + std::string(part);
}

// The folder part of a path ("" for the working folder) and the last part.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash == 0 ? 1 : slash);
}

std::string_view LastPartOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string_view(path)
                                    : std::string_view(path).substr(slash + 1);
}

// As many links in a row as the system itself follows.
constexpr int kMaxLinksFollowed = 40;

// The file that writing to path reaches: path itself, or the end of the
// chain of links it starts, also when that end does not exist yet. False
// when the chain does not end.
bool FollowLinks(std::string& path) {
  for (int followed = 0; followed < kMaxLinksFollowed; ++followed) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      return true;
    }
    std::array<char, 4096> target{};
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return false;
    const std::string_view link(target.data(), static_cast<std::size_t>(n));
    path = link.front() == '/' ? std::string(link) : Join(FolderOf(path), link);
  }
  return false;
}

// One spelling for the place of a file that may not exist yet: its folder
// without links, "." or "..", and its last part; "" when the folder is
// missing.
std::string PlaceOf(const std::string& path) {
  const std::string folder = FolderOf(path);
  char* const real = ::realpath(folder.empty() ? "." : folder.c_str(), nullptr);
  if (real == nullptr) return "";
  std::string place = Join(real, LastPartOf(path));
  std::free(real);
  return place;
}

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

// ---------------------------------------------------------------------------
// File system.

PosixFileSystem::PosixFileSystem(std::string base_dir, std::string program_dir,
                                 std::string data_dir)
    : base_dir_(std::move(base_dir)),
      program_dir_(std::move(program_dir)),
      data_dir_(std::move(data_dir)) {
  PrepareSignals();
  if (!data_dir_.empty() && data_dir_.front() != '/') {
    data_dir_ = program_dir_.empty() ? "" : Join(program_dir_, data_dir_);
  }
}

bool PosixFileSystem::MapName(std::string_view name, std::string& path) const {
  // The system would stop at the zero and reach another file.
  if (name.find('\0') != std::string_view::npos) return false;
  const std::string* folder = &base_dir_;
  const char drive = name.size() >= 2 && name[1] == ':' ? FoldCase(name[0]) : 0;
  if (drive == 'A' || drive == 'B') {
    folder = drive == 'A' ? &program_dir_ : &data_dir_;
    // A drive that names no folder holds no files.
    if (folder->empty()) return false;
    name.remove_prefix(2);
    while (!name.empty() && (name.front() == '/' || name.front() == '\\')) {
      name.remove_prefix(1);
    }
  }
  if (name.empty()) return false;
  if (name.front() == '/') {
    path = std::string(name);
  } else {
    path = Join(*folder, name);
  }
  return true;
}

bool PosixFileSystem::Resolve(std::string_view name, bool must_exist,
                              LastPart last_part, std::string& path) const {
  if (!MapName(name, path)) return false;
  if (Exists(path)) return true;
  // Walk the path part by part, taking each part as it is when it exists
  // and else the entry that matches it in any case.
  std::string resolved = path.front() == '/' ? "/" : "";
  std::string_view rest = path;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view()
                                           : rest.substr(slash + 1);
    if (part.empty()) continue;
    const bool last = rest.find_first_not_of('/') == std::string_view::npos;
    std::string next = Join(resolved, part);
    if (part != "." && part != ".." && !Exists(next)) {
      std::string entry;
      if (last && last_part == LastPart::kExact) {
        if (must_exist) return false;
      } else if (MatchEntry(resolved, part, entry)) {
        next = Join(resolved, entry);
      } else if (!last || must_exist) {
        return false;
      }
    }
    resolved = std::move(next);
  }
  path = std::move(resolved);
  return true;
}

std::unique_ptr<InputFile> PosixFileSystem::Open(std::string_view name) {
  std::string path;
  if (!Resolve(name, true, LastPart::kAnyCase, path)) return nullptr;
  // Opening a FIFO or a device could wait for ever, and reading one need
  // never end: only a regular file is a source or a table.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      ::fcntl(fd, F_SETFL, 0) != 0) {
    ::close(fd);
    return nullptr;
  }
  return MakeBufferedInput(std::make_unique<PosixRawFile>(fd));
}

std::unique_ptr<OutputFile> PosixFileSystem::Create(std::string_view name,
                                                    FileKind kind) {
  std::string path;
  // A file whose name differs only in case is another file here, and may be
  // the user's own: an output is created under exactly its name. A link
  // stays a link: its target is the file replaced.
  if (!Resolve(name, false, LastPart::kExact, path) || !FollowLinks(path)) {
    return nullptr;
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) {
      const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      if (fd < 0) return nullptr;
      return MakeBufferedOutput(std::make_unique<PosixRawFile>(fd), kind);
    }
    // A file its owner made read-only is not replaced.
    if (::access(path.c_str(), W_OK) != 0) return nullptr;
  }
  // Beside the final file, so that the rename cannot cross file systems;
  // the process id keeps two runs at once apart, the count two files of
  // one run, and a name left by a killed run is skipped.
  const std::string stem = Join(FolderOf(path), ".") +
                           std::string(LastPartOf(path)) + ".vasko-" +
                           std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
    const std::string temp = stem + std::to_string(temp_count_++);
    UnfinishedSlot* removal = ArmRemoval(temp);
    const int fd =
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      return MakeBufferedOutput(
          std::make_unique<PosixRawFile>(fd, temp, path, removal), kind);
    }
    const int error = errno;
    Disarm(removal);
    if (error != EEXIST) return nullptr;
  }
  return nullptr;
}

bool PosixFileSystem::SameFile(std::string_view a, std::string_view b) {
  std::string path_b;
  if (!Resolve(b, false, LastPart::kExact, path_b) || !FollowLinks(path_b)) {
    return false;
  }
  struct stat info_b {};
  const bool b_exists = ::stat(path_b.c_str(), &info_b) == 0;
  std::string path_a;
  struct stat info_a {};
  if (Resolve(a, true, LastPart::kAnyCase, path_a) &&
      ::stat(path_a.c_str(), &info_a) == 0) {
    return b_exists && SameInode(info_a, info_b);
  }
  // Neither exists yet: one file when both would be created in one place.
  if (b_exists || !Resolve(a, false, LastPart::kExact, path_a) ||
      !FollowLinks(path_a)) {
    return false;
  }
  const std::string place = PlaceOf(path_a);
  return !place.empty() && place == PlaceOf(path_b);
}

std::string ProgramDirectory() {
  std::array<char, 4096> buffer{};
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return "";
  std::string path(buffer.data(), static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  path.resize(slash);
  return path;
}

}  // namespace vasko
