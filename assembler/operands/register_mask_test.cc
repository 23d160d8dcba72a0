/*
 * Tests RegisterMask in two ways: against fixed tables of texts, and against ModelMask, a small
 * state machine in this file, on generated texts. Every text in the tables and from the generator
 * is tried in both bit orders with a fresh sink, and must give either a mask and no report, or no
 * mask and exactly one report at the column passed in. IsRegisterListText, which only tells
 * whether a text counts as a list, has its own table at the end.
 */
#include "assembler/operands/register_mask.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/recording_errors.h"

namespace vasko {
namespace {

// Not zero, so a report that carries a default column instead of the one passed in fails the
// comparison.
constexpr std::uint16_t kColumn = 17;

// In normal order D0-D7 are bits 0-7 and A0-A7 bits 8-15; reversed, register n is bit 15 - n.
// D0-D3/A6 thus sets bits 0-3 and 14 (0x400F), or bits 15-12 and 1 (0xF002).
struct MaskCase {
  std::string_view text;
  std::uint16_t normal;
  std::uint16_t reversed;
};

TEST(RegisterMaskTest, BuildsMasksInBothOrders) {
  // clang-format off
  const MaskCase cases[] = {
      {"D0-D7/A0-A6", 0x7FFF, 0xFFFE},
      {"D0/A7", 0x8001, 0x8001},
      {"D0-A7", 0xFFFF, 0xFFFF},
      {"D3-D1", 0x0008, 0x1000},  // a falling range is just its first end
      {"D01", 0x0003, 0xC000},    // a second digit names the next register
      {"D0-D2-D4", 0x001F, 0xF800},
      {"D6-A1", 0x03C0, 0x03C0},  // ranges cross from data to address
      {"D0-D3/A6", 0x400F, 0xF002},
      {"D0/A0", 0x0101, 0x8080},
      {"A0-A7", 0xFF00, 0x00FF},
      {"D0/D0/D0", 0x0001, 0x8000},  // duplicates set the same bit
      {"A7", 0x8000, 0x0001},
      {"D0/D12", 0x0007, 0xE000},  // a list for the classification too
  };
  // clang-format on
  for (const MaskCase& c : cases) {
    for (bool reversed : {false, true}) {
      RecordingErrors sink;
      const std::optional<std::uint16_t> mask =
          RegisterMask(c.text, reversed, kColumn, sink);
      EXPECT_TRUE(sink.reports.empty()) << c.text;
      EXPECT_EQ(mask, reversed ? c.reversed : c.normal)
          << c.text << (reversed ? " reversed" : " normal");
    }
  }
}

struct ErrorCase {
  std::string_view text;
  ErrorCode code;
};

TEST(RegisterMaskTest, ReportsErrorsAndGivesNoMask) {
  // clang-format off
  const ErrorCase cases[] = {
      // More than sixteen, duplicates counted.
      {"D0/D0/D0-A7", ErrorCode::kOperandSize},
      {"D0-A7/D0", ErrorCode::kOperandSize},
      {"D0-A7/A7", ErrorCode::kOperandSize},
      {"D5/D0-A7", ErrorCode::kOperandSize},  // a range past sixteen
      // Format.
      {"D0//D1", ErrorCode::kOperandFormat},
      {"D0-/D1", ErrorCode::kOperandFormat},
      {"D0-3", ErrorCode::kOperandFormat},
      {"D0.L", ErrorCode::kOperandFormat},
      {"D0-D7.L", ErrorCode::kOperandFormat},
      {"D0D1/D2", ErrorCode::kOperandFormat},
      {"D0/D8", ErrorCode::kOperandFormat},
      {"D0 /D1", ErrorCode::kOperandFormat},
      {"D0--D3", ErrorCode::kOperandFormat},
      // Texts that stop short of a register.
      {"", ErrorCode::kOperandFormat},
      {"D", ErrorCode::kOperandFormat},
      {"D0/", ErrorCode::kOperandFormat},
      {"D0-", ErrorCode::kOperandFormat},
      {"D0/A", ErrorCode::kOperandFormat},
      {"-D0/D1", ErrorCode::kOperandFormat},
      {"/D0", ErrorCode::kOperandFormat},
      {"A-D3", ErrorCode::kOperandFormat},
      {"D/D1", ErrorCode::kOperandFormat},
      {"SP/D1", ErrorCode::kOperandFormat},
  };
  // clang-format on
  for (const ErrorCase& c : cases) {
    for (bool reversed : {false, true}) {
      RecordingErrors sink;
      const std::optional<std::uint16_t> mask =
          RegisterMask(c.text, reversed, kColumn, sink);
      // Compares the whole vector, so a second report for the same text fails as well.
      EXPECT_EQ(sink.reports, (std::vector<ReportedError>{{kColumn, c.code}}))
          << c.text;
      EXPECT_FALSE(mask.has_value()) << c.text;
    }
  }
}

TEST(RegisterMaskTest, ErrorsCarryTheirMessages) {
  RecordingErrors sink;
  RegisterMask("D0-A7/D0", false, kColumn, sink);
  RegisterMask("D0-D7.L", false, kColumn, sink);
  // Must stop the test on failure, as the lines below index both reports.
  ASSERT_EQ(sink.reports.size(), 2u);
  EXPECT_EQ(ErrorMessage(sink.reports[0].code), "Operand Size error.");
  EXPECT_EQ(ErrorMessage(sink.reports[1].code), "Error in operand format.");
}

TEST(RegisterMaskTest, StopsAtZeroInsideTheView) {
  RecordingErrors sink;
  // The explicit length 9 keeps the zero and "/D9" inside the view; built from the pointer alone,
  // it would end at the zero. D9 is no register, so reading on would give an error instead of the
  // mask.
  EXPECT_EQ(
      RegisterMask(std::string_view("D0/D1\0/D9", 9), false, kColumn, sink),
      0x0003);
  EXPECT_TRUE(sink.reports.empty());
}

// The list read a character at a time through one set of states, as the
// mask was first built: the mask, or the error it reports.
struct ModelAnswer {
  // Empty exactly when error holds the reason; on success error keeps its default and is not
  // compared.
  std::optional<std::uint16_t> mask;
  ErrorCode error = ErrorCode::kUnspecified;
};

ModelAnswer ModelMask(std::string_view text, bool reversed) {
  // Counts registers as they are named, duplicates included, so it can exceed the number of bits
  // set.
  std::size_t collected = 0;
  std::uint16_t last = 0;
  std::uint16_t bits = 0;
  int kind = 0;  // 0 none, 1 data, 2 address
  bool range = false;
  bool complete = false;
  auto collect = [&](std::uint16_t reg) {
    if (collected == 16) return false;
    ++collected;
    last = reg;
    bits =
        static_cast<std::uint16_t>(bits | (1u << (reversed ? 15 - reg : reg)));
    return true;
  };
  for (std::size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
    // Tested before the character is looked at, so whatever follows the sixteenth register is a
    // size error, even a character that would be a format error. A text that ends right there
    // leaves the loop first and gets its mask.
    if (collected == 16) return {std::nullopt, ErrorCode::kOperandSize};
    const char c = text[i];
    if (c == 'A' || c == 'D') {
      // Only a separator clears kind, so D0D1 fails at its second D, while in D01 the 1 still
      // counts as a data register.
      if (kind != 0) return {std::nullopt, ErrorCode::kOperandFormat};
      kind = c == 'A' ? 2 : 1;
      complete = false;
    } else if (c >= '0' && c <= '7') {
      if (kind == 0) return {std::nullopt, ErrorCode::kOperandFormat};
      complete = true;
      const auto reg =
          static_cast<std::uint16_t>((kind == 2 ? 8 : 0) + (c - '0'));
      if (range) {
        range = false;
        // Starts after last, which is already collected: D0-D2-D4 adds 1-2, then 3-4. For D3-D1
        // the loop would run from 4 to 1, so it adds nothing and only D3 stays.
        for (auto r = static_cast<std::uint16_t>(last + 1); r <= reg; ++r) {
          if (!collect(r)) return {std::nullopt, ErrorCode::kOperandSize};
        }
      } else {
        // Cannot fail, as the test at the top of the loop leaves room for one more register.
        collect(reg);
      }
    } else if (c == '-' || c == '/') {
      if (range || kind == 0 || i == 0 || !complete) {
        return {std::nullopt, ErrorCode::kOperandFormat};
      }
      kind = 0;
      range = c == '-';
      complete = false;
    } else {
      return {std::nullopt, ErrorCode::kOperandFormat};
    }
  }
  // Catches an empty text and one that ends after a letter or a separator, such as D0/ or D0-.
  if (!complete) return {std::nullopt, ErrorCode::kOperandFormat};
  return {bits};
}

TEST(RegisterMaskTest, AnswersAsTheCharacterModelOnGeneratedTexts) {
  // The fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937 random(20261225);
  // Mostly well-formed pieces, with the odd character that breaks a list.
  const std::string_view pieces[] = {"D", "A",  "0",  "3",     "7", "8", "-",
                                     "/", "D1", "A6", "D0-A7", ".", "X"};
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int count = static_cast<int>(random() % 9);
    for (int k = 0; k < count; ++k) {
      text += pieces[random() % std::size(pieces)];
    }
    // About one text in eight goes on after a zero byte, which both sides must take as the end.
    // The zero is appended as a string of length one, since a literal starting with it would
    // append nothing.
    if (random() % 8 == 0) text += std::string(1, '\0') + "/D5";
    for (bool reversed : {false, true}) {
      const ModelAnswer want = ModelMask(text, reversed);
      RecordingErrors sink;
      const std::optional<std::uint16_t> mask =
          RegisterMask(text, reversed, kColumn, sink);
      ASSERT_EQ(mask, want.mask) << text << " " << reversed;
      if (want.mask) {
        ASSERT_TRUE(sink.reports.empty()) << text;
      } else {
        ASSERT_EQ(sink.reports,
                  (std::vector<ReportedError>{{kColumn, want.error}}))
            << text << " " << reversed;
      }
    }
  }
}

// The answer differs from whether a mask can be built: D0XD1/D2 counts as a list though its X is a
// format error, and D01 does not though it has a mask.
TEST(RegisterListTextTest, FollowsTheClassificationScan) {
  const struct {
    std::string_view text;
    bool list;
  } cases[] = {
      {"D0/D1", true},    {"D0-D7/A0-A6", true}, {"D0", false},
      {"D0/", false},     {"D0/X", false},       {"D01", false},
      {"D0XD1/D2", true}, {"D0/D1X", false},     {"D8/D1", false},
      {"", false},        {"A0-A7", true},       {"D0.D1", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsRegisterListText(c.text), c.list) << c.text;
  }
}

}  // namespace
}  // namespace vasko
