// Test support: srecord's srec_info as an independent reader of the
// S-record files the tests write.
#ifndef VASKO_ASSEMBLER_SRECORD_SREC_INFO_CHECK_H_
#define VASKO_ASSEMBLER_SRECORD_SREC_INFO_CHECK_H_

#include <string>

namespace vasko {

struct SrecInfoResult {
  bool ran = true;  // false in a cross build, which has no srec_info to run
  int status = -1;
  std::string output;  // srec_info's stdout and stderr
};

// Runs srec_info over the bytes of an S-record file. It calls the trailing
// end-of-file byte 26 a garbage line, so that byte is stripped first.
SrecInfoResult SrecInfo(std::string bytes);

// The lines of srec_info's output that complain, but for the notice that a
// file holds no data records.
std::string SrecInfoComplaints(const SrecInfoResult& info);

}  // namespace vasko

#endif  // VASKO_ASSEMBLER_SRECORD_SREC_INFO_CHECK_H_
