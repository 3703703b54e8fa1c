/*
 * Checks IPS patches by making one from two images of equal size, applying it to the first and
 * expecting the second. The applier also hands back the records it read, so each round trip checks
 * their offsets and sizes too. Two small patches are compared byte by byte, changed runs are
 * placed at the format's limits, and seeded random edits fill in the rest. Changes that IPS cannot
 * express must give no patch at all.
 */
#include "patch/ips_patch.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>

#include "support/case_name.h"
#include "support/ips_apply.h"
#include "support/same_bytes.h"

namespace h4 {
namespace {

using test::ApplyIpsPatch;
using test::IpsRecord;

void ExpectPatchTurnsInto(const std::vector<std::uint8_t>& before,
                          const std::vector<std::uint8_t>& after) {
  const auto patch = MakeIpsPatch(before, after);
  ASSERT_TRUE(patch.has_value());
  std::vector<IpsRecord> records;
  EXPECT_TRUE(test::SameBytes(ApplyIpsPatch(*patch, before, records), after));
  for (const IpsRecord& r : records) {
    // A record's offset is three bytes, and 0x454F46 spells "EOF", so a record starting there
    // would be read as the end of the patch.
    EXPECT_NE(r.offset, kIpsEofOffset);
    EXPECT_GE(r.size, 1u);
    EXPECT_LE(r.size, kIpsMaxRecordSize);
  }
}

TEST(IpsPatch, NoChangesGiveAnEmptyPatch) {
  const std::vector<std::uint8_t> image(100, 7);
  const auto patch = MakeIpsPatch(image, image);
  ASSERT_TRUE(patch.has_value());
  EXPECT_EQ(std::string(patch->begin(), patch->end()), "PATCHEOF");
}

TEST(IpsPatch, OneChangedByteGivesOneRecord) {
  std::vector<std::uint8_t> before(0x30010, 0);
  std::vector<std::uint8_t> after = before;
  after[0x2F07D] = 0xAB;
  const auto patch = MakeIpsPatch(before, after);
  ASSERT_TRUE(patch.has_value());
  // Offset and size are big endian: 02 F0 7D is the offset, 00 01 the size.
  const std::vector<std::uint8_t> expected = {'P',  'A',  'T',  'C',  'H', 0x02, 0xF0,
                                              0x7D, 0x00, 0x01, 0xAB, 'E', 'O',  'F'};
  EXPECT_EQ(*patch, expected);
}

struct ChangeCase {
  const char* name;
  std::size_t imageSize;
  std::size_t from;
  std::size_t to;  // exclusive
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
  *os << c.name << std::hex << std::uppercase << " (" << c.imageSize << "-byte image, bytes 0x"
      << c.from << " to 0x" << c.to << " changed)" << std::dec;
}

class IpsChangedRunTest : public testing::TestWithParam<ChangeCase> {};

TEST_P(IpsChangedRunTest, AppliesBackToTheResult) {
  const ChangeCase& c = GetParam();
  ASSERT_LE(c.to, c.imageSize);
  const std::vector<std::uint8_t> before(c.imageSize, 0x11);
  std::vector<std::uint8_t> after = before;
  // The top bit is set in each new byte and clear in 0x11, so the whole range differs and forms
  // one unbroken run.
  for (std::size_t i = c.from; i < c.to; ++i)
    after[i] = static_cast<std::uint8_t>(i * 7 + 1) | 0x80;
  ExpectPatchTurnsInto(before, after);
}

// A run of 3 * 0xFFFF + 5 bytes needs at least four records, as a size has two bytes. In
// SplitWouldStartAtEofOffset a full first record of 0xFFFF bytes would end just before 0x454F46
// and put the next one on it.
INSTANTIATE_TEST_SUITE_P(
    Cases, IpsChangedRunTest,
    testing::Values(ChangeCase{"FirstByte", 64, 0, 1}, ChangeCase{"LastByte", 64, 63, 64},
                    ChangeCase{"RunLongerThanOneRecord", 0x40000, 0x100, 0x100 + 3 * 0xFFFF + 5},
                    ChangeCase{"RunStartingAtEofOffset", 0x460000, 0x454F46, 0x454F50},
                    ChangeCase{"SplitWouldStartAtEofOffset", 0x460000, 0x454F46 - 0xFFFF,
                               0x454F46 + 10},
                    ChangeCase{"LastAddressableByte", 0x1000000, 0xFFFFF0, 0x1000000}),
    test::CaseName());

TEST(IpsPatch, RandomChangesApplyBack) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::uint8_t> before(1 + rng() % 5000);
    for (auto& b : before) b = static_cast<std::uint8_t>(rng());
    std::vector<std::uint8_t> after = before;
    const int changes = static_cast<int>(rng() % 40);
    for (int k = 0; k < changes; ++k) {
      const std::size_t at = rng() % after.size();
      // Cut at the image's end: with 10 bytes and a start of 8, at most 2 are changed.
      const std::size_t len = std::min<std::size_t>(1 + rng() % 20, after.size() - at);
      for (std::size_t i = at; i < at + len; ++i) after[i] = static_cast<std::uint8_t>(rng());
    }
    SCOPED_TRACE(round);
    ExpectPatchTurnsInto(before, after);
  }
}

TEST(IpsPatch, RefusesWhatIpsCannotExpress) {
  EXPECT_FALSE(MakeIpsPatch(std::vector<std::uint8_t>(10), std::vector<std::uint8_t>(11)));
  std::vector<std::uint8_t> before(0x1000001, 0);
  std::vector<std::uint8_t> after = before;
  // One past 0xFFFFFF, the highest offset that three bytes can hold.
  after[0x1000000] = 1;
  EXPECT_FALSE(MakeIpsPatch(before, after));
}

}  // namespace
}  // namespace h4
