/*
 * Checks the conversion from a ROM file offset to a 16-bit CPU address in three ways: by a table
 * of chosen offsets with both ends of the integer range, by the linear mapping over the text bank,
 * and by a bank formula over 32 banks. The expected values all agree with one rule, (offset -
 * 0x4010) modulo 0x10000.
 */
#include "rom/text_bank.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>

#include "support/case_name.h"

namespace h4 {
namespace {

struct OffsetCase {
  const char* name;
  std::int32_t offset;
  std::uint16_t cpu;
};

// The stream is put back to decimal at the end, so numbers printed after the case are not in hex.
void PrintTo(const OffsetCase& c, std::ostream* os) {
  *os << c.name << std::hex << std::uppercase << " (offset 0x" << c.offset << ", CPU address 0x"
      << c.cpu << ")" << std::dec;
}

class FileOffsetToCpuTest : public testing::TestWithParam<OffsetCase> {};

TEST_P(FileOffsetToCpuTest, GivesTheLabelAddress) {
  const OffsetCase& c = GetParam();
  EXPECT_EQ(FileOffsetToCpu(c.offset), c.cpu)
      << std::hex << std::uppercase << "offset 0x" << c.offset << ": got 0x"
      << FileOffsetToCpu(c.offset) << ", expected 0x" << c.cpu;
}

// Worked by the rule, 0x2F07D - 0x4010 = 0x2B06D, which leaves 0xB06D, and offset 0 gives -0x4010,
// which wraps to 0xBFF0. The lowest offset would overflow in a signed 32-bit subtraction, so that
// row also holds the conversion to wrapping arithmetic.
INSTANTIATE_TEST_SUITE_P(
    Offsets, FileOffsetToCpuTest,
    testing::Values(
        OffsetCase{"TextStart", 0x2F07D, 0xB06D}, OffsetCase{"TextEnd", 0x2FC50, 0xBC40},
        OffsetCase{"PointerList", 0x2F067, 0xB057}, OffsetCase{"BankStart", 0x2C010, 0x8000},
        OffsetCase{"BankLastByte", 0x3000F, 0xBFFF}, OffsetCase{"NextBank", 0x30010, 0xC000},
        OffsetCase{"FirstBank", 0x10, 0xC000}, OffsetCase{"WrapsToZero", 0x4010, 0x0000},
        OffsetCase{"OffsetZeroWraps", 0, 0xBFF0}, OffsetCase{"MinusOne", -1, 0xBFEF},
        OffsetCase{"Lowest", std::numeric_limits<std::int32_t>::min(), 0xBFF0},
        OffsetCase{"Highest", std::numeric_limits<std::int32_t>::max(), 0xBFEF}),
    test::CaseName());

// Across the whole text bank the rule agrees with the bank mapping that the
// decoder uses, so a label always gets the address its string was read at.
TEST(FileOffsetToCpu, MatchesTheBankMappingOverTheWholeBank) {
  int mismatches = 0;
  for (std::int32_t offset = TextBankOffset; offset < TextBankOffset + TextBankSize; ++offset) {
    const auto mapped = static_cast<std::uint16_t>(offset - TextBankOffset + TextBankBase);
    // The count goes on after the fifth mismatch but the messages stop, so a wrong rule does not
    // flood the log with a line for each offset.
    if (FileOffsetToCpu(offset) != mapped && ++mismatches <= 5) {
      ADD_FAILURE() << std::hex << std::uppercase << "offset 0x" << offset << ": got 0x"
                    << FileOffsetToCpu(offset) << ", bank maps it to 0x" << mapped;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Outside the text bank, bank b maps to ((b - 1) mod 4) * 0x4000 + k.
TEST(FileOffsetToCpu, OtherBanksFollowTheRuleOfFour) {
  for (std::int32_t bank = 0; bank < 32; ++bank) {
    for (std::int32_t k : {0, 1, 0x1234, 0x3FFF}) {
      const std::int32_t offset = 0x10 + bank * 0x4000 + k;
      // Adding 3 instead of taking 1 away keeps the left side of % from going negative for bank 0:
      // (0 + 3) % 4 = 3, which gives 0xC000. Bank 11 gives 2, so 0x8000.
      const auto expected = static_cast<std::uint16_t>(((bank + 3) % 4) * 0x4000 + k);
      EXPECT_EQ(FileOffsetToCpu(offset), expected)
          << std::hex << std::uppercase << "bank " << bank << ", offset 0x" << offset;
    }
  }
}

}  // namespace
}  // namespace h4
