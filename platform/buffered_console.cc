/*
 * Collects output in one buffer until it is full or input is wanted, and hands out input from
 * another that the raw read refills. File names and key waits draw on the same input, so bytes
 * typed ahead are used in order. The end of input and the loss of the output's reader are
 * remembered for good.
 */
#include "platform/buffered_console.h"

#include <cstring>

namespace vasko {

int BufferedConsole::NextByte() {
  for (;;) {
    if (input_position_ == input_length_) {
      if (input_ended_) return -1;
      const std::ptrdiff_t n = RawRead(input_.data(), input_.size());
      if (n <= 0) {
        input_ended_ = true;
        return -1;
      }
      input_position_ = 0;
      input_length_ = static_cast<std::size_t>(n);
    }
    const char c = input_[input_position_++];
    // The line feed is dropped when the next byte is wanted, not looked for at the carriage
    // return, since that read could wait for more typing.
    if (skip_line_feed_) {
      skip_line_feed_ = false;
      if (c == '\n') continue;
    }
    return static_cast<unsigned char>(c);
  }
}

int BufferedConsole::BufferedByte() {
  while (input_position_ < input_length_) {
    const char c = input_[input_position_++];
    if (skip_line_feed_) {
      skip_line_feed_ = false;
      if (c == '\n') continue;
    }
    return static_cast<unsigned char>(c);
  }
  return -1;
}

void BufferedConsole::Show(const char* data, std::size_t count) {
  if (output_gone_) return;
  // After kLost later output is still tried; kGone ends it.
  if (RawWrite(data, count) == Shown::kGone) output_gone_ = true;
}

void BufferedConsole::Write(std::string_view text) {
  if (text.empty()) return;  // its data may be no pointer at all
  // Flushing first keeps the order; text larger than the whole buffer is then shown directly.
  if (text.size() > Free()) {
    Flush();
    if (text.size() > kOutputBytes) {
      Show(text.data(), text.size());
      return;
    }
  }
  std::memcpy(next_, text.data(), text.size());
  next_ += text.size();
}

void BufferedConsole::WriteChar(char c) {
  if (next_ == end_) Flush();
  *next_++ = c;
}

void BufferedConsole::WriteLine(std::string_view text) {
  // With room for both, neither Write nor WriteChar would flush: one copy
  // and the line end.
  if (text.size() < Free()) {
    if (!text.empty()) {  // its data may be no pointer at all
      std::memcpy(next_, text.data(), text.size());
    }
    next_ += text.size();
    *next_++ = '\n';
    return;
  }
  Write(text);
  EndLine();
}

// The count needs no check up to kMaxReserve, which the emptied buffer holds.
char* BufferedConsole::MakeRoom(std::size_t /*count*/) {
  Flush();
  return next_;
}

std::string BufferedConsole::ReadFileName() {
  Flush();
  std::string name;
  for (;;) {
    const int c = NextByte();
    if (c < 0 || c == '\n') break;
    if (c == '\r') {
      skip_line_feed_ = true;
      break;
    }
    // Characters past the limit are read and dropped, so they do not turn up in the next read.
    if (name.size() < kFileNameLength) name.push_back(static_cast<char>(c));
  }
  return name;
}

char BufferedConsole::WaitKey() {
  Flush();
  const int typed_ahead = BufferedByte();
  if (typed_ahead >= 0) return static_cast<char>(typed_ahead);
  if (!input_ended_) {
    const int key = TerminalKey();
    if (key >= 0) {
      // A fresh key press is not the rest of an earlier line end.
      skip_line_feed_ = false;
      return static_cast<char>(key);
    }
    if (key == kKeysEnded) {
      input_ended_ = true;
      return kContinueKey;
    }
  }
  const int c = NextByte();
  return c < 0 ? kContinueKey : static_cast<char>(c);
}

void BufferedConsole::Flush() {
  if (next_ == output_.data()) return;
  Show(output_.data(), static_cast<std::size_t>(next_ - output_.data()));
  next_ = output_.data();
}

}  // namespace vasko
