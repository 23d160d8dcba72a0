// Runs a program and reports its wall time and peak resident memory:
// peak_rss PROGRAM [ARGS...]
// stdin, stdout and stderr pass through; the figures go to the file named
// by PEAK_RSS_OUT, else to stderr, as "wall_seconds max_rss_kib status
// cpu_seconds" (user and system time together: unlike the wall time, not
// stretched by waits for the disk or by other programs on the machine).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) < 0) return 2;
  timespec end{};
  clock_gettime(CLOCK_MONOTONIC, &end);
  const double wall = static_cast<double>(end.tv_sec - start.tv_sec) +
                      static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9;
  const int code =
      WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  const char* out_name = std::getenv("PEAK_RSS_OUT");
  std::FILE* out = out_name != nullptr ? std::fopen(out_name, "w") : stderr;
  if (out == nullptr) return 2;
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  const double cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  std::fprintf(out, "%.6f %ld %d %.6f\n", wall, usage.ru_maxrss, code, cpu);
  if (out != stderr) std::fclose(out);
  return code;
}
