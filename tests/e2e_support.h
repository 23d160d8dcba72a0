// Runs the built programs as child processes in a folder of the test's own,
// with a scripted stdin, and captures what they print.
#ifndef VASKO_TESTS_E2E_SUPPORT_H_
#define VASKO_TESTS_E2E_SUPPORT_H_

#include <sys/types.h>

#include <functional>
#include <string>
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

}  // namespace vasko::e2e

#endif  // VASKO_TESTS_E2E_SUPPORT_H_
