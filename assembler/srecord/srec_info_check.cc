/*
 * Writes S-record bytes to a temporary file, runs srec_info over it through a shell and keeps its
 * exit status and text, from which a second function picks the complaint lines.
 */
#include "assembler/srecord/srec_info_check.h"

#include <cstdio>
#include <string_view>

#include "platform/platform.h"
#include "platform/test_platform.h"

namespace vasko {

SrecInfoResult SrecInfo(std::string bytes) {
#if defined(VASKO_NO_HOST_TOOLS)
  (void)bytes;
  SrecInfoResult result;
  result.ran = false;
  return result;
#else
  if (!bytes.empty() && bytes.back() == kEndOfFileByte) bytes.pop_back();
  TempDir dir;
  dir.WriteFile("CHECK.S", bytes);
  const std::string command = "srec_info '" + dir.PathOf("CHECK.S") + "' 2>&1";
  SrecInfoResult result;
  FILE* pipe = popen(command.c_str(), "r");
  // With no pipe, ran stays true and status -1, so a caller that expects status 0 fails.
  if (pipe == nullptr) return result;
  char buffer[256];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    result.output.append(buffer, n);
  }
  result.status = pclose(pipe);
  return result;
#endif
}

std::string SrecInfoComplaints(const SrecInfoResult& info) {
  std::string complaints;
  std::size_t start = 0;
  while (start < info.output.size()) {
    std::size_t end = info.output.find('\n', start);
    // A last line without a newline ends with the output; start then passes the size and the loop
    // stops.
    if (end == std::string::npos) end = info.output.size();
    const std::string_view line(&info.output[start], end - start);
    if (line.starts_with("srec_info:") &&
        !line.ends_with("warning: file contains no data")) {
      complaints += std::string(line) + "\n";
    }
    start = end + 1;
  }
  return complaints;
}

}  // namespace vasko
