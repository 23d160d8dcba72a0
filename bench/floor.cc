// The floor under an assembly's time: what any two-pass assembler of this
// kind must do at the least, with nothing assembled.
//   floor SOURCE LISTING_BYTES SREC_BYTES OUT_DIR
// reads SOURCE twice and writes OUT_DIR/FLOOR.LST and OUT_DIR/FLOOR.S of the
// given sizes, in blocks of the sizes vasko's files use.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;         // a read
constexpr std::size_t kOutputBlockBytes = 256 * 1024;  // a write
constexpr int kPasses = 2;

bool ReadAll(const char* name, std::vector<char>& block) {
  const int fd = ::open(name, O_RDONLY);
  if (fd < 0) return false;
  ssize_t got = 0;
  while ((got = ::read(fd, block.data(), block.size())) > 0) {
  }
  ::close(fd);
  return got == 0;
}

bool WriteSized(const std::string& name, unsigned long long bytes,
                const std::vector<char>& block) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  while (bytes > 0) {
    const std::size_t n = bytes < block.size() ? bytes : block.size();
    if (::write(fd, block.data(), n) != static_cast<ssize_t>(n)) {
      ::close(fd);
      return false;
    }
    bytes -= n;
  }
  return ::close(fd) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s SOURCE LISTING_BYTES SREC_BYTES OUT_DIR\n",
                 argv[0]);
    return 2;
  }
  std::vector<char> block(kBlockBytes, ' ');
  for (int pass = 0; pass < kPasses; ++pass) {
    if (!ReadAll(argv[1], block)) return 1;
  }
  std::vector<char> blanks(kOutputBlockBytes, ' ');
  const std::string dir = argv[4];
  if (!WriteSized(dir + "/FLOOR.LST", std::strtoull(argv[2], nullptr, 10),
                  blanks) ||
      !WriteSized(dir + "/FLOOR.S", std::strtoull(argv[3], nullptr, 10),
                  blanks)) {
    return 1;
  }
  return 0;
}
