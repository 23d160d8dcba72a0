// The fixture of every test of the machine's file system: a temporary
// folder that holds the program's folder (A:) and the data folder (B:).
#ifndef VASKO_PLATFORM_NATIVE_FILES_TEST_H_
#define VASKO_PLATFORM_NATIVE_FILES_TEST_H_

#include <filesystem>
#include <string>
#include <string_view>

#include "gtest/gtest.h"
#include "platform/native_platform.h"
#include "platform/test_platform.h"

namespace vasko {

class NativeFilesTest : public ::testing::Test {
 protected:
  NativeFilesTest()
      : files_(dir_.Path(), dir_.PathOf("progdir"), dir_.PathOf("datadir")) {
    std::filesystem::create_directories(dir_.PathOf("progdir"));
    std::filesystem::create_directories(dir_.PathOf("datadir"));
  }

  // All of a file through Open, or "<none>" when it does not open.
  std::string ReadThrough(std::string_view name) {
    auto file = files_.Open(name);
    if (file == nullptr) return "<none>";
    std::string bytes(1 << 20, '\0');
    bytes.resize(file->ReadBlock(bytes.data(), bytes.size()));
    return bytes;
  }

  TempDir dir_;
  NativeFileSystem files_;
};

}  // namespace vasko

#endif  // VASKO_PLATFORM_NATIVE_FILES_TEST_H_
