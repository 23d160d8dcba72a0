#include "platform/test_platform.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vasko {

ScriptedConsole::ScriptedConsole(std::string input)
    : input_(std::move(input)) {}

void ScriptedConsole::Write(std::string_view text) { output_.append(text); }

void ScriptedConsole::WriteChar(char c) { output_.push_back(c); }

std::string ScriptedConsole::ReadFileName() {
  std::string name;
  while (position_ < input_.size()) {
    const char c = input_[position_++];
    if (c == '\n') break;
    if (c == '\r') {
      if (position_ < input_.size() && input_[position_] == '\n') ++position_;
      break;
    }
    if (name.size() < kFileNameLength) name.push_back(c);
  }
  return name;
}

char ScriptedConsole::WaitKey() {
  ++keys_waited_;
  if (position_ >= input_.size()) return ' ';
  return input_[position_++];
}

void ScriptedConsole::Flush() {}

char MemoryInputFile::ReadChar() {
  if (eof_ || pos_ >= bytes_.size()) {
    eof_ = true;
    return '\0';
  }
  const char c = bytes_[pos_++];
  if (c == kEndOfFileByte) {
    eof_ = true;
    return '\0';
  }
  if (c == '\r') {
    if (pos_ < bytes_.size() && bytes_[pos_] == '\n') ++pos_;
    return kEndOfLine;
  }
  return c == '\n' ? kEndOfLine : c;
}

std::size_t MemoryInputFile::ReadLine(char* line, std::size_t capacity) {
  if (eof_) return 0;
  const std::size_t end =
      std::min(bytes_.find_first_of("\r\n\x1A", pos_), bytes_.size());
  const std::size_t kept = std::min(end - pos_, capacity);
  bytes_.copy(line, kept, pos_);
  pos_ = end;
  if (pos_ == bytes_.size() || bytes_[pos_] == kEndOfFileByte) {
    eof_ = true;
  } else if (bytes_[pos_++] == '\r' && pos_ < bytes_.size() &&
             bytes_[pos_] == '\n') {
    ++pos_;
  }
  return kept;
}

std::size_t MemoryInputFile::ReadBlock(void* data, std::size_t count) {
  const std::size_t done = std::min(count, bytes_.size() - pos_);
  bytes_.copy(static_cast<char*>(data), done, pos_);
  pos_ += done;
  if (done < count) eof_ = true;
  return done;
}

TempDir::TempDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "vasko-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary folder");
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::PathOf(std::string_view name) const {
  return (std::filesystem::path(path_) / std::string(name)).string();
}

void TempDir::WriteFile(std::string_view name, std::string_view bytes) const {
  const std::filesystem::path file = PathOf(name);
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::ReadFile(std::string_view name) const {
  std::ifstream in(PathOf(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool TempDir::Exists(std::string_view name) const {
  return std::filesystem::exists(PathOf(name));
}

}  // namespace vasko
