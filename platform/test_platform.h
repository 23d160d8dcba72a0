// Test doubles for the console layer and a temporary folder: tests script
// typed lines and key presses and read back exactly what was shown.
#ifndef VASKO_PLATFORM_TEST_PLATFORM_H_
#define VASKO_PLATFORM_TEST_PLATFORM_H_

#include <cstddef>
#include <string>
#include <utility>

#include "platform/platform.h"

namespace vasko {

// Reads typed lines and keys from one scripted byte stream, as a piped stdin
// would deliver them, and records every character written.
class ScriptedConsole final : public Console {
 public:
  explicit ScriptedConsole(std::string input = "");
  void Write(std::string_view text) override;
  void WriteChar(char c) override;
  std::string ReadFileName() override;
  char WaitKey() override;
  void Flush() override;

  const std::string& Output() const { return output_; }
  void ClearOutput() { output_.clear(); }
  int KeysWaited() const { return keys_waited_; }

 private:
  std::string input_;
  std::size_t position_ = 0;
  std::string output_;
  int keys_waited_ = 0;
};

// A text file read from memory the way the platform reads one from disk:
// CR LF, CR and LF each give one end-of-line character; ^Z or the end gives
// 0 and Eof.
class MemoryInputFile final : public InputFile {
 public:
  explicit MemoryInputFile(std::string bytes) : bytes_(std::move(bytes)) {}
  char ReadChar() override;
  bool Eof() const override { return eof_; }
  std::size_t ReadLine(char* line, std::size_t capacity) override;
  std::size_t ReadBlock(void* data, std::size_t count) override;
  bool Close() override {
    pos_ = bytes_.size();
    eof_ = true;
    return true;
  }

 private:
  std::string bytes_;
  std::size_t pos_ = 0;
  bool eof_ = false;
};

// A file written to memory. A text file's Close adds the end-of-file byte,
// as the real one does on disk.
class MemoryOutputFile final : public OutputFile {
 public:
  explicit MemoryOutputFile(FileKind kind = FileKind::kBinary) : kind_(kind) {}
  void WriteChar(char c) override { bytes_ += c; }
  void WriteBlock(const void* data, std::size_t count) override {
    bytes_.append(static_cast<const char*>(data), count);
  }
  bool Close() override {
    if (kind_ == FileKind::kText) bytes_ += kEndOfFileByte;
    return true;
  }
  const std::string& Bytes() const { return bytes_; }
  void Clear() { bytes_.clear(); }

 private:
  FileKind kind_;
  std::string bytes_;
};

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string PathOf(std::string_view name) const;
  void WriteFile(std::string_view name, std::string_view bytes) const;
  std::string ReadFile(std::string_view name) const;  // "" when missing
  bool Exists(std::string_view name) const;

 private:
  std::string path_;
};

}  // namespace vasko

#endif  // VASKO_PLATFORM_TEST_PLATFORM_H_
