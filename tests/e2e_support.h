// Runs the built programs as child processes in a folder of the test's own,
// with a scripted stdin, and captures what they print.
#ifndef VASKO_TESTS_E2E_SUPPORT_H_
#define VASKO_TESTS_E2E_SUPPORT_H_

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vasko::e2e {

struct RunResult {
  int status = -1;     // exit status; 128 + n for a signal n
  std::string output;  // everything written to stdout and stderr
};

// The build folder that holds vasko, mnemotab and OPCODE.DAT.
std::string BuildDir();
std::string VaskoPath();
std::string MnemotabPath();

// Starts program in the folder cwd, its stdin in and its stdout and stderr
// out, with signals at their defaults and no core file; before_exec runs in
// the child just before the program starts. Other descriptors must be
// close-on-exec or closed by before_exec. The child ends with 127 when the
// program cannot start.
pid_t Spawn(const std::string& program, const std::string& cwd, int in, int out,
            const std::vector<std::string>& args = {},
            const std::function<void()>& before_exec = {});

// Runs program with stdin fed from input, in the folder cwd.
RunResult Run(const std::string& program, const std::string& cwd,
              const std::string& input,
              const std::vector<std::string>& args = {});

// The exit status of an ended child from its wait status; 128 + n for a
// signal n.
int ExitStatus(int wait_status);

// Waits for the child pid to end while drain reads what it shows (false when
// nothing came), then drains the rest. Returns the exit status, and pid
// becomes -1 once the child is reaped; -1 when it had not ended by a deadline
// that is a safety net against a hung child, not a measure of speed.
int WaitWhileDraining(pid_t& pid, const std::function<bool()>& drain);

// The prompt of vasko's key waits.
inline constexpr std::string_view kKeyPrompt =
    "Hit Any key to continue (^C to Terminate) ...";

// How many short polls a wait for a child's text takes at the most: a
// safety net against a hung child, not a measure of speed.
inline constexpr int kMaxPolls = 600;

// What a child shows on a descriptor the test reads (a pipe, or the master
// side of a terminal), gathered as it arrives. The descriptor stays its
// owner's; -1 reads nothing.
class ShownText {
 public:
  void ReadFrom(int fd) { fd_ = fd; }
  // Reads what arrives within one short poll; false when nothing did.
  bool ReadSome();
  bool Shows(std::string_view text) const {
    return text_.find(text) != std::string::npos;
  }
  // Reads until the text is shown; false when it never was.
  bool WaitToShow(std::string_view text);
  const std::string& Text() const { return text_; }

 private:
  int fd_ = -1;
  std::string text_;
};

}  // namespace vasko::e2e

#endif  // VASKO_TESTS_E2E_SUPPORT_H_
