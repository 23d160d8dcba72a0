/*
 * Starts a program as a child process and turns what it prints and how it ends into plain values.
 * Run is the one-shot path: it makes two pipes, lets Spawn wire them to the child, writes the
 * input, reads to end of file and reaps. For a child the test interacts with, the caller joins the
 * pieces itself: Spawn starts it, ShownText gathers its text, and WaitWhileDraining keeps reading
 * until it ends. Both paths report the end through ExitStatus.
 */
#include "tests/e2e_support.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

namespace vasko::e2e {

std::string BuildDir() {
  const char* dir = std::getenv("VASKO_BUILD_DIR");
  if (dir == nullptr) throw std::runtime_error("VASKO_BUILD_DIR is not set");
  return dir;
}

std::string VaskoPath() { return BuildDir() + "/vasko"; }
std::string MnemotabPath() { return BuildDir() + "/mnemotab"; }

pid_t Spawn(const std::string& program, const std::string& cwd, int in, int out,
            const std::vector<std::string>& args,
            const std::function<void()>& before_exec) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // The program's own choices start from the defaults.
  std::signal(SIGPIPE, SIG_DFL);
  dup2(in, 0);
  dup2(out, 1);
  dup2(out, 2);
  if (in > 2) close(in);
  // One descriptor may serve as both in and out; the line above has then closed it already.
  if (out > 2 && out != in) close(out);
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  if (before_exec) before_exec();
  // _exit skips the exit handlers and stdio buffers the fork copied from the test process, which
  // exit would run and flush a second time.
  if (chdir(cwd.c_str()) != 0) _exit(127);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

RunResult Run(const std::string& program, const std::string& cwd,
              const std::string& input, const std::vector<std::string>& args) {
  int to_child[2];
  int from_child[2];
  if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t pid = Spawn(program, cwd, to_child[0], from_child[1], args);
  if (pid < 0) throw std::runtime_error("fork failed");
  // The parent must drop its copies of the child's ends: with from_child[1] still open here, the
  // read loop below would never see end of file.
  close(to_child[0]);
  close(from_child[1]);
  // The child may stop before reading all its input; a closed pipe must not
  // end the test.
  std::signal(SIGPIPE, SIG_IGN);
  std::size_t written = 0;
  RunResult result;
  // Feed the input first, then read: the inputs are a few lines, which the
  // pipe holds whatever the program has printed by then.
  while (written < input.size()) {
    const ssize_t n =
        write(to_child[1], input.data() + written, input.size() - written);
    if (n < 0 && errno == EINTR) continue;
    // A child that has stopped reading makes write fail with EPIPE; that only ends the feeding,
    // and its output and status are still collected.
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  close(to_child[1]);
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(from_child[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  close(from_child[0]);
  int status = 0;
  // Reaped only after the output is read to its end: a child blocked on a full pipe would never
  // exit.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = ExitStatus(status);
  return result;
}

int ExitStatus(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  // A child ended by SIGABRT, signal 6, gives 134.
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

int WaitWhileDraining(pid_t& pid, const std::function<bool()>& drain) {
  // Generous: a loaded machine may take seconds where an idle one takes
  // milliseconds.
  constexpr auto kDeadline = std::chrono::minutes(2);
  constexpr int kPauseMilliseconds = 10;
  const auto end = std::chrono::steady_clock::now() + kDeadline;
  while (std::chrono::steady_clock::now() < end) {
    // With no descriptors poll is a plain sleep, taken only when drain brought nothing, so steady
    // output is read without pauses.
    if (!drain()) poll(nullptr, 0, kPauseMilliseconds);
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      // Text written just before the end can still wait in the descriptor. After a timeout, by
      // contrast, pid keeps its value, so the caller can still kill and reap the child.
      while (drain()) {
      }
      return ExitStatus(status);
    }
  }
  return -1;
}

bool ShownText::ReadSome() {
  constexpr int kPollMilliseconds = 100;
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, kPollMilliseconds) <= 0) return false;
  char buffer[65536];
  const ssize_t n = read(fd_, buffer, sizeof buffer);
  // End of file and read errors count as nothing arrived, as a timeout does.
  if (n <= 0) return false;
  text_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

bool ShownText::WaitToShow(std::string_view text) {
  // Searches all the text gathered so far, so a text split over two reads is found. A silent child
  // takes 600 polls of 100 ms, about a minute.
  for (int polls = 0; !Shows(text) && polls < kMaxPolls; ++polls) ReadSome();
  return Shows(text);
}

}  // namespace vasko::e2e
