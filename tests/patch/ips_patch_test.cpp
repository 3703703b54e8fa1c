#include "patch/ips_patch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/case_name.h"

namespace h4 {
namespace {

struct Record {
  std::uint32_t offset;
  std::uint32_t size;
};

// Applies a patch the plain way, checking its framing as it goes; records
// every record seen so tests can check their limits.
std::vector<std::uint8_t> Apply(const std::vector<std::uint8_t>& patch,
                                std::vector<std::uint8_t> image, std::vector<Record>& records) {
  const std::string header(patch.begin(), patch.begin() + 5);
  EXPECT_EQ(header, "PATCH");
  std::size_t p = 5;
  while (true) {
    if (p + 3 > patch.size()) {
      ADD_FAILURE() << "patch ends without EOF";
      return image;
    }
    if (patch[p] == 'E' && patch[p + 1] == 'O' && patch[p + 2] == 'F') {
      EXPECT_EQ(p + 3, patch.size()) << "bytes after EOF";
      return image;
    }
    if (p + 5 > patch.size()) {
      ADD_FAILURE() << "truncated record header";
      return image;
    }
    const std::uint32_t offset = (patch[p] << 16) | (patch[p + 1] << 8) | patch[p + 2];
    const std::uint32_t size = (patch[p + 3] << 8) | patch[p + 4];
    p += 5;
    records.push_back({offset, size});
    if (size == 0 || p + size > patch.size() || offset + size > image.size()) {
      ADD_FAILURE() << std::hex << "bad record at 0x" << offset << " size 0x" << size;
      return image;
    }
    std::copy(patch.begin() + static_cast<std::ptrdiff_t>(p),
              patch.begin() + static_cast<std::ptrdiff_t>(p + size), image.begin() + offset);
    p += size;
  }
}

void ExpectPatchTurnsInto(const std::vector<std::uint8_t>& before,
                          const std::vector<std::uint8_t>& after) {
  const auto patch = MakeIpsPatch(before, after);
  ASSERT_TRUE(patch.has_value());
  std::vector<Record> records;
  EXPECT_TRUE(Apply(*patch, before, records) == after);
  for (const Record& r : records) {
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

class IpsChangedRunTest : public testing::TestWithParam<ChangeCase> {};

TEST_P(IpsChangedRunTest, AppliesBackToTheResult) {
  const ChangeCase& c = GetParam();
  ASSERT_LE(c.to, c.imageSize);
  const std::vector<std::uint8_t> before(c.imageSize, 0x11);
  std::vector<std::uint8_t> after = before;
  for (std::size_t i = c.from; i < c.to; ++i)
    after[i] = static_cast<std::uint8_t>(i * 7 + 1) | 0x80;
  ExpectPatchTurnsInto(before, after);
}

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
  after[0x1000000] = 1;
  EXPECT_FALSE(MakeIpsPatch(before, after));
}

}  // namespace
}  // namespace h4
